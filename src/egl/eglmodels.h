// A model and the parts of a scene that are not device objects, as the EGL implements them:
// transforms, spaces and models. Each reaches the device through the core that made it.
#pragma once

#include <cstdint>

#include "egl/egl.h"
#include "egl/egltypes.h"

class EGLCore;

// Holds one matrix that each setter replaces outright rather than combines with, so setRotation
// after setTranslation leaves only the rotation; scaling keeps z at 1 and translation moves z by
// 0.
class EGLTransformImp final : public EGLTransform {
 public:
  explicit EGLTransformImp(EGLCore& core) : mCore(core), mMatrix(EGLMatrix::identity()) {}
  void setIdentity() override { mMatrix = EGLMatrix::identity(); }
  void setRotation(float angle) override { mMatrix = EGLMatrix::rotationZ(angle); }
  void setScaling(EGLVector scaling) override { mMatrix = EGLMatrix::scaling(scaling.x, scaling.y, 1.0f); }
  void setTranslation(EGLVector translation) override {
    mMatrix = EGLMatrix::translation(translation.x, translation.y, 0.0f);
  }
  const EGLMatrix& matrix() const override { return mMatrix; }
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;

 private:
  // Referenced, not owned, so the core must outlive the transform.
  EGLCore& mCore;
  EGLMatrix mMatrix;
};

// Keeps the four bounds and the orthographic projection derived from them in step; setBounds is
// the only writer of both, the constructor included.
class EGLSpaceImp final : public EGLSpace {
 public:
  EGLSpaceImp(EGLCore& core, float left, float right, float bottom, float top);
  void setBounds(float left, float right, float bottom, float top) override;
  EGLVector unproject(EGLVector picturePoint) const override;
  float right() const override { return mRight; }
  float left() const override { return mLeft; }
  float top() const override { return mTop; }
  float bottom() const override { return mBottom; }
  const EGLMatrix& projection() const override { return mProjection; }
  void switchOn(const EGLKey* switchKey) override;

 private:
  EGLCore& mCore;
  float mLeft, mRight, mBottom, mTop;
  EGLMatrix mProjection;
};

// One draw's worth of state: a stream, a vertex range within it and four parts that activate or
// switchOn apply before draw. Every part setter goes through replace so holder registration
// follows the pointer, while the range is a plain value checked only when the stream draws.
class EGLModelImp final : public EGLModel {
 public:
  EGLModelImp(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation, EGLShading* shading,
              EGLBlender* blender, EGLTexture* texture);
  ~EGLModelImp() override;
  void activate(const EGLKey* switchKey, EGLCurrentParts& current) override;
  void setBlender(EGLBlender* blender) override { replace(mBlender, blender); }
  void setInterpretation(EGLInterpretation* interpretation) override {
    replace(mInterpretation, interpretation);
  }
  void setRange(EGLRange range) override { mRange = range; }
  void setShading(EGLShading* shading) override { replace(mShading, shading); }
  void setStream(EGLStream* stream) override { replace(mStream, stream); }
  void setTexture(EGLTexture* texture) override { replace(mTexture, texture); }
  EGLBlender* blender() const override { return mBlender; }
  void draw() override;
  EGLInterpretation* interpretation() const override { return mInterpretation; }
  EGLRange range() const override { return mRange; }
  EGLShading* shading() const override { return mShading; }
  EGLStream* stream() const override { return mStream; }
  EGLTexture* texture() const override { return mTexture; }
  void switchOn(const EGLKey* switchKey) override;
  void switchOff(const EGLKey* switchKey) override;
  bool invariant() const override;

 private:
  // Moves this model's holder registration from the old part to the new one; either may be null.
  template <typename Part>
  void replace(Part*& part, Part* replacement);

  // The part pointers must start null, since the constructor's replace reads the old value before
  // writing the new.
  EGLStream* mStream = nullptr;
  EGLRange mRange;
  EGLInterpretation* mInterpretation = nullptr;
  EGLShading* mShading = nullptr;
  EGLBlender* mBlender = nullptr;
  EGLTexture* mTexture = nullptr;
};
