// Every game records itself, and a game record plays the game alone to the same end: played here
// through the whole program headless (with the mouse, and with SDL's virtual game controller),
// then proved by verifyGameRecord on a program of its own; the golden game records in
// tests/app/gamerecords are proved to their recorded score and field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/vpxgamepad.h"
#include "app/vpxverify.h"
#include "game/vpxgamerecord.h"
#include "rpl/rplgame.h"
#include "support/programfixture.h"
#include "support/samplesplayed.h"
#include "support/virtualpad.h"

namespace {

namespace fs = std::filesystem;

fs::path goldenFolder() {
  return fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "gamerecords";
}

RPLGameRecord readGameFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  EXPECT_TRUE(read.ok) << path << ": " << read.error;
  return read.record;
}

// What a played game did, seen from the sounds it made.
struct GameFacts {
  int shots = 0;
  int pills = 0;  // pills shot
};

// The whole program, headless, and a player: the mouse (headless) or a virtual controller.
class PlayedGame : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    openGamepad();
    open = true;
  }
  void TearDown() override {
    if (open) closeProgram();
  }
  void closeProgram() {
    pad.reset();
    closeGamepad();
    ProgramTest::TearDown();
    open = false;
  }

  void step() {
    beginFrame();
    const bool down = isMouseButtonDown(SILMouse::LEFT_BUTTON);
    if (down != lastDown) post(down ? VPXEventIDs::MOUSE_BUTTON_DOWN : VPXEventIDs::MOUSE_BUTTON_UP);
    lastDown = down;
    eca::tick(FRAME);
    for (int sample : samplesPlayed()) {
      if (sample == FIRE_GUN_SAMPLE) ++facts.shots;
      if (sample == RED_PILL_SAMPLE || sample == GREEN_PILL_SAMPLE || sample == YELLOW_PILL_SAMPLE) ++facts.pills;
    }
  }

  // Plays one game from the intro to its end: fires in bursts while the aim sweeps round, and
  // once in a while opens the menu and closes it again. With a controller, the right stick aims
  // and the trigger fires, Start opens and closes the menu. Stops firing after firingFrames, so
  // that the shield wears down.
  void playGame(bool withController, int firingFrames) {
    if (withController) {
      pad = std::make_unique<VirtualPad>();
      ASSERT_TRUE(pad->isAttached());
    }
    step();
    silHeadlessDevices().buttons[0] = true;
    step();
    silHeadlessDevices().buttons[0] = false;
    step();
    ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
    for (int f = 0; f < 100000 && coordinatorScreen() == VPXScreens::GAME_SCREEN; ++f) {
      const double a = f * 0.031;
      const bool fire = f < firingFrames && (f / 45) % 3 != 2;
      if (withController) {
        pad->rightStick(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, fire ? 1.0f : 0.0f);
      } else {
        silHeadlessDevices().dx = static_cast<int>(std::lround(5 * std::cos(a)));
        silHeadlessDevices().dy = static_cast<int>(std::lround(5 * std::sin(a)));
        silHeadlessDevices().buttons[0] = fire;
      }
      // A pause in the menu now and then: a second or so, then back.
      if (f % 1500 == 700 || f % 1500 == 760) {
        if (withController) {
          pad->button(SDL_CONTROLLER_BUTTON_START, true);
          step();
          pad->button(SDL_CONTROLLER_BUTTON_START, false);
        } else {
          press(EGCKeyIDs::ESCAPE_KEY);
        }
      }
      step();
    }
    silHeadlessDevices() = SILHeadlessDevices{};
    if (pad) pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  }

  std::unique_ptr<VirtualPad> pad;
  bool lastDown = false;
  bool open = false;
  GameFacts facts;
};

void expectVerified(const RPLGameRecord& record) {
  const VPXVerifyResult result = verifyGameRecord(record);
  EXPECT_TRUE(result.verified) << result.why;
  EXPECT_EQ(result.score, record.end.score);
  EXPECT_EQ(result.ticks, record.end.ticks);
  EXPECT_EQ(result.fieldHash, record.end.fieldHash);
}

