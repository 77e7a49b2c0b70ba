// The scroll texts, the intro and the score screens on the real platform's offscreen driver.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "egc/egc.h"
#include "egl/eglsprite.h"
#include "game/vpxgame.h"
#include "rnd/rnd.h"
#include "screens/vpxintro.h"
#include "screens/vpxscore.h"
#include "screens/vpxscroll.h"
#include "support/screensfixture.h"

namespace {

// ---- Scroll texts -------------------------------------------------------------------------------

class ScrollTest : public ScreensTest {
 protected:
  // Each close removes the text from the set, so the loop takes begin() afresh each time instead
  // of iterating a set that shrinks under it.
  void closeScreens() override {
    while (!scrollTexts().empty()) closeScrollText(*scrollTexts().begin());
  }
  // The tests treat -800 as the band's left bound and 800 as its right bound; speed is the
  // distance the text moves left on each tick.
  VPXScrollText* open(const std::string& text, float speed) {
    return openScrollText(SMALL_FONT, ADDITIVE_BLENDING, 0x40000000, 0xFFFF8080, text, -500.0f, -800.0f,
                          800.0f, speed);
  }
};

// The text's x is its centre. It starts with its left edge on 800 and moves 7 per tick. It wraps
// once its right edge, x + w/2, has gone below -800, which takes about (w + 1600) / 7 ticks.
TEST_F(ScrollTest, ATextWrapsOnlyOnceItsRightEdgeHasPassedTheLeftBound) {
  // Wider than the band, so its left edge passes the bound long before its right edge does.
  VPXScrollText* wide = open(std::string(120, 'W'), 7.0f);
  const float w = wide->label()->width();
  // Being wider than 1600 means the text's left edge leaves the band well before its right edge
  // does.
  ASSERT_GT(w, 1600.0f);
  EXPECT_FLOAT_EQ(wide->x(), w / 2.0f + 800.0f) << "starts with its left edge on the right bound";
  EXPECT_FLOAT_EQ(wide->rectangle()->size().x, w);

  float before = wide->x();
  int ticks = 0;
  for (;;) {
    wide->tick();
    ++ticks;
    // Without a wrap x only falls, by 7 per tick, so the first rise marks the wrap.
    if (wide->x() > before) break;
    EXPECT_GE(wide->x() + w / 2.0f, -800.0f) << "the right edge is still in the band";
    before = wide->x();
    // The cap makes a text that never wraps fail the test instead of hanging it.
    ASSERT_LT(ticks, 10000);
  }
  // before - 7 is where the wrapping step would have put the centre without the wrap; the right
  // edge there lies past -800.
  EXPECT_LT(before - 7.0f + w / 2.0f, -800.0f) << "the step that wrapped took the right edge past the bound";
  EXPECT_FLOAT_EQ(wide->x(), w / 2.0f + 800.0f);
}

TEST_F(ScrollTest, TwoSpeedsMoveAndWrapIndependently) {
  VPXScrollText* slow = open("Quick help", 1.0f);
  VPXScrollText* fast = open("Welcome", 2.0f);
  const float slowStart = slow->x(), fastStart = fast->x();
  // The fast text starts with its left edge on 800 and wraps only once its right edge is past
  // -800, so it travels its width plus 1600 first.
  const float fastTrip = fast->label()->width() + 1600.0f;  // distance before the fast one wraps
  // n is the first tick count whose distance 2n exceeds the trip. With a width of 300 the trip is
  // 1900 and n is 951. After 950 ticks the right edge sits exactly on -800, and tick 951 takes it
  // past.
  const int n = static_cast<int>(fastTrip / 2.0f) + 1;
  for (int i = 0; i < n - 1; ++i) tickScrollTexts();
  EXPECT_FLOAT_EQ(slow->x(), slowStart - (n - 1) * 1.0f);
  EXPECT_FLOAT_EQ(fast->x(), fastStart - (n - 1) * 2.0f);
  tickScrollTexts();
  // A wrap puts the text back at its exact starting x, not at the overshoot.
  EXPECT_FLOAT_EQ(fast->x(), fastStart) << "the fast text wrapped";
  EXPECT_FLOAT_EQ(slow->x(), slowStart - n * 1.0f) << "the slow one went on";

  closeScrollText(fast);
  EXPECT_FALSE(scrollTextIsOpen(fast));
  // A second close fails the check that the text is open, and the exception's description is the
  // text of that condition.
  EXPECT_STREQ(caughtException([&] { closeScrollText(fast); }).description(), "scrollTextIsOpen(scrollText)");
}

// ---- Intro --------------------------------------------------------------------------------------

class IntroTest : public ScreensTest {
 protected:
  // The intro is opened after the fixture's own setup, so each test starts with its two scroll
  // texts and a running machine.
  void SetUp() override {
    ScreensTest::SetUp();
    openIntro();
  }
  // The check lets teardown skip closing an intro that a test has already closed.
  void closeScreens() override {
    if (introIsOpen()) closeIntro();
  }
};

TEST_F(IntroTest, EveryBeginDrawsEighteenParametersAndFiftyFramesInOrder) {
  EXPECT_EQ(scrollTexts().size(), 2u);
  // The seed is set first, so the clone starts from the same state and replays exactly the draws
  // the intro makes.
  randomTool()->setSeed(4711);
  std::unique_ptr<RNDTool> expected(randomTool()->clone());
  post(VPXEventIDs::INTRO_BEGIN);
  // One tick lets the machine handle the posted INTRO_BEGIN, which makes all the draws.
  eca::tick(1.0 / 60.0);

  struct Draw {
    const double* parameter;
    double min, max;
  };
  const VPXIntroMotion& m = introMotion();
  // Phases lie in [0, T) and the first four offsets in [0, P). Each value is min + uniform(0, max
  // - min): speed[4], for example, is 0.01 + uniform(0, 0.01).
  const double P = 3.141592654, T = 6.283185308;
  const Draw order[18] = {{&m.phase[0], 0, T},  {&m.phase[1], 0, T},        {&m.offset[0], 0, P},
                          {&m.offset[1], 0, P}, {&m.speed[0], 0.001, 0.02}, {&m.speed[1], 0.001, 0.02},
                          {&m.phase[2], 0, T},  {&m.phase[3], 0, T},        {&m.offset[2], 0, P},
                          {&m.offset[3], 0, P}, {&m.speed[2], 0.001, 0.02}, {&m.speed[3], 0.001, 0.02},
                          {&m.phase[4], 0, T},  {&m.offset[4], 0.1, 0.4},   {&m.speed[4], 0.01, 0.02},
                          {&m.phase[5], 0, T},  {&m.offset[5], 0.1, 0.4},   {&m.speed[5], 0.01, 0.02}};
  for (int i = 0; i < 18; ++i) {
    EXPECT_DOUBLE_EQ(*order[i].parameter, order[i].min + expected->uniform(0.0, order[i].max - order[i].min))
        << "parameter " << i + 1;
  }
  EGLSpriteType* type = spriteType(PARTICLE_SPRITE);
  // Each particle draws its frame column and then its row, in particle order, both over the
  // inclusive range from 0 to count - 1.
  for (std::size_t i = 0; i < PARTICLE_COUNT; ++i) {
    std::int32_t column = expected->uniformInteger(0, type->frameColumnCount() - 1);
    std::int32_t row = expected->uniformInteger(0, type->frameRowCount() - 1);
    EXPECT_EQ(particleSprite(i)->frameColumn(), column) << i;
    EXPECT_EQ(particleSprite(i)->frameRow(), row) << i;
  }
  // If the intro had drawn any extra value, the two generators would be out of step and this next
  // draw would differ.
  EXPECT_EQ(randomTool()->uniform(0.0, 1.0), expected->uniform(0.0, 1.0)) << "nothing else was drawn";
}

TEST_F(IntroTest, ParticleZeroUsesThePhasesAndParticle49AddsFortyNineOffsets) {
  post(VPXEventIDs::INTRO_BEGIN);
  eca::tick(1.0 / 60.0);
  // The copy is taken before the frame because the frame advances the phases after placing the
  // chain.
  const VPXIntroMotion before = introMotion();
  frame();  // the intro's process places the chain, then advances the phases
  auto place = [&](double i) {
    double phi[6];
    for (int k = 0; k < 6; ++k) phi[k] = before.phase[k] + i * before.offset[k];
    // Both sines at 1 give (1 + 1 + 2) * 0.25 * 1600 - 800 = 800, and both at -1 give -800, so x
    // spans the band. y spans -600 to 600, and width and height span 150 to 200.
    return VPXParticlePlacement{(std::sin(phi[1]) + std::sin(phi[0]) + 2) * 0.25 * 1600 - 800,
                                (std::sin(phi[3]) + std::sin(phi[2]) + 2) * 0.25 * 1200 - 600,
                                (std::sin(phi[4]) + 1) * 0.5 * 50 + 150,
                                (std::sin(phi[5]) + 1) * 0.5 * 50 + 150};
  };
  for (std::size_t i : {std::size_t{0}, std::size_t{49}}) {
    SCOPED_TRACE(i);
    VPXParticlePlacement want = place(static_cast<double>(i)), got = particlePlacement(i);
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.width, want.width, 1e-9);
    EXPECT_NEAR(got.height, want.height, 1e-9);
  }
  // Each frame advances every phase by exactly one step of its speed.
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(introMotion().phase[k], before.phase[k] + before.speed[k]);

