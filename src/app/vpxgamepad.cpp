/*
 * Turns a game controller into the keyboard and mouse input the screens already read. Each update
 * picks a mode from what is showing: menu, name entry, hall (score table or watch), or else play.
 * Button presses become key messages sent to every window handler, and each button's key is
 * remembered so that its release sends the matching key up. A and the right trigger hold fire; the
 * left stick moves the mouse and the right stick places it. In name entry the d-pad steps through
 * GAMEPAD_LETTERS and shows the current letter as the character cursor.
 */
#include "app/vpxgamepad.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/vpxconsole.h"
#include "app/vpxcoordinator.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "screens/vpxmenu.h"

DBG_SOURCE("vpxgamepad");

namespace {

// HALL: the hall of fame, or a kept game watched from it: the d-pad picks an entry, X (or the
// d-pad's right) watches it and B (or the d-pad's left) leaves it; A and the trigger stay the
// left button, whose release starts a game.
enum class Mode { PLAY, MENU, NAME_ENTRY, HALL };

// The minus one leaves the letter string's terminating zero out of the count, so the cycle never
// offers it.
constexpr std::int32_t LETTER_COUNT = static_cast<std::int32_t>(sizeof GAMEPAD_LETTERS - 1);

// The menu counts only while its running machine is in a state other than closed or final;
// otherwise the other modes are checked.
bool menuShows() {
  if (!menuIsOpen() || menuMachineType()->runningMachines().empty()) return false;
  ECAState* state = (*menuMachineType()->runningMachines().begin())->currentState();
  return state && state != menuClosedState() && state != menuFinalState();
}

bool nameEntryShows() {
  return isInitialized() && coordinatorScreen() == VPXScreens::NAME_ENTRY_SCREEN;
}

bool hallShows() {
  if (!isInitialized()) return false;
  const std::int32_t screen = coordinatorScreen();
  return screen == VPXScreens::SCORE_TABLE_SCREEN || screen == VPXScreens::WATCH_SCREEN;
}

// A stick's deflection outside the dead zone, scaled so that it grows from 0 at the zone's edge
// to 1 at full deflection; (0, 0) inside.
EGLVector live(float x, float y) {
  const float length = std::hypot(x, y);
  if (length <= VPXGamepadSettings::DEAD_ZONE) return EGLVector{0.0f, 0.0f};
  const float scaled =
      std::min(1.0f, (length - VPXGamepadSettings::DEAD_ZONE) / (1.0f - VPXGamepadSettings::DEAD_ZONE));
  return EGLVector{x / length * scaled, y / length * scaled};
}

class VPXGamepad : public SILGameControllerListener {
 public:
  void onGameControllerUpdate(SILGameController& controller) override {
    // A new connection ID means another or a reconnected controller, so everything the old one
    // held is let go first and no key or fire stays down.
    if (controller.connectionID() != mConnectionID) changeController(controller);
    const bool nameEntry = nameEntryShows();
    if (nameEntry && !mNameEntry) mLetter = 0;  // every name entry offers A first
    mNameEntry = nameEntry;
    // The menu comes first because it opens over any screen; the other modes come from the one
    // coordinator screen and cannot overlap.
    const Mode mode = menuShows() ? Mode::MENU : nameEntry ? Mode::NAME_ENTRY : hallShows() ? Mode::HALL : Mode::PLAY;

    for (std::int32_t b = SILGameController::MIN_BUTTON + 1; b < SILGameController::MAX_BUTTON; ++b) {
      const bool down = controller.isButtonDown(b);
      if (down && !mDown[b]) {
        press(b, mode);
        mHeldFrames[b] = 0;
      } else if (down && isRepeating(b)) {
        ++mHeldFrames[b];
        const std::int32_t past = mHeldFrames[b] - VPXGamepadSettings::REPEAT_DELAY;
        if (past >= 0 && past % VPXGamepadSettings::REPEAT_INTERVAL == 0) press(b, mode);
      } else if (!down && mDown[b]) {
        release(b);
      }
      mDown[b] = down;
    }

    const bool triggered =
        controller.axis(SILGameController::RIGHT_TRIGGER_AXIS) >= VPXGamepadSettings::TRIGGER_THRESHOLD;
    // Fire takes both the trigger and A, so letting go of one while the other is held keeps
    // firing.
    setControllerFireDown(triggered || mAFires);
    aim(controller);
    // The letter is offered only to a connected controller in name entry while the name has room;
    // 0 hides it.
    const bool offers = controller.isConnected() && nameEntry &&
                        characterBuffer().size() < VPXCharacterHandler::MAX_CHARACTERS;
    setCharacterCursor(offers ? GAMEPAD_LETTERS[mLetter] : 0);
  }

