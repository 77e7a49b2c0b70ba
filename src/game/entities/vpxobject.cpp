/*
 * Three layers for the things on the field. A placement opens its transforms with the graphics
 * engine and brackets each drawing with push and pop. An object puts its shape into the physics
 * system when it is built and takes it out when it is destroyed. A sprite object adds a sprite and
 * a placement whose translation move takes from the body's position.
 */
#include "entities/vpxobject.h"

VPXPlacement::VPXPlacement(EGL* egl, bool rotates, float angle, EGLVector scaling, EGLVector translation)
    : mEGL(egl) {
  // Without rotation, mRotation stays null, and push, pop and the destructor all skip it.
  if (rotates) mRotation = openRotation(mEGL, angle);
  mScaling = openScaling(mEGL, scaling);
  mTranslation = openTranslation(mEGL, translation);
}

VPXPlacement::~VPXPlacement() {
  mEGL->closeTransform(mTranslation);
  mEGL->closeTransform(mScaling);
  if (mRotation) mEGL->closeTransform(mRotation);
}

void VPXPlacement::setRotation(float angle) {
  changeRotation(mEGL, mRotation, angle);
}

void VPXPlacement::setScaling(EGLVector scaling) {
  changeScaling(mEGL, mScaling, scaling);
}

void VPXPlacement::setTranslation(EGLVector translation) {
  changeTranslation(mEGL, mTranslation, translation);
}

void VPXPlacement::push() const {
  if (mRotation) mEGL->pushTransform(mRotation);
  mEGL->pushTransform(mScaling);
  mEGL->pushTransform(mTranslation);
}

// Pops as many transforms as push pushed: two, or three with a rotation.
void VPXPlacement::pop() const {
  mEGL->popTransform();
  mEGL->popTransform();
  if (mRotation) mEGL->popTransform();
}

// ---------------------------------------------------------------------------------------------

VPXObject::VPXObject(const VPXFieldServices& services, std::int32_t kind, std::int32_t size,
                     std::int32_t color, const SPLShape& shape)
    : kind(kind), size(size), color(color), mPhysics(services.physics) {
  body = mPhysics->addShape(shape);
  body->setClient(this);
}

VPXObject::~VPXObject() {
  mPhysics->removeShape(body);
}

// ---------------------------------------------------------------------------------------------

VPXSpriteObject::VPXSpriteObject(const VPXFieldServices& services, std::int32_t kind, std::int32_t size,
                                 std::int32_t color, const SPLShape& shape, EGLSprite* sprite, bool rotates,
                                 float angle, EGLVector scaling)
    : VPXObject(services, kind, size, color, shape),
      mSprite(sprite),
      mPlacement(services.egl, rotates, angle, scaling, EGLVector{}) {
  // The placement was opened at the origin; this puts the sprite on the body before the first
  // draw.
  move();
}

VPXSpriteObject::~VPXSpriteObject() {
  // Only the sprite is closed here. After this, the placement member closes its transforms and the
  // base class removes the body.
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
