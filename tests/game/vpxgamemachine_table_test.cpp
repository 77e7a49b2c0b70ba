// The game machine row by row: in each state, each event either does exactly its one thing and
// moves to its one state, or nothing at all. The table is written out here in full.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gamefixture.h"
#include "support/recordingmachine.h"

namespace {

using E = VPXEventIDs;

// What an action leaves behind, so that each one can be told from the others.
enum Effect { NOTHING, TICK, DRAW, FIRE, RELOAD, BEGIN, GAME_OVER, STOP };

// States: 1 idle, 2 "Get ready", 3 its pause, 4 loaded, 5 its pause, 6 "Game over", 7 its pause,
// 8 reloading, 9 its pause, 10 the end.
struct Row {
  const char* holds;
  std::int32_t from;
  std::int32_t event;
  bool buttonDown;  // the left button, for POLL
  bool loaded;      // the ready time has come, for POLL
  Effect effect;
  std::int32_t to;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.holds;
}

const std::vector<Row> ROWS = {
    {"idle: GAME_BEGIN resets and shows \"Get ready\"", 1, E::GAME_BEGIN, false, false, BEGIN, 2},
    {"idle: QUIT ends", 1, E::QUIT, false, false, NOTHING, 10},
    {"get ready: UPDATE ticks", 2, E::UPDATE, false, false, TICK, 2},
    {"get ready: GAME_FRAME draws", 2, E::GAME_FRAME, false, false, DRAW, 2},
    {"get ready: MENU_OPENED pauses", 2, E::MENU_OPENED, false, false, NOTHING, 3},
    {"get ready: GET_READY_DONE loads the gun", 2, E::GET_READY_DONE, false, false, NOTHING, 4},
    {"get ready: QUIT ends", 2, E::QUIT, false, false, NOTHING, 10},
    {"get ready paused: GAME_FRAME draws", 3, E::GAME_FRAME, false, false, DRAW, 3},
    {"get ready paused: GET_READY_DONE goes to loaded paused", 3, E::GET_READY_DONE, false, false, NOTHING,
     5},
    {"get ready paused: MENU_CLOSED resumes", 3, E::MENU_CLOSED, false, false, NOTHING, 2},
    {"get ready paused: QUIT ends", 3, E::QUIT, false, false, NOTHING, 10},
    {"loaded: GAME_FRAME draws", 4, E::GAME_FRAME, false, false, DRAW, 4},
    {"loaded: UPDATE ticks", 4, E::UPDATE, false, false, TICK, 4},
    {"loaded: POLL with the button down fires", 4, E::POLL, true, false, FIRE, 8},
    {"loaded: POLL with the button up does nothing", 4, E::POLL, false, false, NOTHING, 4},
    {"loaded: MENU_OPENED pauses", 4, E::MENU_OPENED, false, false, NOTHING, 5},
    {"loaded: SHIELD_SPENT shows \"Game over\"", 4, E::SHIELD_SPENT, false, false, GAME_OVER, 6},
    {"loaded: QUIT ends", 4, E::QUIT, false, false, NOTHING, 10},
    {"loaded paused: GAME_FRAME draws", 5, E::GAME_FRAME, false, false, DRAW, 5},
    {"loaded paused: MENU_CLOSED resumes", 5, E::MENU_CLOSED, false, false, NOTHING, 4},
    {"loaded paused: SHIELD_SPENT shows \"Game over\" paused", 5, E::SHIELD_SPENT, false, false, GAME_OVER,
     7},
    {"loaded paused: QUIT ends", 5, E::QUIT, false, false, NOTHING, 10},
    {"reloading: GAME_FRAME draws", 8, E::GAME_FRAME, false, false, DRAW, 8},
    {"reloading: UPDATE ticks", 8, E::UPDATE, false, false, TICK, 8},
    {"reloading: POLL at the ready time reloads", 8, E::POLL, false, true, RELOAD, 4},
    {"reloading: POLL before the ready time does nothing", 8, E::POLL, true, false, NOTHING, 8},
    {"reloading: MENU_OPENED pauses", 8, E::MENU_OPENED, false, false, NOTHING, 9},
    {"reloading: SHIELD_SPENT shows \"Game over\"", 8, E::SHIELD_SPENT, false, false, GAME_OVER, 6},
    {"reloading: QUIT ends", 8, E::QUIT, false, false, NOTHING, 10},
    {"reloading paused: GAME_FRAME draws", 9, E::GAME_FRAME, false, false, DRAW, 9},
    {"reloading paused: MENU_CLOSED resumes reloading", 9, E::MENU_CLOSED, false, false, NOTHING, 8},
    {"reloading paused: SHIELD_SPENT shows \"Game over\" paused", 9, E::SHIELD_SPENT, false, false, GAME_OVER,
     7},
    {"reloading paused: QUIT ends", 9, E::QUIT, false, false, NOTHING, 10},
    {"game over: GAME_FRAME draws", 6, E::GAME_FRAME, false, false, DRAW, 6},
    {"game over: UPDATE ticks", 6, E::UPDATE, false, false, TICK, 6},
    {"game over: MENU_OPENED pauses", 6, E::MENU_OPENED, false, false, NOTHING, 7},
    {"game over: GAME_OVER_DONE goes idle", 6, E::GAME_OVER_DONE, false, false, NOTHING, 1},
    {"game over: QUIT ends", 6, E::QUIT, false, false, NOTHING, 10},
    {"game over paused: GAME_FRAME draws", 7, E::GAME_FRAME, false, false, DRAW, 7},
    {"game over paused: MENU_CLOSED resumes", 7, E::MENU_CLOSED, false, false, NOTHING, 6},
    {"game over paused: GAME_OVER_DONE goes idle", 7, E::GAME_OVER_DONE, false, false, NOTHING, 1},
    {"game over paused: QUIT ends", 7, E::QUIT, false, false, NOTHING, 10},
    // Stopped from outside (a watched game left early): idle, its banners gone unannounced.
    {"get ready: GAME_END stops", 2, E::GAME_END, false, false, STOP, 1},
    {"get ready paused: GAME_END stops", 3, E::GAME_END, false, false, STOP, 1},
    {"loaded: GAME_END stops", 4, E::GAME_END, false, false, STOP, 1},
    {"loaded paused: GAME_END stops", 5, E::GAME_END, false, false, STOP, 1},
    {"game over: GAME_END stops", 6, E::GAME_END, false, false, STOP, 1},
    {"game over paused: GAME_END stops", 7, E::GAME_END, false, false, STOP, 1},
    {"reloading: GAME_END stops", 8, E::GAME_END, false, false, STOP, 1},
    {"reloading paused: GAME_END stops", 9, E::GAME_END, false, false, STOP, 1},
};

// The events the machine knows.
const std::vector<std::int32_t> MACHINE_EVENTS = {
    E::NULL_EVENT,
    E::UPDATE,
    E::POLL,
    E::SHIELD_SPENT,
    E::QUIT,
    E::GAME_FRAME,
    E::MENU_OPENED,
    E::MENU_CLOSED,
    E::GAME_BEGIN,
    E::GAME_END,
    E::GET_READY_SHOWN,
    E::GET_READY_DONE,
    E::GAME_OVER_SHOWN,
    E::GAME_OVER_DONE,
};

class MachineTableTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    bannerEnds = std::make_unique<RecordingMachine>(bannerLog, std::vector<std::int32_t>{BANNER_ENDS[0], BANNER_ENDS[1]});
  }
  void TearDown() override {
    post(E::QUIT);
    eca::tick(FRAME);
    bannerEnds.reset();
    GameTest::TearDown();
  }

  static constexpr std::int32_t BANNER_ENDS[] = {E::GET_READY_DONE, E::GAME_OVER_DONE};

  struct Snapshot {
    std::size_t scenes;
    std::size_t clockFrames;
    std::size_t bullets;
    std::size_t shells;
    std::vector<std::string> labels;
    std::vector<std::int32_t> bannerEnds;  // posted by the game, not by the test
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    Snapshot s{headlessRecording(graphicsLibrary())->count(EGLCall::BEGIN_SCENE),
               game().clock.history.size(),
               game().bullets.size(),
               game().clip.size(),
               {},
               bannerLog.events};
    for (const auto& label : game().labels) s.labels.push_back(label->text());
    return s;
  }
  // One tick that delivers the event; the event itself is not counted among the game's own.
  void deliver(std::int32_t eventID) {
    const std::size_t seen = bannerLog.events.size();
    post(eventID);
    eca::tick(FRAME);
    auto given = std::find(bannerLog.events.begin() + static_cast<std::ptrdiff_t>(seen), bannerLog.events.end(), eventID);
    if (given != bannerLog.events.end()) bannerLog.events.erase(given);
  }
  // Into a state by the table's own ways there.
  void reach(std::int32_t target) {
    switch (target) {
      case 1:
        break;
      case 2:
        deliver(E::GAME_BEGIN);
        // A few frames, so that the game clock steps: a bullet fired before any step would
        // still stand in the tower and burst on the shield.
        frames(2);
        break;
      case 3:
        reach(2);
        deliver(E::MENU_OPENED);
        break;
      case 4:
        reach(2);
        deliver(E::GET_READY_DONE);
        break;
      case 5:
        reach(4);
        deliver(E::MENU_OPENED);
        break;
      case 6:
        reach(4);
        deliver(E::SHIELD_SPENT);
        break;
      case 7:
        reach(6);
        deliver(E::MENU_OPENED);
        break;
      case 8:
        reach(4);
        setButton(true);
        deliver(E::POLL);
        setButton(false);
        break;
      case 9:
        reach(8);
        deliver(E::MENU_OPENED);
        break;
    }
    ASSERT_EQ(state(), target);
  }
  // The input reads the button when the window's messages are pumped.
  void setButton(bool down) {
    pressButton(down);
    pumpMessages();
  }
  // The state, with 10 for a machine that has ended.
  std::int32_t stateOrEnd() const { return state() == 0 ? 10 : state(); }

  RecordingLog bannerLog;
  std::unique_ptr<RecordingMachine> bannerEnds;
};

