/*
 * Implements the game controller over SDL's game controller API. Each update asks the device
 * source for a raw reading; the source either runs readSDL or supplies a stored reading. The raw
 * values are then converted into SIL's button and axis arrays, and the listener is told. readSDL
 * keeps at most one SDL controller open: it drops it once detached and otherwise opens the
 * earliest connected one. The public getters answer only from the last reading and the converted
 * arrays, so they change only when update runs.
 */
#include "silgamecontroller.h"

#include <algorithm>
#include <iterator>

#include "dbg/dbg.h"
#include "silimp.h"

DBG_SOURCE("silimp");

namespace {
// SIL's button and axis ids in order, from 1.
constexpr SDL_GameControllerButton SDL_BUTTONS[] = {SDL_CONTROLLER_BUTTON_A,
                                                    SDL_CONTROLLER_BUTTON_B,
                                                    SDL_CONTROLLER_BUTTON_X,
                                                    SDL_CONTROLLER_BUTTON_Y,
                                                    SDL_CONTROLLER_BUTTON_BACK,
                                                    SDL_CONTROLLER_BUTTON_GUIDE,
                                                    SDL_CONTROLLER_BUTTON_START,
                                                    SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                    SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                    SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
constexpr SDL_GameControllerAxis SDL_AXES[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
// SIL button b maps to SDL_BUTTONS[b - 1], and axis a to SDL_AXES[a - 1]; these checks keep each
// table one shorter than its enum's exclusive maximum, so a SIL id added without its SDL
// counterpart fails to compile.
static_assert(std::size(SDL_BUTTONS) == SILGameController::MAX_BUTTON - 1);
static_assert(std::size(SDL_AXES) == SILGameController::MAX_AXIS - 1);

// Triggers range from 0 to 1 and sticks from -1 to 1; update clamps by this.
bool isTrigger(std::int32_t axis) {
  return axis == SILGameController::LEFT_TRIGGER_AXIS || axis == SILGameController::RIGHT_TRIGGER_AXIS;
}
}  // namespace

SILImpGameController::SILImpGameController(SILGameControllerListener* listener, SILDeviceSource& source)
    : mListener(listener), mSource(source) {}

// Closes the SDL controller, if one is open, when the SIL controller is destroyed.
SILImpGameController::~SILImpGameController() {
  disconnect();
}

bool SILImpGameController::isButtonDown(std::int32_t button) const {
  DBG_ASSERT("Valid game controller button." && (MIN_BUTTON < button) && (button < MAX_BUTTON));
  // Indexed directly by the SIL id; slot 0 is never written and stays false.
  return mButtons[button];
}

float SILImpGameController::axis(std::int32_t axis) const {
  DBG_ASSERT("Valid game controller axis." && (MIN_AXIS < axis) && (axis < MAX_AXIS));
  return mAxes[axis];
}

// connectionID -1 and an empty name are what mark "none connected".
void SILImpGameController::disconnect() {
  if (mController) SDL_GameControllerClose(mController);
  mController = nullptr;
  mConnectionID = -1;
  mName.clear();
}

// The earliest connected: SDL numbers joystick instances in the order they appeared.
void SILImpGameController::connectFirst() {
  // first is the device index to open and firstID its instance id; the smallest instance id wins.
  // For example, devices 0 and 1 with instance ids 5 and 3 open device 1.
  int first = -1;
  SDL_JoystickID firstID = -1;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // A negative instance id means SDL could not report one, so that device is skipped.
    if (id >= 0 && (first < 0 || id < firstID)) {
      first = i;
      firstID = id;
    }
  }
  if (first < 0) return;
  mController = SDL_GameControllerOpen(first);
  if (!mController) return;  // gone again meanwhile: tried on the next update
  // The instance id, not the device index, so the same pad unplugged and plugged in again gets a
  // new connection id.
  mConnectionID = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(mController));
  const char* name = SDL_GameControllerName(mController);
  mName = name ? name : "Game controller";
}

void SILImpGameController::readSDL(bool hasFocus, SILControllerReading& reading) {
  // Starts from a blank reading, so any path that reads nothing leaves every button up and every
  // axis at 0.
  reading = SILControllerReading{};
  // Without the subsystem (it failed to start) there is never a controller.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    // A detached controller is closed first, so the same update can already open one that was
    // waiting.
    if (mController && !SDL_GameControllerGetAttached(mController)) disconnect();
    if (!mController) connectFirst();
  }
  // Connection, id and name are reported even without the focus; only buttons and axes are
  // withheld.
  reading.connected = nullptr != mController;
  reading.connectionID = mConnectionID;
  reading.name = mName;
  // Without the focus the controller belongs to another window, as the keyboard and mouse do.
  if (mController && hasFocus) {
    for (std::int32_t b = MIN_BUTTON + 1; b < MAX_BUTTON; ++b)
      reading.buttons[b] = 0 != SDL_GameControllerGetButton(mController, SDL_BUTTONS[b - 1]);
    for (std::int32_t a = MIN_AXIS + 1; a < MAX_AXIS; ++a)
      reading.axes[a] = SDL_GameControllerGetAxis(mController, SDL_AXES[a - 1]);
  }
}

void SILImpGameController::update(bool hasFocus) {
  // The source either calls readSDL or fills mReading itself, so connection, id and name all come
  // from mReading, never directly from mController.
  mSource.readController([&](SILControllerReading& reading) { readSDL(hasFocus, reading); }, mReading);
  for (std::int32_t b = MIN_BUTTON + 1; b < MAX_BUTTON; ++b) mButtons[b] = mReading.buttons[b];
  for (std::int32_t a = MIN_AXIS + 1; a < MAX_AXIS; ++a) {
    // Dividing by 32767 maps 32767 to 1 and -32768 to about -1.00003, which the clamp brings back
    // to -1. For a trigger the lower bound is 0, so a raw -100 reads as 0.
    const float value = static_cast<float>(mReading.axes[a]) / 32767.0f;
    mAxes[a] = std::clamp(value, isTrigger(a) ? 0.0f : -1.0f, 1.0f);
  }
  // Runs after both arrays are filled, so the listener sees this update's state.
  if (mListener) mListener->onGameControllerUpdate(*this);
}
