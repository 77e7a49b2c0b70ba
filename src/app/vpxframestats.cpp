/*
 * Records the time between presented frames in milliseconds and sums it up as one line: mean, 50th
 * and 99th percentile, longest interval, and the time from startFrameStats to the first present.
 * recordFramePresented is called on each present. It feeds the stats once they are started, and it
 * counts toward an optional frame limit that closes the program through the key handler's onClose.
 */
#include "app/vpxframestats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "events/vpxevent.h"

namespace {

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<float>& sorted, double fraction) {
  if (sorted.empty()) return 0.0;
  // For 100 values, the 0.99 fraction gives ceil(99) = 99, which is sorted[98]; for 3 values, 0.5
  // gives ceil(1.5) = 2, which is sorted[1]. The clamp keeps a fraction of 0 at the first value.
  auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  rank = std::clamp<std::size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<VPXFrameStats> fFrameStats;
long fFrameLimit = 0;
long fFramesPresented = 0;

}  // namespace

void VPXFrameStats::framePresented(double time) {
  // The first present has no earlier one, so it gives the first-frame time instead of an interval;
  // n presents give n - 1 intervals.
  if (0 == mFrames) {
    mFirstFrame = (time - mStartTime) * 1000.0;
    // A few minutes of frames before the vector grows.
    mFrameTimes.reserve(1 << 16);
  } else {
    mFrameTimes.push_back(static_cast<float>((time - mLastPresent) * 1000.0));
  }
  mLastPresent = time;
  ++mFrames;
}

std::string VPXFrameStats::line() const {
  std::vector<float> sorted = mFrameTimes;
  std::sort(sorted.begin(), sorted.end());
  const double mean = sorted.empty() ? 0.0
                                     : std::accumulate(sorted.begin(), sorted.end(), 0.0) /
                                           static_cast<double>(sorted.size());
  const double longest = sorted.empty() ? 0.0 : sorted.back();
  char text[256];
  std::snprintf(text, sizeof text,
                "frame-stats: frames=%zu mean=%.3f p50=%.3f p99=%.3f longest=%.3f first-frame=%.3f", mFrames,
                mean, percentile(sorted, 0.50), percentile(sorted, 0.99), longest, mFirstFrame);
  return text;
}

void startFrameStats() {
  fFrameStats = std::make_unique<VPXFrameStats>(secondsNow());
}

VPXFrameStats* frameStats() {
  return fFrameStats.get();
}

void recordFramePresented() {
  if (fFrameStats) fFrameStats->framePresented(secondsNow());
  ++fFramesPresented;
  // The count is compared for equality, so the close is asked for once; a limit of 0 or less never
  // closes. setFrameLimit restarts the count.
  if (fFrameLimit > 0 && fFramesPresented == fFrameLimit) keyHandler().onClose(nullptr);
}

void setFrameLimit(long frames) {
  fFrameLimit = frames;
  fFramesPresented = 0;
}