  // Lets go of everything the controller held, as if all its buttons came up.
  void releaseAll() {
    for (std::int32_t b = SILGameController::MIN_BUTTON + 1; b < SILGameController::MAX_BUTTON; ++b) {
      if (mDown[b]) release(b);
      mDown[b] = false;
    }
    setControllerFireDown(false);
    setCharacterCursor(0);
  }

 private:
  static bool isRepeating(std::int32_t button) {
    return button == SILGameController::DPAD_UP_BUTTON || button == SILGameController::DPAD_DOWN_BUTTON ||
           button == SILGameController::DPAD_LEFT_BUTTON || button == SILGameController::DPAD_RIGHT_BUTTON;
  }

  void changeController(SILGameController& controller) {
    releaseAll();
    // mConnectionID starts at -1, so the first controller seen logs no removal.
    if (mConnectionID >= 0) addTraceLine("Game controller removed: " + mName);
    mConnectionID = controller.connectionID();
    mName = controller.name();
    if (controller.isConnected()) addTraceLine("Game controller connected: " + mName);
  }

  // A key as the keyboard gives it: a key message to every handler of the window.
  void keyDown(std::int32_t button, std::int32_t keyID) {
    // Only the first key of a press is kept for its release; repeats while held do not replace it.
    if (!mKeys[button]) mKeys[button] = keyID;
    window()->messageHandlers()->onKeyDown(window(), keyID);
  }

  void press(std::int32_t button, Mode mode) {
    using C = SILGameController;
    switch (mode) {
      case Mode::MENU:
        if (button == C::START_BUTTON || button == C::B_BUTTON) keyDown(button, EGCKeyIDs::ESCAPE_KEY);
        if (button == C::A_BUTTON) keyDown(button, EGCKeyIDs::RETURN_KEY);
        if (button == C::DPAD_UP_BUTTON) keyDown(button, EGCKeyIDs::UP_KEY);
        if (button == C::DPAD_DOWN_BUTTON) keyDown(button, EGCKeyIDs::DOWN_KEY);
        break;
      case Mode::NAME_ENTRY:
        // Up and down wrap in both directions; adding LETTER_COUNT before subtracting keeps the
        // remainder from going negative at letter 0.
        if (button == C::DPAD_UP_BUTTON) mLetter = (mLetter + 1) % LETTER_COUNT;
        if (button == C::DPAD_DOWN_BUTTON) mLetter = (mLetter + LETTER_COUNT - 1) % LETTER_COUNT;
        if (button == C::DPAD_RIGHT_BUTTON) {
          // Right types the letter as a character message with no key recorded, so its release
          // sends no key up.
          window()->messageHandlers()->onCharacter(window(),
                                                   static_cast<unsigned char>(GAMEPAD_LETTERS[mLetter]));
        }
        if (button == C::DPAD_LEFT_BUTTON || button == C::B_BUTTON) keyDown(button, EGCKeyIDs::BACKSPACE_KEY);
        if (button == C::A_BUTTON || button == C::START_BUTTON) keyDown(button, EGCKeyIDs::RETURN_KEY);
        break;
      case Mode::HALL:
        if (button == C::DPAD_UP_BUTTON) keyDown(button, EGCKeyIDs::UP_KEY);
        if (button == C::DPAD_DOWN_BUTTON) keyDown(button, EGCKeyIDs::DOWN_KEY);
        if (button == C::X_BUTTON || button == C::DPAD_RIGHT_BUTTON) keyDown(button, EGCKeyIDs::RETURN_KEY);
        if (button == C::B_BUTTON || button == C::DPAD_LEFT_BUTTON) keyDown(button, EGCKeyIDs::BACKSPACE_KEY);
        // The hall falls through so that it also keeps play's Start and A.
        [[fallthrough]];
      case Mode::PLAY:
        if (button == C::START_BUTTON) keyDown(button, EGCKeyIDs::ESCAPE_KEY);
        if (button == C::A_BUTTON) mAFires = true;
        break;
    }
  }

