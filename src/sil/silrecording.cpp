/*
 * Passes each device query through to SDL's own source and keeps a copy of the answer in one
 * process-wide SILHeadlessDevices record, which silRecordedDevices exposes read-only. Each query
 * overwrites only its own fields, so the record holds the latest answer of each kind.
 */
#include "sil/silrecording.h"

#include <SDL2/SDL.h>

#include "silrecording_source.h"

namespace {
// A function-local static, built on first use and written by every recording source in the
// process.
SILHeadlessDevices& recorded() {
  static SILHeadlessDevices devices;
  return devices;
}
}  // namespace

const SILHeadlessDevices& silRecordedDevices() {
  return recorded();
}

bool SILRecordingSource::hasInputFocus() {
  recorded().hasFocus = mSDL->hasInputFocus();
  return recorded().hasFocus;
}

const std::uint8_t* SILRecordingSource::keyboardState(int* count) {
  const std::uint8_t* state = mSDL->keyboardState(count);
  // The keys of the key table, the only ones anybody can ask for.
  SILHeadlessDevices& devices = recorded();
  for (std::int32_t id = SILKey::MIN_KEY_ID + 1; id < SILKey::MAX_KEY_ID; ++id) {
    const std::int32_t scancode = scancodeForSILKey(id);
    // A null state, or a scancode that is negative or beyond SDL's count or the keyboard's table,
    // records the key as up.
    devices.keys[id] = state && 0 <= scancode && scancode < *count && scancode < SILImpKeyboard::DI_KEY_COUNT &&
                       0 != state[scancode];
  }
  return state;
}

std::uint32_t SILRecordingSource::relativeMouseState(int* dx, int* dy) {
  const std::uint32_t mask = mSDL->relativeMouseState(dx, dy);
  SILHeadlessDevices& devices = recorded();
  devices.dx = *dx;
  devices.dy = *dy;
  devices.buttons[0] = 0 != (mask & SDL_BUTTON_LMASK);
  devices.buttons[1] = 0 != (mask & SDL_BUTTON_MMASK);
  devices.buttons[2] = 0 != (mask & SDL_BUTTON_RMASK);
  return mask;
}

void SILRecordingSource::readController(const std::function<void(SILControllerReading&)>& readSDL,
                                        SILControllerReading& reading) {
  readSDL(reading);
  // Recorded after SDL has filled the reading, so the copy matches what the caller receives.
  recorded().controller = reading;
}
