// The coordinator's machine: which screen shows when, driven tick by tick as the main loop drives
// it, with the hall of fame open for its high-score test.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "console/vpxconsole.h"
#include "app/vpxcoordinator.h"
#include "eca/eca.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "support/recordingmachine.h"
#include "screens/vpxintro.h"
#include "screens/vpxscore.h"
#include "support/screensfixture.h"

namespace {

using Ids = std::vector<std::int32_t>;
// One tick's time, a sixtieth of a second, which every frame() passes to eca::tick; at this step
// the 20 s a screen lasts comes to 1200 ticks.
constexpr double STEP = 1.0 / 60.0;

// Each test starts with the score table open, the game score at zero and a RecordingMachine noting
// the coordinator's begin and end events. The recorder is made before openCoordinator, so the
// INTRO_BEGIN of the very first tick is in the log.
class CoordinatorTest : public ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    openScoreTable();
    gameScore().reset();
    recorder = std::make_unique<RecordingMachine>(
        log, Ids{VPXEventIDs::INTRO_BEGIN, VPXEventIDs::INTRO_END, VPXEventIDs::SCORE_TABLE_BEGIN,
                 VPXEventIDs::SCORE_TABLE_END, VPXEventIDs::SCORE_INPUT_BEGIN, VPXEventIDs::SCORE_INPUT_END,
                 VPXEventIDs::GAME_BEGIN, VPXEventIDs::GAME_END});
    openCoordinator();
  }
  // Teardown runs in the reverse order of SetUp and closes each module only if it is still open,
  // since tests such as the close request close and reopen modules themselves. The recorder goes
  // first, so nothing posted while closing lands in the log.
  void closeScreens() override {
    recorder.reset();
    if (isInitialized()) closeCoordinator();
    if (introIsOpen()) closeIntro();
    if (scoreIsOpen()) closeScore();
    if (scoreTableInvariant()) closeScoreTable();
  }
  // A frame as the loop makes it: UPDATE first, then whatever else came, then a tick.
  void frame(Ids extra = {}) {
    post(VPXEventIDs::UPDATE);
    for (std::int32_t id : extra) post(id);
    eca::tick(STEP);
  }
  std::int32_t screen() const { return coordinatorScreen(); }
  // The events the coordinator posted since the last call.
  Ids posted() {
    // seen marks the first event not yet handed out, so each call returns only what was logged
    // since the previous call; calling it and dropping the result is how a test forgets earlier
    // events.
    Ids recent(log.events.begin() + static_cast<std::ptrdiff_t>(seen), log.events.end());
    seen = log.events.size();
    return recent;
  }
  void toGame() {
    // The release starts the game in its own frame; the second, empty frame matches the press
    // test, which reads INTRO_END and GAME_BEGIN only after one more frame.
    frame({VPXEventIDs::MOUSE_BUTTON_UP});
    frame();
    ASSERT_EQ(screen(), VPXScreens::GAME_SCREEN);
  }
  void toNameEntry() {
    toGame();
    // One point above the lowest entry is the smallest score the threshold test shows leading to
    // the name entry; GAME_OVER_DONE is what ends the game.
    gameScore().add(scoreTableEntries().back().score + 1);
    frame({VPXEventIDs::GAME_OVER_DONE});
    ASSERT_EQ(screen(), VPXScreens::NAME_ENTRY_SCREEN);
  }

  RecordingLog log;
  std::unique_ptr<RecordingMachine> recorder;
  // Index into log.events of the first event that posted() has not yet returned.
  std::size_t seen = 0;
};

TEST_F(CoordinatorTest, IntroAndHallOfFameTakeTurnsEveryTwentySecondsOfTicks) {
  // 20 s at 60 ticks a second: the 1200th tick in a screen ends it. The intro was entered when
  // the coordinator opened, so its first tick counts.
  const int ticksPerScreen = 1200;

  // Tick 1 of the intro, which begins with it.
  frame();
  EXPECT_EQ(posted(), (Ids{VPXEventIDs::INTRO_BEGIN})) << "the first tick begins the intro";
  for (int turn = 0; turn < 3; ++turn) {
    const bool intro = (turn % 2) == 0;
    SCOPED_TRACE(turn);
    // Turn 0 already spent tick 1 above, so it runs ticks 2 to 1199; later turns run 1 to 1199
    // after the switching tick. Either way 1199 ticks pass with no event, and the frame below is
    // the 1200th. The turns go intro, hall of fame, intro.
    for (int i = (turn == 0) ? 2 : 1; i < ticksPerScreen; ++i) frame();
    EXPECT_EQ(screen(), intro ? VPXScreens::INTRO_SCREEN : VPXScreens::SCORE_TABLE_SCREEN);
    EXPECT_EQ(posted(), Ids{});
    frame();
    EXPECT_EQ(screen(), intro ? VPXScreens::SCORE_TABLE_SCREEN : VPXScreens::INTRO_SCREEN);
    // The leaving screen's END is posted before the next screen's BEGIN, both in the switching
    // frame.
    EXPECT_EQ(posted(), intro ? (Ids{VPXEventIDs::INTRO_END, VPXEventIDs::SCORE_TABLE_BEGIN})
                              : (Ids{VPXEventIDs::SCORE_TABLE_END, VPXEventIDs::INTRO_BEGIN}));
  }
}

