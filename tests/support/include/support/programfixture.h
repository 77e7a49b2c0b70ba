// The whole program without a display: every module opened in the start-up order on the headless
// graphics and input back ends and the recording sound library, with a hand-driven clock and the
// player's data folder in a fresh temporary folder. Tests press keys and run frames as the main
// loop does; the tear-down ends every machine with QUIT, as closing the window does, and checks
// that none is left before closing the modules in the shut-down order.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/vpxconsoleoverlay.h"
#include "app/vpxcoordinator.h"
#include "eca/eca.h"
#include "egl/eglboot.h"
#include "egl/eglheadless.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "screens/vpxintro.h"
#include "screens/vpxmenu.h"
#include "screens/vpxscore.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"
#include "ssl/sslrecording.h"
#include "support/caughtexception.h"
#include "support/files.h"
#include "support/headlessplatform.h"
#include "support/samplesplayed.h"
#include "tme/tme.h"

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr double FRAME = 1.0 / 60.0;

  void SetUp() override {
    dataHome = dataFolder.emplace("program").string();
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    installed = new TMEScopedClock(clock);
    openHeadlessPlatform("Vorplex program test");
    openConsole();
    openIntro();
    openMenu();
    openGame();
    openScore();
    openCoordinator();
    // The start-up's own messages (MENU_CLOSED, INTRO_BEGIN) are delivered by the first frame.
    clearSSLRecordedCalls();
  }

  void TearDown() override {
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(FRAME);
    }
    EXPECT_TRUE(eca::runningMachines().empty()) << "QUIT ends every machine, the menu's included";
    eca::clearMessages();
    closeCoordinator();
    closeScore();
    closeGame();
    closeMenu();
    closeIntro();
    closeConsole();
    closeHeadlessPlatform();
    delete installed;
    dataFolder.reset();
  }

  static void post(std::int32_t eventID) { eca::postMessage(ECAMessage(eventForID(eventID))); }

  // A key goes down as the window reports it: its event waits for the next frame.
  void press(std::int32_t keyID) { keyHandler().onKeyDown(window(), keyID); }

  // One pass of the main loop: the frame's events in their order, then one tick.
  void frame() {
    beginFrame();
    eca::tick(FRAME);
  }

  // The start of a pass: the clock moves on, the desktop's messages arrive, the frame's events
  // are posted in their order.
  void beginFrame() {
    clock.advance(FRAME);
    pumpMessages();
    for (std::int32_t id :
         {VPXEventIDs::UPDATE, VPXEventIDs::POLL, VPXEventIDs::GAME_FRAME, VPXEventIDs::SCORE_FRAME,
          VPXEventIDs::INTRO_FRAME, VPXEventIDs::CONSOLE_FRAME, VPXEventIDs::MENU_FRAME}) {
      post(id);
    }
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A pass in which the left button's changes also arrive as the window posts them, for players
  // that press it through the input library alone (a controller's trigger, the headless mouse).
  void frameWithLeftButton() {
    beginFrame();
    const bool down = isMouseButtonDown(SILMouse::LEFT_BUTTON);
    if (down != leftButtonWasDown) post(down ? VPXEventIDs::MOUSE_BUTTON_DOWN : VPXEventIDs::MOUSE_BUTTON_UP);
    leftButtonWasDown = down;
    eca::tick(FRAME);
  }
  // Presses the keys one frame apart.
  void keys(const std::vector<std::int32_t>& keyIDs) {
    for (std::int32_t key : keyIDs) {
      press(key);
      frame();
    }
  }

  static ECAMachine* machineOf(ECAMachineType* type) {
    if (!type || type->runningMachines().empty()) return nullptr;
    return *type->runningMachines().begin();
  }
  // The menu's state, null once it has ended.
  static ECAState* menuState() {
    ECAMachine* menu = machineOf(menuMachineType());
    return menu ? menu->currentState() : nullptr;
  }

  // The track operations since the last look: "play track", "stop track".
  static std::vector<std::string> trackCalls() {
    std::vector<std::string> calls;
    for (const SSLRecordedCall& call : sslRecordedCalls()) {
      if (call.operation == "play track" || call.operation == "stop track") calls.push_back(call.operation);
    }
    clearSSLRecordedCalls();
    return calls;
  }

  static EGLHeadlessRecording& recording() { return *headlessRecording(graphicsLibrary()); }

  TMEManualClock clock;
  TMEScopedClock* installed = nullptr;
  std::string dataHome;
  // Afresh at each SetUp: a test may close the program and open it again on an empty folder.
  std::optional<TemporaryFolder> dataFolder;
  bool leftButtonWasDown = false;
};
