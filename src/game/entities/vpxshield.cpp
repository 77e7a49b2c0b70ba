/*
 * The shield is a locked, non-solid body at the centre, with a dashed circle drawn around it.
 * change sets the circle's target radius. update moves the drawn radius towards that target at
 * RATE and copies it onto the body. The shield counts as spent once the radius is at or below
 * SPENT_RADIUS. The circle is a unit ring of 80 line-list vertices, scaled to its radius and
 * rotated by its angle through a placement.
 */
#include "entities/vpxshield.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "dbg/dbg.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

namespace {
constexpr double SHIELD_MASS = 1.0;
// Forty dashes of 9 degrees, a step of 18 degrees apart, drawn twice over the circle.
constexpr double DASH_LENGTH = 2.0 * std::numbers::pi * 0.025;
constexpr double DASH_STEP = 2.0 * DASH_LENGTH;

SPLObjectLocker shieldBody() {
  const SPLSphere sphere(VPXShield::START_RADIUS, SHIELD_MASS, SPLShape::NON_SOLID, 0.0, SPLVector(),
                         SPLVector(), SPLVector(), 0.0, nullptr);
  return SPLObjectLocker(sphere, SPLObjectLocker::LOCKED, SPLObjectLocker::LOCKED, SPLObjectLocker::LOCKED);
}
}  // namespace

VPXCircle::VPXCircle(EGL* egl, EGLVector position, float radius, float rate, float angle, EGLColor color)
    : mAngle(angle),
      mRadius(radius),
      mRate(rate),
      mTargetRadius(radius),
      mPosition(position),
      mColor(color),
      mEGL(egl) {
  std::vector<EGLVector> positions;
  std::vector<EGLColor> colors;
  for (std::int32_t k = 0; k < CIRCLE_VERTEX_COUNT / 2; ++k) {
    // Each pair is the two ends of one dash centred on k x DASH_STEP; dash 0 runs from -4.5 to 4.5
    // degrees, and LINE_LIST draws each pair as one segment.
    for (double a : {k * DASH_STEP - DASH_LENGTH / 2.0, k * DASH_STEP + DASH_LENGTH / 2.0}) {
      positions.push_back(EGLVector{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))});
      colors.push_back(color);
    }
  }
  DBG_ASSERT(CIRCLE_VERTEX_COUNT == positions.size());
  DBG_ASSERT(CIRCLE_VERTEX_COUNT == colors.size());

  mStream = egl->openStream(COLORED_VERTICES, CIRCLE_VERTEX_COUNT, 0);
  egl->beginChange(mStream);
  mStream->setPositions(0, EGLRange{0, CIRCLE_VERTEX_COUNT}, positions);
  mStream->setColors(0, EGLRange{0, CIRCLE_VERTEX_COUNT}, colors);
  egl->endChange(mStream);
  mModel = egl->openModel(mStream, EGLRange{0, CIRCLE_VERTEX_COUNT}, egl->interpretation(LINE_LIST),
                          egl->shading(FLAT_SHADING), egl->blender(ALPHA_BLENDING), egl->nullTexture());
  mPlacement = new VPXPlacement(mEGL, true, mAngle, EGLVector{mRadius, mRadius}, mPosition);
  DBG_ASSERT(invariant());
}

VPXCircle::~VPXCircle() {
  // A destructor cannot report; the shield checks the invariant before it deletes the circle.
  delete mPlacement;
  mEGL->closeModel(mModel);
  // The model is closed before the stream it was opened on.
  mEGL->closeStream(mStream);
}

bool VPXCircle::invariant() const {
  return (mRadius >= 0.0f) && (mRate > 0.0f) && (mTargetRadius >= 0.0f) && mStream && mModel && mPlacement &&
         mPlacement->isOpen();
}

void VPXCircle::assertInvariant() const {
  DBG_ASSERT(invariant());
}

void VPXCircle::setAngle(float angle) {
  mAngle = angle;
  mPlacement->setRotation(mAngle);
}

void VPXCircle::setRadius(float radius) {
  mRadius = radius;
  mTargetRadius = radius;
  mPlacement->setScaling(EGLVector{mRadius, mRadius});
}

void VPXCircle::update(float dt) {
  if (mTargetRadius != mRadius) {
    // With radius 200, target 150, rate 50 and dt 0.1, the step is 5 and the radius becomes 195.
    // Once the gap is smaller than one step, the radius lands on the target instead of
    // overshooting it.
    const float step = mRate * dt;
    if (std::fabs(mTargetRadius - mRadius) >= step) {
      mRadius += (mTargetRadius > mRadius) ? step : -step;
    } else {
      mRadius = mTargetRadius;
    }
  }
  // The scaling is set on every call, even when the radius did not move.
  mPlacement->setScaling(EGLVector{mRadius, mRadius});
}

void VPXCircle::draw() {
  mPlacement->push();
  mEGL->draw(mModel);
  mPlacement->pop();
}

// ---------------------------------------------------------------------------------------------

VPXShield::VPXShield(const VPXFieldServices& services)
    : VPXObject(services, VPXObjectIDs::SHIELD_ID, VPXSizeIDs::LARGE_ID, VPXColorIDs::RED_ID, shieldBody()),
      mPostEvent(services.postEvent) {
  VPXCircle* circle = new VPXCircle(services.egl, EGLVector{0.0f, 0.0f}, START_RADIUS, RATE,
                                    static_cast<float>(std::numbers::pi / 2.0), 0x80FF0000);
  DBG_ASSERT(circle);
  mCircle = circle;
}

VPXShield::~VPXShield() {
  delete mCircle;
}

void VPXShield::change(float d) {
  // From radius 70, d = -100 gives -30, which is clamped to 1; the target never goes below
  // MIN_RADIUS.
  float target = mCircle->radius() + d;
  if (target < MIN_RADIUS) target = MIN_RADIUS;
  mCircle->setTargetRadius(target);
}

void VPXShield::reset() {
  mCircle->setRadius(START_RADIUS);
  // Both radii jump at once, skipping the gradual approach.
  body->setRadius(START_RADIUS);
}

void VPXShield::update(float dt) {
  mCircle->update(dt);
  body->setRadius(mCircle->radius());
  // This is posted on every update for as long as the radius stays at or below 64, not just once.
  // At RATE 50, a shield shrinking from 200 reaches 64 after 2.72 seconds.
  if (isSpent()) mPostEvent(VPXEventIDs::SHIELD_SPENT);
}

bool VPXShield::isSpent() const {
  return mCircle->radius() <= SPENT_RADIUS;
}
