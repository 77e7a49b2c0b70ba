// The things on the play field. Objects with a body (shield, blobs, bullets, pills) move in the
// game's physics system; shells, explosions and labels are only drawn.
//
// Every object builds its drawing resources when it is made and releases them (and its body)
// when it is destroyed, so the lists that own them never have to.
#pragma once

#include <cstdint>
#include <string>

#include "egl/egl.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "spl/spl.h"
#include "vpxgameids.h"

// The base of every object with a body. The body's client is the object, so the pairs the
// physics reports lead back to it.
class VPXObject {
 public:
  VPXObject(const VPXObject&) = delete;
  VPXObject& operator=(const VPXObject&) = delete;
  // Takes the body out of the physics system.
  virtual ~VPXObject();

  // Cleared when the object is used up in play; the contact rules then ignore it and the upkeep
  // removes it.
  bool alive = true;
  SPLShape* body = nullptr;
  std::int32_t kind;
  std::int32_t size;
  std::int32_t color;

 protected:
  VPXObject(std::int32_t kind, std::int32_t size, std::int32_t color, const SPLShape& shape);
};

// The shield's dashed circle and its radius, which follows a target at a fixed rate.
class VPXCircle {
 public:
  static constexpr std::int32_t CIRCLE_VERTEX_COUNT = 80;

  VPXCircle(EGLVector position, float radius, float rate, float angle, EGLColor color);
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
  EGLStream* mStream = nullptr;
  EGLModel* mModel = nullptr;
  EGLTransform* mRotation = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
};

// Stands locked at the centre; not solid, so everything that reaches it overlaps it.
class VPXShield : public VPXObject {
 public:
  static constexpr float START_RADIUS = 200.0f;
  static constexpr float SPENT_RADIUS = 64.0f;
  static constexpr float MIN_RADIUS = 1.0f;
  static constexpr float RATE = 50.0f;

  VPXShield();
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
};

class VPXBlob : public VPXObject {
 public:
  VPXBlob(std::int32_t sizeID, std::int32_t colorID, SPLVector position, SPLVector velocity);
  ~VPXBlob() override;

  // Wobbles and follows the body.
  void advance(double dt);
  void draw();

  double rotation() const { return mRotation; }
  double phase(int i) const { return mPhases[i]; }
  double speed(int i) const { return mSpeeds[i]; }
  EGLSprite* sprite() const { return mSprite; }

 private:
  double mRotation;
  double mPhases[2];
  double mSpeeds[2];
  EGLSprite* mSprite = nullptr;
  EGLTransform* mRotationTransform = nullptr;
  EGLTransform* mScalingTransform = nullptr;
  EGLTransform* mTranslationTransform = nullptr;
};

class VPXBullet : public VPXObject {
 public:
  static constexpr double RADIUS = 10.0;

  VPXBullet(std::int32_t colorID, SPLVector position, SPLVector velocity);
  ~VPXBullet() override;

  void move();
  void draw();
  EGLSprite* sprite() const { return mSprite; }

 private:
  EGLSprite* mSprite = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
};

class VPXPill : public VPXObject {
 public:
  static constexpr double RADIUS = 16.0;
  static constexpr std::int32_t MIN_EFFECT_ID = 1;
  static constexpr std::int32_t MAX_EFFECT_ID = 64;

  VPXPill(std::int32_t effectID, SPLVector position, SPLVector velocity);
  ~VPXPill() override;

  void move();
  void draw();
  std::int32_t effectID() const { return mEffectID; }
  EGLSprite* sprite() const { return mSprite; }

  // The colour of a pill by its place on the 8 x 8 sheet.
  static std::int32_t colorOfEffect(std::int32_t effectID);

 private:
  std::int32_t mEffectID;
  EGLSprite* mSprite = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
};

// One shell of the gun's clip: the colour of a coming shot.
class VPXShell {
 public:
  explicit VPXShell(std::int32_t colorID);
  VPXShell(const VPXShell&) = delete;
  VPXShell& operator=(const VPXShell&) = delete;
  ~VPXShell();

  std::int32_t color() const { return mColor; }
  EGLSprite* sprite() const { return mSprite; }

 private:
  std::int32_t mColor;
  EGLSprite* mSprite = nullptr;
};

// The frame of the bullet sheet that shows a colour (bullets and shells look alike).
void bulletFrame(std::int32_t colorID, std::int32_t& column, std::int32_t& row);

// A cloud of points that grows and fades out where something exploded.
class VPXExplosion {
 public:
  static constexpr double LIFETIME = 1.0;
  static constexpr double GROWTH = 200.0;

  // Posts the start event.
  VPXExplosion(EGLVector position, double radius, double growth, std::int32_t sizeID, std::int32_t colorID,
               double lifetime, std::int32_t startEventID, std::int32_t endEventID);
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
  float mAngle;
  EGLTransform* mRotation = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
  EGLModel* mModel = nullptr;
  double mAge = 0.0;
};

// A line of text on the field that drifts, spins and grows for its lifetime.
class VPXLabel {
 public:
  // Posts the start event.
  VPXLabel(const std::string& text, EGLColor color, float lifetime, std::int32_t startEventID,
           std::int32_t endEventID, EGLVector position, float scale, float angle, EGLVector velocity,
           float growth, float spin);
  VPXLabel(const VPXLabel&) = delete;
  VPXLabel& operator=(const VPXLabel&) = delete;
  // Posts the end event.
  ~VPXLabel();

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
  float mAngle;
  float mSpin;
  EGLVector mPosition;
  EGLVector mVelocity;
  float mScale;
  float mGrowth;
  float mAge = 0.0f;
  EGLLabel* mLabel = nullptr;
  EGLTransform* mRotation = nullptr;
  EGLTransform* mScaling = nullptr;
  EGLTransform* mTranslation = nullptr;
};
