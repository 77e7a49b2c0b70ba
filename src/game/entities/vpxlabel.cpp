#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "vpxgameimp.h"

DBG_SOURCE("vpxgame");

VPXLabel::VPXLabel(const std::string& text, EGLColor color, float lifetime, std::int32_t startEventID,
                   std::int32_t endEventID, EGLVector position, float scale, float angle, EGLVector velocity,
                   float growth, float spin)
    : mLifetime(lifetime),
      mStartEventID(startEventID),
      mEndEventID(endEventID),
      mAngle(angle),
      mSpin(spin),
      mPosition(position),
      mVelocity(velocity),
      mScale(scale),
      mGrowth(growth) {
  EGL* egl = gameEGL();
  mLabel = openLabel(egl, font(SMALL_FONT), egl->blender(ALPHA_BLENDING), text, 0.5f, 0.5f, color);
  mRotation = openRotation(egl, mAngle);
  mScaling = openScaling(egl, EGLVector{mScale, mScale});
  mTranslation = openTranslation(egl, mPosition);
  postEvent(mStartEventID);
}

VPXLabel::~VPXLabel() {
  EGL* egl = gameEGL();
  egl->closeTransform(mTranslation);
  egl->closeTransform(mScaling);
  egl->closeTransform(mRotation);
  closeLabel(mLabel);
  postEvent(mEndEventID);
}

void VPXLabel::advance(float dt) {
  mAngle += dt * mSpin;
  mScale += dt * mGrowth;
  mPosition.x += dt * mVelocity.x;
  mPosition.y += dt * mVelocity.y;
  mAge += dt;
  EGL* egl = gameEGL();
  changeRotation(egl, mRotation, mAngle);
  changeScaling(egl, mScaling, EGLVector{mScale, mScale});
  changeTranslation(egl, mTranslation, mPosition);
}

void VPXLabel::draw() {
  EGL* egl = gameEGL();
  egl->pushTransform(mRotation);
  egl->pushTransform(mScaling);
  egl->pushTransform(mTranslation);
  mLabel->draw();
  egl->popTransform();
  egl->popTransform();
  egl->popTransform();
}
