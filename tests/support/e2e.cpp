/*
 * Runs programs end to end under X. VirtualScreen starts an Xvfb server on a free display,
 * WindowManager starts openbox on it, Program launches a process with standard output and error
 * sent to temporary files, and Desktop sends input and window commands through xdotool, wmctrl and
 * other X tools. Every child goes through spawn with a built environment: where a screen is given,
 * DISPLAY names it and WAYLAND_DISPLAY is removed. A VirtualScreen is made first and outlives what
 * runs on it; each destructor signals its process and reaps it. waitFor polls a condition up to a
 * timeout and serves the readiness checks.
 */
#include "support/e2e.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/files.h"

// The process environment, copied by environmentWith.
extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers reach into strings, so they stay valid only while that vector lives unchanged; the
// final nullptr ends the list as exec requires.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The current environment with some variables set and some removed.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& set,
                                         const std::vector<std::string>& unset) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    std::string line(*entry);
    std::string name = line.substr(0, line.find('='));
    // A variable being set is dropped from the copy, so it appears once, with the new value.
    bool dropped = set.count(name) != 0;
    for (const std::string& u : unset) dropped = dropped || u == name;
    if (!dropped) result.push_back(line);
  }
  for (const auto& [name, value] : set) result.push_back(name + "=" + value);
  return result;
}

// Forks and execs argv with the environment; stdout and stderr to the given descriptors (-1:
// /dev/null). Returns the child's pid.
pid_t spawn(const std::vector<std::string>& argv, std::vector<std::string> environment, int outFD, int errFD,
            int keepFD = -1, const std::string& workingDirectory = "") {
  // Copied because cStrings needs mutable strings; every pointer is built before fork, so the
  // child only has to use them.
  std::vector<std::string> args = argv;
  std::vector<char*> argPointers = cStrings(args);
  std::vector<char*> envPointers = cStrings(environment);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The child's standard input is /dev/null.
    int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(outFD >= 0 ? outFD : devNull, 1);
    dup2(errFD >= 0 ? errFD : devNull, 2);
    // Closes inherited descriptors from 3 to 255 except keepFD, which lets Xvfb keep the pipe end
    // it writes its display number to.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFD) close(fd);
    }
    // 126 reports a failed chdir and 127 a failed exec, as shells do.
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    // Searches PATH for the program and replaces the environment with the one built.
    execvpe(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  return pid;
}

// A child killed by a signal reports 128 plus its number, so SIGKILL (9) gives 137.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Standard output comes through a pipe and standard error goes to /dev/null. The parent closes its
// write end so that read returns 0 once the child exits, and it reads to the end before waitpid,
// so a full pipe cannot block the child.
ToolResult runCapturing(const std::vector<std::string>& argv, std::vector<std::string> environment) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = spawn(argv, std::move(environment), fds[1], -1);
  close(fds[1]);
  ToolResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.status = statusOf(raw);
  return result;
}

// Unique within one process by the counter and across processes by the pid.
std::string uniquePath(const std::string& what) {
  static int counter = 0;
  return "/tmp/vorplex-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + what;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VirtualScreen::VirtualScreen(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: the server picks a free display number and writes it to us when it is ready.
  mPid = spawn(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-noreset", "-nolisten", "tcp"},
      environmentWith({}, {}), -1, -1, fds[1]);
  // With its own copy of the write end closed, read returns 0 if Xvfb exits without writing,
  // instead of waiting forever.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // No number means Xvfb failed; it is killed and reaped before throwing so no process is left
  // behind.
  if (number.empty()) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  mDisplay = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  // SIGTERM and then reap, so the server is gone before the destructor returns.
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
}

WindowManager::WindowManager(const VirtualScreen& screen) {
  // Starts openbox without session management on the virtual screen.
  mPid = spawn({"openbox", "--sm-disable"},
               environmentWith({{"DISPLAY", screen.display()}}, {"WAYLAND_DISPLAY"}), -1, -1);
  // Ready once it answers as a window manager.
  bool ready = waitFor([&] { return runTool(screen, {"wmctrl", "-m"}).status == 0; }, 10.0, 0.05);
  if (!ready) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    throw std::runtime_error("openbox did not start");
  }
}

