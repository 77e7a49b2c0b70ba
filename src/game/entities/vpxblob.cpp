/*
 * Makes the wobbling blobs. Each blob draws five random values once at birth: its tilt, two wobble
 * phases, two wobble speeds and a sheet frame. Every advance then turns the phases, rescales the
 * sprite around the body's radius and moves the sprite to the body. The public constructor gets
 * these values from drawLooks and hands them to the private one, and createBlob checks the ids
 * before building.
 */
#include "entities/vpxblob.h"

#include <cmath>
#include <numbers>

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// A blob wobbles by up to a fifth of its radius in each direction.
constexpr double WOBBLE = 0.2;

// The radius and mass both come from the size id, and every blob body is solid.
SPLSphere blobBody(std::int32_t sizeID, SPLVector position, SPLVector velocity) {
  return SPLSphere(blobRadius(sizeID), blobMass(sizeID), SPLShape::SOLID, 0.0, position, velocity,
                   SPLVector(), 0.0, nullptr);
}

// Keeps a phase in [0, 2π), so 7.0 becomes about 0.717 and -1.0 becomes about 5.283.
double foldAngle(double angle) {
  while (angle >= TWO_PI) angle -= TWO_PI;
  while (angle < 0.0) angle += TWO_PI;
  return angle;
}
}  // namespace

VPXBlob::Looks VPXBlob::drawLooks() {
  RNDTool* random = randomTool();
  Looks looks{};
  looks.rotation = random->uniform(-std::numbers::pi / 4.0, std::numbers::pi / 4.0);
  looks.phases[0] = random->uniform(0.0, TWO_PI);
  looks.phases[1] = random->uniform(0.0, TWO_PI);
  looks.speeds[0] = random->uniform(1.0, 3.0);
  looks.speeds[1] = random->uniform(1.0, 3.0);
  looks.look = random->uniformInteger(0, 3);
  return looks;
}

VPXBlob::VPXBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID,
                 SPLVector position, SPLVector velocity)
    : VPXBlob(services, sizeID, colorID, position, velocity, drawLooks()) {}

VPXBlob::VPXBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID,
                 SPLVector position, SPLVector velocity, const Looks& looks)
    : VPXSpriteObject(services, VPXObjectIDs::BLOB_ID, sizeID, colorID, blobBody(sizeID, position, velocity),
                      openSprite(spriteType(BLOB_SPRITE), looks.look, colorID - 1), true,
                      static_cast<float>(looks.rotation), EGLVector{}),
      mRotation(looks.rotation),
      mPhases{looks.phases[0], looks.phases[1]},
      mSpeeds{looks.speeds[0], looks.speeds[1]} {
  // The sprite object was made with zero scaling, so this first call sets the wobbled size from
  // the drawn phases before anything is drawn.
  advance(0.0);
}

void VPXBlob::advance(double dt) {
  for (int i = 0; i < 2; ++i) mPhases[i] = foldAngle(mPhases[i] + mSpeeds[i] * dt);
  const double r = body->radius();
  // The width swings between 1.6 and 2.4 times the radius: with r = 10 and cos = -1 it is 2 x (10
  // - 2) = 16. The height uses the sine of the other phase, so the two axes wobble apart.
  const double width = 2.0 * (r + WOBBLE * r * std::cos(mPhases[0]));
  const double height = 2.0 * (r + WOBBLE * r * std::sin(mPhases[1]));
  placement().setScaling(EGLVector{static_cast<float>(width), static_cast<float>(height)});
  move();
}

VPXBlob* createBlob(const VPXFieldServices& services, std::int32_t sizeID, std::int32_t colorID,
                    SPLVector position, SPLVector velocity) {
  if (!VPXSizeIDs::isValidID(sizeID)) DBG_ERROR("Unknown size ID.");
  // The misspelling is the text this failure has always carried; reports are matched on it.
  if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknoen color ID.");
  VPXBlob* blob = new VPXBlob(services, sizeID, colorID, position, velocity);
  DBG_ASSERT(blob);
  return blob;
}
