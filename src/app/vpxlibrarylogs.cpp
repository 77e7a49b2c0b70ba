#include "app/vpxlibrarylogs.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>

#include "app/vpxconsole.h"

namespace {

SDL_threadID fMainThread = 0;
SDL_LogOutputFunction fSDLDefaultOutput = nullptr;
void* fSDLDefaultUserData = nullptr;

std::string formatted(const char* format, va_list arguments) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  return line;
}

bool onMainThread() {
  return SDL_ThreadID() == fMainThread;
}

void traceOrPrint(const std::string& library, const std::string& text) {
  if (onMainThread()) {
    addTraceLine(libraryTraceLine(library, text));
  } else {
    std::fprintf(stderr, "%s\n", libraryTraceLine(library, text).c_str());
  }
}

void sdlOutput(void* userData, int category, SDL_LogPriority priority, const char* message) {
  if (!onMainThread() && fSDLDefaultOutput) {
    fSDLDefaultOutput(userData, category, priority, message);
    return;
  }
  addTraceLine(libraryTraceLine("SDL", message));
}

// libasound's own lines read "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'".
void alsaError(const char* file, int line, const char* function, int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  traceOrPrint("ALSA", std::string(file) + ":" + std::to_string(line) + ":(" + function + ") " + text);
}

void waylandLog(const char* format, va_list arguments) {
  traceOrPrint("Wayland", formatted(format, arguments));
}

}  // namespace

std::string libraryTraceLine(const std::string& library, const std::string& text) {
  std::string line = library + ": " + text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void routeLibraryLogsToTraceLines() {
  fMainThread = SDL_ThreadID();
  SDL_LogOutputFunction current = nullptr;
  void* currentUserData = nullptr;
  SDL_LogGetOutputFunction(&current, &currentUserData);
  if (current != sdlOutput) {
    fSDLDefaultOutput = current;
    fSDLDefaultUserData = currentUserData;
  }
  SDL_LogSetOutputFunction(sdlOutput, fSDLDefaultUserData);
  // SDL opens libasound and libwayland-client itself; linked here as well, they are the same
  // libraries, so the handlers set now are the ones SDL's use of them reaches.
  snd_lib_error_set_handler(alsaError);
  wl_log_set_handler_client(waylandLog);
}
