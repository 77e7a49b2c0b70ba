// The application window: the one window the program runs in, and the pump that hands the
// desktop's events to its message handlers. The platform (platform/platform.h) opens it first
// and opens the other libraries on it.
#pragma once

#include <cstdint>
#include <string>

#include "egc/egc.h"

// Starts SDL's video and event subsystems (and game controllers, when the machine has them) and
// makes the window with an empty handler set. A virtual screen that nobody asked for
// (SDL_VIDEODRIVER) is an "Error": a game that nobody can see is of no use.
void openApplicationWindow(const std::string& title, std::uint32_t styleFlags);
// Detaches the window from its handlers and hides it; SDL itself stays up until the process ends.
void closeApplicationWindow();
// Dispatches every pending desktop event to the window's handlers without waiting.
void dispatchPendingMessages();

bool windowIsOpen();
EGCWindow* window();