  // Waiting again: nothing moves, and QUIT ends the machine while its objects stay.
  post(VPXEventIDs::INTRO_END);
  eca::tick(1.0 / 60.0);
  const VPXIntroMotion waiting = introMotion();
  frame();
  // Once INTRO_END has been handled, a frame leaves the phases where they were.
  EXPECT_EQ(introMotion().phase[0], waiting.phase[0]);
  post(VPXEventIDs::QUIT);
  // A zero-length tick is enough for the machine to handle QUIT.
  eca::tick(0.0);
  EXPECT_TRUE(eca::runningMachines().empty());
  // Ending the machine does not tear down the particles; the intro still owns them until it is
  // closed.
  EXPECT_TRUE(particleSystemIsInitialized());
}

// ---- Score screens ------------------------------------------------------------------------------

class ScoreTest : public ScreensTest {
 protected:
  // The score is reset and the character buffer emptied before opening, so no score or typing from
  // an earlier test reaches the screen.
  void SetUp() override {
    ScreensTest::SetUp();
    gameScore().reset();
    emptyCharacterBuffer();
    openScore();
  }
  void closeScreens() override {
    if (scoreIsOpen()) closeScore();
  }
  // The score screen's machine is taken to be the first running machine.
  ECAState* state() const { return eca::runningMachines().front()->currentState(); }
  void typeText(const std::string& text) {
    // Each char is passed as unsigned char, so bytes above 127 do not arrive as negative codes.
    for (char c : text) window()->messageHandlers()->onCharacter(window(), static_cast<unsigned char>(c));
  }
  void pressReturn() { window()->messageHandlers()->onKeyDown(window(), EGCKeyIDs::RETURN_KEY); }
};

