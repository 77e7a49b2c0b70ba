// The game's input: one mouse (held by the window, integrated at the menu's sensitivity), one
// keyboard, and the character buffer that the name entry shows, filled from typed characters.
#pragma once

#include <cstdint>
#include <string>

#include "egc/egc.h"
#include "egl/egltypes.h"

struct VPXMouseVelocities {
  enum : std::int32_t { LOW_VELOCITY = 1, MEDIUM_VELOCITY = 2, HIGH_VELOCITY = 3 };
};

// Opens the mouse (exclusive, at (0, 0), medium velocity) and the keyboard (shared), and adds
// the character handler to the window.
void openInput();
void closeInput();
bool mouseIsOpen();
bool keyboardIsOpen();

// The velocity of a VPXMouseVelocities id; others raise "Unknown mouse velocity.".
EGLVector mouseVelocity(std::int32_t velocityID);
void setMouseVelocity(std::int32_t velocityID);
// The velocity the menu's sensitivity last set.
EGLVector currentMouseVelocity();
// The left button reads as down while the mouse's or the game controller's fire button is down.
bool isMouseButtonDown(std::int32_t button);
// The game controller's fire button (set by the game controller module once per update).
void setControllerFireDown(bool down);

// The cursor: the point the player aims at, in the world's units. The mouse keeps it and adds its
// own motion at each update; every other change goes through this module, which is its one
// writer. The game controller moves it (moveMousePosition, setMousePosition), a game's reset puts
// it at its start, and each game tick holds it inside the field (clampMousePosition): the tick's
// aim, which the gun, the firing and the game's record all take from that one call.
EGLVector mousePosition();
void setMousePosition(EGLVector position);
// Moves the cursor by counts of motion, scaled by the velocity as the mouse's own motion is.
void moveMousePosition(EGLVector counts);
// A point held inside a field of half size `halfField` about the origin: a coordinate outside is
// replaced by the nearer bound.
EGLVector clampToField(EGLVector point, EGLVector halfField);
// Holds the cursor inside the field and answers it. The clamped position is written back, so the
// cursor can never leave the field and comes back from an edge at once.
EGLVector clampMousePosition(EGLVector halfField);

const std::string& characterBuffer();
void emptyCharacterBuffer();
// The letter that the game controller offers as the next character of the name entry, shown
// after the buffer; 0 for none (no controller, or the buffer is full).
char characterCursor();
void setCharacterCursor(char letter);

// Keeps up to MAX_CHARACTERS typed characters; backspace removes the last.
class VPXCharacterHandler : public EGCDefaultMessageHandler {
 public:
  static constexpr std::size_t MAX_CHARACTERS = 20;

  bool onCharacter(EGCWindow* window, std::int32_t characterCode) override;
  bool onKeyDown(EGCWindow* window, std::int32_t keyID) override;

  const std::string& buffer() const { return mBuffer; }
  void empty() { mBuffer.clear(); }

 private:
  std::string mBuffer;
};

// The program's one character handler, built on first use.
VPXCharacterHandler& characterHandler();
