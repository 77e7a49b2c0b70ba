// SIL: the input library. Reads the keyboard and the mouse once per update and answers their
// state: keys and buttons up or down, and a mouse position that the library integrates itself
// from the mouse's relative motion, scaled by a velocity per axis.
//
// A device that is lost (the window lost the input focus) reads as all keys and buttons up, the
// mouse standing still, until it can be acquired again, which is retried on every update.
#pragma once

#include <cstdint>
#include <set>
#include <string>


// A position or a motion of the mouse, in the units the caller chose (the game uses its world
// units). The input library's own plain type, so that it needs no library above it.
struct SILVector {
  float x = 0.0f;
  float y = 0.0f;
  constexpr bool operator==(const SILVector&) const = default;
};

// A key identifier, 1 to 95.
class SILKey {
 public:
  enum : std::int32_t {
    MIN_KEY_ID = 0,  // exclusive
    NO_KEY = 1,      // never down
    DIGIT_0_KEY = 2,
    A_KEY = 12,
    BACK_KEY = 38,
    CAPITAL_KEY = 39,
    EQUALS_KEY = 40,
    MINUS_KEY = 41,
    LEFT_CONTROL_KEY = 42,
    LEFT_ALT_KEY = 43,
    LEFT_SHIFT_KEY = 44,
    RIGHT_CONTROL_KEY = 45,
    RIGHT_ALT_KEY = 46,
    RIGHT_SHIFT_KEY = 47,
    RETURN_KEY = 48,
    SPACE_KEY = 49,
    TAB_KEY = 50,
    PERIOD_KEY = 51,
    F1_KEY = 52,
    PAUSE_KEY = 64,
    SCROLL_KEY = 65,
    SYSRQ_KEY = 66,
    ADD_KEY = 67,
    SUBTRACT_KEY = 68,
    MULTIPLY_KEY = 69,
    DIVIDE_KEY = 70,
    DECIMAL_KEY = 71,
    NUMLOCK_KEY = 72,
    NUMPAD_0_KEY = 73,
    NUMPAD_ENTER_KEY = 83,
    NUMPAD_EQUALS_KEY = 84,
    UP_KEY = 85,
    DOWN_KEY = 86,
    LEFT_KEY = 87,
    RIGHT_KEY = 88,
    DELETE_KEY = 89,
    END_KEY = 90,
    HOME_KEY = 91,
    INSERT_KEY = 92,
    NEXT_KEY = 93,
    PRIOR_KEY = 94,
    ESCAPE_KEY = 95,
    MAX_KEY_ID = 96,  // exclusive
  };

  explicit SILKey(std::int32_t id) : mID(id) {}
  bool invariant() const { return (MIN_KEY_ID < mID) && (mID < MAX_KEY_ID); }
  // Asserts the invariant.
  std::int32_t id() const;

 private:
  std::int32_t mID;
};

class SILKeyboard {
 public:
  virtual ~SILKeyboard() = default;
  virtual bool isKeyDown(SILKey key) const = 0;
};

class SILMouse {
 public:
  enum : std::int32_t {
    MIN_BUTTON = 0,  // exclusive
    LEFT_BUTTON = 1,
    MIDDLE_BUTTON = 2,
    RIGHT_BUTTON = 3,
    MAX_BUTTON = 4,  // exclusive
  };

  virtual ~SILMouse() = default;
  virtual void setPosition(SILVector position) = 0;
  virtual void setVelocity(SILVector velocity) = 0;
  virtual bool isButtonDown(std::int32_t button) const = 0;
  virtual SILVector position() const = 0;
  virtual SILVector velocity() const = 0;
};

