// The picture and its composition into the window, for the OpenGL back end.
//
// The picture is always drawn into an off-screen framebuffer: at a full-screen description's own
// size (the monitor's mode never changes; SDL's desktop full screen shows it scaled), or at the
// window's largest 4:3 rectangle when windowed. Composing letterboxes it into the window with
// black bars, so the 4:3 world is never stretched.
#pragma once

#include "egl/egltypes.h"
#include "eglbackend.h"

struct SDL_Window;

struct EGLRectangle {
  int x = 0;
  int y = 0;
  int width = 1;
  int height = 1;
};

// The largest 4:3 rectangle centred in width x height.
EGLRectangle letterbox(int width, int height);

// Needs the device's OpenGL context current for everything but construction.
class EGLComposition {
 public:
  explicit EGLComposition(SDL_Window* window) : mWindow(window) {}

  // Makes the picture's framebuffer for a device with these settings, cleared to black and bound.
  void open(const EGLDeviceSettings& settings);
  void close();

  // Binds the picture's framebuffer for drawing (and reading).
  void bindPicture() const;
  int pictureWidth() const { return mPictureWidth; }
  int pictureHeight() const { return mPictureHeight; }

  // Puts the picture into the window's back buffer, letterboxed.
  void compose();
  // A windowed picture follows the window's size; the new size shows from the next frame.
  void followWindow();

  EGLImage readPicture();
  EGLImage readWindow();

 private:
  void makePictureBuffer();
  void releasePictureBuffer();
  EGLImage readPixels(int width, int height, bool bottomUp);

  SDL_Window* mWindow;
  EGLDeviceSettings mSettings;
  unsigned int mPictureFramebuffer = 0;
  unsigned int mPictureRenderbuffer = 0;
  int mPictureWidth = 1;
  int mPictureHeight = 1;
};
