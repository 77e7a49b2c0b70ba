// The explosions: clouds of points that grow and fade.
#pragma once

#include <cstdint>

#include "egl/egl.h"
#include "entities/vpxobject.h"

// A cloud of points that grows and fades out where something exploded.
class VPXExplosion {
 public:
  static constexpr double LIFETIME = 1.0;
  static constexpr double GROWTH = 200.0;

  // Drawn with `model` (the cloud of its size and colour). Posts the start event.
  VPXExplosion(const VPXFieldServices& services, EGLModel* model, EGLVector position, double radius,
               double growth, std::int32_t sizeID, std::int32_t colorID, double lifetime,
               std::int32_t startEventID, std::int32_t endEventID);
  VPXExplosion(const VPXExplosion&) = delete;
  VPXExplosion& operator=(const VPXExplosion&) = delete;
  // Posts the end event.
  ~VPXExplosion();

  void advance(double dt);
  bool isExpired() const { return mAge > mLifetime; }
  void draw();

  EGLVector position() const { return mPosition; }
  double radius() const { return mRadius; }
  double age() const { return mAge; }
  double lifetime() const { return mLifetime; }
  float angle() const { return mAngle; }
  std::int32_t sizeID() const { return mSize; }
  std::int32_t colorID() const { return mColor; }
  EGLModel* model() const { return mModel; }

 private:
  EGLVector mPosition;
  double mRadius;
  double mGrowth;
  std::int32_t mSize;
  std::int32_t mColor;
  double mLifetime;
  std::int32_t mStartEventID;
  std::int32_t mEndEventID;
  EGL* mEGL;
  void (*mPostEvent)(std::int32_t eventID);
  float mAngle;
  VPXPlacement* mPlacement = nullptr;
  EGLModel* mModel = nullptr;
  double mAge = 0.0;
};
