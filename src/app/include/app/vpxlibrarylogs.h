// The libraries under the platform (SDL, libasound, libwayland) print their own lines on
// standard error: probing for a sound card or a desktop that this machine does not have. A player
// should see only the game's own line about what is missing, so their lines go to the trace
// lines instead, where the developer overlays still show them.
#pragma once

#include <string>

// Installs the libraries' log hooks. Call it before the platform opens, on the main thread.
void routeLibraryLogsToTraceLines();

// Lines logged on other threads (SDL's audio device watcher asks libasound from its own) wait
// here, since the trace lines belong to the main thread; the main thread moves them over, once
// a frame as it pumps the window's messages.
void moveLibraryLinesToTrace();

// What a hooked library line becomes on the trace lines: "<library>: <text>", without a
// trailing line feed.
std::string libraryTraceLine(const std::string& library, const std::string& text);
