// The platform without a display, for fixtures that run the game's own modules: SDL's offscreen
// window with the headless graphics and input back ends and the recording sound library, on
// fresh headless devices, and the modules every screen stands on opened on it. A fixture opens
// its own modules after these and closes them before.
#pragma once

#include <cstdlib>
#include <string>

#include "egl/eglboot.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"

// The platform, then the events, input, graphics and sounds, in the program's start-up order.
inline void openHeadlessPlatform(const std::string& title) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  silHeadlessDevices() = SILHeadlessDevices{};
  openPlatform(title, 0x210,
               EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION,
                                          RECORDING_IMPLEMENTATION});
  openEvents();
  openInput();
  openGraphics(graphicsLibrary(), window());
  openSounds(soundLibrary());
}

// What openHeadlessPlatform opened, in the shut-down order.
inline void closeHeadlessPlatform() {
  closeSounds();
  closeGraphics();
  closeInput();
  closeEvents();
  closePlatform();
}
