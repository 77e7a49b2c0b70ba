// Frame pacing for the OpenGL back end: holds the presents to the display's refresh rate.
//
// The swap does it where vsync is honoured; otherwise we sleep until one period has passed since
// the previous present. Even with vsync we sleep to just short of the period, so a driver that
// accepts vsync but does not wait cannot let the machines (which count frames) run fast before we
// notice.
#pragma once

#include <chrono>
#include <cstdint>

class EGLFramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts afresh on a newly opened device: its refresh rate (0 when unknown, then 60 Hz) and
  // whether the swap interval was accepted.
  void reset(std::int32_t rate, bool vsync);
  // Before the swap: sleeps until the next present is due.
  void pace();
  // After the swap: notes when it happened, and gives up on a vsync that does not wait.
  void afterSwap();

 private:
  static constexpr Clock::duration VSYNC_SLACK = std::chrono::milliseconds(1);

  Clock::duration period() const;

  std::int32_t mRate = 0;
  bool mVsync = false;
  int mFastPresents = 0;
  Clock::time_point mLastPresent;
};
