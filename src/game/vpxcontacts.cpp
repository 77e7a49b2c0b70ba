// What a contact means: the physics has already bounced solid pairs off each other; here a
// bullet of a blob's colour splits it, every bullet explodes on what it hits, a shot pill
// releases its effect, and whatever reaches the (not solid) shield is destroyed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "dbg/dbg.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sound/vpxsound.h"
#include "vpxgameimp.h"

// Turns the pairs the physics step reports into game outcomes. physicsCall steps the shared
// physics system in slices of about PHYSICS_STEP, then hands each collision pair to
// collisionHandler and each overlap pair to overlapHandler, getting back each shape's VPXObject
// through its client pointer. Outcomes mark objects not alive and append explosions, labels and
// child blobs to the game module's lists; the removeDead functions erase the dead later, so a dead
// object stays listed for the rest of the frame and every later pair that names it is skipped.
// Score, shield changes and sounds are applied as each pair is handled.
DBG_SOURCE("vpxgame");

namespace {
// Slice length for physicsCall: a frame's dt is divided by it and rounded to choose how many steps
// the physics takes.
constexpr double PHYSICS_STEP = 0.01;
// Speeds (and, in bounceSoundWanted, products of speeds) at or below this count as standing still,
// which also keeps the divisions that follow away from zero.
constexpr double STILL_SPEED = 0.00001;
// Smallest angle between two bodies' velocities, π/4, at which their bounce is heard.
constexpr double BOUNCE_SOUND_ANGLE = std::numbers::pi / 4.0;
// Settings handed to VPXLabel for points labels; the spin of each one is drawn between
// −POINTS_LABEL_SPIN and +POINTS_LABEL_SPIN.
constexpr float POINTS_LABEL_LIFETIME = 2.0f;
constexpr float POINTS_LABEL_GROWTH = 0.1f;
constexpr double POINTS_LABEL_SPIN = 2.0;
// The good shield pill adds this and the bad one subtracts it; a blob reaching the shield uses
// shieldChange of its size instead.
constexpr float PILL_SHIELD_CHANGE = 50.0f;

// Every physics shape here carries its VPXObject as client, and the cast depends on that.
VPXObject* clientOf(const SPLShape* shape) {
  return static_cast<VPXObject*>(shape->client());
}

// The bullet is destroyed whatever the blob's colour; only a matching colour goes on to split and
// score the blob through hitBlob.
void bulletHitsBlob(VPXObject* bullet, VPXObject* blob) {
  playSound(BULLET_EXPLOSION_SAMPLE);
  explode(bullet);
  bullet->alive = false;
  // Another colour only repels the blob: it has bounced off the bullet in the step.
  if (bullet->color == blob->color) hitBlob(static_cast<VPXBlob*>(blob));
}

// Effect first, then explosions for both bodies, then sounds; a pill whose colour is not red,
// green or yellow plays only the two explosion samples.
void pillIsShot(VPXObject* pill, VPXObject* bullet) {
  pillEffect(static_cast<VPXPill*>(pill));
  explode(pill);
  pill->alive = false;
  explode(bullet);
  bullet->alive = false;
  switch (pill->color) {
    case VPXColorIDs::RED_ID:
      playSound(RED_PILL_SAMPLE);
      break;
    case VPXColorIDs::GREEN_ID:
      playSound(GREEN_PILL_SAMPLE);
      break;
    case VPXColorIDs::YELLOW_ID:
      playSound(YELLOW_PILL_SAMPLE);
      break;
    default:
      break;
  }
  playSound(PILL_EXPLOSION_SAMPLE);
  playSound(BULLET_EXPLOSION_SAMPLE);
}

// Bullets are untouched. A factor of 0.25 slows pills and blobs to a quarter, −1.0 reverses every
// course, 1.75 speeds them up.
void multiplyVelocities(double factor) {
  VPXGameModule& game = gameModule();
  for (const auto& pill : game.pills) pill->body->setVelocity(pill->body->velocity() * factor);
  for (const auto& blob : game.blobs) blob->body->setVelocity(blob->body->velocity() * factor);
}

// Points may be negative for bad pills; the label starts at the pill's position and moves with its
// velocity.
void addPillPoints(const VPXPill* pill, std::int32_t points) {
  gameScore().add(points);
  addPointsLabel(pill->body->position(), pill->body->velocity(), points);
}

// The raw pointers stay valid while hitBlob appends children and the vector reallocates, because
// each blob is its own heap object held by a unique_ptr.
void destroyEveryBlob() {
  // A copy: the children appended meanwhile are spared.
  std::vector<VPXBlob*> copy;
  for (const auto& blob : gameModule().blobs) copy.push_back(blob.get());
  // Each as if shot with its own colour, whether still alive or not.
  for (VPXBlob* blob : copy) hitBlob(blob);
}

// Both bounds are excluded: MIN_OBJECT_ID and MAX_OBJECT_ID are limits, not kinds.
bool isKnownKind(std::int32_t kind) {
  return (VPXObjectIDs::MIN_OBJECT_ID < kind) && (kind < VPXObjectIDs::MAX_OBJECT_ID);
}

// Matches the unordered pair, so callers need not know which side holds which kind.
bool isPair(const VPXObject* a, const VPXObject* b, std::int32_t kind1, std::int32_t kind2) {
  return (a->kind == kind1 && b->kind == kind2) || (a->kind == kind2 && b->kind == kind1);
}
}  // namespace

