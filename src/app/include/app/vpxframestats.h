// Frame-time statistics for --frame-stats: how many frames were presented, how long they took
// (mean, median, 99th percentile, longest) and how long the first one took to appear after the
// program started. Performance checks read the one line it prints, so its form is fixed:
//
//     frame-stats: frames=N mean=X p50=X p99=X longest=X first-frame=X
//
// with every X in milliseconds. A frame's time runs from one present to the next, so the first
// frame counts only towards first-frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class VPXFrameStats {
 public:
  // Times are seconds on any one clock.
  explicit VPXFrameStats(double startTime) : mStartTime(startTime) {}
  void framePresented(double time);

  std::size_t frames() const { return mFrames; }
  // The statistics line, without a line feed.
  std::string line() const;

 private:
  double mStartTime;
  double mLastPresent = 0.0;
  double mFirstFrame = 0.0;  // milliseconds from start
  std::size_t mFrames = 0;
  std::vector<float> mFrameTimes;  // milliseconds
};

// The program's recorder, while --frame-stats is on: the loop's present() reports to it.
void startFrameStats();
// Null unless startFrameStats was called.
VPXFrameStats* frameStats();
// Records a present now, if the recorder runs, and counts it towards the frame limit.
void recordFramePresented();

// --quit-after: once this many frames have been presented the program is asked to close, as the
// window's close button asks, so it ends through the same shut-down; the frame in which the
// machines answer the request is presented too. 0 sets no limit.
void setFrameLimit(long frames);
