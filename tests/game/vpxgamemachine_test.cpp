// The game machine over a whole game: begin, "Get ready", play, "Game over", idle again.
#include <cmath>
#include <cstdio>

#include "game/vpxgamerecord.h"
#include "gamefixture.h"

namespace {

TEST_F(GameTest, ASeededGameRunsFromBeginToGameOverAndBackToIdle) {
  EXPECT_EQ(state(), 1);
  beginGame();
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(gameScore().value(), 0);
  ASSERT_EQ(game().clip.size(), 2u);
  ASSERT_EQ(game().labels.size(), 1u);
  EXPECT_EQ(game().labels.front()->text(), "Get ready");

  frame();
  // The first tick steps with dt 0 and brings six large blobs.
  ASSERT_EQ(game().blobs.size(), 6u);
  for (const auto& blob : game().blobs) {
    EXPECT_EQ(blob->size, VPXSizeIDs::LARGE_ID);
    EXPECT_GE(blob->body->position().length(), 1080.0 - 1e-6);
  }

  int framesToLoaded = 1;
  while (state() == 2 && framesToLoaded < 400) {
    frame();
    ++framesToLoaded;
  }
  EXPECT_EQ(state(), 4);
  EXPECT_NEAR(framesToLoaded, 180, 2);

  // Hold the button: shots every 0.4 s of game time, reloading in between.
  pressButton(true);
  int shots = 0;
  int spentFrame = -1;
  for (int i = 0; i < 60 * 240 && state() != 6; ++i) {
    frame();
    if (i % 60 == 0) {
      // Aim around the field so that some shots hit.
      const double a = i * 0.37;
      setMousePosition(
          EGLVector{static_cast<float>(700 * std::cos(a)), static_cast<float>(500 * std::sin(a))});
    }
    for (int sample : samplesPlayed()) shots += (sample == FIRE_GUN_SAMPLE) ? 1 : 0;
    spentFrame = i;
  }
  ASSERT_EQ(state(), 6) << "the shield never fell";
  EXPECT_GT(shots, 10);
  EXPECT_LE(game().shield->circle().radius(), 64.0f);
  EXPECT_EQ(game().labels.back()->text(), "Game over");
  pressButton(false);

  int framesToIdle = 0;
  while (state() == 6 && framesToIdle < 400) {
    frame();
    ++framesToIdle;
  }
  EXPECT_EQ(state(), 1);
  EXPECT_NEAR(framesToIdle, 180, 2);
  std::printf("frames to spent %d, shots %d, score %d\n", spentFrame, shots, gameScore().value());
}

}  // namespace