TEST_F(CoordinatorTest, APressDoesNothingUntilTheReleaseStartsAGame) {
  frame();
  posted();
  // Thirty frames with the button held: a press alone leaves the intro up.
  for (int i = 0; i < 30; ++i) frame({VPXEventIDs::MOUSE_BUTTON_DOWN});
  EXPECT_EQ(screen(), VPXScreens::INTRO_SCREEN);
  frame({VPXEventIDs::MOUSE_BUTTON_UP});
  EXPECT_EQ(screen(), VPXScreens::GAME_SCREEN);
  frame();
  EXPECT_EQ(posted(), (Ids{VPXEventIDs::INTRO_END, VPXEventIDs::GAME_BEGIN}));
}

TEST_F(CoordinatorTest, ReleasesAndReturnOnlyCountWhereTheyMean) {
  frame({VPXEventIDs::RETURN_KEY_DOWN});
  EXPECT_EQ(screen(), VPXScreens::INTRO_SCREEN) << "Return in the intro";
  toGame();
  posted();
  // All three at once during a game change nothing: neither a release nor Return ends or restarts
  // it.
  frame({VPXEventIDs::MOUSE_BUTTON_UP, VPXEventIDs::RETURN_KEY_DOWN, VPXEventIDs::MOUSE_BUTTON_DOWN});
  EXPECT_EQ(screen(), VPXScreens::GAME_SCREEN) << "a release or Return during the game";
  gameScore().add(scoreTableEntries().back().score + 1);
  // A score above the lowest, so the game over leads to the name entry, where the release in the
  // next frame must be ignored.
  frame({VPXEventIDs::GAME_OVER_DONE});
  frame({VPXEventIDs::MOUSE_BUTTON_UP});
  EXPECT_EQ(screen(), VPXScreens::NAME_ENTRY_SCREEN) << "a release during the name entry";
  EXPECT_EQ(posted(), (Ids{VPXEventIDs::GAME_END, VPXEventIDs::SCORE_INPUT_BEGIN}));
  // Return ends the name entry; the frame after it comes before SCORE_INPUT_END and
  // SCORE_TABLE_BEGIN are checked.
  frame({VPXEventIDs::RETURN_KEY_DOWN});
  frame();
  EXPECT_EQ(screen(), VPXScreens::SCORE_TABLE_SCREEN);
  EXPECT_EQ(posted(), (Ids{VPXEventIDs::SCORE_INPUT_END, VPXEventIDs::SCORE_TABLE_BEGIN}));
  frame({VPXEventIDs::MOUSE_BUTTON_UP});
  EXPECT_EQ(screen(), VPXScreens::GAME_SCREEN) << "a release in the hall of fame starts a game";
}

// WATCH_REQUEST counts in the intro and the hall of fame only. Entering the watching with no kept
// game asked for (a click in the same frame overtook the request, which lapsed) begins no game:
// the hall of fame is back at once.
TEST_F(CoordinatorTest, AWatchRequestCountsOnlyInTheIntroAndTheHallOfFame) {
  toGame();
  frame({VPXEventIDs::WATCH_REQUEST});
  EXPECT_EQ(screen(), VPXScreens::GAME_SCREEN);
  gameScore().add(scoreTableEntries().back().score + 1);
  frame({VPXEventIDs::GAME_OVER_DONE});
  ASSERT_EQ(screen(), VPXScreens::NAME_ENTRY_SCREEN);
  frame({VPXEventIDs::WATCH_REQUEST});
  EXPECT_EQ(screen(), VPXScreens::NAME_ENTRY_SCREEN);
  frame({VPXEventIDs::RETURN_KEY_DOWN});
  frame();
  ASSERT_EQ(screen(), VPXScreens::SCORE_TABLE_SCREEN);
  posted();
  // In the hall of fame the request is taken and lapses at once: all three events come in this one
  // frame, and the hall of fame shows again.
  frame({VPXEventIDs::WATCH_REQUEST});
  EXPECT_EQ(screen(), VPXScreens::SCORE_TABLE_SCREEN);
  EXPECT_EQ(posted(), (Ids{VPXEventIDs::SCORE_TABLE_END, VPXEventIDs::GAME_END, VPXEventIDs::SCORE_TABLE_BEGIN}));
}

