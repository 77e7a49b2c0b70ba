#include "egc/egcapplicationwindow.h"

#include <SDL2/SDL.h>

#include "dbg/dbg.h"
#include "egc/egcsdl.h"

DBG_SOURCE("egc");

namespace {
EGCWindow* fWindow = nullptr;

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

EGCWindow* window() {
  return fWindow;
}

void openApplicationWindow(const std::string& title, std::uint32_t styleFlags) {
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
}

void closeApplicationWindow() {
  DBG_ASSERT(windowIsOpen());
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

void dispatchPendingMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) dispatchSDLEvent(event);
}
