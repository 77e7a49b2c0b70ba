// What the player controls and what protects the tower: aiming, the clip, firing, reloading,
// and the gravity that draws everything towards the centre.
#include <cmath>
#include <limits>

#include "dbg/dbg.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sound/vpxsound.h"
#include "vpxgameimp.h"
#include "vpxgamerecordimp.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double GRAVITY_MIN_DISTANCE = 1.0;
constexpr double GRAVITY_MAX_DISTANCE = 1000000.0;
constexpr EGLVector FIELD_HALF_SIZE{static_cast<float>(FIELD_HALF_WIDTH),
                                    static_cast<float>(FIELD_HALF_HEIGHT)};
}  // namespace

void buildShield() {
  DBG_ASSERT(!shieldIsInitialized());
  VPXShield* shield = new VPXShield(fieldServices());
  DBG_ASSERT(shield);
  gameModule().shield = shield;
}

void destroyShield() {
  DBG_ASSERT(shieldIsInitialized());
  gameModule().shield->circle().assertInvariant();
  delete gameModule().shield;
  gameModule().shield = nullptr;
}

void buildGravity() {
  DBG_ASSERT(!gravityIsInitialized());
  const SPLVortex vortex(SPLVector(), SPLCoefficients(), SPLCoefficients(), GRAVITY_MIN_DISTANCE,
                         GRAVITY_MAX_DISTANCE);
  gameModule().gravity = gameModule().physics->addVortex(vortex);
  setGravity();
}

void destroyGravity() {
  DBG_ASSERT(gravityIsInitialized());
  gameModule().physics->removeVortex(gameModule().gravity);
  gameModule().gravity = nullptr;
}

void setGravity() {
  DBG_ASSERT(gravityIsInitialized());
  gameModule().gravity->setRadialCoefficients(SPLCoefficients(-GRAVITY_STRENGTH, 0.0, 0.0, 0.0));
}

void aim() {
  VPXGameModule& game = gameModule();
  // The tick's one read of the aim: the input keeps the cursor inside the field.
  const EGLVector p = gameReadAim(FIELD_HALF_SIZE);
  game.aimAngle = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
  if (!game.clip.empty()) {
    const std::int32_t colorID = game.clip.front()->color();
    // The misspelling is the text this failure has always carried; reports are matched on it.
    if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknoen color ID.");
    setCrosshair(colorID, p);
  } else {
    setCrosshair(0, p);
  }
  setLaser(EGLVector{0.0f, 0.0f}, p);
}

void fire() {
  VPXGameModule& game = gameModule();
  game.readyTime = game.clock.time + RELOAD_DELAY;
  // The shot leaves along the aim this frame's tick took, also when a record aims.
  const double a = game.aimAngle;
  DBG_ASSERT(!game.clip.empty());
  const std::int32_t colorID = game.clip.front()->color();
  game.bullets.emplace_back(createBullet(fieldServices(), colorID, SPLVector(),
                                         SPLVector(BULLET_SPEED * std::cos(a), BULLET_SPEED * std::sin(a))));
  game.clip.pop_front();
  playSound(FIRE_GUN_SAMPLE);
}

void reload() {
  VPXGameModule& game = gameModule();
  // Most often the colour of the nearest threat, so that the player can usually answer it.
  std::int32_t colorID = 0;
  double nearest = std::numeric_limits<double>::infinity();
  for (const auto& blob : game.blobs) {
    const double d = blob->body->position().squaredLength();
    if (d < nearest) {
      nearest = d;
      colorID = blob->color;
    }
  }
  if (game.blobs.empty()) colorID = randomShotColor();
  if (randomTool()->chance(0.5)) colorID = randomShotColor();
  VPXShell* shell = new VPXShell(colorID);
  DBG_ASSERT(shell);
  game.clip.emplace_back(shell);
  playSound(RELOAD_GUN_SAMPLE);
}

bool gunIsLoaded() {
  return gameModule().readyTime <= gameModule().clock.time;
}

void resetClip() {
  emptyClip();
  VPXGameModule& game = gameModule();
  for (std::size_t i = 0; i < CLIP_SIZE; ++i) {
    VPXShell* shell = new VPXShell(randomShotColor());
    DBG_ASSERT(shell);
    game.clip.emplace_back(shell);
  }
}

void emptyClip() {
  gameModule().clip.clear();
}
