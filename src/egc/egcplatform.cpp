// The platform: the program's composition root, which opens the window and then the graphics,
// input, random and sound libraries on it, and closes them in the reverse order.
#include "egc/egcplatform.h"

#include <SDL2/SDL.h>

#include "dbg/dbg.h"
#include "egc/egcsdl.h"
#include "egl/eglboot.h"
#include "rnd/rnd.h"
#include "sil/sil.h"
#include "ssl/ssl.h"

DBG_SOURCE("egc");

namespace {
EGCWindow* fWindow = nullptr;
SIL* fInputLibrary = nullptr;
RNDTool* fRandomTool = nullptr;
EGL* fGraphicsLibrary = nullptr;
SSL* fSoundLibrary = nullptr;

// SDL quietly falls back to a virtual screen when it finds no display; a game that nobody can
// see is of no use, unless that is what the user asked SDL for (tests, headless runs).
void assertRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return;
  bool virtualDriver = 0 == SDL_strcasecmp(driver, "offscreen") || 0 == SDL_strcasecmp(driver, "dummy");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  bool askedFor = asked && SDL_strcasestr(asked, driver);
  if (virtualDriver && !askedFor) DBG_ERROR("No display available.");
}
}  // namespace

bool windowIsOpen() {
  return nullptr != fWindow;
}
bool soundLibraryIsOpen() {
  return nullptr != fSoundLibrary;
}
SSL* soundLibrary() {
  return fSoundLibrary;
}
EGL* graphicsLibrary() {
  return fGraphicsLibrary;
}
EGCWindow* window() {
  return fWindow;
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
  // The close button ends the game through the handlers (a QUIT for every machine), not
  // through a second, separate quit event.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) DBG_FAIL_TEXT(SDL_GetError());
  assertRealDisplay();
  // Game controllers are optional: without them the game is played with the mouse. Starting the
  // subsystem reads SDL_GAMECONTROLLERCONFIG besides SDL's own database. SDL keeps a controller's
  // state also while another window has the focus; the input library itself reads it as released
  // then, as it does the keyboard and the mouse.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_Log("No game controllers: %s", SDL_GetError());

  EGCMessageHandlerSet* messageHandlers = new EGCMessageHandlerSet;
  DBG_ASSERT(messageHandlers);
  EGCWindow* window = new EGCWindow(messageHandlers, title, styleFlags, EGCRectangle{0, 0, 320, 200});
  DBG_ASSERT(window);
  fWindow = window;
  SDL_StartTextInput();

  pumpMessages();
  DBG_ASSERT(windowIsOpen());

  void* windowHandle = fWindow->handle();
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

  EGCMessageHandler* messageHandler = fWindow->messageHandlers();
  DBG_ASSERT(messageHandler);
  fWindow->setMessageHandlers(nullptr);
  delete messageHandler;
  delete fWindow;
  fWindow = nullptr;
  SDL_StopTextInput();
  // SDL stays up, and with it the desktop window and the OpenGL driver, until the process ends:
  // the process ends right after this, and a driver unloaded early leaves its allocations
  // nameless to leak checkers.
}

void pumpMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) dispatchSDLEvent(event);
  if (fInputLibrary) fInputLibrary->update();
}
