// The coordinator in the whole program, headless: a kept game watched from the hall of fame and
// left early never reaches into the real game after it; a Return and a click in one frame make
// a watch or a game, never both; the music after a minimised window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/vpxverify.h"
#include "game/vpxgamerecord.h"
#include "rpl/rplgame.h"
#include "screens/vpxwatch.h"
#include "support/programfixture.h"
#include "support/recordingmachine.h"

namespace {

namespace fs = std::filesystem;
using E = VPXEventIDs;

RPLGameRecord goldenPadGame() {
  const fs::path path = fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "gamerecords" / "pad-game.vpg";
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  EXPECT_TRUE(read.ok) << path << ": " << read.error;
  return read.record;
}

// The program started in a folder whose starting hall of fame holds the golden pad game's entry
// above nine that no game falls below, with that game kept beside the player's table. A
// recorder notes the banners' events.
class KeptGameProgram : public ProgramTest {
 protected:
  void SetUp() override {
    kept = goldenPadGame();
    ASSERT_TRUE(kept.ended);
    char name[] = "/tmp/vorplex-watchprogram-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    startFolder = name;
    before = fs::current_path();
    std::vector<VPXScoreEntry> table(10, VPXScoreEntry{"Low", 0});
    table[0] = VPXScoreEntry{kept.end.name, kept.end.score};
    std::string error;
    ASSERT_TRUE(writeScoreFile((fs::path(startFolder) / "highscores.txt").string(), table, error)) << error;
    fs::current_path(startFolder);
    ProgramTest::SetUp();
    const fs::path folder = fs::path(dataHome) / "vorplex";
    fs::create_directories(folder);
    const std::vector<std::uint8_t> bytes = writeGameRecord(kept);
    std::ofstream(folder / "game-00000000000000a1.vpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    openWatch();
    banners = std::make_unique<RecordingMachine>(
        log, std::vector<std::int32_t>{E::GET_READY_SHOWN, E::GET_READY_DONE, E::GAME_OVER_SHOWN, E::GAME_OVER_DONE});
    open = true;
  }
  void TearDown() override {
    if (open) closeProgram();
    fs::current_path(before);
    fs::remove_all(startFolder);
  }
  void closeProgram() {
    if (!eca::runningMachines().empty()) {
      post(E::QUIT);
      eca::tick(FRAME);
    }
    banners.reset();
    closeWatch();
    ProgramTest::TearDown();
    open = false;
  }

  void step() { frameWithLeftButton(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // A press of the left button in one frame and its release in the next.
  void click() {
    silHeadlessDevices().buttons[0] = true;
    step();
    silHeadlessDevices().buttons[0] = false;
    step();
  }
  void toHallOfFame() {
    for (int f = 0; f < 1500 && coordinatorScreen() != VPXScreens::SCORE_TABLE_SCREEN; ++f) step();
    ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
    ASSERT_TRUE(scoreEntryHasGame(0)) << "the kept game is the first entry's";
  }
  // From the hall of fame: Down picks the first entry, Return watches its game.
  void watchKeptGame() {
    press(EGCKeyIDs::DOWN_KEY);
    step();
    press(EGCKeyIDs::RETURN_KEY);
    step();
    ASSERT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
    ASSERT_TRUE(isWatching());
  }
  // Frames until the banner's event has come, at most limit.
  void stepUntil(std::int32_t eventID, int limit) {
    for (int f = 0; f < limit && std::find(log.events.begin(), log.events.end(), eventID) == log.events.end(); ++f)
      step();
    ASSERT_NE(std::find(log.events.begin(), log.events.end(), eventID), log.events.end()) << "event " << eventID;
  }
  // Frames while the coordinator shows the screen, counted.
  int stepsWhile(std::int32_t screen, int limit) {
    int n = 0;
    for (; n < limit && coordinatorScreen() == screen; ++n) step();
    return n;
  }
  // Frames until GET_READY_DONE is among the events noted, at most limit: 0 when it is already.
  int framesToGetReadyDone(int limit) {
    int n = 0;
    for (; n < limit && std::find(log.events.begin(), log.events.end(), E::GET_READY_DONE) == log.events.end(); ++n)
      step();
    return n;
  }

  RPLGameRecord kept;
  std::string startFolder;
  fs::path before;
  RecordingLog log;
  std::unique_ptr<RecordingMachine> banners;
  bool open = false;
};

// Left during "Get ready" or during "Game over", the watched game's banner goes with it: the
// game started next (by a click, or by Return watching again) shows its own "Get ready" for the
// whole three seconds and runs on, and no stray end of a banner ends it.
TEST_F(KeptGameProgram, AWatchedGameLeftEarlyLeavesNothingToTheNextGame) {
  struct Case {
    const char* what;
    std::int32_t leaveAfter;  // the banner shown when the player leaves
    bool watchAgain;          // Return watches again; else a click starts a game
  };
  // Each case in a program of its own; one that fails does not keep the others from running.
  auto run = [this](const Case& c) {
    ASSERT_NO_FATAL_FAILURE(toHallOfFame());
    log.events.clear();
    ASSERT_NO_FATAL_FAILURE(watchKeptGame());
    ASSERT_NO_FATAL_FAILURE(stepUntil(c.leaveAfter, 10000));
    steps(30);
    ASSERT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
    press(EGCKeyIDs::RETURN_KEY);
    steps(2);
    ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
    ASSERT_FALSE(isWatching());

    log.events.clear();
    const std::int32_t next = c.watchAgain ? VPXScreens::WATCH_SCREEN : VPXScreens::GAME_SCREEN;
    if (c.watchAgain) {
      press(EGCKeyIDs::RETURN_KEY);
      step();
    } else {
      click();
    }
    ASSERT_EQ(coordinatorScreen(), next) << "the click or the Return was taken";
    EXPECT_NEAR(framesToGetReadyDone(400), 180, 3) << "its own \"Get ready\", for its whole lifetime";
    EXPECT_EQ(stepsWhile(next, 300), 300) << "and it runs on";
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), E::GAME_OVER_DONE), 0);
  };
  for (const Case& c : {Case{"get ready, then a game", E::GET_READY_SHOWN, false},
                        Case{"game over, then a game", E::GAME_OVER_SHOWN, false},
                        Case{"game over, then watched again", E::GAME_OVER_SHOWN, true}}) {
    SCOPED_TRACE(c.what);
    if (!open) SetUp();
    run(c);
    TearDown();
  }
}

// A game started right after a watched game left in its "Get ready" is the player's own: the
// fire button held from its start (its "Get ready" holds the gun back), then let go until the
// shield is worn down, its record proves it.
TEST_F(KeptGameProgram, AGameAfterALeftWatchVerifies) {
  ASSERT_NO_FATAL_FAILURE(toHallOfFame());
  ASSERT_NO_FATAL_FAILURE(watchKeptGame());
  steps(60);
  press(EGCKeyIDs::RETURN_KEY);
  steps(2);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  click();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  silHeadlessDevices().buttons[0] = true;
  steps(300);
  silHeadlessDevices().buttons[0] = false;
  stepsWhile(VPXScreens::GAME_SCREEN, 100000);
  ASSERT_NE(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  RPLGameRecord played = lastGameRecord();
  ASSERT_TRUE(played.ended);
  closeProgram();
  played.end.name = "Own";
  const VPXVerifyResult result = verifyGameRecord(played);
  EXPECT_TRUE(result.verified) << result.why;
}

// Return (watch the selected game) and the left button's release (play) in the same frame: the
// frame is a game or a watch, never both. The release comes after the keys in a frame, so the
// game wins; the watch asked for lapses with the hall of fame, nothing is played from the kept
// record and the game records itself; Return and Backspace are the game's, which goes on.
TEST_F(KeptGameProgram, ReturnAndAClickInOneFrameMakeAGameOrAWatchNeverBoth) {
  ASSERT_NO_FATAL_FAILURE(toHallOfFame());
  const RPLGameRecord before = lastGameRecord();
  press(EGCKeyIDs::DOWN_KEY);
  step();
  silHeadlessDevices().buttons[0] = true;
  step();
  log.events.clear();
  press(EGCKeyIDs::RETURN_KEY);
  silHeadlessDevices().buttons[0] = false;
  step();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  EXPECT_FALSE(isWatching());
  EXPECT_EQ(watchLabelText(), "");
  EXPECT_FALSE(gamePlayback().active) << "a real game is never played from a record";
  steps(30);
  EXPECT_NE(lastGameRecord().id, before.id);
  EXPECT_EQ(lastGameRecord().ticks.size(), 30u) << "the game records itself";
  for (std::int32_t key : {EGCKeyIDs::RETURN_KEY, EGCKeyIDs::BACKSPACE_KEY}) {
    press(key);
    steps(2);
    EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  }
  EXPECT_NEAR(34 + framesToGetReadyDone(400), 180, 3) << "the game's own \"Get ready\"";
}

// Watching, the left button is not the game's: a click neither starts a game nor reaches the
// one shown, and Backspace still leaves it.
TEST_F(KeptGameProgram, AClickWhileWatchingStartsNothing) {
  ASSERT_NO_FATAL_FAILURE(toHallOfFame());
  ASSERT_NO_FATAL_FAILURE(watchKeptGame());
  steps(30);
  click();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
  EXPECT_TRUE(gamePlayback().active);
  EXPECT_TRUE(gamePlayback().divergence.empty()) << gamePlayback().divergence;
  press(EGCKeyIDs::BACKSPACE_KEY);
  steps(2);
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  EXPECT_FALSE(gamePlayback().active);
}

}  // namespace

namespace {

// The program's own services (the sound module among them) but for the window and the device,
// which the script minimises, loses and restores, and the waits, which pass at once; QUIT comes
// after the first frame drawn.
struct MinimisingServices : VPXProgramServices {
  std::deque<std::int32_t> windowStates;    // one per poll; normal once used up
  std::deque<std::int32_t> graphicsStates;  // one per poll; open once used up
  int frames = 0;
  std::int32_t windowState() override { return next(windowStates, EGCWindowStates::NORMAL); }
  std::int32_t graphicsState() override { return next(graphicsStates, GRAPHICS_OPEN); }
  void closeDevice() override {}
  void reopenDevice() override {}
  void present() override {
    VPXProgramServices::present();
    if (++frames == 1) eca::postMessage(ECAMessage(eventForID(VPXEventIDs::QUIT)));
  }
  void waitUntil(double) override {}

