/*
 * Implements the key-id table, the handler set that passes each message to all its members, and
 * EGCWindow, a thin wrapper around an SDL window. The window holds one handler, normally an
 * EGCMessageHandlerSet, which the event pump calls; adding or removing handlers on the window goes
 * straight to that handler. The window stores a pointer to itself in the SDL window's data, so
 * fromHandle can find it from an event's window, and the destructor clears that pointer. Geometry
 * converts between the outer rectangle, which includes the window manager's borders, and SDL's
 * client-area coordinates.
 */
#include "egc/egc.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dbg/dbg.h"
#include "egc/egcsdl.h"

DBG_SOURCE("egc");

// ---------------------------------------------------------------------------------------------
// Key ids

std::int32_t keyIDForVirtualKey(std::int32_t virtualKey) {
  // Named keys are matched exactly first, then the digit, letter, keypad-digit and F1 to F12
  // ranges are mapped by offset: virtual key 67 gives A_KEY + 2 = 31, the C key. Codes that fall
  // through both steps, such as 0, 20 or 124, give UNMAPPED_KEY.
  switch (virtualKey) {
    case 8:
      return EGCKeyIDs::BACKSPACE_KEY;
    case 9:
      return EGCKeyIDs::TAB_KEY;
    case 13:
      return EGCKeyIDs::RETURN_KEY;
    case 16:
      return EGCKeyIDs::SHIFT_KEY;
    case 17:
      return EGCKeyIDs::CONTROL_KEY;
    case 18:
      return EGCKeyIDs::ALT_KEY;
    case 27:
      return EGCKeyIDs::ESCAPE_KEY;
    case 32:
      return EGCKeyIDs::SPACE_KEY;
    case 33:
      return EGCKeyIDs::PAGE_UP_KEY;
    case 34:
      return EGCKeyIDs::PAGE_DOWN_KEY;
    case 35:
      return EGCKeyIDs::END_KEY;
    case 36:
      return EGCKeyIDs::HOME_KEY;
    case 37:
      return EGCKeyIDs::LEFT_KEY;
    case 38:
      return EGCKeyIDs::UP_KEY;
    case 39:
      return EGCKeyIDs::RIGHT_KEY;
    case 40:
      return EGCKeyIDs::DOWN_KEY;
    case 46:
      return EGCKeyIDs::DELETE_KEY;
    case 106:
      return EGCKeyIDs::NUMPAD_MULTIPLY_KEY;
    case 107:
      return EGCKeyIDs::NUMPAD_ADD_KEY;
    case 109:
      return EGCKeyIDs::NUMPAD_SUBTRACT_KEY;
    case 111:
      return EGCKeyIDs::NUMPAD_DIVIDE_KEY;
    default:
      break;
  }
  if (48 <= virtualKey && virtualKey <= 57) return EGCKeyIDs::DIGIT_0_KEY + (virtualKey - 48);
  if (65 <= virtualKey && virtualKey <= 90) return EGCKeyIDs::A_KEY + (virtualKey - 65);
  if (96 <= virtualKey && virtualKey <= 105) return EGCKeyIDs::NUMPAD_0_KEY + (virtualKey - 96);
  if (112 <= virtualKey && virtualKey <= 123) return EGCKeyIDs::F1_KEY + (virtualKey - 112);
  return EGCKeyIDs::UNMAPPED_KEY;
}

// ---------------------------------------------------------------------------------------------
// Handler set

void EGCMessageHandlerSet::addMessageHandler(EGCMessageHandler* handler) {
  // A std::set, so adding a handler twice keeps one entry, and toAll later calls handlers in
  // pointer order, not in the order they were added.
  mHandlers.insert(handler);
}

void EGCMessageHandlerSet::removeMessageHandler(EGCMessageHandler* handler) {
  // Removing a handler that is not held does nothing.
  mHandlers.erase(handler);
}

template <typename Call>
bool EGCMessageHandlerSet::toAll(Call call) {
  // A copy, so that a handler may add or remove handlers while the message goes round.
  const std::set<EGCMessageHandler*> handlers = mHandlers;
  bool handled = false;
  // Every handler is called, even after one has answered true, so the result only says whether any
  // did. A handler removed during this loop still gets the current message; one added during it
  // does not.
  for (EGCMessageHandler* handler : handlers) {
    if (call(handler)) handled = true;
  }
  return handled;
}

