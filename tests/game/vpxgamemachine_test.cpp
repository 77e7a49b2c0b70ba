// The game machine over a whole game: begin, "Get ready", play, "Game over", idle again.
#include <cstdio>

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
