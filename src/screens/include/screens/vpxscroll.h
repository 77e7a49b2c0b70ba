// Scroll texts: single lines that move from right to left along a band of the screen on a
// translucent strip of their own size, and start again at the right once they have left it.
// The intro opens the program's two; the intro and the score screens draw and move all that are
// open.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "egl/egl.h"
#include "egl/egltext.h"

// A filled axis-aligned rectangle in one colour, drawn with alpha blending.
class VPXRectangle {
 public:
  VPXRectangle(EGL* egl, EGLColor color, EGLVector position, EGLVector size);
  ~VPXRectangle();
  VPXRectangle(const VPXRectangle&) = delete;
  VPXRectangle& operator=(const VPXRectangle&) = delete;

  void setPosition(EGLVector position) { mPosition = position; }
  void setSize(EGLVector size) { mSize = size; }
  // Writes the corners (left top, right top, right bottom, left bottom) and the colour.
  void build();
  EGLVector position() const { return mPosition; }
  EGLVector size() const { return mSize; }
  EGLModel* model() const { return mModel; }
  EGLStream* stream() const { return mStream; }

 private:
  EGL* mEGL;
  EGLColor mColor;
  EGLVector mPosition;
  EGLVector mSize;
  EGLStream* mStream = nullptr;
  EGLModel* mModel = nullptr;
};

class VPXScrollText {
 public:
  VPXScrollText(std::int32_t fontID, std::int32_t blenderKind, EGLColor backgroundColor, EGLColor textColor,
                const std::string& text, float y, float left, float right, float speed);
  ~VPXScrollText();
  VPXScrollText(const VPXScrollText&) = delete;
  VPXScrollText& operator=(const VPXScrollText&) = delete;

  // One step to the left; once the whole text has passed the left bound it starts again with its
  // left edge on the right bound.
  void tick();
  void draw();

  float x() const { return mX; }
  float y() const { return mY; }
  float speed() const { return mSpeed; }
  EGLLabel* label() const { return mLabel; }
  VPXRectangle* rectangle() const { return mRectangle; }
  bool invariant() const;

 private:
  EGL* mEGL;
  EGLTransform* mTranslation = nullptr;
  EGLLabel* mLabel = nullptr;
  VPXRectangle* mRectangle = nullptr;
  float mY;
  float mLeft;
  float mRight;
  float mSpeed;
  float mX = 0.0f;
};

// What a scroll text of the program is made of.
struct VPXScrollTextRecord {
  std::int32_t fontID;
  std::int32_t blenderKind;
  EGLColor backgroundColor;
  EGLColor textColor;
  float y;
  float speed;
  const char* text;
};
inline constexpr std::size_t MAX_SCROLL_TEXT_LENGTH = 10239;
// The quick help, then the welcome text.
extern const VPXScrollTextRecord VPX_SCROLL_TEXT_RECORDS[2];

// Builds a scroll text on the graphics set-up's EGL and adds it to the open ones.
VPXScrollText* openScrollText(std::int32_t fontID, std::int32_t blenderKind, EGLColor backgroundColor,
                              EGLColor textColor, const std::string& text, float y, float left, float right,
                              float speed);
void closeScrollText(VPXScrollText* scrollText);
bool scrollTextIsOpen(VPXScrollText* scrollText);
const std::set<VPXScrollText*>& scrollTexts();
// Inside the caller's scene.
void drawScrollTexts();
void tickScrollTexts();
