#include "app/vpxframestats.h"

#include <gtest/gtest.h>

namespace {

TEST(VPXFrameStats, TheLineGivesCountMeanPercentilesLongestAndFirstFrameInMilliseconds) {
  VPXFrameStats stats(10.0);
  // The first frame appears 0.25 s after the start; then 100 frames: 98 of 10 ms, one of 20 ms
  // and one of 50 ms.
  double t = 10.25;
  stats.framePresented(t);
  for (int i = 0; i < 98; ++i) stats.framePresented(t += 0.010);
  stats.framePresented(t += 0.020);
  stats.framePresented(t += 0.050);
  EXPECT_EQ(stats.frames(), 101u);
  // Mean (98 * 10 + 20 + 50) / 100 = 10.5; p99 is the 99th of the 100 sorted times.
  EXPECT_EQ(stats.line(),
            "frame-stats: frames=101 mean=10.500 p50=10.000 p99=20.000 longest=50.000 first-frame=250.000");
}

TEST(VPXFrameStats, FewFramesGiveZerosRatherThanNonsense) {
  VPXFrameStats none(1.0);
  EXPECT_EQ(none.line(),
            "frame-stats: frames=0 mean=0.000 p50=0.000 p99=0.000 longest=0.000 first-frame=0.000");
  VPXFrameStats one(1.0);
  one.framePresented(1.5);
  EXPECT_EQ(one.line(),
            "frame-stats: frames=1 mean=0.000 p50=0.000 p99=0.000 longest=0.000 first-frame=500.000");
}

TEST(VPXFrameStats, TheProgramsRecorderRunsOnlyWhenStarted) {
  EXPECT_EQ(frameStats(), nullptr);
  recordFramePresented();  // nothing to record into: no harm
  startFrameStats();
  ASSERT_NE(frameStats(), nullptr);
  recordFramePresented();
  recordFramePresented();
  EXPECT_EQ(frameStats()->frames(), 2u);
}

}  // namespace