// A game with the mouse, its menu pauses included, and one with the controller: each records
// itself as it is played, and its record, written and read again, plays the game alone to the
// same ticks, score and field.
TEST_F(PlayedGame, MouseAndControllerGamesRecordThemselvesAndVerify) {
  for (bool controller : {false, true}) {
    SCOPED_TRACE(controller ? "controller" : "mouse");
    if (!open) SetUp();
    playGame(controller, 2400);
    RPLGameRecord record = lastGameRecord();
    ASSERT_TRUE(record.ended) << "the game ended by itself";
    EXPECT_GT(record.end.score, 0);
    EXPECT_EQ(record.end.ticks, static_cast<std::int64_t>(record.ticks.size()));
    int paused = 0;
    for (const RPLGameTick& tick : record.ticks) paused += tick.pausedBefore;
    EXPECT_GE(paused, 1) << "the menu's pauses are in the record";
    closeProgram();
    record.end.name = controller ? "Pad" : "Mouse";
    const RPLGameReadResult read = readGameRecord(writeGameRecord(record), VPX_GAME_VERSION);
    ASSERT_TRUE(read.ok) << read.error;
    expectVerified(read.record);
  }
}

// Records changed after the game (a score raised, a shot that was not fired, a cut, a random
// state from elsewhere) do not hold, and say why.
TEST(GameRecordVerify, ChangedRecordsDoNotHold) {
  const RPLGameRecord golden = readGameFile(goldenFolder() / "mouse-game.vpg");
  ASSERT_TRUE(golden.ended);
  struct Case {
    const char* what;
    void (*change)(RPLGameRecord&);
    const char* why;
  };
  const Case cases[] = {
      {"score raised", [](RPLGameRecord& r) { r.end.score += 100; }, "the game ends with "},
      {"field changed", [](RPLGameRecord& r) { r.end.fieldHash ^= 1; }, "the game ends with another field"},
      {"shots added",
       [](RPLGameRecord& r) {
         for (std::size_t i = 0; i < r.ticks.size(); ++i) r.ticks[i].fire = true;
       },
       ""},
      {"cut short",
       [](RPLGameRecord& r) {
         r.ticks.resize(r.ticks.size() / 2);
         r.ended = false;
       },
       "the record was cut short after tick "},
      {"random state of another generator", [](RPLGameRecord& r) { r.randomState.assign(10, 2); },
       "the record's random state is not this game's"},
  };
  for (const Case& c : cases) {
    RPLGameRecord record = golden;
    c.change(record);
    const VPXVerifyResult result = verifyGameRecord(record);
    EXPECT_FALSE(result.verified) << c.what;
    EXPECT_EQ(result.why.rfind(c.why, 0), 0u) << c.what << ": " << result.why;
  }
}

// The golden game records: games that scored, shot pills and lost the shield to crashes, proved
// to their recorded end. A change to what the game does with the same reads fails here.
TEST(GameRecordVerify, GoldenGamesHold) {
  for (const char* name : {"mouse-game.vpg", "pad-game.vpg"}) {
    SCOPED_TRACE(name);
    const RPLGameRecord record = readGameFile(goldenFolder() / name);
    ASSERT_TRUE(record.ended);
    EXPECT_GT(record.end.score, 0);
    expectVerified(record);
  }
}

// Makes the golden game records (run by hand with --gtest_also_run_disabled_tests).
TEST_F(PlayedGame, DISABLED_RecordGoldenGames) {
  for (bool controller : {false, true}) {
    if (!open) SetUp();
    facts = {};
    playGame(controller, controller ? 2400 : 100000);
    RPLGameRecord record = lastGameRecord();
    ASSERT_TRUE(record.ended);
    std::printf("%s: score %d, %zu ticks, %d shots, %d pills shot\n", controller ? "pad" : "mouse",
                record.end.score, record.ticks.size(), facts.shots, facts.pills);
    closeProgram();
    record.end.name = controller ? "Pad" : "Mouse";
    const std::vector<std::uint8_t> bytes = writeGameRecord(record);
    std::ofstream file(goldenFolder() / (controller ? "pad-game.vpg" : "mouse-game.vpg"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace
