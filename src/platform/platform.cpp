// The platform: the program's composition root, which opens the window and then the graphics,
// input, random and sound libraries on it, and closes them in the reverse order.
#include "platform/platform.h"

#include "dbg/dbg.h"
#include "egl/eglboot.h"
#include "rnd/rnd.h"
#include "sil/sil.h"
#include "ssl/ssl.h"

// Failure reports name these files "egc", as they did before the platform had a library of its
// own.
DBG_SOURCE("egc");

namespace {
SIL* fInputLibrary = nullptr;
RNDTool* fRandomTool = nullptr;
EGL* fGraphicsLibrary = nullptr;
SSL* fSoundLibrary = nullptr;
}  // namespace

bool soundLibraryIsOpen() {
  return nullptr != fSoundLibrary;
}
SSL* soundLibrary() {
  return fSoundLibrary;
}
EGL* graphicsLibrary() {
  return fGraphicsLibrary;
}
SIL* inputLibrary() {
  return fInputLibrary;
}
RNDTool* randomTool() {
  return fRandomTool;
}

void openPlatform(const std::string& title, std::uint32_t styleFlags) {
  openPlatform(title, styleFlags, EGCPlatformImplementations{});
}

void openPlatform(const std::string& title, std::uint32_t styleFlags,
                  const EGCPlatformImplementations& implementations) {
  DBG_ASSERT(!windowIsOpen());
  openApplicationWindow(title, styleFlags);

  pumpMessages();
  DBG_ASSERT(windowIsOpen());

  void* windowHandle = window()->handle();
  DBG_ASSERT(NULL != windowHandle);
  fGraphicsLibrary = openEGL(implementations.graphics, windowHandle);

  DBG_ASSERT(NULL != windowHandle);
  fInputLibrary = openSIL(implementations.input, windowHandle);

  RNDTool* randomTool = openRandomTool(REGISTER256_GENERATOR, PARK_MILLER_GENERATOR, 0x2FF);
  DBG_ASSERT(randomTool);
  if (implementations.hasSeed) randomTool->setSeed(static_cast<double>(implementations.seed));
  fRandomTool = randomTool;

  DBG_ASSERT(!soundLibraryIsOpen());
  fSoundLibrary = openSSL(implementations.sound);
  DBG_ASSERT(soundLibraryIsOpen());
}

void closePlatform() {
  DBG_ASSERT(windowIsOpen());
  closeSSL(fSoundLibrary);
  fSoundLibrary = nullptr;
  closeRandomTool(fRandomTool);
  fRandomTool = nullptr;
  closeSIL(fInputLibrary);
  fInputLibrary = nullptr;
  closeEGL(fGraphicsLibrary);
  fGraphicsLibrary = nullptr;

  closeApplicationWindow();
}

void pumpMessages() {
  dispatchPendingMessages();
  if (fInputLibrary) fInputLibrary->update();
}