// Expands to the whole body of a forwarding method: it returns toAll with a lambda that makes the
// same call, with the same arguments, on each handler.
#define EGC_TO_ALL(operation, ...) \
  return toAll([&](EGCMessageHandler* handler) { return handler->operation(__VA_ARGS__); })

bool EGCMessageHandlerSet::onActivate(EGCWindow* w) {
  EGC_TO_ALL(onActivate, w);
}
bool EGCMessageHandlerSet::onActivateApplication(EGCWindow* w) {
  EGC_TO_ALL(onActivateApplication, w);
}
bool EGCMessageHandlerSet::onCharacter(EGCWindow* w, std::int32_t code) {
  EGC_TO_ALL(onCharacter, w, code);
}
bool EGCMessageHandlerSet::onDestroy(EGCWindow* w) {
  EGC_TO_ALL(onDestroy, w);
}
bool EGCMessageHandlerSet::onDeactivate(EGCWindow* w) {
  EGC_TO_ALL(onDeactivate, w);
}
bool EGCMessageHandlerSet::onDeactivateApplication(EGCWindow* w) {
  EGC_TO_ALL(onDeactivateApplication, w);
}
bool EGCMessageHandlerSet::onKeyDown(EGCWindow* w, std::int32_t keyID) {
  EGC_TO_ALL(onKeyDown, w, keyID);
}
bool EGCMessageHandlerSet::onKeyUp(EGCWindow* w, std::int32_t keyID) {
  EGC_TO_ALL(onKeyUp, w, keyID);
}
bool EGCMessageHandlerSet::onLeftButtonDoubleClick(EGCWindow* w) {
  EGC_TO_ALL(onLeftButtonDoubleClick, w);
}
bool EGCMessageHandlerSet::onLeftButtonDown(EGCWindow* w) {
  EGC_TO_ALL(onLeftButtonDown, w);
}
bool EGCMessageHandlerSet::onLeftButtonUp(EGCWindow* w) {
  EGC_TO_ALL(onLeftButtonUp, w);
}
bool EGCMessageHandlerSet::onMiddleButtonDoubleClick(EGCWindow* w) {
  EGC_TO_ALL(onMiddleButtonDoubleClick, w);
}
bool EGCMessageHandlerSet::onMiddleButtonDown(EGCWindow* w) {
  EGC_TO_ALL(onMiddleButtonDown, w);
}
bool EGCMessageHandlerSet::onMiddleButtonUp(EGCWindow* w) {
  EGC_TO_ALL(onMiddleButtonUp, w);
}
bool EGCMessageHandlerSet::onMouseMove(EGCWindow* w, EGCPoint p) {
  EGC_TO_ALL(onMouseMove, w, p);
}
bool EGCMessageHandlerSet::onMove(EGCWindow* w, EGCPoint p) {
  EGC_TO_ALL(onMove, w, p);
}
bool EGCMessageHandlerSet::onPaint(EGCWindow* w) {
  EGC_TO_ALL(onPaint, w);
}
bool EGCMessageHandlerSet::onRightButtonDoubleClick(EGCWindow* w) {
  EGC_TO_ALL(onRightButtonDoubleClick, w);
}
bool EGCMessageHandlerSet::onRightButtonDown(EGCWindow* w) {
  EGC_TO_ALL(onRightButtonDown, w);
}
bool EGCMessageHandlerSet::onRightButtonUp(EGCWindow* w) {
  EGC_TO_ALL(onRightButtonUp, w);
}
bool EGCMessageHandlerSet::onSize(EGCWindow* w, EGCPoint s) {
  EGC_TO_ALL(onSize, w, s);
}
bool EGCMessageHandlerSet::onClose(EGCWindow* w) {
  EGC_TO_ALL(onClose, w);
}

#undef EGC_TO_ALL

// ---------------------------------------------------------------------------------------------
// Window

