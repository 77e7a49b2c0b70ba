#include "app/vpxmain.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "console/vpxconsole.h"
#include "app/vpxconsoleoverlay.h"
#include "app/vpxcoordinator.h"
#include "app/vpxdisplayswitch.h"
#include "app/vpxgamepad.h"
#include "app/vpxlibrarylogs.h"
#include "eca/eca.h"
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
#include "support/files.h"

namespace {

TEST(VPXFatalReport, TextNamesTheProductTheFileTheLineAndTheWholeDescription) {
  std::string longDescription =
      "\"Valid keyStateIndex.\" && (0 <= keyStateIndex) && (keyStateIndex < DI_KEY_COUNT)" +
      std::string(400, 'x');
  DBGException e("Assertion failure", longDescription.c_str(), "silimp", 123);
  EXPECT_EQ(
      fatalReportText(e),
      "Unfortunately Vorplex has encountered an unrecoverable error. If this problem persists please contact "
      "our "
      "support available from the start menu. In your mail try to specify as closely as possible under which "
      "circumstance(s) this error message shows up. Also please include the error information provided "
      "below. "
      "Thanks in advance for helping us to improve this game.\n"
      "\n"
      "Product: Vorplex 1.0\n"
      "Filename: silimp\n"
      "Line: 123\n"
      "Description: " +
          longDescription);
  EXPECT_STREQ(FATAL_REPORT_CAPTION, "Vorplex unrecoverable error");
}

TEST(VPXFatalReport, TheTitleDoesNotAppear) {
  DBGException e("Error", "Unknown key ID.", "vpxevent", 7);
  std::string text = fatalReportText(e);
  EXPECT_EQ(text.find("Error\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\nLine: 7\nDescription: Unknown key ID.")) << text;
}

}  // namespace

namespace {

TEST(VPXFatalReport, MessageBoxLinesAreWrappedAtSpacesAndLongWordsAreBroken) {
  EXPECT_EQ(wrapLines("one two three four", 9), "one two\nthree\nfour");
  EXPECT_EQ(wrapLines("ab\n\nabcdefghij k", 4), "ab\n\nabcd\nefgh\nij k");
  EXPECT_EQ(wrapLines("short\nlines stay", 20), "short\nlines stay");
  DBGException e("Error", "Unknown key ID.", "vpxevent", 7);
  std::string wrapped = wrapLines(fatalReportText(e), 72);
  std::string unwrapped = wrapped;
  for (char& c : unwrapped) {
    if (c == '\n') c = ' ';
  }
  std::string original = fatalReportText(e);
  for (char& c : original) {
    if (c == '\n') c = ' ';
  }
  EXPECT_EQ(unwrapped, original) << "only line breaks change";
  std::size_t longest = 0, start = 0;
  for (std::size_t end; (end = wrapped.find('\n', start)) != std::string::npos; start = end + 1) {
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 72u);
}

}  // namespace

namespace {

// Notes each step of the report on standard error, which the death test reads back.
struct WatchedReport : VPXReportServices {
  int signalDuringBox = 0;
  void stopMusic() override { std::fputs("<stop music>", stderr); }
  void minimiseWindow() override { std::fputs("<minimise>", stderr); }
  void showMessageBox(const char* caption, const std::string& text) override {
    std::fprintf(stderr, "<box \"%s\" %s>", caption, text.substr(text.rfind('\n') + 1).c_str());
    std::fflush(stderr);
    if (signalDuringBox != 0) {
      raise(signalDuringBox);
      std::_Exit(7);  // the request to stop was ignored
    }
  }
};

TEST(VPXFatalReportDeathTest, StopsTheMusicAndMinimisesTheWindowBeforeTheBoxThenEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DBGException e("Error", "Unknown key ID.", "vpxevent", 7);
  EXPECT_EXIT(
      {
        WatchedReport services;
        reportFatalError(e, services);
      },
      testing::ExitedWithCode(1),
      "Description: Unknown key ID.\n<stop music><minimise><box \"Vorplex unrecoverable error\" Description: "
      "Unknown key ID.>$");
}

TEST(VPXFatalReportDeathTest, StopRequestsWhileTheBoxShowsEndTheProcessWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  DBGException e("Error", "Unknown key ID.", "vpxevent", 7);
  for (int stopRequest : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(stopRequest);
    EXPECT_EXIT(
        {
          // As SDL's own handlers do: note the request and carry on.
          signal(stopRequest, [](int) {});
          WatchedReport services;
          services.signalDuringBox = stopRequest;
          reportFatalError(e, services);
        },
        testing::ExitedWithCode(1), "<box ");
  }
}

}  // namespace

