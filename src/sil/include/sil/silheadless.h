// The headless input back end: devices that read what the caller puts here instead of SDL, so
// that game logic can be driven without a display (tests, replays).
#pragma once

#include <cstdint>

#include "sil/sil.h"

// What every headless SIL reads on its next update. Motion is consumed by the update that reads
// it; buttons and keys stay as set.
struct SILHeadlessDevices {
  bool hasFocus = true;
  int dx = 0;
  int dy = 0;
  bool buttons[3] = {};  // left, middle, right
  bool keys[SILKey::MAX_KEY_ID] = {};
};

SILHeadlessDevices& silHeadlessDevices();
