// The screens on the real platform (offscreen driver) with the game's graphics, events and input,
// and the player's data folder in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "eca/eca.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/testplatform.h"

class ScreensTest : public OffscreenPlatformTest {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    OffscreenPlatformTest::SetUp();
    openEvents();
    openInput();
    openGraphics(graphicsLibrary(), window());
  }
  void TearDown() override {
    endMachines();
    closeScreens();
    if (spaceIsOpen()) closeGraphics();
    if (mouseIsOpen()) closeInput();
    if (eventsAreOpen()) closeEvents();
    OffscreenPlatformTest::TearDown();
  }
  // What the test opened beyond the fixture, closed before the graphics.
  virtual void closeScreens() {}

  // Machines must end before their types are destroyed.
  static void endMachines() {
    if (eca::runningMachines().empty()) return;
    eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
    eca::tick(0.0);
  }
  static void post(std::int32_t eventID) { eca::postMessage(ECAMessage(eventForID(eventID))); }
  // One frame of the main loop: its events, then a tick of 1/60 s.
  static void frame() {
    for (std::int32_t id : {VPXEventIDs::UPDATE, VPXEventIDs::POLL, VPXEventIDs::GAME_FRAME,
                            VPXEventIDs::SCORE_FRAME, VPXEventIDs::INTRO_FRAME}) {
      post(id);
    }
    EGL* egl = graphicsLibrary();
    eca::tick(1.0 / 60.0);
    egl->present();
  }
  std::string scoreFile() const {
    return (std::filesystem::path(dataHome) / "vorplex" / "highscores.txt").string();
  }

  TemporaryFolder dataFolder{"screens"};
  std::string dataHome = dataFolder.string();
};