TEST_F(ScoreTest, TheHallOfFameIsTheStartingTableSavedInThePlayersFolder) {
  std::ifstream file(scoreFile());
  ASSERT_TRUE(file.is_open()) << "created at start-up";
  std::vector<VPXScoreEntry> saved;
  // A null result from the reader is what the test takes as a file that parsed.
  ASSERT_EQ(readScoreEntries(file, saved), nullptr);
  EXPECT_EQ(saved, scoreTableEntries());
  EXPECT_EQ(scoreRowText(0), "1. " + saved[0].name + " " + std::to_string(saved[0].score) + "p.");

  post(VPXEventIDs::SCORE_TABLE_BEGIN);
  frame();
  EXPECT_EQ(state(), scoreTableState());
  frame();  // draws the table
  post(VPXEventIDs::SCORE_TABLE_END);
  frame();
  EXPECT_EQ(state(), scoreIdleState());
}

// A score equal to the lowest entry does not count; one point more does.
TEST_F(ScoreTest, IsHighscoreOnlyAboveTheLowestEntry) {
  VPXIsHighscore isHighscore;
  ECAMachine& machine = *eca::runningMachines().front();
  const std::int32_t lowest = scoreTableEntries().back().score;
  gameScore().add(lowest);
  EXPECT_FALSE(isHighscore.evaluate(machine));
  gameScore().add(1);
  EXPECT_TRUE(isHighscore.evaluate(machine));
}

TEST_F(ScoreTest, TheNameEntryShowsWhatIsTypedAndReturnEntersIt) {
  typeText("typed before");
  // Using the third entry's score gives a tie, which shows where an equal score is placed.
  const std::int32_t score = scoreTableEntries()[2].score;
  gameScore().add(score);
  post(VPXEventIDs::SCORE_INPUT_BEGIN);
  frame();
  EXPECT_EQ(state(), scoreInputState());
  frame();
  EXPECT_EQ(scoreInputText(), "><") << "what was typed before the entry began is gone";

  // "Zed the 21-character" is exactly 20 characters; the six after it are dropped.
  typeText("Zed the 21-character limit");  // 26 characters: only 20 are kept
  frame();
  EXPECT_EQ(scoreInputText(), ">Zed the 21-character<");
  pressReturn();
  frame();
  EXPECT_EQ(state(), scoreTableState());
  std::vector<VPXScoreEntry> table = scoreTableEntries();
  // The new entry goes below the existing entry with the same score, so it is fourth.
  EXPECT_EQ(table[3], (VPXScoreEntry{"Zed the 21-character", score})) << "below the equal score";
  std::ifstream file(scoreFile());
  std::vector<VPXScoreEntry> saved;
  ASSERT_EQ(readScoreEntries(file, saved), nullptr);
  EXPECT_EQ(saved, table);
  EXPECT_EQ(scoreRowText(3), "4. Zed the 21-character " + std::to_string(score) + "p.");
  EXPECT_FALSE(scoreEntryUnsaved());
}