class MachineRowTest : public MachineTableTest, public ::testing::WithParamInterface<Row> {};

TEST_P(MachineRowTest, DoesItsActionAndGoesToItsState) {
  const Row& row = GetParam();
  reach(row.from);
  setButton(row.buttonDown);
  // Loaded exactly when the ready time is now; otherwise a shot was just fired.
  game().readyTime = row.loaded ? game().clock.time : game().clock.time + 0.4;
  const Snapshot before = snapshot();
  deliver(row.event);
  EXPECT_EQ(stateOrEnd(), row.to);

  Snapshot want = before;
  switch (row.effect) {
    case NOTHING:
      break;
    case TICK:
      want.clockFrames = std::min<std::size_t>(before.clockFrames + 1, 60);
      break;
    case DRAW:
      want.scenes += 1;
      break;
    case FIRE:
      want.bullets += 1;
      want.shells -= 1;
      break;
    case RELOAD:
      want.shells += 1;
      break;
    case BEGIN:
      want.labels = {"Get ready"};
      want.shells = 2;
      break;
    case GAME_OVER:
      want.labels.push_back("Game over");
      break;
    case STOP:
      want.labels.clear();
      break;
  }
  const Snapshot got = snapshot();
  EXPECT_EQ(got.scenes, want.scenes) << "drawn";
  EXPECT_EQ(got.clockFrames, want.clockFrames) << "ticked";
  EXPECT_EQ(got.bullets, want.bullets) << "fired";
  EXPECT_EQ(got.shells, want.shells) << "fired or reloaded";
  EXPECT_EQ(got.labels, want.labels) << "banners";
  EXPECT_EQ(got.bannerEnds, want.bannerEnds) << "banner ends posted";
}

