#include <cmath>
#include <numbers>

#include "dbg/dbg.h"
#include "egc/egc.h"
#include "graphics/vpxgraphics.h"
#include "rnd/rnd.h"
#include "vpxgameimp.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// A blob wobbles by up to a fifth of its radius in each direction.
constexpr double WOBBLE = 0.2;

SPLSphere blobBody(std::int32_t sizeID, SPLVector position, SPLVector velocity) {
  return SPLSphere(blobRadius(sizeID), blobMass(sizeID), SPLShape::SOLID, 0.0, position, velocity,
                   SPLVector(), 0.0, nullptr);
}

double foldAngle(double angle) {
  while (angle >= TWO_PI) angle -= TWO_PI;
  while (angle < 0.0) angle += TWO_PI;
  return angle;
}
}  // namespace

VPXBlob::VPXBlob(std::int32_t sizeID, std::int32_t colorID, SPLVector position, SPLVector velocity)
    : VPXObject(VPXObjectIDs::BLOB_ID, sizeID, colorID, blobBody(sizeID, position, velocity)) {
  RNDTool* random = randomTool();
  mRotation = random->uniform(-std::numbers::pi / 4.0, std::numbers::pi / 4.0);
  mPhases[0] = random->uniform(0.0, TWO_PI);
  mPhases[1] = random->uniform(0.0, TWO_PI);
  mSpeeds[0] = random->uniform(1.0, 3.0);
  mSpeeds[1] = random->uniform(1.0, 3.0);
  const std::int32_t look = random->uniformInteger(0, 3);

  EGL* egl = gameEGL();
  mSprite = openSprite(spriteType(BLOB_SPRITE), look, colorID - 1);
  mRotationTransform = openRotation(egl, static_cast<float>(mRotation));
  mScalingTransform = openScaling(egl, EGLVector{0.0f, 0.0f});
  mTranslationTransform = openTranslation(egl, EGLVector{0.0f, 0.0f});
  advance(0.0);
}

VPXBlob::~VPXBlob() {
  EGL* egl = gameEGL();
  egl->closeTransform(mTranslationTransform);
  egl->closeTransform(mScalingTransform);
  egl->closeTransform(mRotationTransform);
  closeSprite(mSprite);
}

void VPXBlob::advance(double dt) {
  for (int i = 0; i < 2; ++i) mPhases[i] = foldAngle(mPhases[i] + mSpeeds[i] * dt);
  const double r = body->radius();
  const double width = 2.0 * (r + WOBBLE * r * std::cos(mPhases[0]));
  const double height = 2.0 * (r + WOBBLE * r * std::sin(mPhases[1]));
  EGL* egl = gameEGL();
  changeScaling(egl, mScalingTransform, EGLVector{static_cast<float>(width), static_cast<float>(height)});
  const SPLVector& p = body->position();
  changeTranslation(egl, mTranslationTransform,
                    EGLVector{static_cast<float>(p.x()), static_cast<float>(p.y())});
}

void VPXBlob::draw() {
  EGL* egl = gameEGL();
  egl->pushTransform(mRotationTransform);
  egl->pushTransform(mScalingTransform);
  egl->pushTransform(mTranslationTransform);
  mSprite->draw();
  egl->popTransform();
  egl->popTransform();
  egl->popTransform();
}

VPXBlob* createBlob(std::int32_t sizeID, std::int32_t colorID, SPLVector position, SPLVector velocity) {
  if (!VPXSizeIDs::isValidID(sizeID)) DBG_ERROR("Unknown size ID.");
  // The misspelling is the text this failure has always carried; reports are matched on it.
  if (!VPXColorIDs::isShotColorID(colorID)) DBG_ERROR("Unknoen color ID.");
  VPXBlob* blob = new VPXBlob(sizeID, colorID, position, velocity);
  DBG_ASSERT(blob);
  return blob;
}