// Step count is dt/PHYSICS_STEP rounded to nearest, at least one: dt 0.016 gives 1.6 + 0.5 → 2
// steps; dt 0.004 gives 0.9 → 0, raised to 1.
void physicsCall(double dt) {
  SPLSystem* physics = gameModule().physics;
  std::int32_t n = static_cast<std::int32_t>(dt / PHYSICS_STEP + 0.5);
  if (0 == n) n = 1;
  physics->beginFrame();
  physics->stepMany(dt, n);
  // By index: the handlers add children to the system while the lists are read.
  for (std::size_t i = 0; i < physics->collisions().size(); ++i) {
    // The pair is copied out before the handler runs, as the handler may add to the system while
    // this list is still being read.
    const SPLPair pair = physics->collisions()[i];
    collisionHandler(clientOf(pair.first()), clientOf(pair.second()));
  }
  for (std::size_t i = 0; i < physics->overlaps().size(); ++i) {
    const SPLPair pair = physics->overlaps()[i];
    overlapHandler(clientOf(pair.first()), clientOf(pair.second()));
  }
  physics->endFrame();
}

// A collision means the physics bounced two solid bodies. Pairs with a dead object are ignored, so
// a bullet that already exploded this frame hits nothing else. Shield pairs are reported by
// DBG_ERROR, since the shield is not solid.
void collisionHandler(VPXObject* a, VPXObject* b) {
  if (!a->alive || !b->alive) return;
  if (!isKnownKind(a->kind) || !isKnownKind(b->kind)) DBG_ERROR("Unknown object ID.");
  using K = VPXObjectIDs;
  if (K::SHIELD_ID == a->kind && K::SHIELD_ID == b->kind) DBG_ERROR("Shield bounces against itself.");
  if (isPair(a, b, K::SHIELD_ID, K::BLOB_ID)) DBG_ERROR("Blob bounces against non solid shield.");
  if (isPair(a, b, K::SHIELD_ID, K::BULLET_ID)) DBG_ERROR("Bullet bounces against non solid shield.");
  if (isPair(a, b, K::SHIELD_ID, K::PILL_ID)) DBG_ERROR("Pill bounces against non solid shield.");

  // Blob on blob, blob on pill and pill on pill only make a sound, and only when bounceSoundWanted
  // finds the course changed sharply enough.
  if (K::BLOB_ID == a->kind && K::BLOB_ID == b->kind) {
    if (bounceSoundWanted(a, b)) playSound(BLOB_BLOB_BOUNCE_SAMPLE);
  } else if (isPair(a, b, K::BLOB_ID, K::BULLET_ID)) {
    if (K::BULLET_ID == a->kind) {
      bulletHitsBlob(a, b);
    } else {
      bulletHitsBlob(b, a);
    }
  } else if (isPair(a, b, K::BLOB_ID, K::PILL_ID)) {
    VPXObject* pill = (K::PILL_ID == a->kind) ? a : b;
    VPXObject* blob = (K::PILL_ID == a->kind) ? b : a;
    if (bounceSoundWanted(pill, blob)) playSound(PILL_BLOB_BOUNCE_SAMPLE);
  } else if (K::BULLET_ID == a->kind && K::BULLET_ID == b->kind) {
    explode(a);
    a->alive = false;
    explode(b);
    b->alive = false;
    playSound(BULLET_EXPLOSION_SAMPLE);
  } else if (isPair(a, b, K::BULLET_ID, K::PILL_ID)) {
    if (K::PILL_ID == a->kind) {
      pillIsShot(a, b);
    } else {
      pillIsShot(b, a);
    }
  } else {
    // Two pills.
    if (bounceSoundWanted(a, b)) playSound(PILL_PILL_BOUNCE_SAMPLE);
  }
}