TEST_F(ScoreTest, AnEmptyNameIsAnonymousAndAnUnwritableFolderKeepsTheEntryInMemory) {
  // The folder is replaced by a file: nothing can be written there any more.
  std::filesystem::remove_all(std::filesystem::path(scoreFile()).parent_path());
  // A plain file now stands where the folder was, so every write beneath that path fails.
  std::ofstream(std::filesystem::path(scoreFile()).parent_path().string()) << "";
  gameScore().add(1000000);
  post(VPXEventIDs::SCORE_INPUT_BEGIN);
  frame();
  testing::internal::CaptureStderr();
  pressReturn();
  frame();
  std::string said = testing::internal::GetCapturedStderr();
  // The failed save reports a single line on stderr.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // An empty name is stored as "Anonymous", and the score of 1000000 puts it in first place.
  EXPECT_EQ(scoreTableEntries()[0], (VPXScoreEntry{"Anonymous", 1000000}));
  EXPECT_EQ(state(), scoreTableState()) << "play goes on";
  EXPECT_TRUE(scoreEntryUnsaved()) << "the table on screen says the entry is not saved";
  frame();  // draws the table with that line under it
}

// Another game holding the table's lock (stopped inside its own store) never stops the frames:
// Return enters the name at once, the table says after a while that it is not saved yet, and
// once the lock is free the entry is stored without another key.
TEST_F(ScoreTest, AHeldLockNeverStopsTheNameEntry) {
  const std::string folder = std::filesystem::path(scoreFile()).parent_path().string();
  FolderLockHolder holder(folder, 20);
  ASSERT_TRUE(holder.holding());

  gameScore().add(1000000);
  post(VPXEventIDs::SCORE_INPUT_BEGIN);
  frame();
  typeText("Kept");
  pressReturn();
  frame();
  // The lock is still held at this point, so the entry was made without waiting for the store.
  EXPECT_TRUE(holder.stillHolding()) << "Return did not wait for the lock";
  EXPECT_EQ(state(), scoreTableState());
  EXPECT_EQ(scoreTableEntries()[0], (VPXScoreEntry{"Kept", 1000000})) << "shown at once";
  EXPECT_TRUE(scoreEntryWaits());
  const auto readSaved = [&] {
    std::ifstream file(scoreFile());
    std::vector<VPXScoreEntry> saved;
    readScoreEntries(file, saved);
    return saved;
  };
  // The file on disk still has its old first entry while the store waits.
  EXPECT_NE(readSaved()[0].name, "Kept");

  // Frames go on; after a few seconds the table says the entry is not saved yet.
  const auto start = std::chrono::steady_clock::now();
  while (!scoreEntryUnsaved() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) frame();
  // The loop keeps drawing frames for up to ten seconds, until the table reports the entry as
  // unsaved.
  EXPECT_TRUE(scoreEntryUnsaved());
  EXPECT_EQ(scoreUnsavedText(), "This entry could not be saved yet.");
  EXPECT_TRUE(holder.stillHolding());

  ASSERT_TRUE(holder.release());
  const auto freed = std::chrono::steady_clock::now();
  while (scoreEntryWaits() && std::chrono::steady_clock::now() - freed < std::chrono::seconds(10)) frame();
  // Once the lock is free, later frames store the entry without another key and clear both flags.
  EXPECT_FALSE(scoreEntryWaits());
  EXPECT_FALSE(scoreEntryUnsaved());
  EXPECT_EQ(readSaved()[0], (VPXScoreEntry{"Kept", 1000000}));
}

TEST_F(ScoreTest, QuitEndsTheScoreMachineFromEveryState) {
  // A begin of 0 leaves the machine in its idle state, so QUIT is tried from the idle, table and
  // input states.
  for (std::int32_t begin : {std::int32_t{0}, std::int32_t{VPXEventIDs::SCORE_TABLE_BEGIN},
                             std::int32_t{VPXEventIDs::SCORE_INPUT_BEGIN}}) {
    SCOPED_TRACE(begin);
    // The previous pass's QUIT ended the machine, so the screen is closed and opened again to
    // start a fresh one.
    if (eca::runningMachines().empty()) {
      closeScore();
      openScore();
    }
    if (begin) post(begin);
    frame();
    post(VPXEventIDs::QUIT);
    frame();
    EXPECT_TRUE(eca::runningMachines().empty());
  }
}

}  // namespace