INSTANTIATE_TEST_SUITE_P(EveryRow, MachineRowTest, ::testing::ValuesIn(ROWS));

// Every event without a row in a state leaves the machine there and does nothing.
class MachineSilenceTest : public MachineTableTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(MachineSilenceTest, EventsWithoutARowDoNothing) {
  const std::int32_t from = GetParam();
  reach(from);
  setButton(false);
  game().readyTime = game().clock.time + 0.4;
  for (std::int32_t event : MACHINE_EVENTS) {
    const bool hasRow = std::any_of(ROWS.begin(), ROWS.end(),
                                    [&](const Row& row) { return row.from == from && row.event == event; });
    if (hasRow) continue;
    SCOPED_TRACE(event);
    const Snapshot before = snapshot();
    deliver(event);
    EXPECT_EQ(state(), from);
    EXPECT_TRUE(snapshot() == before);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryState, MachineSilenceTest, ::testing::Range(1, 10));

// A game stopped in any state leaves nothing to the next one: it shows "Get ready" for the
// banner's whole lifetime, and no banner of the stopped game ends it or starts its play.
class StoppedGameTest : public MachineTableTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(StoppedGameTest, TheNextGameRunsItsOwnGetReady) {
  reach(GetParam());
  deliver(E::GAME_END);
  ASSERT_EQ(state(), 1);
  frames(30);
  deliver(E::GAME_BEGIN);
  ASSERT_EQ(state(), 2);
  std::vector<std::string> labels;
  for (const auto& label : game().labels) labels.push_back(label->text());
  EXPECT_EQ(labels, std::vector<std::string>{"Get ready"});
  int framesInGetReady = 0;
  while (state() == 2 && framesInGetReady < 400) {
    frame();
    ++framesInGetReady;
  }
  EXPECT_EQ(state(), 4);
  EXPECT_NEAR(framesInGetReady, 180, 2);
  EXPECT_EQ(bannerLog.events, std::vector<std::int32_t>{E::GET_READY_DONE}) << "only the new game's own banner ended";
}

INSTANTIATE_TEST_SUITE_P(EveryState, StoppedGameTest, ::testing::Range(2, 10));

}  // namespace
