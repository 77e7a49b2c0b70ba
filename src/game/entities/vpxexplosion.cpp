#include "entities/vpxexplosion.h"

#include <numbers>

#include "dbg/dbg.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "vpxgameimp.h"

DBG_SOURCE("vpxgame");

VPXExplosion::VPXExplosion(EGLVector position, double radius, double growth, std::int32_t sizeID,
                           std::int32_t colorID, double lifetime, std::int32_t startEventID,
                           std::int32_t endEventID)
    : mPosition(position),
      mRadius(radius),
      mGrowth(growth),
      mSize(sizeID),
      mColor(colorID),
      mLifetime(lifetime),
      mStartEventID(startEventID),
      mEndEventID(endEventID) {
  DBG_ASSERT(VPXSizeIDs::isValidID(sizeID));
  DBG_ASSERT(VPXColorIDs::isValidID(colorID));
  mAngle = static_cast<float>(randomTool()->uniform(0.0, 2.0 * std::numbers::pi));
  mPlacement = new VPXPlacement(
      true, mAngle, EGLVector{static_cast<float>(mRadius), static_cast<float>(mRadius)}, mPosition);
  mModel = gameModule().explosionModelMatrix[sizeID][colorID];
  postEvent(mStartEventID);
}

VPXExplosion::~VPXExplosion() {
  delete mPlacement;
  postEvent(mEndEventID);
}

void VPXExplosion::advance(double dt) {
  mAge += dt;
  mRadius += dt * mGrowth;
  mPlacement->setScaling(EGLVector{static_cast<float>(mRadius), static_cast<float>(mRadius)});
}

void VPXExplosion::draw() {
  mPlacement->push();
  gameEGL()->draw(mModel);
  mPlacement->pop();
}
