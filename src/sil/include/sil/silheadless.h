// The headless input back end: devices that read what the caller puts here instead of SDL, so
// that game logic can be driven without a display (tests, replays).
#pragma once

#include <cstdint>
#include <string>

#include "sil/sil.h"

// A game controller as one update read it, in SDL's raw terms: what a record keeps, so that a
// replay converts it to the same numbers again.
struct SILControllerReading {
  bool connected = false;
  std::int32_t connectionID = -1;
  std::string name;
  bool buttons[SILGameController::MAX_BUTTON] = {};
  std::int16_t axes[SILGameController::MAX_AXIS] = {};  // -32768 to 32767
};

// What every headless SIL reads on its next update. Motion is consumed by the update that reads
// it; buttons and keys stay as set.
struct SILHeadlessDevices {
  bool hasFocus = true;
  int dx = 0;
  int dy = 0;
  bool buttons[3] = {};  // left, middle, right
  bool keys[SILKey::MAX_KEY_ID] = {};
  // Where the game controller is read: SDL's (false; tests stand in for a player's pad with SDL's
  // virtual joysticks), or controller below (a replay, on which no live controller may act).
  bool controllerHere = false;
  SILControllerReading controller;
};

SILHeadlessDevices& silHeadlessDevices();
