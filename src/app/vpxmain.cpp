#include "app/vpxmain.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/vpxconsoleoverlay.h"
#include "app/vpxcoordinator.h"
#include "app/vpxdisplayswitch.h"
#include "app/vpxgamepad.h"
#include "app/vpxlibrarylogs.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "screens/vpxintro.h"
#include "screens/vpxmenu.h"
#include "screens/vpxscore.h"
#include "screens/vpxwatch.h"
#include "sound/vpxsound.h"

namespace {
constexpr std::uint32_t WINDOW_STYLE = EGCWindowStyles::CAPTION | EGCWindowStyles::TOPMOST;  // 0x210

// Not 0: a fatal error must not look like success to a shell or a launcher.
constexpr int FATAL_EXIT_STATUS = 1;

// Characters per line of the message box: fits a 640-pixel screen in SDL's font.
constexpr std::size_t MESSAGE_BOX_WIDTH = 72;

// Where the kernel lists the main thread's children; filled in before the handlers go in, since
// a signal handler may not format text.
char fChildrenPath[64] = "";

// SDL shows the message box from a child process and waits for it; a request to stop must end
// both, or the box would stay on the screen with nobody behind it.
void endDuringReport(int) {
  int fd = fChildrenPath[0] ? open(fChildrenPath, O_RDONLY) : -1;
  if (fd >= 0) {
    char listed[256];
    ssize_t length = read(fd, listed, sizeof listed);
    close(fd);
    pid_t child = 0;
    for (ssize_t i = 0; i <= length; ++i) {
      if (i < length && '0' <= listed[i] && listed[i] <= '9') {
        child = child * 10 + (listed[i] - '0');
      } else {
        if (child > 0) kill(child, SIGKILL);
        child = 0;
      }
    }
  }
  _exit(FATAL_EXIT_STATUS);
}

// The report waits for a player who may not be there (a launcher, `timeout`, a session ending):
// SIGTERM, SIGINT and SIGHUP then end the process at once. SDL's own handlers would only queue a
// quit event that nothing reads any more.
void endOnStopRequests() {
  std::snprintf(fChildrenPath, sizeof fChildrenPath, "/proc/%d/task/%d/children", static_cast<int>(getpid()),
                static_cast<int>(getpid()));
  struct sigaction action {};
  action.sa_handler = endDuringReport;
  sigemptyset(&action.sa_mask);
  sigset_t stopRequests;
  sigemptyset(&stopRequests);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&stopRequests, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &stopRequests, nullptr);
}
}  // namespace

// Each step names itself to the observer (a test) just before it runs.
void startUp(std::int32_t startDeviceID, const VPXStepObserver& step,
             const EGCPlatformImplementations& implementations) {
  auto next = [&](const char* name) {
    if (step) step(name);
  };
  // Before the platform opens: its probing for sound and desktops is where the libraries talk.
  routeLibraryLogsToTraceLines();
  next("openPlatform");
  openPlatform(PRODUCT_NAME, WINDOW_STYLE, implementations);
  next("openEvents");
  openEvents();
  next("openInput");
  openInput();
  next("openGraphics");
  openGraphics(graphicsLibrary(), window(), startDeviceID);
  // Not a screen of its own: F11 and Alt+Enter, as soon as there is a display to switch.
  openDisplaySwitch();
  next("openSounds");
  openSounds(soundLibrary());
  next("openConsole");
  openConsole();
  next("openIntro");
  openIntro();
  next("openMenu");
  openMenu();
  next("openGame");
  openGame();
  next("openScore");
  openScore();
  next("openWatch");
  openWatch();
  next("openCoordinator");
  openCoordinator();
  next("openGamepad");
  openGamepad();
}

void shutDown(const VPXStepObserver& step) {
  auto next = [&](const char* name) {
    if (step) step(name);
  };
  next("closeGamepad");
  closeGamepad();
  next("closeCoordinator");
  closeCoordinator();
  next("closeWatch");
  closeWatch();
  next("closeScore");
  closeScore();
  next("closeGame");
  closeGame();
  next("closeMenu");
  closeMenu();
  next("closeIntro");
  closeIntro();
  next("closeConsole");
  closeConsole();
  next("closeSounds");
  closeSounds();
  closeDisplaySwitch();
  next("closeGraphics");
  closeGraphics();
  next("closeInput");
  closeInput();
  next("closeEvents");
  closeEvents();
  next("closePlatform");
  closePlatform();
}

std::string fatalReportText(const DBGException& e) {
  std::string text =
      "Unfortunately Vorplex has encountered an unrecoverable error. If this problem persists please contact "
      "our support available from the start menu. In your mail try to specify as closely as possible under "
      "which circumstance(s) this error message shows up. Also please include the error information provided "
      "below. Thanks in advance for helping us to improve this game.\n";
  text += "\n";
  text += std::string("Product: ") + PRODUCT_NAME + "\n";
  text += std::string("Filename: ") + e.file() + "\n";
  text += "Line: " + std::to_string(e.line()) + "\n";
  text += std::string("Description: ") + e.description();
  return text;
}

std::string wrapLines(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    while (line.size() > width) {
      std::size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) {
        wrapped += line.substr(0, width) + "\n";  // one long word (an expression): break it anyway
        line.erase(0, width);
      } else {
        wrapped += line.substr(0, cut) + "\n";
        line.erase(0, cut + 1);
      }
    }
    wrapped += line;
    if (lineEnd == text.size()) break;
    wrapped += "\n";
    lineStart = lineEnd + 1;
  }
  return wrapped;
}

void VPXReportServices::stopMusic() {
  ::stopMusic();
}

void VPXReportServices::minimiseWindow() {
  if (!windowIsOpen()) return;
  window()->setState(EGCWindowStates::MINIMIZED);
  pumpMessages();
}

void VPXReportServices::showMessageBox(const char* caption, const std::string& text) {
  // With no display named there is nobody to see a box, and the report is on standard error
  // already. SDL would still fork a child of this many-threaded process to try, and a child
  // that inherits a lock some other thread held at that moment waits on it for ever.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text.c_str(), nullptr);
}

void reportFatalError(const DBGException& e) {
  VPXReportServices services;
  reportFatalError(e, services);
}

void reportFatalError(const DBGException& e, VPXReportServices& services) {
  const std::string text = fatalReportText(e);
  // Also where no window can show it (no display, a launcher's log).
  std::fprintf(stderr, "%s\n%s\n", FATAL_REPORT_CAPTION, text.c_str());
  std::fflush(stderr);
  endOnStopRequests();

  services.stopMusic();
  // Out of a full-screen mode first, so that the message box can be seen.
  services.minimiseWindow();
  services.showMessageBox(FATAL_REPORT_CAPTION, wrapLines(text, MESSAGE_BOX_WIDTH));
  std::_Exit(FATAL_EXIT_STATUS);
}