  void release(std::int32_t button) {
    if (button == SILGameController::A_BUTTON) mAFires = false;
    if (mKeys[button]) window()->messageHandlers()->onKeyUp(window(), mKeys[button]);
    mKeys[button] = 0;
  }

  void aim(SILGameController& controller) {
    using C = SILGameController;
    const EGLVector left = live(controller.axis(C::LEFT_X_AXIS), controller.axis(C::LEFT_Y_AXIS));
    if (left.x != 0.0f || left.y != 0.0f) {
      // The stick's y points down like the mouse's motion, which the velocity turns upwards.
      moveMousePosition(EGLVector{left.x * VPXGamepadSettings::STICK_COUNTS_PER_FRAME,
                                  left.y * VPXGamepadSettings::STICK_COUNTS_PER_FRAME});
    }
    const float rx = controller.axis(C::RIGHT_X_AXIS);
    const float ry = controller.axis(C::RIGHT_Y_AXIS);
    const float length = std::hypot(rx, ry);
    // The right stick sets an absolute position AIM_DISTANCE away in its direction, whatever the
    // deflection past the dead zone; y is negated, unlike the left stick.
    if (length > VPXGamepadSettings::DEAD_ZONE) {
      setMousePosition(EGLVector{rx / length * VPXGamepadSettings::AIM_DISTANCE,
                                 -ry / length * VPXGamepadSettings::AIM_DISTANCE});
    }
  }

  std::int32_t mConnectionID = -1;
  std::string mName;
  bool mDown[SILGameController::MAX_BUTTON] = {};
  std::int32_t mHeldFrames[SILGameController::MAX_BUTTON] = {};
  // The key each button sent on its press, for its release; 0 for none.
  std::int32_t mKeys[SILGameController::MAX_BUTTON] = {};
  bool mAFires = false;
  // Name entry as of the last update, so its start can be seen and the letter reset.
  bool mNameEntry = false;
  std::int32_t mLetter = 0;
};

VPXGamepad* fGamepad = nullptr;
SILGameController* fController = nullptr;

}  // namespace

void openGamepad() {
  DBG_ASSERT(!gamepadIsOpen());
  // The controller moves the mouse position, so the mouse must be open first.
  DBG_ASSERT(mouseIsOpen());
  fGamepad = new VPXGamepad;
  DBG_ASSERT(fGamepad);
  fController = inputLibrary()->openGameController(fGamepad);
  DBG_ASSERT(gamepadIsOpen());
}

void closeGamepad() {
  DBG_ASSERT(gamepadIsOpen());
  inputLibrary()->closeGameController(fController);
  fController = nullptr;
  // Fire and the letter cursor are cleared directly, since closing does not run releaseAll.
  setControllerFireDown(false);
  setCharacterCursor(0);
  delete fGamepad;
  fGamepad = nullptr;
}

bool gamepadIsOpen() {
  return nullptr != fController;
}

SILGameController* gameController() {
  return fController;
}
