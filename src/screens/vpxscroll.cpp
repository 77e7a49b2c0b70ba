/*
 * Runs horizontal scrolling text strips, each a label drawn over a background rectangle sized to
 * the label. VPXRectangle builds a flat-shaded, alpha-blended four-vertex fan centred on a
 * position. Each VPXScrollText draws both parts under one translation, and tick moves that
 * translation left by the speed and wraps it back past the right bound. openScrollText and
 * closeScrollText create and destroy strips and register them in one file-wide set, which
 * tickScrollTexts and drawScrollTexts walk on every call.
 */
#include "screens/vpxscroll.h"

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"

DBG_SOURCE("vpxscroll");

namespace {
// Holds every strip opened and not yet closed. A std::set orders by pointer value, so strips are
// ticked and drawn in address order, not in the order they were opened.
std::set<VPXScrollText*> fScrollTexts;

// The strip behind the text is black at a quarter opacity; the text glows in a light red.
constexpr EGLColor SCROLL_BACKGROUND = 0x40000000;
constexpr EGLColor SCROLL_TEXT_COLOR = 0xFFFF8080;
}  // namespace

// Both records share font, blending and colours and differ only in the two numbers and the text.
const VPXScrollTextRecord VPX_SCROLL_TEXT_RECORDS[2] = {
    {SMALL_FONT, ADDITIVE_BLENDING, SCROLL_BACKGROUND, SCROLL_TEXT_COLOR, -536.0f, 1.0f,
     "Quick help; [ESCAPE] - main menu; [UP/DOWN-ARROW] - menu navigation; [RETURN] - select menu item; "
     "[LEFT MOUSE BUTTON] - Start game / Fire"},
    {SMALL_FONT, ADDITIVE_BLENDING, SCROLL_BACKGROUND, SCROLL_TEXT_COLOR, -472.0f, 2.0f,
     "Welcome to vorplex 1.0! What follows are brief instructions for the game. Your task is to split (or "
     "repel) the attacking blobs into ever smaller blobs until they vanish altogether. The blobs come in "
     "four "
     "colours; red, green, blue and purple. A blob splits only when it is shot with a bullet of its own "
     "colour, while a bullet of any other colour only repels it, pushing it away without doing it any harm, "
     "so every shot of the wrong colour "
     "merely buys you some time. "
     "Every blob that gets past your defence and crashes into the shield around the gun tower reduces the "
     "energy of the shield, which you can see by its shrinking radius, and when the shield has no energy "
     "left the game is over. The game combines action, the constant defence of your gun tower, with "
     "strategy and puzzle, because almost every action you take has long-term effects as well; splitting a "
     "blob makes two smaller and faster blobs that must be dealt with later, and those splinters are harder "
     "to hit. So while small splinters surround the tower it can be wiser to repel a large blob whole, keep "
     "it at a distance and deal with it only after the splinters are gone. Watch the clip of the gun to see "
     "the colours of your next two shots, and choose your targets by them. Think ahead, keep the field "
     "around the tower clear, and the hall of fame may yet carry your name. Good luck, and enjoy the game! "
     "For more information about vorplex and our other games please visit our web site at "
     "www.vorplex.example."},
};

// ---------------------------------------------------------------------------------------------

VPXRectangle::VPXRectangle(EGL* egl, EGLColor color, EGLVector position, EGLVector size)
    : mEGL(egl), mColor(color), mPosition(position), mSize(size) {
  mStream = mEGL->openStream(COLORED_VERTICES, 4, 0);
  // The range {0, 4} takes all four vertices of the stream as one triangle fan, which is enough
  // for a quad.
  mModel = mEGL->openModel(mStream, EGLRange{0, 4}, mEGL->interpretation(TRIANGLE_FAN),
                           mEGL->shading(FLAT_SHADING), mEGL->blender(ALPHA_BLENDING), mEGL->nullTexture());
  // The vertices stay unset until build fills them.
  build();
}

// The model is opened on the stream, so it is closed first, in the reverse order of opening.
VPXRectangle::~VPXRectangle() {
  mEGL->closeModel(mModel);
  mEGL->closeStream(mStream);
}

