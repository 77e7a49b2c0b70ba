// The base of the things on the play field: where a thing is drawn, objects with a body in the
// game's physics system, and those whose sprite follows their body.
//
// Every object builds its drawing resources when it is made and releases them (and its body)
// when it is destroyed, so the lists that own them never have to.
#pragma once

#include <cstdint>

#include "egl/egl.h"
#include "egl/eglsprite.h"
#include "entities/vpxfieldservices.h"
#include "spl/spl.h"

// Where a thing is drawn: an optional rotation, then a scaling, then a translation, pushed on the
// graphics library in that order around its drawing, so the shape turns, then grows, then moves.
class VPXPlacement {
 public:
  VPXPlacement(EGL* egl, bool rotates, float angle, EGLVector scaling, EGLVector translation);
  VPXPlacement(const VPXPlacement&) = delete;
  VPXPlacement& operator=(const VPXPlacement&) = delete;
  ~VPXPlacement();

  void setRotation(float angle);
  void setScaling(EGLVector scaling);
  void setTranslation(EGLVector translation);
  void push() const;
  void pop() const;
  bool isOpen() const { return mScaling && mTranslation; }

 private:
  EGL* mEGL;
  EGLTransform* mRotation = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
};

// The base of every object with a body. The body's client is the object, so the pairs the
// physics reports lead back to it.
class VPXObject {
 public:
  VPXObject(const VPXObject&) = delete;
  VPXObject& operator=(const VPXObject&) = delete;
  // Takes the body out of the physics system it was put in.
  virtual ~VPXObject();

  // Cleared when the object is used up in play; the contact rules then ignore it and the upkeep
  // removes it.
  bool alive = true;
  SPLShape* body = nullptr;
  std::int32_t kind;
  std::int32_t size;
  std::int32_t color;

 protected:
  // Puts the body in the services' physics system.
  VPXObject(const VPXFieldServices& services, std::int32_t kind, std::int32_t size, std::int32_t color,
            const SPLShape& shape);

 private:
  SPLSystem* mPhysics;
};

// An object whose sprite follows its body.
class VPXSpriteObject : public VPXObject {
 public:
  ~VPXSpriteObject() override;
  // Moves the sprite to the body.
  void move();
  void draw();
  EGLSprite* sprite() const { return mSprite; }

 protected:
  VPXSpriteObject(const VPXFieldServices& services, std::int32_t kind, std::int32_t size, std::int32_t color,
                  const SPLShape& shape, EGLSprite* sprite, bool rotates, float angle, EGLVector scaling);
  VPXPlacement& placement() { return mPlacement; }

 private:
  EGLSprite* mSprite;
  VPXPlacement mPlacement;
};
