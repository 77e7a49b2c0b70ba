/*
 * Wraps the input library's mouse and keyboard in module-level pointers that openInput fills and
 * closeInput clears, and nearly every mouse accessor asserts that the mouse is open first.
 * Velocity ids map to fixed per-axis scale factors. The controller's fire flag and the character
 * cursor are plain statics that the controller module writes. The cursor position lives inside the
 * input library's mouse, so moving or clamping it means reading it, changing it and writing it
 * back. Typed characters reach the one static VPXCharacterHandler through the window's message
 * handlers only while openInput's registration stands.
 */
#include "input/vpxinput.h"

#include <algorithm>

#include "dbg/dbg.h"
#include "platform/platform.h"
#include "sil/sil.h"

DBG_SOURCE("vpxinput");

namespace {
// Null means closed; mouseIsOpen tests exactly this.
SILMouse* fMouse = nullptr;
SILKeyboard* fKeyboard = nullptr;
// ORed into the left button only, by isMouseButtonDown.
bool fControllerFireDown = false;
char fCharacterCursor = 0;

// The mouse counts in the world's units: the input library's vectors and the graphics library's
// are the same two floats under two names.
SILVector toSIL(EGLVector v) {
  return SILVector{v.x, v.y};
}
EGLVector toWorld(SILVector v) {
  return EGLVector{v.x, v.y};
}
}  // namespace

bool mouseIsOpen() {
  return nullptr != fMouse;
}
bool keyboardIsOpen() {
  return nullptr != fKeyboard;
}

void openInput() {
  DBG_ASSERT(!mouseIsOpen());
  // The mouse starts at medium velocity until setMouseVelocity changes it.
  fMouse = inputLibrary()->openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{0.0f, 0.0f},
                                     toSIL(mouseVelocity(VPXMouseVelocities::MEDIUM_VELOCITY)));
  // Reset on each open, so a reopened input does not start with fire held or a letter offered.
  fControllerFireDown = false;
  fCharacterCursor = 0;
  DBG_ASSERT(mouseIsOpen());
  DBG_ASSERT(!keyboardIsOpen());
  fKeyboard = inputLibrary()->openKeyboard(SIL::SHARED_COOPERATIVE_MODE);
  DBG_ASSERT(keyboardIsOpen());
  // Registered last; closeInput undoes the steps in reverse order: the handler, then the keyboard,
  // then the mouse.
  window()->addMessageHandler(&characterHandler());
}

void closeInput() {
  window()->removeMessageHandler(&characterHandler());
  DBG_ASSERT(keyboardIsOpen());
  inputLibrary()->closeKeyboard(fKeyboard);
  fKeyboard = nullptr;
  DBG_ASSERT(mouseIsOpen());
  inputLibrary()->closeMouse(fMouse);
  fMouse = nullptr;
}

EGLVector mouseVelocity(std::int32_t velocityID) {
  // Negative y: the screen's downward motion lowers the world's y.
  switch (velocityID) {
    case VPXMouseVelocities::LOW_VELOCITY:
      // Each count of motion moves the cursor 2 world units in x and -2 in y.
      return EGLVector{2.0f, -2.0f};
    case VPXMouseVelocities::MEDIUM_VELOCITY:
      return EGLVector{4.0f, -4.0f};
    case VPXMouseVelocities::HIGH_VELOCITY:
      return EGLVector{6.0f, -6.0f};
    default:
      DBG_ERROR("Unknown mouse velocity.");
  }
}

void setMouseVelocity(std::int32_t velocityID) {
  DBG_ASSERT(mouseIsOpen());
  // The new scale applies to the mouse's own motion and to moveMousePosition, which reads it back.
  fMouse->setVelocity(toSIL(mouseVelocity(velocityID)));
}

EGLVector currentMouseVelocity() {
  DBG_ASSERT(mouseIsOpen());
  return toWorld(fMouse->velocity());
}

bool isMouseButtonDown(std::int32_t button) {
  DBG_ASSERT(mouseIsOpen());
  const bool mouseDown = fMouse->isButtonDown(button);
  // Other buttons come from the mouse alone.
  return mouseDown || (button == SILMouse::LEFT_BUTTON && fControllerFireDown);
}

void setControllerFireDown(bool down) {
  fControllerFireDown = down;
}

EGLVector mousePosition() {
  DBG_ASSERT(mouseIsOpen());
  return toWorld(fMouse->position());
}

void setMousePosition(EGLVector position) {
  DBG_ASSERT(mouseIsOpen());
  fMouse->setPosition(toSIL(position));
}

void moveMousePosition(EGLVector counts) {
  DBG_ASSERT(mouseIsOpen());
  // In single precision and in this order, as the mouse adds its own motion.
  const EGLVector velocity = currentMouseVelocity();
  EGLVector p = mousePosition();
  // Worked example: counts (3, 1) at medium velocity (4, -4) from (10, 10) give (22, 6).
  p.x += counts.x * velocity.x;
  p.y += counts.y * velocity.y;
  setMousePosition(p);
}

EGLVector clampToField(EGLVector point, EGLVector halfField) {
  // std::clamp needs low <= high, so each halfField component must be non-negative. Worked
  // example: (130, -50) in half field (100, 75) becomes (100, -50).
  point.x = std::clamp(point.x, -halfField.x, halfField.x);
  point.y = std::clamp(point.y, -halfField.y, halfField.y);
  return point;
}

EGLVector clampMousePosition(EGLVector halfField) {
  const EGLVector p = clampToField(mousePosition(), halfField);
  setMousePosition(p);
  return p;
}

const std::string& characterBuffer() {
  return characterHandler().buffer();
}

void emptyCharacterBuffer() {
  characterHandler().empty();
}

char characterCursor() {
  return fCharacterCursor;
}

void setCharacterCursor(char letter) {
  fCharacterCursor = letter;
}

bool VPXCharacterHandler::onCharacter(EGCWindow*, std::int32_t characterCode) {
  // Control codes below 32 are refused, and backspace arrives through onKeyDown instead. Codes
  // above 128 are refused too, as is any character once 20 are held. Returning false leaves the
  // character to other handlers.
  if (characterCode < 32 || 128 < characterCode || mBuffer.size() >= MAX_CHARACTERS) return false;
  mBuffer.push_back(static_cast<char>(characterCode));
  return true;
}

bool VPXCharacterHandler::onKeyDown(EGCWindow*, std::int32_t keyID) {
  // Backspace is consumed even when the buffer is already empty.
  if (keyID != EGCKeyIDs::BACKSPACE_KEY) return false;
  if (!mBuffer.empty()) mBuffer.pop_back();
  return true;
}

VPXCharacterHandler& characterHandler() {
  // A function-local static, so openInput, closeInput and the buffer accessors all reach the same
  // object.
  static VPXCharacterHandler handler;
  return handler;
}
