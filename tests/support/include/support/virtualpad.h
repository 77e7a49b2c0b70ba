// A game controller for tests: one of SDL's virtual joysticks, typed as a game controller, so that
// SDL gives it its standard layout (buttons and axes numbered as SDL_GameControllerButton and
// SDL_GameControllerAxis). What is set here reaches SDL's controller state on its next update
// (the platform's message pump), as a real pad's input does. Needs the game controller subsystem.
#pragma once

#include <SDL2/SDL.h>

#include <cmath>
#include <string>

class VirtualPad {
 public:
  explicit VirtualPad(const std::string& name = "Virtual pad") : mName(name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = mName.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) mJoystick = SDL_JoystickOpen(index);
    // A virtual axis starts at 0, which for a trigger is half pulled: a trigger rests at the minimum.
    trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f);
    trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool isAttached() const { return nullptr != mJoystick; }

  void unplug() {
    if (!mJoystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(mJoystick);
    SDL_JoystickClose(mJoystick);
    mJoystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }

  void button(SDL_GameControllerButton button, bool down) {
    if (mJoystick) SDL_JoystickSetVirtualButton(mJoystick, button, down ? 1 : 0);
  }
  // -1 to 1, x to the right and y down.
  void stick(SDL_GameControllerAxis xAxis, float x, float y) {
    axis(xAxis, x);
    axis(static_cast<SDL_GameControllerAxis>(xAxis + 1), y);
  }
  void leftStick(float x, float y) { stick(SDL_CONTROLLER_AXIS_LEFTX, x, y); }
  void rightStick(float x, float y) { stick(SDL_CONTROLLER_AXIS_RIGHTX, x, y); }
  // 0 (released) to 1 (pulled fully).
  void trigger(SDL_GameControllerAxis axis, float pull) {
    if (mJoystick)
      SDL_JoystickSetVirtualAxis(mJoystick, axis,
                                 static_cast<Sint16>(std::lround(-32768.0 + pull * 65535.0)));
  }

 private:
  void axis(SDL_GameControllerAxis axis, float value) {
    if (mJoystick)
      SDL_JoystickSetVirtualAxis(mJoystick, axis, static_cast<Sint16>(std::lround(value * 32767.0)));
  }

  std::string mName;
  SDL_Joystick* mJoystick = nullptr;
};
