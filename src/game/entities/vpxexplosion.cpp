/*
 * An explosion gets a random, fixed angle and posts its start event when it is built. Each advance
 * ages it and grows its radius by growth x dt, and isExpired turns true once the age passes the
 * lifetime. Destruction posts its end event.
 */
#include "entities/vpxexplosion.h"

#include <numbers>

#include "dbg/dbg.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "vpxgameids.h"

DBG_SOURCE("vpxgame");

VPXExplosion::VPXExplosion(const VPXFieldServices& services, EGLModel* model, EGLVector position,
                           double radius, double growth, std::int32_t sizeID, std::int32_t colorID,
                           double lifetime, std::int32_t startEventID, std::int32_t endEventID)
    : mPosition(position),
      mRadius(radius),
      mGrowth(growth),
      mSize(sizeID),
      mColor(colorID),
      mLifetime(lifetime),
      mStartEventID(startEventID),
      mEndEventID(endEventID),
      mEGL(services.egl),
      mPostEvent(services.postEvent) {
  DBG_ASSERT(VPXSizeIDs::isValidID(sizeID));
  DBG_ASSERT(VPXColorIDs::isValidID(colorID));
  mAngle = static_cast<float>(randomTool()->uniform(0.0, 2.0 * std::numbers::pi));
  mPlacement = new VPXPlacement(
      mEGL, true, mAngle, EGLVector{static_cast<float>(mRadius), static_cast<float>(mRadius)}, mPosition);
  mModel = model;
  mPostEvent(mStartEventID);
}

VPXExplosion::~VPXExplosion() {
  // Only the placement is owned here; the model is borrowed and is not closed.
  delete mPlacement;
  mPostEvent(mEndEventID);
}

void VPXExplosion::advance(double dt) {
  mAge += dt;
  mRadius += dt * mGrowth;
  // The radius itself is the scale: with a growth of 200, a radius of 20 reaches 120 after half a
  // second.
  mPlacement->setScaling(EGLVector{static_cast<float>(mRadius), static_cast<float>(mRadius)});
}

void VPXExplosion::draw() {
  mPlacement->push();
  mEGL->draw(mModel);
  mPlacement->pop();
}
