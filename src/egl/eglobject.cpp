// The object model every EGL object shares: change depth, keys and holders, plus the two
// rules (texture sizes, primitive counts) the objects and the back ends both follow.
#include "egl/egl.h"

#include <algorithm>

#include "dbg/dbg.h"

DBG_SOURCE("egl");

// ---------------------------------------------------------------------------------------------
// Object facets

EGLObject::~EGLObject() {
  mChangeDepth = -1;
}

void EGLObject::beginChange(const EGLKey*) {
  ++mChangeDepth;
}

// An unbalanced end would leave the object invalid, so it is refused.
void EGLObject::endChange(const EGLKey*) {
  DBG_ASSERT(isChanging());
  --mChangeDepth;
}

void EGLObject::applyChange(const EGLKey*) {}
void EGLObject::switchOn(const EGLKey*) {}
void EGLObject::switchOff(const EGLKey*) {}
void EGLObject::openResource(const EGLKey*) {}
void EGLObject::closeResource(const EGLKey*) {}
EGLObject* EGLObject::clone() const {
  // "Cloneing" is how this report has always read; kept on purpose, do not correct it.
  DBG_ERROR("Cloneing not implemented.");
}

void EGLObject::setKeys(const EGLKey* changeKey, const EGLKey* resourceKey, const EGLKey* switchKey) {
  mChangeKey = changeKey;
  mResourceKey = resourceKey;
  mSwitchKey = switchKey;
}

void EGLObject::addHolder(const void* holder) {
  mHolders.insert(holder);
}

void EGLObject::removeHolder(const void* holder) {
  auto found = mHolders.find(holder);
  if (found != mHolders.end()) mHolders.erase(found);
}

bool isValidTextureSize(std::int32_t width, std::int32_t height) {
  return (width == height) && (1 <= width) && (0 == (width & (width - 1)));
}

// A primitive type needs so many vertices; fewer make no primitive at all rather than a negative
// count.
std::int32_t primitiveCount(std::int32_t primitiveType, std::int32_t n) {
  switch (primitiveType) {
    case POINT_LIST:
      return std::max(0, n);
    case LINE_LIST:
      return std::max(0, n / 2);
    case LINE_STRIP:
      return std::max(0, n - 1);
    case TRIANGLE_LIST:
      return std::max(0, n / 3);
    case TRIANGLE_STRIP:
    case TRIANGLE_FAN:
      return std::max(0, n - 2);
    default:
      DBG_ERROR("Unknown D3D primitive type.");
  }
}
