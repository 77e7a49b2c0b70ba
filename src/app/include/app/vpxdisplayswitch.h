// The desktop's display switch: F11 or Alt+Enter moves the game between its 800 x 600 window and
// full screen at any moment, through the graphics set-up's changeDevice, as the menu's
// resolution items do.
#pragma once

#include <cstdint>

#include "egc/egc.h"

// From a full-screen mode to the window; from the window back to the full-screen mode it last
// left (the medium resolution when it has never been in one). Which mode is full screen is read
// from the graphics set-up each time, so a resolution the menu chose is the one come back to.
void switchDisplayMode();
// The full-screen mode the window switches back to.
std::int32_t lastFullScreenDeviceID();

// Switches on F11 and on Return while Alt is held, once per press: a key held down repeats, and
// that must not make the screen flicker between the modes. A key still down when the window
// loses the focus is forgotten (its release goes to another window).
class VPXDisplaySwitchHandler : public EGCDefaultMessageHandler {
 public:
  bool onKeyDown(EGCWindow* window, std::int32_t keyID) override;
  bool onKeyUp(EGCWindow* window, std::int32_t keyID) override;
  bool onDeactivate(EGCWindow* window) override;

 private:
  bool mAltDown = false;
  bool mSwitchKeyDown = false;
};

// Registers the handler on the platform's window (after the graphics set-up is open), and
// removes it again.
void openDisplaySwitch();
void closeDisplaySwitch();
bool displaySwitchIsOpen();
