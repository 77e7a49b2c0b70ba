// The labels on the field: points, "Get ready", "Game over".
#pragma once

#include <cstdint>
#include <string>

#include "egl/egl.h"
#include "egl/egltext.h"
#include "entities/vpxobject.h"

// A line of text on the field that drifts, spins and grows for its lifetime.
class VPXLabel {
 public:
  // Posts the start event.
  VPXLabel(const VPXFieldServices& services, const std::string& text, EGLColor color, float lifetime,
           std::int32_t startEventID, std::int32_t endEventID, EGLVector position, float scale, float angle,
           EGLVector velocity, float growth, float spin);
  VPXLabel(const VPXLabel&) = delete;
  VPXLabel& operator=(const VPXLabel&) = delete;
  // Posts the end event, unless silenced.
  ~VPXLabel();

  // Ends without its end event: the game it shows in was stopped from outside, and whatever
  // waits for that event belongs to the next game.
  void silence();

  void advance(float dt);
  bool isExpired() const { return mAge >= mLifetime; }
  void draw();

  const std::string& text() const { return mLabel->text(); }
  EGLColor color() const { return mLabel->color(); }
  float lifetime() const { return mLifetime; }
  float age() const { return mAge; }
  float angle() const { return mAngle; }
  float spin() const { return mSpin; }
  float scale() const { return mScale; }
  EGLVector position() const { return mPosition; }
  EGLVector velocity() const { return mVelocity; }
  std::int32_t startEventID() const { return mStartEventID; }
  std::int32_t endEventID() const { return mEndEventID; }

 private:
  float mLifetime;
  std::int32_t mStartEventID;
  std::int32_t mEndEventID;
  void (*mPostEvent)(std::int32_t eventID);
  float mAngle;
  float mSpin;
  EGLVector mPosition;
  EGLVector mVelocity;
  float mScale;
  float mGrowth;
  float mAge = 0.0f;
  EGLLabel* mLabel = nullptr;
  VPXPlacement* mPlacement = nullptr;
};
