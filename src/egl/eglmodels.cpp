// Transforms, spaces and models.
#include "eglmodels.h"

#include "dbg/dbg.h"
#include "eglcore.h"

DBG_SOURCE("egl");

// Pushes this transform's matrix on the core's stack, and switchOff pops it, so the two calls must
// come in balanced pairs, innermost off first.
void EGLTransformImp::switchOn(const EGLKey*) {
  mCore.pushMatrix(mMatrix);
}
void EGLTransformImp::switchOff(const EGLKey*) {
  mCore.popMatrix();
}

EGLSpaceImp::EGLSpaceImp(EGLCore& core, float left, float right, float bottom, float top) : mCore(core) {
  setBounds(left, right, bottom, top);
}

// Stores the bounds as given and rebuilds the projection at once, so projection() and switchOn
// always see the latest bounds; depth runs from -1 to 1.
void EGLSpaceImp::setBounds(float left, float right, float bottom, float top) {
  mLeft = left;
  mRight = right;
  mBottom = bottom;
  mTop = top;
  mProjection = EGLMatrix::orthoOffCenterLH(left, right, bottom, top, -1.0f, 1.0f);
}

EGLVector EGLSpaceImp::unproject(EGLVector) const {
  DBG_ERROR("Not implemented.");
}

// Passes the projection that setBounds precomputed to the core; nothing is computed at switch
// time.
void EGLSpaceImp::switchOn(const EGLKey*) {
  mCore.setProjection(mProjection);
}

// Every part goes through replace, so the model registers as a holder of each non-null part; null
// parts are accepted here but fail invariant(), which activate, draw and both switches assert.
EGLModelImp::EGLModelImp(EGLStream* stream, EGLRange range, EGLInterpretation* interpretation,
                         EGLShading* shading, EGLBlender* blender, EGLTexture* texture)
    : mRange(range) {
  replace(mStream, stream);
  replace(mInterpretation, interpretation);
  replace(mShading, shading);
  replace(mBlender, blender);
  replace(mTexture, texture);
}

// Each part is released through replace with a null pointer; the cast is needed because a bare
// nullptr would not let the template deduce Part.
EGLModelImp::~EGLModelImp() {
  replace(mStream, static_cast<EGLStream*>(nullptr));
  replace(mInterpretation, static_cast<EGLInterpretation*>(nullptr));
  replace(mShading, static_cast<EGLShading*>(nullptr));
  replace(mBlender, static_cast<EGLBlender*>(nullptr));
  replace(mTexture, static_cast<EGLTexture*>(nullptr));
}

// The old part drops this holder before the new one gains it, so setting the same part again
// leaves the model registered; the reverse order would remove the registration just made.
template <typename Part>
void EGLModelImp::replace(Part*& part, Part* replacement) {
  if (part) part->removeHolder(this);
  part = replacement;
  if (part) part->addHolder(this);
}

bool EGLModelImp::invariant() const {
  return isValid() && mStream && mInterpretation && mShading && mBlender && mTexture;
}

// Switches on only the parts that differ from those recorded in current, then records them; two
// frames of one sprite type share all five parts, so activating the second switches nothing on.
void EGLModelImp::activate(const EGLKey* switchKey, EGLCurrentParts& current) {
  DBG_ASSERT(invariant());
  if (current.stream != mStream) {
    mStream->switchOn(switchKey);
    current.stream = mStream;
  }
  if (current.interpretation != mInterpretation) {
    mInterpretation->switchOn(switchKey);
    current.interpretation = mInterpretation;
  }
  if (current.shading != mShading) {
    mShading->switchOn(switchKey);
    current.shading = mShading;
  }
  if (current.blender != mBlender) {
    mBlender->switchOn(switchKey);
    current.blender = mBlender;
  }
  if (current.texture != mTexture) {
    mTexture->switchOn(switchKey);
    current.texture = mTexture;
  }
}

void EGLModelImp::draw() {
  DBG_ASSERT(invariant());
  mStream->draw(mRange);
}

void EGLModelImp::switchOn(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  mStream->switchOn(switchKey);
  mInterpretation->switchOn(switchKey);
  mShading->switchOn(switchKey);
  mBlender->switchOn(switchKey);
  mTexture->switchOn(switchKey);
}

void EGLModelImp::switchOff(const EGLKey* switchKey) {
  DBG_ASSERT(invariant());
  mStream->switchOff(switchKey);
  mInterpretation->switchOff(switchKey);
  mShading->switchOff(switchKey);
  mBlender->switchOff(switchKey);
  mTexture->switchOff(switchKey);
}