TEST_F(CoordinatorTest, AfterAGameOnlyAScoreAboveTheLowestLeadsToTheNameEntry) {
  const std::int32_t lowest = scoreTableEntries().back().score;
  // The scores just below, at and just above the lowest entry; only the last, strictly above,
  // earns a name entry, so a tie goes to the hall of fame.
  for (std::int32_t score : {lowest - 1, lowest, lowest + 1}) {
    SCOPED_TRACE(score);
    // The first round releases in the intro and the later ones in the hall of fame, where the
    // previous round ended; both start a game.
    frame({VPXEventIDs::MOUSE_BUTTON_UP});
    ASSERT_EQ(screen(), VPXScreens::GAME_SCREEN);
    // add() is given the whole score for the round, so the total from the last round is cleared
    // first.
    gameScore().reset();
    gameScore().add(score);
    frame({VPXEventIDs::GAME_OVER_DONE});
    EXPECT_EQ(screen(), score > lowest ? VPXScreens::NAME_ENTRY_SCREEN : VPXScreens::SCORE_TABLE_SCREEN);
    // Return leaves the name entry for the hall of fame, so every round begins on a screen where a
    // release plays.
    if (score > lowest) frame({VPXEventIDs::RETURN_KEY_DOWN});
  }
}

TEST_F(CoordinatorTest, QuitFromEveryScreenPostsThatScreensEndAndFinishes) {
  struct Case {
    const char* screen;
    std::function<void(CoordinatorTest&)> reach;
    std::int32_t end;
  };
  const Case cases[] = {
      {"intro", [](CoordinatorTest& t) { t.frame(); }, VPXEventIDs::INTRO_END},
      {"hall of fame",
       [](CoordinatorTest& t) {
         t.frame();
         // 1200 ticks end the intro; the cap of 1300 only stops a loop that would never leave it.
         for (int i = 0; i < 1300 && t.screen() == VPXScreens::INTRO_SCREEN; ++i) t.frame();
       },
       VPXEventIDs::SCORE_TABLE_END},
      {"game", [](CoordinatorTest& t) { t.toGame(); }, VPXEventIDs::GAME_END},
      {"name entry", [](CoordinatorTest& t) { t.toNameEntry(); }, VPXEventIDs::SCORE_INPUT_END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // A coordinator still running from the fixture or the previous case is stopped with QUIT and a
    // zero-length tick before it is closed.
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(0.0);
    }
    // The fixture's recorder goes with the old coordinator; the new one is built before
    // openCoordinator, so it watches the new coordinator from its start.
    recorder.reset();
    closeCoordinator();
    // This watcher outlives QUIT, to see what the coordinator posts on its way out.
    recorder = std::make_unique<RecordingMachine>(log,
                                                  Ids{VPXEventIDs::INTRO_END, VPXEventIDs::SCORE_TABLE_END,
                                                      VPXEventIDs::GAME_END, VPXEventIDs::SCORE_INPUT_END},
                                                  VPXEventIDs::NULL_EVENT);
    openCoordinator();
    c.reach(*this);
    posted();
    frame({VPXEventIDs::QUIT});
    // QUIT ends the coordinator within the frame that carried it, posting only the END of the
    // screen it was on.
    EXPECT_EQ(coordinatorMachine(), nullptr) << "finished in the same tick";
    EXPECT_EQ(posted(), Ids{c.end});
    EXPECT_TRUE(isInitialized()) << "the module stays open";
    // NULL_EVENT, which this recorder was built with, is posted and ticked; afterwards no machine
    // runs, so the next case starts from none.
    post(VPXEventIDs::NULL_EVENT);
    eca::tick(0.0);
    ASSERT_TRUE(eca::runningMachines().empty());
  }
}

TEST_F(CoordinatorTest, TypedCharactersBecomeTraceLines) {
  while (hasTraceLine()) takeTraceLine();
  emptyCharacterBuffer();
  window()->messageHandlers()->onCharacter(window(), 'H');
  window()->messageHandlers()->onCharacter(window(), 'i');
  // One trace line per character; the second one shows the whole buffer so far.
  ASSERT_EQ(traceLineCount(), 2u);
  takeTraceLine();
  EXPECT_EQ(takeTraceLine(), "Character buffer: Hi");
}

// The desktop's close request is QUIT: the coordinator, intro and score machines all end in the
// first tick, and the program's loop ends.
TEST_F(CoordinatorTest, ACloseRequestEndsEveryScreenInOneTick) {
  // QUIT and a tick end the fixture's machines; closing and reopening the intro, score and
  // coordinator then leaves exactly the three machines counted below.
  post(VPXEventIDs::QUIT);
  eca::tick(0.0);
  recorder.reset();
  closeCoordinator();
  closeScoreTable();
  openIntro();
  openScore();
  openCoordinator();
  ASSERT_EQ(eca::runningMachines().size(), 3u);
  // An SDL window-close event for the program's window, pushed for runMainLoop to read as the
  // desktop would send it.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle()));
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  runMainLoop();
  EXPECT_TRUE(eca::runningMachines().empty());
}

}  // namespace
