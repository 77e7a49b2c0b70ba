/*
 * Keeps the game's picture in an off-screen RGBA8 renderbuffer and copies it, letterboxed to 4:3,
 * into the window's default framebuffer. open stores the settings and makes the buffer, cleared to
 * black and bound. followWindow remakes the buffer when a windowed picture's 4:3 rectangle
 * changes. compose blits the picture upside down into that rectangle, leaving the window's
 * framebuffer bound for drawing. readPicture and readWindow turn either surface into an image, top
 * row first.
 */
#include "eglcomposition.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dbg/dbg.h"
#include "eglglcheck.h"

DBG_SOURCE("eglopengl");

EGLRectangle letterbox(int width, int height) {
  EGLRectangle result;
  // Wider than 4:3 when width * 3 exceeds height * 4, computed in long long so large sizes cannot
  // overflow. 1920 x 1080 gives 1440 x 1080 at x 240, y 0; 800 x 800 gives 800 x 600 at x 0, y
  // 100.
  if (static_cast<long long>(width) * 3 > static_cast<long long>(height) * 4) {
    result.height = height;
    result.width = height * 4 / 3;
  } else {
    result.width = width;
    result.height = width * 3 / 4;
  }
  // A zero-sized drawable, as when minimised, still yields 1 x 1, so the renderbuffer always gets
  // a usable size.
  result.width = std::max(1, result.width);
  result.height = std::max(1, result.height);
  result.x = (width - result.width) / 2;
  result.y = (height - result.height) / 2;
  return result;
}

void EGLComposition::open(const EGLDeviceSettings& settings) {
  mSettings = settings;
  makePictureBuffer();
}

void EGLComposition::close() {
  releasePictureBuffer();
}

void EGLComposition::bindPicture() const {
  glBindFramebuffer(GL_FRAMEBUFFER, mPictureFramebuffer);
}

void EGLComposition::followWindow() {
  if (!mSettings.windowed) return;
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(mWindow, &width, &height);
  const EGLRectangle picture = letterbox(width, height);
  // Only a change of the rectangle's size remakes the buffer; the old one is released first, and
  // the new one starts black.
  if ((picture.width != mPictureWidth) || (picture.height != mPictureHeight)) {
    releasePictureBuffer();
    makePictureBuffer();
  }
}

void EGLComposition::makePictureBuffer() {
  if (mSettings.windowed) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    const EGLRectangle picture = letterbox(width, height);
    mPictureWidth = picture.width;
    mPictureHeight = picture.height;
  } else {
    // Full screen uses the description's own size, at least 1 x 1, whatever the drawable is.
    mPictureWidth = std::max(1, mSettings.width);
    mPictureHeight = std::max(1, mSettings.height);
  }
  glGenRenderbuffers(1, &mPictureRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, mPictureRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, mPictureWidth, mPictureHeight);
  glGenFramebuffers(1, &mPictureFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, mPictureFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mPictureRenderbuffer);
  if (GL_FRAMEBUFFER_COMPLETE != glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
    DBG_FAIL_TEXT("The picture's framebuffer is incomplete.");
  }
  // The viewport and clear leave the new picture black with its framebuffer still bound, as open
  // promises.
  glViewport(0, 0, mPictureWidth, mPictureHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void EGLComposition::releasePictureBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &mPictureFramebuffer);
  glDeleteRenderbuffers(1, &mPictureRenderbuffer);
  // Zeroed names make a second release delete nothing, since OpenGL ignores name 0.
  mPictureFramebuffer = 0;
  mPictureRenderbuffer = 0;
}

void EGLComposition::compose() {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(mWindow, &width, &height);
  const EGLRectangle target = letterbox(width, height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The viewport covers the whole drawable so the clear reaches the bars.
  glViewport(0, 0, width, height);
  // Black bars only where the picture does not cover the window; a software rasteriser pays for
  // every pixel it clears.
  if ((target.width != width) || (target.height != height)) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mPictureFramebuffer);
  // Equal sizes get an exact nearest-texel copy; scaling uses linear filtering.
  const bool sameSize = (target.width == mPictureWidth) && (target.height == mPictureHeight);
  // The picture is stored top row first; the window's rows go bottom up.
  glBlitFramebuffer(0, 0, mPictureWidth, mPictureHeight, target.x, target.y + target.height,
                    target.x + target.width, target.y, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  // Only the read binding is reset; callers such as present rebind the picture before drawing
  // again.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

EGLImage EGLComposition::readPicture() {
  glBindFramebuffer(GL_FRAMEBUFFER, mPictureFramebuffer);
  return readPixels(mPictureWidth, mPictureHeight, false);
}

EGLImage EGLComposition::readWindow() {
  // Composing first makes the back buffer hold the current picture, and the picture is rebound
  // afterwards so drawing continues into it.
  compose();
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(mWindow, &width, &height);
  EGLImage image = readPixels(width, height, true);
  glBindFramebuffer(GL_FRAMEBUFFER, mPictureFramebuffer);
  return image;
}

EGLImage EGLComposition::readPixels(int width, int height, bool bottomUp) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  // Four-byte texels make every row a multiple of 4, so the packed rows have no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
  checkGL("Reading pixels");
  EGLImage image;
  image.resize(width, height);
  for (int row = 0; row < height; ++row) {
    // For a window 480 rows high, image row 0 takes read row 479, because glReadPixels returns the
    // bottom row first.
    const int sourceRow = bottomUp ? height - 1 - row : row;
    const std::uint8_t* source = bytes.data() + static_cast<std::size_t>(sourceRow) * width * 4u;
    for (int column = 0; column < width; ++column) {
      const std::uint8_t* texel = source + static_cast<std::size_t>(column) * 4u;
      // The bytes arrive as B, G, R, A, so red is texel[2]; alpha is forced opaque.
      image.texel(column, row) = EGLColor(0xFFu, texel[2], texel[1], texel[0]);
    }
  }
  return image;
}