// The player's game controller: the first one connected that SDL knows as a game controller (its
// built-in database, or a mapping in SDL_GAMECONTROLLERCONFIG). Others plugged in meanwhile wait;
// when the player's is removed, the earliest connected of them takes its place on the next update.
// While none is connected, or the window does not have the input focus, every button reads as up
// and every axis as at rest.
class SILGameController {
 public:
  // SDL's standard layout, which its mappings translate every known controller into.
  enum : std::int32_t {
    MIN_BUTTON = 0,  // exclusive
    A_BUTTON = 1,
    B_BUTTON,
    X_BUTTON,
    Y_BUTTON,
    BACK_BUTTON,
    GUIDE_BUTTON,
    START_BUTTON,
    LEFT_STICK_BUTTON,
    RIGHT_STICK_BUTTON,
    LEFT_SHOULDER_BUTTON,
    RIGHT_SHOULDER_BUTTON,
    DPAD_UP_BUTTON,
    DPAD_DOWN_BUTTON,
    DPAD_LEFT_BUTTON,
    DPAD_RIGHT_BUTTON,
    MAX_BUTTON,  // exclusive
  };
  enum : std::int32_t {
    MIN_AXIS = 0,  // exclusive
    // The sticks, -1 to 1: x to the right, y down.
    LEFT_X_AXIS = 1,
    LEFT_Y_AXIS,
    RIGHT_X_AXIS,
    RIGHT_Y_AXIS,
    // The triggers, 0 (released) to 1 (pulled fully).
    LEFT_TRIGGER_AXIS,
    RIGHT_TRIGGER_AXIS,
    MAX_AXIS,  // exclusive
  };

  virtual ~SILGameController() = default;
  virtual bool isConnected() const = 0;
  // Tells one connection from the next (a controller removed and plugged in again differs);
  // -1 while none is connected.
  virtual std::int32_t connectionID() const = 0;
  // The controller's name from its mapping; empty while none is connected.
  virtual std::string name() const = 0;
  virtual bool isButtonDown(std::int32_t button) const = 0;
  virtual float axis(std::int32_t axis) const = 0;
};

// Told after every update of a game controller, which is the moment to act on its state.
class SILGameControllerListener {
 public:
  virtual ~SILGameControllerListener() = default;
  virtual void onGameControllerUpdate(SILGameController& controller) = 0;
};

class SIL {
 public:
  enum : std::int32_t {
    MIN_COOPERATIVE_MODE = 0,  // exclusive
    // Reads the device while the window has the input focus; the pointer stays free.
    SHARED_COOPERATIVE_MODE = 1,
    // As shared, and while it has the focus the window holds the pointer (relative mouse mode).
    EXCLUSIVE_COOPERATIVE_MODE = 2,
    MAX_COOPERATIVE_MODE = 3,  // exclusive
  };

  virtual ~SIL() = default;
  virtual void closeKeyboard(SILKeyboard* keyboard) = 0;
  virtual void closeMouse(SILMouse* mouse) = 0;
  virtual SILKeyboard* openKeyboard(std::int32_t cooperativeMode) = 0;
  virtual SILMouse* openMouse(std::int32_t cooperativeMode, SILVector position, SILVector velocity) = 0;
  // The listener, if any, is told after each update of the controller; it must outlive it.
  virtual SILGameController* openGameController(SILGameControllerListener* listener) = 0;
  virtual void closeGameController(SILGameController* controller) = 0;
  // Reads every open keyboard, then every open mouse, then every open game controller.
  virtual void update() = 0;
  virtual const std::set<SILKeyboard*>& keyboards() const = 0;
  virtual const std::set<SILMouse*>& mice() const = 0;
  virtual const std::set<SILGameController*>& gameControllers() const = 0;
};

// The input library's back ends.
enum SILImplementation : std::int32_t {
  // The desktop's devices, over SDL: the game's back end.
  DIRECT_INPUT_IMPLEMENTATION = 1,
  // Devices that read what the caller puts in silHeadlessDevices() (sil/silheadless.h): tests and
  // replays drive the game without a display.
  HEADLESS_INPUT_IMPLEMENTATION = 2,
  // The desktop's devices, each update also kept in the headless terms for a recorder
  // (sil/silrecording.h).
  RECORDING_INPUT_IMPLEMENTATION = 3,
};

// An input library on the window (its SDL_Window*).
SIL* openSIL(std::int32_t implementation, void* windowHandle);
void closeSIL(SIL* sil);