namespace {

class MachineTest : public GameTest {
 protected:
  // Frames until the state changes (or the limit), counted.
  int framesWhile(std::int32_t s, int limit = 1000) {
    int n = 0;
    while (state() == s && n < limit) {
      frame();
      ++n;
    }
    return n;
  }
  void deliver(std::initializer_list<std::int32_t> events) {
    for (std::int32_t e : events) post(e);
    eca::tick(FRAME);
  }
};

TEST_F(MachineTest, OpeningTheMenuDuringGetReadyFreezesTheText) {
  beginGame();
  frames(60);
  const float age = game().labels.front()->age();
  const std::size_t blobs = game().blobs.size();
  const double time = game().clock.time;
  deliver({VPXEventIDs::MENU_OPENED});
  EXPECT_EQ(state(), 3);
  headlessRecording(graphicsLibrary())->clear();
  frames(600);
  // Paused: drawn every frame, but nothing ages or moves.
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(game().labels.front()->age(), age);
  EXPECT_EQ(game().clock.time, time);
  EXPECT_EQ(game().blobs.size(), blobs);
  EXPECT_EQ(headlessRecording(graphicsLibrary())->count(EGLCall::BEGIN_SCENE), 600u);
  deliver({VPXEventIDs::MENU_CLOSED});
  EXPECT_EQ(state(), 2);
  // The first frame after the pause counts at most 0.1 s; then the text runs out as before.
  const int rest = framesWhile(2);
  EXPECT_EQ(state(), 4);
  EXPECT_NEAR(rest, 120 - 6, 3);
}

TEST_F(MachineTest, ShieldSpentAfterTheMenuOpenedInOneFrameEndsThePausedGame) {
  beginGame();
  framesWhile(2);
  ASSERT_EQ(state(), 4);
  deliver({VPXEventIDs::MENU_OPENED, VPXEventIDs::SHIELD_SPENT});
  EXPECT_EQ(state(), 7);
  ASSERT_EQ(game().labels.back()->text(), "Game over");
  frames(300);
  EXPECT_EQ(state(), 7);
  EXPECT_EQ(game().labels.back()->age(), 0.0f);
  deliver({VPXEventIDs::MENU_CLOSED});
  EXPECT_EQ(state(), 6);
  EXPECT_NEAR(framesWhile(6), 180, 8);
  EXPECT_EQ(state(), 1);
}

TEST_F(MachineTest, ShotsAlternateLoadedAndReloadingAtMostEveryFourTenths) {
  beginGame();
  framesWhile(2);
  ASSERT_EQ(state(), 4);
  // Button up: POLL does nothing.
  frames(30);
  EXPECT_EQ(state(), 4);
  EXPECT_TRUE(game().bullets.empty());
  pressButton(true);
  frame();
  EXPECT_EQ(state(), 8);
  ASSERT_EQ(game().bullets.size(), 1u);
  EXPECT_EQ(game().clip.size(), 1u);
  const double fired = game().clock.time;
  // Reloading waits for the ready time, then the next POLL fires again.
  const int reloadFrames = framesWhile(8);
  EXPECT_EQ(state(), 4);
  EXPECT_EQ(game().clip.size(), 2u);
  EXPECT_GE(game().clock.time, fired + 0.4 - 1e-9);
  EXPECT_NEAR(reloadFrames, 24, 1);
  frame();
  EXPECT_EQ(state(), 8);
  EXPECT_EQ(game().bullets.size(), 2u);
}

// The tick reads the aim once: the cursor held in the field, or a watched game's record. The
// record kept and the shot fired take that point.
TEST_F(MachineTest, TheTickHoldsTheCursorInTheFieldAndTheRecordKeepsThatPoint) {
  beginGame();
  setMousePosition(EGLVector{900.0f, -700.0f});
  frame();
  ASSERT_EQ(lastGameRecord().ticks.size(), 1u);
  EXPECT_EQ(lastGameRecord().ticks[0].aimX, 800.0f) << "the point aimed at, not the mouse beyond the field";
  EXPECT_EQ(lastGameRecord().ticks[0].aimY, -600.0f);
  EXPECT_EQ(mousePosition(), (EGLVector{800.0f, -600.0f}));
  EXPECT_DOUBLE_EQ(game().aimAngle, std::atan2(-600.0, 800.0));
}

TEST_F(MachineTest, AWatchedGameAimsAndFiresAsItsRecordSaysAndLeavesTheCursor) {
  // Beyond the left edge, firing from the start: the first shot goes once the game is loaded.
  RPLGameRecord watched;
  watched.gameVersion = VPX_GAME_VERSION;
  watched.randomState = randomTool()->saveState();
  for (int i = 0; i < 240; ++i) {
    RPLGameTick tick;
    tick.aimX = -2000.0f;
    tick.aimY = 50.0f;
    tick.fire = true;
    tick.clock = (i + 1) * 16667;
    watched.ticks.push_back(tick);
  }
  startGamePlayback(watched);
  beginGame();
  setMousePosition(EGLVector{10.0f, 20.0f});
  framesWhile(2, 240);
  ASSERT_EQ(state(), 4);
  frame();
  ASSERT_EQ(game().bullets.size(), 1u);
  const double a = std::atan2(50.0, -800.0);
  EXPECT_DOUBLE_EQ(game().bullets[0]->body->velocity().x(), 1000.0 * std::cos(a));
  EXPECT_DOUBLE_EQ(game().bullets[0]->body->velocity().y(), 1000.0 * std::sin(a));
  EXPECT_EQ(mousePosition(), (EGLVector{10.0f, 20.0f})) << "a watched game leaves the player's cursor";
  EXPECT_EQ(gamePlayback().divergence, "");
  stopGamePlayback();
}

TEST_F(MachineTest, GameBeginIsIgnoredOutsideIdleAndQuitEndsEveryState) {
  beginGame();
  frames(10);
  gameScore().add(5);
  const std::size_t blobs = game().blobs.size();
  deliver({VPXEventIDs::GAME_BEGIN});
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(gameScore().value(), 5);
  EXPECT_EQ(game().labels.size(), 1u);
  EXPECT_EQ(game().blobs.size(), blobs);
  // A new game after the last one starts from a clean field and a new scenery angle.
  deliver({VPXEventIDs::QUIT});
  EXPECT_EQ(state(), 0);
}

TEST_F(MachineTest, ANewGameStartsClean) {
  beginGame();
  framesWhile(2);
  pressButton(true);
  frames(300);
  pressButton(false);
  deliver({VPXEventIDs::SHIELD_SPENT});
  ASSERT_EQ(state(), 6);
  framesWhile(6);
  ASSERT_EQ(state(), 1);
  const EGLMatrix scenery = game().sceneryRotation->matrix();
  beginGame();
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(gameScore().value(), 0);
  EXPECT_TRUE(game().blobs.empty());
  EXPECT_TRUE(game().bullets.empty());
  EXPECT_TRUE(game().pills.empty());
  EXPECT_TRUE(game().explosions.empty());
  ASSERT_EQ(game().labels.size(), 1u);
  EXPECT_EQ(game().clip.size(), 2u);
  EXPECT_EQ(game().clock.time, 0.0);
  EXPECT_EQ(game().shield->circle().radius(), 200.0f);
  EXPECT_EQ(mousePosition(), (EGLVector{0.0f, 300.0f}));
  EXPECT_FALSE(game().sceneryRotation->matrix() == scenery);
}

TEST(GameModule, OpenAndCloseCheckTheirOrder) {
  const DBGException e = caughtException([] { closeGame(); });
  EXPECT_STREQ(e.description(), "gameInvariant()");
  EXPECT_STREQ(e.file(), "vpxgame");
}

}  // namespace
