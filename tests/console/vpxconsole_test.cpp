/*
 * Tests the console's interval timers, their registry and the trace-line queue. The fixture
 * installs a manual clock, so each start/stop pair measures an exact, chosen interval. A timer
 * folds every ten intervals into one mean and appends it to a history that always holds 100
 * entries. The registry test checks that timers and their tme samplers are created and destroyed
 * together. The trace test checks the queue's cap and that taking from an empty queue fails an
 * assertion.
 */
#include "console/vpxconsole.h"

#include <gtest/gtest.h>

#include "support/caughtexception.h"
#include "tme/tme.h"

namespace {

// Members initialise in declaration order, so the manual clock is installed before the timer is
// created, and every reading the timer takes comes from it.
struct VPXTimers : ::testing::Test {
  TMEManualClock manual;
  TMEScopedClock installed{manual};
  VPXTimer* timer = createTimer("Tick game");
  void TearDown() override { destroyTimer(timer); }
  void interval(double seconds) {
    start(timer);
    manual.advance(seconds);
    stop(timer);
  }
};

TEST_F(VPXTimers, EveryTenIntervalsAddTheirMeanAndDropTheOldest) {
  EXPECT_EQ(timer->name(), "Tick game");
  EXPECT_EQ(timer->history(), std::deque<double>(100, 0.0));
  EXPECT_TRUE(timers().count(timer));

  for (int i = 1; i <= 9; ++i) interval(0.01 * i);
  EXPECT_EQ(timer->history(), std::deque<double>(100, 0.0)) << "nine intervals add nothing";
  // The tenth interval completes a batch: (0.01 + 0.02 + … + 0.10) / 10 = 0.55 / 10 = 0.055 is
  // appended, and one leading zero is dropped to keep 100 entries.
  interval(0.10);
  ASSERT_EQ(timer->history().size(), 100u);
  EXPECT_NEAR(timer->history().back(), 0.055, 1e-12);
  EXPECT_EQ(timer->history().front(), 0.0);
  // The sampler's collected durations are emptied once a batch is folded into the history.
  EXPECT_TRUE(timer->sampler()->durations().empty());

  for (int i = 0; i < 10; ++i) interval(0.5);
  EXPECT_EQ(timer->history().size(), 100u);
  // A second batch of ten 0.5 s intervals pushes the earlier mean from index 99 to 98.
  EXPECT_NEAR(timer->history()[98], 0.055, 1e-12);
  EXPECT_NEAR(timer->history()[99], 0.5, 1e-12);
}

// Only the outer stop ends the interval, so each pass measures 1 + 1 = 2 seconds, and ten passes
// give a mean of 2.0.
TEST_F(VPXTimers, NestedStartsMakeOneInterval) {
  for (int i = 0; i < 10; ++i) {
    start(timer);
    start(timer);
    manual.advance(1.0);
    stop(timer);
    manual.advance(1.0);
    stop(timer);
  }
  EXPECT_DOUBLE_EQ(timer->history().back(), 2.0);
}

TEST(VPXTimerRegistry, EqualNamesCoexistAndDestroyingUnregisters) {
  std::size_t before = timers().size();
  VPXTimer* a = createTimer("Draw intro");
  VPXTimer* b = createTimer("Draw intro");
  EXPECT_NE(a, b);
  EXPECT_EQ(timers().size(), before + 2);
  std::size_t samplers = tme::samplers().size();
  destroyTimer(a);
  EXPECT_EQ(timers().size(), before + 1);
  EXPECT_EQ(tme::samplers().size(), samplers - 1) << "its sampler goes with it";
  destroyTimer(b);
}

// The queue holds at most 1000 lines; a line added while it is full is discarded, not swapped for
// the oldest.
TEST(VPXTraceLines, AtMostAThousandWaitAndTakingMakesRoom) {
  while (hasTraceLine()) takeTraceLine();
  for (int i = 0; i < 1001; ++i) addTraceLine("line " + std::to_string(i));
  EXPECT_EQ(traceLineCount(), 1000u) << "the 1001st is dropped";
  EXPECT_EQ(takeTraceLine(), "line 0");
  addTraceLine("after");
  EXPECT_EQ(traceLineCount(), 1000u);
  std::string last;
  while (hasTraceLine()) last = takeTraceLine();
  EXPECT_EQ(last, "after");
  // Taking from an empty queue fails the module's own hasTraceLine() assertion.
  DBGException e = caughtException([] { takeTraceLine(); });
  EXPECT_STREQ(e.description(), "hasTraceLine()");
  EXPECT_STREQ(e.file(), "vpxconsole");
}

}  // namespace