void VPXRectangle::build() {
  // For position (0, 0) and size (200, 20) this gives left -100, right 100, bottom -10 and top 10.
  const float left = mPosition.x - mSize.x / 2.0f;
  const float right = mPosition.x + mSize.x / 2.0f;
  const float bottom = mPosition.y - mSize.y / 2.0f;
  const float top = mPosition.y + mSize.y / 2.0f;
  mEGL->beginChange(mStream);
  // The corners go around the quad (top-left, top-right, bottom-right, bottom-left), so the fan
  // covers it with two triangles.
  mStream->setPositions(0, EGLRange{0, 4}, {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  mStream->setColors(0, EGLRange{0, 4}, {mColor, mColor, mColor, mColor});
  mEGL->endChange(mStream);
}

// ---------------------------------------------------------------------------------------------

VPXScrollText::VPXScrollText(std::int32_t fontID, std::int32_t blenderKind, EGLColor backgroundColor,
                             EGLColor textColor, const std::string& text, float y, float left, float right,
                             float speed)
    : mEGL(graphicsEGL()), mY(y), mLeft(left), mRight(right), mSpeed(speed) {
  // The translation sits at the origin until the first tick, so a draw before any tick puts the
  // strip at x = 0.
  mTranslation = openTranslation(mEGL, EGLVector{0.0f, 0.0f});
  mLabel = openLabel(mEGL, font(fontID), mEGL->blender(blenderKind), text, 0.5f, 0.5f, textColor);
  // The text starts with its left edge on the right bound.
  mX = mLabel->width() / 2.0f + mRight;
  // The rectangle is centred at the translation's origin, like the label, so it lies behind the
  // text.
  mRectangle = new VPXRectangle(mEGL, backgroundColor, EGLVector{0.0f, 0.0f}, EGLVector{0.0f, 0.0f});
  DBG_ASSERT(mRectangle);
  mRectangle->setSize(EGLVector{mLabel->width(), mLabel->height()});
  // build reads mSize, so it has to run again after setSize; without it the vertices keep the
  // zero-size shape.
  mRectangle->build();
}

VPXScrollText::~VPXScrollText() {
  delete mRectangle;
  closeLabel(mLabel);
  mEGL->closeTransform(mTranslation);
}

bool VPXScrollText::invariant() const {
  return mTranslation && mLabel && mRectangle;
}

void VPXScrollText::tick() {
  mX -= mSpeed;
  // With left -400, right 400, width 200 and speed 2, mX starts at 500 and loses 2 per tick. It is
  // not reset at -500, only at -502, back to 500. The motion is per tick, not per unit of time.
  if (mLeft - mLabel->width() / 2.0f > mX) mX = mLabel->width() / 2.0f + mRight;
  changeTranslation(mEGL, mTranslation, EGLVector{mX, mY});
}

void VPXScrollText::draw() {
  // Both parts move under the one translation. The rectangle is drawn first so the text lands on
  // top, and the pop restores the previous transform.
  mEGL->pushTransform(mTranslation);
  mEGL->draw(mRectangle->model());
  mLabel->draw();
  mEGL->popTransform();
}

// ---------------------------------------------------------------------------------------------

VPXScrollText* openScrollText(std::int32_t fontID, std::int32_t blenderKind, EGLColor backgroundColor,
                              EGLColor textColor, const std::string& text, float y, float left, float right,
                              float speed) {
  VPXScrollText* scrollText =
      new VPXScrollText(fontID, blenderKind, backgroundColor, textColor, text, y, left, right, speed);
  DBG_ASSERT(scrollText);
  DBG_ASSERT(scrollText->invariant());
  // Once registered, the strip is moved and drawn by tickScrollTexts and drawScrollTexts.
  fScrollTexts.insert(scrollText);
  DBG_ASSERT(scrollTextIsOpen(scrollText));
  return scrollText;
}

void closeScrollText(VPXScrollText* scrollText) {
  DBG_ASSERT(scrollText);
  DBG_ASSERT(scrollTextIsOpen(scrollText));
  DBG_ASSERT(scrollText->invariant());
  // It is removed from the set before deletion so the loops never reach a deleted strip.
  fScrollTexts.erase(scrollText);
  DBG_ASSERT(!scrollTextIsOpen(scrollText));
  delete scrollText;
}

bool scrollTextIsOpen(VPXScrollText* scrollText) {
  return fScrollTexts.count(scrollText) > 0;
}

const std::set<VPXScrollText*>& scrollTexts() {
  return fScrollTexts;
}

void drawScrollTexts() {
  // Opening or closing a strip while this loop runs changes the set being walked.
  for (VPXScrollText* scrollText : fScrollTexts) scrollText->draw();
}

void tickScrollTexts() {
  for (VPXScrollText* scrollText : fScrollTexts) scrollText->tick();
}
