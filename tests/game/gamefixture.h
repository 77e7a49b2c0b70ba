// A whole game without a display: the real physics, the headless graphics and input back ends,
// the recording sound library, a hand-driven clock and a seeded random tool. Tests post
// GAME_BEGIN and run frames as the main loop does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "eca/eca.h"
#include "egl/eglboot.h"
#include "egl/eglheadless.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"
#include "ssl/sslrecording.h"
#include "support/caughtexception.h"
#include "support/headlessplatform.h"
#include "support/samplesplayed.h"
#include "tme/tme.h"
#include "vpxgameimp.h"

class GameTest : public ::testing::Test {
 protected:
  static constexpr double FRAME = 1.0 / 60.0;

  void SetUp() override {
    installed = new TMEScopedClock(clock);
    openHeadlessPlatform("Vorplex game test");
    randomTool()->setSeed(seed());
    openGame();
    clearSSLRecordedCalls();
    headlessRecording(graphicsLibrary())->clear();
  }

  void TearDown() override {
    // As at the end of the program: QUIT ends the machine before its type goes.
    post(VPXEventIDs::QUIT);
    eca::tick(FRAME);
    eca::clearMessages();
    if (gameInvariant()) closeGame();
    closeHeadlessPlatform();
    delete installed;
  }

  virtual double seed() const { return 20261212.0; }

  void post(std::int32_t eventID) { eca::postMessage(ECAMessage(eventForID(eventID))); }

  // One pass of the main loop for the game: its three events, then one tick.
  void frame() {
    clock.advance(FRAME);
    pumpMessages();
    post(VPXEventIDs::UPDATE);
    post(VPXEventIDs::POLL);
    post(VPXEventIDs::GAME_FRAME);
    eca::tick(FRAME);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Posts GAME_BEGIN and lets one tick deliver it.
  void beginGame() {
    post(VPXEventIDs::GAME_BEGIN);
    eca::tick(FRAME);
  }

  // The game machine's state id (1..10), or 0 once it has finished.
  std::int32_t state() const {
    VPXGameModule& game = gameModule();
    for (ECAMachine* machine : eca::runningMachines()) {
      if (machine->type() != game.machineType) continue;
      for (const auto& [id, s] : game.stateMap) {
        if (s == machine->currentState()) return id;
      }
    }
    return 0;
  }

  void pressButton(bool down) { silHeadlessDevices().buttons[0] = down; }

  VPXGameModule& game() { return gameModule(); }

  // Objects placed on the field by hand, as the game would make them, and a clip of two shells.
  VPXBlob* addBlob(std::int32_t sizeID, std::int32_t colorID, SPLVector position, SPLVector velocity = {}) {
    game().blobs.emplace_back(createBlob(fieldServices(), sizeID, colorID, position, velocity));
    return game().blobs.back().get();
  }
  VPXBullet* addBullet(std::int32_t colorID, SPLVector position, SPLVector velocity) {
    game().bullets.emplace_back(createBullet(fieldServices(), colorID, position, velocity));
    return game().bullets.back().get();
  }
  VPXPill* addPill(std::int32_t effectID, SPLVector position, SPLVector velocity = {}) {
    game().pills.emplace_back(createPill(fieldServices(), effectID, position, velocity));
    return game().pills.back().get();
  }
  void setClip(std::int32_t front, std::int32_t back) {
    emptyClip();
    game().clip.emplace_back(new VPXShell(front));
    game().clip.emplace_back(new VPXShell(back));
  }

  TMEManualClock clock;
  TMEScopedClock* installed = nullptr;
};
