// The shield round the gun tower and the dashed circle that draws it.
#pragma once

#include <cstdint>

#include "egl/egl.h"
#include "entities/vpxobject.h"

// The shield's dashed circle and its radius, which follows a target at a fixed rate.
class VPXCircle {
 public:
  static constexpr std::int32_t CIRCLE_VERTEX_COUNT = 80;

  VPXCircle(EGL* egl, EGLVector position, float radius, float rate, float angle, EGLColor color);
  VPXCircle(const VPXCircle&) = delete;
  VPXCircle& operator=(const VPXCircle&) = delete;
  ~VPXCircle();

  bool invariant() const;
  void assertInvariant() const;
  void setAngle(float angle);
  // Current and target together, and the drawing follows.
  void setRadius(float radius);
  void setTargetRadius(float radius) { mTargetRadius = radius; }
  // Moves the current radius towards the target by at most rate x dt.
  void update(float dt);
  void draw();

  float angle() const { return mAngle; }
  float radius() const { return mRadius; }
  float rate() const { return mRate; }
  float targetRadius() const { return mTargetRadius; }
  EGLVector position() const { return mPosition; }
  EGLColor color() const { return mColor; }
  EGLModel* model() const { return mModel; }

 private:
  float mAngle;
  float mRadius;
  float mRate;
  float mTargetRadius;
  EGLVector mPosition;
  EGLColor mColor;
  EGL* mEGL;
  EGLStream* mStream = nullptr;
  EGLModel* mModel = nullptr;
  VPXPlacement* mPlacement = nullptr;
};

// Stands locked at the centre; not solid, so everything that reaches it overlaps it.
class VPXShield : public VPXObject {
 public:
  static constexpr float START_RADIUS = 200.0f;
  static constexpr float SPENT_RADIUS = 64.0f;
  static constexpr float MIN_RADIUS = 1.0f;
  static constexpr float RATE = 50.0f;

  explicit VPXShield(const VPXFieldServices& services);
  ~VPXShield() override;

  // Damage (negative) or repair (positive), counted from the current radius, not the target.
  void change(float d);
  void reset();
  // Follows the target, keeps the body's radius on the drawn circle, and reports a spent shield.
  void update(float dt);
  bool isSpent() const;
  VPXCircle& circle() { return *mCircle; }
  const VPXCircle& circle() const { return *mCircle; }

 private:
  VPXCircle* mCircle;
  void (*mPostEvent)(std::int32_t eventID);
};