namespace {

// The program's modules in the order they open; they close in the reverse order.
const std::vector<std::string> MODULE_ORDER = {"Platform", "Events",  "Input",       "Graphics",
                                               "Sounds",   "Console", "Intro",       "Menu",
                                               "Game",     "Score",   "Watch",       "Coordinator",
                                               "Gamepad"};

// How each built module tells that it is open.
const std::map<std::string, std::function<bool()>> IS_OPEN = {
    {"Platform", [] { return windowIsOpen() && soundLibraryIsOpen(); }},
    {"Events", eventsAreOpen},
    {"Input", [] { return mouseIsOpen() && keyboardIsOpen(); }},
    {"Graphics", [] { return deviceIsOpen() && spaceIsOpen(); }},
    {"Sounds", [] { return samplesAreOpen() && tracksAreOpen(); }},
    {"Console", consoleIsOpen},
    {"Intro", introIsOpen},
    {"Menu", menuIsOpen},
    {"Game", gameInvariant},
    {"Score", scoreIsOpen},
    {"Watch", watchIsOpen},
    {"Coordinator", isInitialized},
    {"Gamepad", gamepadIsOpen},
};

std::vector<std::string> builtModules() {
  return MODULE_ORDER;
}

// The modules open right now, in start-up order.
std::vector<std::string> openModules() {
  std::vector<std::string> open;
  for (const std::string& module : builtModules()) {
    if (IS_OPEN.at(module)()) open.push_back(module);
  }
  return open;
}

TEST(VPXProgramFrame, ModulesOpenInTheirOrderAndCloseInTheReverseOrder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  // The start-up makes the hall of fame: in a folder of the test's, not the player's.
  const TemporaryFolder dataHome("program-frame");
  setenv("XDG_DATA_HOME", dataHome.string().c_str(), 1);
  const std::vector<std::string> built = builtModules();
  ASSERT_EQ(built.size(), IS_OPEN.size()) << "every built module says whether it is open";

  // Each step runs when exactly the modules before it are open: a step that opened another
  // module than its name says, or two steps swapped, shows here.
  std::vector<std::string> steps;
  std::vector<std::vector<std::string>> openBefore;
  std::vector<bool> switchOpenBefore;
  auto watch = [&](const char* step) {
    steps.push_back(step);
    openBefore.push_back(openModules());
    switchOpenBefore.push_back(displaySwitchIsOpen());
  };
  startUp(VPXDevices::MEDIUM_RESOLUTION_ID, watch);
  EXPECT_EQ(openModules(), built);
  // As the loop leaves them: every machine ended by QUIT.
  eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
  eca::tick(1.0 / 60.0);
  EXPECT_TRUE(eca::runningMachines().empty());
  shutDown(watch);
  EXPECT_TRUE(openModules().empty());

  std::vector<std::string> expectedSteps;
  std::vector<std::vector<std::string>> expectedOpen;
  for (std::size_t i = 0; i < built.size(); ++i) {
    expectedSteps.push_back("open" + built[i]);
    expectedOpen.emplace_back(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = built.size(); i-- > 0;) {
    expectedSteps.push_back("close" + built[i]);
    expectedOpen.emplace_back(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
  EXPECT_EQ(steps, expectedSteps);
  EXPECT_EQ(openBefore, expectedOpen);

  // The display switch (F11, Alt+Enter) comes with the display: it opens right after the
  // graphics and before the sounds, and closes right after the sounds and before the graphics.
  const std::vector<bool> expectedSwitch = {
      false, false, false, false,                          // before the platform, events, input, graphics
      true,  true,  true,  true,  true, true, true, true, true,  // before sounds .. gamepad
      true,  true,  true,  true,  true, true, true, true, true,  // before closing gamepad .. sounds
      false, false, false, false,                          // before closing graphics, input, events, platform
  };
  EXPECT_EQ(switchOpenBefore, expectedSwitch);
}

}  // namespace

namespace {

TEST(VPXLibraryLogs, SDLsLinesGoToTheTraceFromAnyThreadAndNotToStandardError) {
  routeLibraryLogsToTraceLines();
  while (hasTraceLine()) takeTraceLine();
  ::testing::internal::CaptureStderr();
  SDL_Log("from the main thread\n");
  std::thread other([] { SDL_Log("from another thread"); });
  other.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(traceLineCount(), 1u) << "the other thread's line waits for the main thread";
  EXPECT_EQ(takeTraceLine(), "SDL: from the main thread");
  moveLibraryLinesToTrace();
  ASSERT_EQ(traceLineCount(), 1u);
  EXPECT_EQ(takeTraceLine(), "SDL: from another thread");
}

}  // namespace
