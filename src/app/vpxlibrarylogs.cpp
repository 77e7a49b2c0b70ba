#include "app/vpxlibrarylogs.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "console/vpxconsole.h"

namespace {

SDL_threadID fMainThread = 0;

std::mutex& waitingLock() {
  static std::mutex lock;
  return lock;
}
// Lines from other threads until the main thread takes them; no more than the trace keeps.
std::vector<std::string>& waitingLines() {
  static std::vector<std::string> lines;
  return lines;
}

std::string formatted(const char* format, va_list arguments) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  return line;
}

bool onMainThread() {
  return SDL_ThreadID() == fMainThread;
}

void trace(const std::string& library, const std::string& text) {
  if (onMainThread()) {
    addTraceLine(libraryTraceLine(library, text));
    return;
  }
  std::lock_guard<std::mutex> held(waitingLock());
  if (waitingLines().size() < TRACE_LINE_LIMIT) waitingLines().push_back(libraryTraceLine(library, text));
}

void sdlOutput(void*, int, SDL_LogPriority, const char* message) {
  trace("SDL", message);
}

// libasound's own lines read "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'".
void alsaError(const char* file, int line, const char* function, int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  trace("ALSA", std::string(file) + ":" + std::to_string(line) + ":(" + function + ") " + text);
}

void waylandLog(const char* format, va_list arguments) {
  trace("Wayland", formatted(format, arguments));
}

}  // namespace

std::string libraryTraceLine(const std::string& library, const std::string& text) {
  std::string line = library + ": " + text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void routeLibraryLogsToTraceLines() {
  fMainThread = SDL_ThreadID();
  SDL_LogSetOutputFunction(sdlOutput, nullptr);
  // SDL opens libasound and libwayland-client itself; linked here as well, they are the same
  // libraries, so the handlers set now are the ones SDL's use of them reaches.
  snd_lib_error_set_handler(alsaError);
  wl_log_set_handler_client(waylandLog);
}

void moveLibraryLinesToTrace() {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> held(waitingLock());
    lines.swap(waitingLines());
  }
  for (const std::string& line : lines) addTraceLine(line);
}
