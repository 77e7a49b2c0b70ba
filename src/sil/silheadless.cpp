/*
 * Backs the headless input library with one process-wide SILHeadlessDevices that callers fill in.
 * The source turns its keys into an SDL-style key state table and hands out the mouse motion,
 * clearing it as it goes. For the controller it either returns the stored reading or falls through
 * to SDL.
 */
#include "sil/silheadless.h"

#include <algorithm>

#include "silheadless_source.h"

SILHeadlessDevices& silHeadlessDevices() {
  // A single instance shared by every headless library, so all of them read the same devices.
  static SILHeadlessDevices devices;
  return devices;
}

bool SILHeadlessSource::hasInputFocus() {
  return silHeadlessDevices().hasFocus;
}

const std::uint8_t* SILHeadlessSource::keyboardState(int* count) {
  // The same scancode table as the SDL back end, so both read keys alike.
  std::fill(std::begin(mKeys), std::end(mKeys), 0);
  const SILHeadlessDevices& devices = silHeadlessDevices();
  for (std::int32_t id = SILKey::MIN_KEY_ID + 1; id < SILKey::MAX_KEY_ID; ++id) {
    const std::int32_t scancode = scancodeForSILKey(id);
    // Keys without a scancode (NO_KEY gives -1) or outside the table are skipped.
    if (devices.keys[id] && 0 <= scancode && scancode < KEY_STATE_COUNT) mKeys[scancode] = 1;
  }
  *count = KEY_STATE_COUNT;
  return mKeys;
}

std::uint32_t SILHeadlessSource::relativeMouseState(int* dx, int* dy) {
  SILHeadlessDevices& devices = silHeadlessDevices();
  *dx = devices.dx;
  *dy = devices.dy;
  // Cleared once handed out, so each motion is applied by one update only.
  devices.dx = 0;
  devices.dy = 0;
  // SDL's button mask: bit 0 left, bit 1 middle, bit 2 right.
  std::uint32_t mask = 0;
  for (int i = 0; i < 3; ++i) {
    if (devices.buttons[i]) mask |= 1u << i;
  }
  return mask;
}

// There is no pointer to hold, so turning the mode on or off does nothing.
void SILHeadlessSource::setRelativeMouseMode(bool) {}

void SILHeadlessSource::readController(const std::function<void(SILControllerReading&)>& readSDL,
                                       SILControllerReading& reading) {
  const SILHeadlessDevices& devices = silHeadlessDevices();
  if (devices.controllerHere) {
    reading = devices.controller;
  } else {
    readSDL(reading);
  }
}