// Only the non-solid shield overlaps; any pair without a shield is reported by DBG_ERROR, and the
// object that is not the shield decides the outcome.
void overlapHandler(VPXObject* a, VPXObject* b) {
  if (!a->alive || !b->alive) return;
  if (!isKnownKind(a->kind) || !isKnownKind(b->kind)) DBG_ERROR("Unknown object ID.");
  using K = VPXObjectIDs;
  if (K::SHIELD_ID == a->kind && K::SHIELD_ID == b->kind) DBG_ERROR("Shield overlaps itself.");
  if (K::BLOB_ID == a->kind && K::BLOB_ID == b->kind) DBG_ERROR("Two blobs overlap.");
  // The doubled full stop is the text this failure has always carried.
  if (isPair(a, b, K::BULLET_ID, K::BLOB_ID)) DBG_ERROR("A bullet and a blob overlaps..");
  if (isPair(a, b, K::PILL_ID, K::BLOB_ID)) DBG_ERROR("Pill and blob overlap.");
  if (K::BULLET_ID == a->kind && K::BULLET_ID == b->kind) DBG_ERROR("Two bullets overlap.");
  if (isPair(a, b, K::PILL_ID, K::BULLET_ID)) DBG_ERROR("Pill and bullet overlap.");
  if (K::PILL_ID == a->kind && K::PILL_ID == b->kind) DBG_ERROR("Two pills overlap.");

  // When a is not the shield, b is taken to be the shield.
  VPXObject* other = (K::SHIELD_ID == a->kind) ? b : a;
  switch (other->kind) {
    case K::BLOB_ID:
      // No points: the children appear beside the shield and may crash into it later.
      splitBlobByMotion(static_cast<VPXBlob*>(other));
      explode(other);
      other->alive = false;
      playSound(BLOB_EXPLOSION_SAMPLE);
      // The amount comes from shieldChange of the blob's own size; the blob scores nothing.
      gameModule().shield->change(shieldChange(other->size));
      break;
    case K::BULLET_ID:
      // Every fired bullet flies out through the shield; one coming back (or standing) explodes.
      if (dot(other->body->position(), other->body->velocity()) <= 0.0) {
        explode(other);
        other->alive = false;
        playSound(BULLET_EXPLOSION_SAMPLE);
      }
      break;
    default:
      // A pill: it explodes without releasing its effect.
      explode(other);
      other->alive = false;
      playSound(PILL_EXPLOSION_SAMPLE);
      break;
  }
}

// Points come from this blob's size; its children are scored only when they are hit themselves.
// Splitting reads the blob's position and velocity before it is marked dead.
void hitBlob(VPXBlob* blob) {
  playSound(BLOB_EXPLOSION_SAMPLE);
  splitBlobByMotion(blob);
  explode(blob);
  blob->alive = false;
  const std::int32_t points = blobPoints(blob->size);
  gameScore().add(points);
  addPointsLabel(blob->body->position(), blob->body->velocity(), points);
}

// Picks the axis the children separate across: the blob's own velocity when it moves, so the
// children fly on at its speed; otherwise the direction from the origin with speed 0, so they stay
// still.
void splitBlobByMotion(VPXBlob* blob) {
  const SPLVector v = blob->body->velocity();
  const double s = v.length();
  if (s <= STILL_SPEED) {
    // At rest: sideways from the line to the centre. At the very centre that line has no
    // direction, so take +x, as the physics parts coincident spheres.
    SPLVector d = blob->body->position();
    if (d.squaredLength() == 0.0) d = SPLVector(1.0, 0.0);
    splitBlob(blob, d, 0.0);
  } else {
    splitBlob(blob, v, s);
  }
}

// Small blobs leave no children. Others yield two of the next smaller size and same colour, placed
// childRadius to either side of the centre across direction (rotated by quarter and −quarter), so
// their centres lie 2·childRadius apart, and sent at speed along direction rotated by eighth and
// −eighth. Direction need not be unit length.
void splitBlob(VPXBlob* blob, SPLVector direction, double speed) {
  std::int32_t childSize = 0;
  switch (blob->size) {
    case VPXSizeIDs::SMALL_ID:
      return;
    case VPXSizeIDs::MEDIUM_ID:
      childSize = VPXSizeIDs::SMALL_ID;
      break;
    case VPXSizeIDs::LARGE_ID:
      childSize = VPXSizeIDs::MEDIUM_ID;
      break;
    default:
      DBG_ERROR("Unknown size ID.");
  }
  const double childRadius = blobRadius(childSize);
  const SPLVector u = direction.unit();
  const SPLVector p = blob->body->position();
  const double quarter = std::numbers::pi / 2.0;
  const double eighth = std::numbers::pi / 4.0;
  VPXBlob* child1 = createBlob(fieldServices(), childSize, blob->color, p + u.rotated(quarter) * childRadius,
                               u.rotated(eighth) * speed);
  // Children go onto the same blobs list a caller may be walking; destroyEveryBlob copies it first
  // for this reason.
  gameModule().blobs.emplace_back(child1);
  VPXBlob* child2 = createBlob(fieldServices(), childSize, blob->color, p + u.rotated(-quarter) * childRadius,
                               u.rotated(-eighth) * speed);
  gameModule().blobs.emplace_back(child2);
}