WindowManager::~WindowManager() {
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }
}

ToolResult runTool(const VirtualScreen& screen, const std::vector<std::string>& argv) {
  return runCapturing(argv, environmentWith({{"DISPLAY", screen.display()}}, {"WAYLAND_DISPLAY"}));
}

// ---------------------------------------------------------------------------------------------

Program::Program(const VirtualScreen& screen, const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment, const std::string& workingDirectory) {
  std::map<std::string, std::string> set = environment;
  // Overrides any DISPLAY the caller passed.
  set["DISPLAY"] = screen.display();
  start(argv, set, {"WAYLAND_DISPLAY"}, workingDirectory);
}

Program::Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                 const std::string& workingDirectory, const std::vector<std::string>& alsoUnset) {
  // Without a screen, both display variables are removed, so the program has no display to open.
  std::vector<std::string> unset{"DISPLAY", "WAYLAND_DISPLAY"};
  unset.insert(unset.end(), alsoUnset.begin(), alsoUnset.end());
  start(argv, environment, unset, workingDirectory);
}

void Program::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
                    const std::vector<std::string>& unset, const std::string& workingDirectory) {
  mOutputPath = uniquePath("stdout");
  mErrorPath = uniquePath("stderr");
  // If either open fails it yields -1, which spawn sends to /dev/null.
  int out = open(mOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = open(mErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  mPid = spawn(argv, environmentWith(set, unset), out, err, -1, workingDirectory);
  close(out);
  close(err);
}

Program::~Program() {
  // A child still running is killed and given up to 5 s to be reaped before its output files are
  // removed.
  if (isRunning()) {
    kill(mPid, SIGKILL);
    wait(5.0);
  }
  std::remove(mOutputPath.c_str());
  std::remove(mErrorPath.c_str());
}

bool Program::isRunning() {
  // A child can be reaped only once, so its status is kept in mStatus; a non-negative mStatus
  // means it is already reaped.
  if (mStatus >= 0 || mPid <= 0) return false;
  int raw = 0;
  // WNOHANG returns at once while the child still runs.
  pid_t done = waitpid(mPid, &raw, WNOHANG);
  if (done == mPid) {
    mStatus = statusOf(raw);
    return false;
  }
  return true;
}

int Program::wait(double timeoutSeconds) {
  // If the timeout passes first, mStatus is returned as it stands.
  waitFor([this] { return !isRunning(); }, timeoutSeconds, 0.02);
  return mStatus;
}

std::string Program::standardOutput() const {
  return fileText(mOutputPath);
}

std::string Program::standardError() const {
  return fileText(mErrorPath);
}

// ---------------------------------------------------------------------------------------------

void Desktop::xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ToolResult result = runTool(mScreen, argv);
  if (result.status != 0) throw std::runtime_error("xdotool " + arguments.front() + " failed");
}

std::string Desktop::findWindow(const std::string& title, double timeoutSeconds) {
  std::string id;
  waitFor(
      [&] {
        // The name is anchored at both ends, so only an exact title matches; when several windows
        // match, the first line of output is taken.
        ToolResult r = runTool(mScreen, {"xdotool", "search", "--name", "^" + title + "$"});
        if (r.status != 0 || r.output.empty()) return false;
        id = r.output.substr(0, r.output.find('\n'));
        return true;
      },
      timeoutSeconds, 0.1);
  // Empty if no window appeared before the timeout.
  return id;
}

void Desktop::focus(const std::string& windowID) {
  // --sync makes xdotool wait until focus has moved.
  xdotool({"windowfocus", "--sync", windowID});
}
void Desktop::key(const std::string& keys) {
  xdotool({"key", keys});
}
void Desktop::keyDown(const std::string& keys) {
  xdotool({"keydown", keys});
}
void Desktop::keyUp(const std::string& keys) {
  xdotool({"keyup", keys});
}
void Desktop::type(const std::string& text) {
  // Waits 30 ms between keystrokes.
  xdotool({"type", "--delay", "30", text});
}

void Desktop::mouseMoveRelative(int dx, int dy) {
  // "--" keeps negative offsets from being read as options.
  xdotool({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

void Desktop::mouseDown(int button) {
  xdotool({"mousedown", std::to_string(button)});
}
void Desktop::mouseUp(int button) {
  xdotool({"mouseup", std::to_string(button)});
}

void Desktop::closeWindow(const std::string& windowID) {
  // Throws whenever sendCloseRequest returns false.
  if (!sendCloseRequest(mScreen.display(), windowID)) throw std::runtime_error("cannot open " + mScreen.display());
}

bool sendCloseRequest(const std::string& displayName, const std::string& windowID) {
  // What a window manager sends when its close button is pressed.
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return false;
  // Base 0 accepts a decimal id as well as a 0x-prefixed hex one.
  Window target = std::strtoul(windowID.c_str(), nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as the ICCCM defines; format 32 makes
  // the data longs.
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, target, False, NoEventMask, &event);
  // Flushes the event to the server before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  // A nonzero status means the event was sent, not that the window acted on it.
  return sent != 0;
}

void Desktop::minimise(const std::string& windowID) {
  xdotool({"windowminimize", "--sync", windowID});
}

void Desktop::activate(const std::string& windowID) {
  xdotool({"windowactivate", "--sync", windowID});
}

void Desktop::closeByWindowManager(const std::string& windowID) {
  // -i makes wmctrl take the id as a number instead of a title.
  ToolResult r = runTool(mScreen, {"wmctrl", "-i", "-c", windowID});
  if (r.status != 0) throw std::runtime_error("wmctrl -c failed");
}

std::string Desktop::windowTree() {
  return runTool(mScreen, {"xwininfo", "-root", "-tree"}).output;
}

void Desktop::screenshot(const std::string& path) {
  // ImageMagick's import saves the whole root window.
  ToolResult r = runTool(mScreen, {"import", "-window", "root", path});
  if (r.status != 0) throw std::runtime_error("import failed");
}

// ---------------------------------------------------------------------------------------------

void pause(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One click starts the game, then six shots follow, each after a relative move: shot 0 moves (-30,
// 35), shot 1 (40, -25), shot 2 (-30, -25), shot 3 (40, 35).
void startAndShoot(Desktop& desktop) {
  desktop.mouseDown(1);
  pause(0.3);
  desktop.mouseUp(1);
  pause(1.0);
  for (int shot = 0; shot < 6; ++shot) {
    desktop.mouseMoveRelative(shot % 2 ? 40 : -30, shot % 3 ? -25 : 35);
    pause(0.2);
    desktop.mouseDown(1);
    pause(0.3);
    desktop.mouseUp(1);
    pause(0.3);
  }
}

Finished finish(Program& program, double timeoutSeconds) {
  Finished finished;
  // The output files are read even when the wait timed out, giving what the program wrote so far.
  finished.status = program.wait(timeoutSeconds);
  finished.output = program.standardOutput();
  finished.error = program.standardError();
  return finished;
}

bool waitFor(const std::function<bool()>& condition, double timeoutSeconds, double intervalSeconds) {
  auto deadline = Clock::now() +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    // Checked before the deadline test, so a timeout of zero still evaluates the condition once.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    pause(intervalSeconds);
  }
}

std::string pixelColor(const std::string& path, int x, int y) {
  // An ImageMagick format string printing the pixel at (x, y) in hex.
  std::string format = "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
  ToolResult r =
      runCapturing({"/usr/bin/convert", path, "-format", format, "info:"}, environmentWith({}, {}));
  // The first six hex digits are the colour, as "#FF0000"; with no output the result is "#" alone.
  return "#" + r.output.substr(0, 6);
}

}  // namespace e2e
