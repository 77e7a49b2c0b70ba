#include "eglpacing.h"

#include <thread>

void EGLFramePacer::reset(std::int32_t rate, bool vsync) {
  mRate = rate;
  mVsync = vsync;
  mFastPresents = 0;
  mLastPresent = Clock::now();
}

void EGLFramePacer::pace() {
  const auto next = mLastPresent + period() - (mVsync ? VSYNC_SLACK : Clock::duration::zero());
  if (Clock::now() < next) std::this_thread::sleep_until(next);
}

void EGLFramePacer::afterSwap() {
  const auto now = Clock::now();
  if (mVsync) {
    // A driver may accept the swap interval and still not wait; then we pace ourselves. A real
    // vertical retrace never comes back clearly early, so early frames add up, whatever the
    // load does to the frames in between.
    if (now - mLastPresent < period() - VSYNC_SLACK / 2) ++mFastPresents;
    if (mFastPresents >= 10) mVsync = false;
    mLastPresent = now;
  } else {
    // Keep the cadence, but after a slow frame start afresh rather than hurry to catch up.
    const auto next = mLastPresent + period();
    mLastPresent = (now - next < period()) ? next : now;
  }
}

EGLFramePacer::Clock::duration EGLFramePacer::period() const {
  const int rate = (mRate > 0) ? mRate : 60;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}
