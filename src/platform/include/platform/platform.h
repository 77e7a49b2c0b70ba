// The platform: the window and the libraries opened on it. It is the program's composition
// root: the one place that knows every library the game runs on.
#pragma once

#include <cstdint>
#include <string>

#include "egc/egcapplicationwindow.h"
#include "egl/eglboot.h"
#include "sil/sil.h"
#include "ssl/ssl.h"

class RNDTool;

// Which back end each library of the platform runs on. The defaults are the real ones; tests and
// replays choose the headless graphics and input and the recording sound, recorded games the
// recording input.
struct EGCPlatformImplementations {
  EGLImplementation graphics = OPENGL_IMPLEMENTATION;
  SILImplementation input = DIRECT_INPUT_IMPLEMENTATION;
  SSLImplementations sound = DIRECT_AUDIO_IMPLEMENTATION;
  // The random tool's seed: made from the clock and the calendar (seed flags 0x2FF), unless
  // given here (a recorded game's).
  bool hasSeed = false;
  std::uint32_t seed = 0;
};

void openPlatform(const std::string& title, std::uint32_t styleFlags);
void openPlatform(const std::string& title, std::uint32_t styleFlags,
                  const EGCPlatformImplementations& implementations);
void closePlatform();
// Dispatches every pending desktop event to the window's handlers without waiting, then lets the
// input library read its devices.
void pumpMessages();

// windowIsOpen() and window() come with the application window (egc/egcapplicationwindow.h).
bool soundLibraryIsOpen();
SIL* inputLibrary();
SSL* soundLibrary();
EGL* graphicsLibrary();
// The program's one random tool.
RNDTool* randomTool();
