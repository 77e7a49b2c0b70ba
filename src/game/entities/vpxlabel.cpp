/*
 * A label owns its text object and its placement. Building it opens both and posts the start
 * event. Each advance moves the angle, scale, position and age linearly by dt and writes all three
 * into the placement. Destruction closes both and posts the end event, which silence swaps for the
 * null event.
 */
#include "entities/vpxlabel.h"

#include "dbg/dbg.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"

DBG_SOURCE("vpxgame");

VPXLabel::VPXLabel(const VPXFieldServices& services, const std::string& text, EGLColor color, float lifetime,
                   std::int32_t startEventID, std::int32_t endEventID, EGLVector position, float scale,
                   float angle, EGLVector velocity, float growth, float spin)
    : mLifetime(lifetime),
      mStartEventID(startEventID),
      mEndEventID(endEventID),
      mPostEvent(services.postEvent),
      mAngle(angle),
      mSpin(spin),
      mPosition(position),
      mVelocity(velocity),
      mScale(scale),
      mGrowth(growth) {
  EGL* egl = services.egl;
  mLabel = openLabel(egl, font(SMALL_FONT), egl->blender(ALPHA_BLENDING), text, 0.5f, 0.5f, color);
  mPlacement = new VPXPlacement(egl, true, mAngle, EGLVector{mScale, mScale}, mPosition);
  mPostEvent(mStartEventID);
}

VPXLabel::~VPXLabel() {
  delete mPlacement;
  closeLabel(mLabel);
  mPostEvent(mEndEventID);
}

void VPXLabel::silence() {
  // The destructor still posts, but it posts NULL_EVENT instead.
  mEndEventID = VPXEventIDs::NULL_EVENT;
}

void VPXLabel::advance(float dt) {
  mAngle += dt * mSpin;
  mScale += dt * mGrowth;
  mPosition.x += dt * mVelocity.x;
  mPosition.y += dt * mVelocity.y;
  mAge += dt;
  // All three transforms are rewritten on every step, since any of spin, growth or velocity may be
  // non-zero.
  mPlacement->setRotation(mAngle);
  mPlacement->setScaling(EGLVector{mScale, mScale});
  mPlacement->setTranslation(mPosition);
}

void VPXLabel::draw() {
  mPlacement->push();
  mLabel->draw();
  mPlacement->pop();
}
