#include "entities/vpxobject.h"

#include "vpxgameimp.h"

VPXPlacement::VPXPlacement(bool rotates, float angle, EGLVector scaling, EGLVector translation) {
  EGL* egl = gameEGL();
  if (rotates) mRotation = openRotation(egl, angle);
  mScaling = openScaling(egl, scaling);
  mTranslation = openTranslation(egl, translation);
}

VPXPlacement::~VPXPlacement() {
  EGL* egl = gameEGL();
  egl->closeTransform(mTranslation);
  egl->closeTransform(mScaling);
  if (mRotation) egl->closeTransform(mRotation);
}

void VPXPlacement::setRotation(float angle) {
  changeRotation(gameEGL(), mRotation, angle);
}

void VPXPlacement::setScaling(EGLVector scaling) {
  changeScaling(gameEGL(), mScaling, scaling);
}

void VPXPlacement::setTranslation(EGLVector translation) {
  changeTranslation(gameEGL(), mTranslation, translation);
}

void VPXPlacement::push() const {
  EGL* egl = gameEGL();
  if (mRotation) egl->pushTransform(mRotation);
  egl->pushTransform(mScaling);
  egl->pushTransform(mTranslation);
}

void VPXPlacement::pop() const {
  EGL* egl = gameEGL();
  egl->popTransform();
  egl->popTransform();
  if (mRotation) egl->popTransform();
}

// ---------------------------------------------------------------------------------------------

VPXObject::VPXObject(std::int32_t kind, std::int32_t size, std::int32_t color, const SPLShape& shape)
    : kind(kind), size(size), color(color) {
  body = gameModule().physics->addShape(shape);
  body->setClient(this);
}

VPXObject::~VPXObject() {
  gameModule().physics->removeShape(body);
}

// ---------------------------------------------------------------------------------------------

VPXSpriteObject::VPXSpriteObject(std::int32_t kind, std::int32_t size, std::int32_t color,
                                 const SPLShape& shape, EGLSprite* sprite, bool rotates, float angle,
                                 EGLVector scaling)
    : VPXObject(kind, size, color, shape), mSprite(sprite), mPlacement(rotates, angle, scaling, EGLVector{}) {
  move();
}

VPXSpriteObject::~VPXSpriteObject() {
  closeSprite(mSprite);
}

void VPXSpriteObject::move() {
  const SPLVector& p = body->position();
  mPlacement.setTranslation(EGLVector{static_cast<float>(p.x()), static_cast<float>(p.y())});
}

void VPXSpriteObject::draw() {
  mPlacement.push();
  mSprite->draw();
  mPlacement.pop();
}