// IDs are matched by range: 1 gives +100 and 2 to 16 give (id−1)·1000, so id 5 gives +4000; 41
// gives −100 and 42 to 56 give −(id−41)·1000, so id 45 gives −4000; 17 and 57 change the shield,
// 18, 25 and 58 scale velocities, 26 destroys every blob, and IDs outside 1 to 64 are reported by
// DBG_ERROR.
void pillEffect(VPXPill* pill) {
  const std::int32_t id = pill->effectID();
  if (1 == id) {
    addPillPoints(pill, 100);
  } else if (2 <= id && id <= 16) {
    addPillPoints(pill, (id - 1) * 1000);
  } else if (17 == id) {
    gameModule().shield->change(PILL_SHIELD_CHANGE);
  } else if (18 == id) {
    multiplyVelocities(0.25);
  } else if (19 <= id && id <= 24) {
  } else if (25 == id) {
    multiplyVelocities(-1.0);
  } else if (26 == id) {
    destroyEveryBlob();
  } else if (27 <= id && id <= 40) {
  } else if (41 == id) {
    addPillPoints(pill, -100);
  } else if (42 <= id && id <= 56) {
    addPillPoints(pill, -(id - 41) * 1000);
  } else if (57 == id) {
    gameModule().shield->change(-PILL_SHIELD_CHANGE);
  } else if (58 == id) {
    multiplyVelocities(1.75);
  } else if (59 <= id && id <= 64) {
  } else {
    DBG_ERROR("Unknown effect ID.");
  }
}

// The explosion starts at the object's radius and uses the prebuilt model for its size and colour,
// so buildExplosionModels must have run; the module's explosions list owns it.
void explode(VPXObject* object) {
  const SPLVector& p = object->body->position();
  VPXExplosion* explosion =
      new VPXExplosion(fieldServices(), explosionModel(object->size, object->color),
                       EGLVector{static_cast<float>(p.x()), static_cast<float>(p.y())},
                       object->body->radius(), VPXExplosion::GROWTH, object->size, object->color,
                       VPXExplosion::LIFETIME, VPXEventIDs::NULL_EVENT, VPXEventIDs::NULL_EVENT);
  DBG_ASSERT(explosion);
  gameModule().explosions.emplace_back(explosion);
}

// Compares the angle between the two velocities, from dot/(|u|·|v|). The early return covers a
// standing body and avoids dividing by nearly zero; clamping keeps rounding from taking acos
// outside [−1, 1]. (1,0) and (0,1) give cos 0, angle π/2, so a sound; (1,0) and (1,0.1) give about
// 0.1 rad, silence.
bool bounceSoundWanted(const VPXObject* a, const VPXObject* b) {
  const SPLVector& u = a->body->velocity();
  const SPLVector& v = b->body->velocity();
  const double lengths = u.length() * v.length();
  if (lengths < STILL_SPEED) return false;
  // Only a real change of course is heard, not bodies brushing along each other.
  const double c = std::clamp(dot(u, v) / lengths, -1.0, 1.0);
  return std::acos(c) >= BOUNCE_SOUND_ANGLE;
}

void addPointsLabel(SPLVector position, SPLVector velocity, std::int32_t points) {
  // This draws from the shared random tool, so adding, removing or moving such a draw changes
  // every value drawn after it.
  const float spin = static_cast<float>(randomTool()->uniform(-POINTS_LABEL_SPIN, POINTS_LABEL_SPIN));
  // Sixteen characters hold any int32 in decimal; the longest, −2147483648, takes 11 plus the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(points));
  // Zero and negative points share the second colour.
  const EGLColor color = (points > 0) ? 0x8000FF00 : 0x80FF0000;
  VPXLabel* label = new VPXLabel(
      fieldServices(), text, color, POINTS_LABEL_LIFETIME, VPXEventIDs::NULL_EVENT, VPXEventIDs::NULL_EVENT,
      EGLVector{static_cast<float>(position.x()), static_cast<float>(position.y())}, 1.0f, 0.0f,
      EGLVector{static_cast<float>(velocity.x()), static_cast<float>(velocity.y())}, POINTS_LABEL_GROWTH,
      spin);
  DBG_ASSERT(label);
  gameModule().labels.emplace_back(label);
}