  static std::int32_t next(std::deque<std::int32_t>& script, std::int32_t otherwise) {
    if (script.empty()) return otherwise;
    const std::int32_t value = script.front();
    script.pop_front();
    return value;
  }
};

// Minimising stops the music; the window restored (drawing at once, or after its device was
// lost and reset) brings it back only if the player had it on: switched off in the menu, it
// stays off.
TEST_F(ProgramTest, RestoringAMinimisedWindowBringsTheMusicBackOnlyIfItWasOn) {
  struct Case {
    const char* what;
    bool musicOn;
    bool deviceLost;
    std::vector<std::string> calls;
  };
  const std::int32_t MINIMISED = EGCWindowStates::MINIMIZED;
  for (const Case& c : {Case{"on, restored", true, false, {"stop track", "play track"}},
                        Case{"on, device reset", true, true, {"stop track", "play track"}},
                        Case{"off, restored", false, false, {}}, Case{"off, device reset", false, true, {}}}) {
    SCOPED_TRACE(c.what);
    if (eca::runningMachines().empty()) {
      // The last case's loop ended the program: a new one.
      TearDown();
      SetUp();
    }
    frame();
    if (!c.musicOn) {
      // The sound page's second item, from the closed menu.
      keys({EGCKeyIDs::ESCAPE_KEY, EGCKeyIDs::DOWN_KEY, EGCKeyIDs::RETURN_KEY, EGCKeyIDs::DOWN_KEY,
            EGCKeyIDs::RETURN_KEY});
      ASSERT_FALSE(musicIsSwitchedOn());
    }
    trackCalls();
    MinimisingServices services;
    services.windowStates = {MINIMISED, MINIMISED};
    if (c.deviceLost) {
      services.graphicsStates = {VPXFrameServices::GRAPHICS_DOWN, VPXFrameServices::GRAPHICS_DOWN,
                                 VPXFrameServices::GRAPHICS_DOWN};
    }
    runMainLoop(services);
    EXPECT_EQ(trackCalls(), c.calls);
    EXPECT_EQ(musicIsSwitchedOn(), c.musicOn);
  }
}

}  // namespace
