// The shells of the gun's clip.
#pragma once

#include <cstdint>

#include "egl/eglsprite.h"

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