namespace {
// The name under which the object pointer is stored on the SDL window; the constructor, the
// destructor and fromHandle must all use this same key.
constexpr const char* WINDOW_DATA_KEY = "EGCWindow";

SDL_Window* sdlWindow(void* handle) {
  return static_cast<SDL_Window*>(handle);
}

struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The decorations the window manager puts around the client area (none without one).
Borders bordersOf(void* handle) {
  Borders b;
  // When SDL cannot report the sizes, zero borders are returned, so outer and client geometry
  // coincide.
  if (SDL_GetWindowBordersSize(sdlWindow(handle), &b.top, &b.left, &b.bottom, &b.right) != 0)
    return Borders{};
  return b;
}

EGCPoint screenSize(void* handle) {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(sdlWindow(handle));
  // Uses the desktop mode of the display the window is on; if either lookup fails the size is 0x0.
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return EGCPoint{};
  return EGCPoint{mode.w, mode.h};
}
}  // namespace

EGCWindow::EGCWindow(EGCMessageHandler* handlers, const std::string& title, std::uint32_t styleFlags,
                     EGCRectangle rectangle)
    : mHandlers(handlers), mTitle(title), mStyleFlags(styleFlags) {
  // With neither topmost flag given, NOT_TOPMOST is recorded, so styleFlags() reports at least one
  // of the two.
  if (0 == (mStyleFlags & (EGCWindowStyles::TOPMOST | EGCWindowStyles::NOT_TOPMOST))) {
    mStyleFlags |= EGCWindowStyles::NOT_TOPMOST;
  }
  // The graphics library makes an OpenGL context on this window.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (mStyleFlags & EGCWindowStyles::TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (mStyleFlags & EGCWindowStyles::SIZING_BORDER) flags |= SDL_WINDOW_RESIZABLE;
  if (0 == (mStyleFlags & EGCWindowStyles::CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  // The window is created at a placeholder 100x100 at the origin. The real rectangle is applied by
  // setRectangle below, because the border sizes it subtracts can only be read from a window that
  // already exists.
  SDL_Window* created = SDL_CreateWindow(mTitle.c_str(), 0, 0, 100, 100, flags);
  if (!created) DBG_FAIL_TEXT(SDL_GetError());
  mHandle = created;
  // Links the SDL window back to this object before the constructor returns, so events pumped
  // later can be routed to it through fromHandle.
  SDL_SetWindowData(created, WINDOW_DATA_KEY, this);
  setRectangle(rectangle);
}

EGCWindow::~EGCWindow() {
  // Clearing the link first makes events still queued for this SDL window resolve to null in
  // fromHandle, instead of to a destroyed object.
  SDL_SetWindowData(sdlWindow(mHandle), WINDOW_DATA_KEY, nullptr);
  SDL_HideWindow(sdlWindow(mHandle));
}

EGCWindow* EGCWindow::fromHandle(void* handle) {
  // Returns null for a null handle and for an SDL window that has no object attached.
  if (!handle) return nullptr;
  return static_cast<EGCWindow*>(SDL_GetWindowData(sdlWindow(handle), WINDOW_DATA_KEY));
}

void EGCWindow::addMessageHandler(EGCMessageHandler* handler) {
  // Requires a non-null handler, since it forwards without a check; the window does not own that
  // handler.
  mHandlers->addMessageHandler(handler);
}

void EGCWindow::removeMessageHandler(EGCMessageHandler* handler) {
  mHandlers->removeMessageHandler(handler);
}

void EGCWindow::setMessageHandlers(EGCMessageHandler* handlers) {
  // Only swaps the pointer: the old handler is neither deleted nor notified. While it is null, the
  // dispatcher drops this window's events.
  mHandlers = handlers;
}

void EGCWindow::setTitle(const std::string& title) {
  mTitle = title;
  SDL_SetWindowTitle(sdlWindow(mHandle), mTitle.c_str());
}

void EGCWindow::setPosition(EGCPoint position) {
  Borders b = bordersOf(mHandle);
  // SDL positions the client area, so the borders are added: an outer position of (10, 10) with a
  // 30-pixel top border puts the client at (10, 40).
  SDL_SetWindowPosition(sdlWindow(mHandle), position.x + b.left, position.y + b.top);
}

void EGCWindow::setSize(EGCPoint size) {
  Borders b = bordersOf(mHandle);
  // The borders are subtracted to get the client size, with each side kept at least 1: an outer
  // 320x200 with only a 30-pixel top border gives a 320x170 client.
  SDL_SetWindowSize(sdlWindow(mHandle), std::max(1, size.x - b.left - b.right),
                    std::max(1, size.y - b.top - b.bottom));
}

void EGCWindow::setRectangle(EGCRectangle rectangle) {
  setSize(EGCPoint{rectangle.width, rectangle.height});
  setPosition(EGCPoint{rectangle.x, rectangle.y});
}

void EGCWindow::setState(std::int32_t state) {
  switch (state) {
    case EGCWindowStates::MINIMIZED:
      SDL_MinimizeWindow(sdlWindow(mHandle));
      break;
    case EGCWindowStates::NORMAL:
      SDL_RestoreWindow(sdlWindow(mHandle));
      break;
    case EGCWindowStates::MAXIMIZED:
      SDL_MaximizeWindow(sdlWindow(mHandle));
      break;
    case EGCWindowStates::FULL_SCREEN: {
      // Full screen means an outer rectangle at the origin that covers the desktop mode, not an
      // SDL full-screen mode; state() recognises it by the same comparison.
      EGCPoint screen = screenSize(mHandle);
      setRectangle(EGCRectangle{0, 0, screen.x, screen.y});
      break;
    }
    // Unknown state values are ignored.
    default:
      break;
  }
}

EGCMessageHandler* EGCWindow::messageHandlers() const {
  return mHandlers;
}

const std::string& EGCWindow::title() const {
  return mTitle;
}

EGCPoint EGCWindow::position() const {
  Borders b = bordersOf(mHandle);
  EGCPoint p;
  SDL_GetWindowPosition(sdlWindow(mHandle), &p.x, &p.y);
  // The inverse of setPosition: the client origin minus the left and top borders.
  return EGCPoint{p.x - b.left, p.y - b.top};
}

EGCPoint EGCWindow::size() const {
  Borders b = bordersOf(mHandle);
  EGCPoint client = clientSize();
  // The outer size is the client size plus the borders, the inverse of setSize except where
  // setSize clamped to 1.
  return EGCPoint{client.x + b.left + b.right, client.y + b.top + b.bottom};
}

EGCRectangle EGCWindow::rectangle() const {
  EGCPoint p = position();
  EGCPoint s = size();
  return EGCRectangle{p.x, p.y, s.x, s.y};
}

std::int32_t EGCWindow::state() const {
  // An iconified (or unmapped) window keeps the rectangle it had, so a full-screen game would
  // still seem to cover the screen: the flags come first.
  Uint32 flags = SDL_GetWindowFlags(sdlWindow(mHandle));
  if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return EGCWindowStates::MINIMIZED;
  EGCRectangle r = rectangle();
  EGCPoint screen = screenSize(mHandle);
  // Tested before the maximized flag, so a maximized window that exactly covers its display at the
  // origin reports FULL_SCREEN.
  if (r.x == 0 && r.y == 0 && r.width == screen.x && r.height == screen.y)
    return EGCWindowStates::FULL_SCREEN;
  if (flags & SDL_WINDOW_MAXIMIZED) return EGCWindowStates::MAXIMIZED;
  return EGCWindowStates::NORMAL;
}

EGCPoint EGCWindow::clientPosition() const {
  // Client coordinates are relative to the client area itself, so its origin is always (0, 0).
  return EGCPoint{0, 0};
}

EGCPoint EGCWindow::clientSize() const {
  EGCPoint s;
  // SDL's window size is the client area, without the borders.
  SDL_GetWindowSize(sdlWindow(mHandle), &s.x, &s.y);
  return s;
}

EGCRectangle EGCWindow::clientRectangle() const {
  EGCPoint p = clientPosition();
  EGCPoint s = clientSize();
  return EGCRectangle{p.x, p.y, s.x, s.y};
}
