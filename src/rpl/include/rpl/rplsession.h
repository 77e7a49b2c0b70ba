// The recorded back ends: what the program reads from outside while it runs, written into a
// record (RPLRecorder) or read back from one (RPLPlayer).
//
// The program's frame (the main loop, which knows nothing of records) reads the outside through
// the platform: the clock (tme::clock()), the window's messages (its handler set), the input
// library's devices, the window and graphics states and the refresh rate, and the random tool's
// seed. A recorder sits beside the real ones and writes what they answer:
//
//     RPLRecorder recorder(seed, scoreTable);
//     TMEScopedClock clock(recorder.clock());        // before start-up: the samplers keep it
//     window()->addMessageHandler(&recorder.messageHandler());
//     each pump:  recorder.beginFrame(); the window's events;
//                 recorder.muteMessages(true); inputLibrary()->update(); recorder.muteMessages(false);
//                 recorder.recordDevices(silRecordedDevices());
//     each read:  recorder.recordWindowState(w); ...
//
// and a player stands in for them, frame by frame:
//
//     RPLPlayer player(record);
//     TMEScopedClock clock(player.clock());
//     each pump:  player.beginFrame(); player.deliverMessages(window());
//                 player.feedDevices(silHeadlessDevices()); inputLibrary()->update();
//
// A recorder given a sink writes the record as it goes: the start at once, the frames at least
// every half second, the end at finish(); a program killed on the way leaves a record that is
// whole up to its last write (rpl/rplformat.h).
//
// A frame runs from one pump to the next; frame 0 is everything before the first pump.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "egc/egc.h"
#include "rpl/rplformat.h"
#include "sil/silheadless.h"
#include "tme/tme.h"

// Where a recorder's bytes go as the game runs: a file, in the program.
class RPLRecordSink {
 public:
  virtual ~RPLRecordSink() = default;
  // Keeps bytes (whole chunks) after those before; false when it cannot, having said why. The
  // recorder writes nothing more after a false.
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // The recorder stops writing, for the reason given (one line, no full stop).
  virtual void stop(const std::string& why) = 0;
};

class RPLRecorder {
 public:
  // With a sink, the record is written into it as the game goes, and record() holds only the
  // frames not written yet.
  RPLRecorder(const std::string& gameVersion, std::uint32_t seed, bool hasScoreTable, const std::string& scoreTable,
              RPLRecordSink* sink = nullptr);
  ~RPLRecorder();
  RPLRecorder(const RPLRecorder&) = delete;
  RPLRecorder& operator=(const RPLRecorder&) = delete;

  // The monotonic clock in whole microseconds; every read is written down.
  TMEClock& clock();
  // Writes down every message the window's handlers receive; handles none.
  EGCMessageHandler& messageHandler();

  void beginFrame();
  // While muted, messages are the program's own (the game controller's keys, which it sends
  // as it reads the recorded controller): not written down, since a replay sends them again.
  void muteMessages(bool muted) { mMuted = muted; }
  void recordDevices(const SILHeadlessDevices& devices);
  void recordWindowState(std::int32_t state) { current().windowState = state; }
  void recordGraphicsState(std::int32_t state) { current().graphicsState = state; }
  void recordRefreshRate(std::int32_t rate) { current().refreshRate = rate; }
  // Ends the record: nothing read later is written down. With a sink, writes the rest.
  void finish(const RPLSummary& summary);
  // Whether the record still goes into the sink (false without one, or after it failed).
  bool writing() const { return mSink != nullptr; }
  // Frames begun so far, frame 0 included.
  std::size_t frames() const { return mFramesBefore + mRecord.frames.size(); }

  const RPLRecord& record() const { return mRecord; }

 private:
  class Clock;
  class Handler;
  RPLFrame& current() { return mRecord.frames.back(); }
  // Writes the frames before the current one (and with last, that one too).
  void flush(bool last);
  void stopWriting(const std::string& why);

  RPLRecord mRecord;
  RPLRecordSink* mSink;
  bool mStreaming;  // given a sink: frames are dropped once written
  RPLEncoder mEncoder;
  std::size_t mFramesBefore = 0;  // frames written and dropped from mRecord
  std::int64_t mLastFlush = 0;    // microseconds of the monotonic clock
  RPLFrame mDiscarded;  // where reads go after finish
  bool mFinished = false;
  bool mMuted = false;
  std::unique_ptr<Clock> mClock;
  std::unique_ptr<Handler> mHandler;
};

class RPLPlayer {
 public:
  explicit RPLPlayer(RPLRecord record);
  ~RPLPlayer();
  RPLPlayer(const RPLPlayer&) = delete;
  RPLPlayer& operator=(const RPLPlayer&) = delete;

  // Answers the recorded reads in their order, frame by frame. A read beyond the frame's gets the
  // frame's last value again (and marks the replay as diverged).
  TMEClock& clock();

  // Moves on to the next frame; false (and nothing changes) when the record has none left.
  bool beginFrame();
  // The program ran past the last frame of a record that was cut short: not a departure from
  // the record, its end.
  bool ranPastCut() const { return mRanPastCut; }
  bool hasNextFrame() const { return mFrame + 1 < mRecord.frames.size(); }
  // Calls the window's handlers with the frame's messages.
  void deliverMessages(EGCWindow* window);
  // What the headless input library reads on its next update.
  void feedDevices(SILHeadlessDevices& devices) const;
  std::int32_t windowState() const { return current().windowState; }
  std::int32_t graphicsState() const { return current().graphicsState; }
  std::int32_t refreshRate() const { return current().refreshRate; }
  // After this, reads are not checked against the record any more (the program closing down).
  void finish() { mFinished = true; }

  const RPLRecord& record() const { return mRecord; }
  std::size_t frameIndex() const { return mFrame; }
  // Whether the program read other than the record holds (more or fewer clock reads in a frame,
  // or more frames); the first such place, in words.
  bool diverged() const { return !mDivergence.empty(); }
  const std::string& divergence() const { return mDivergence; }

 private:
  class Clock;
  const RPLFrame& current() const { return mRecord.frames[mFrame]; }
  double nextRead();
  void diverge(const std::string& what);

  RPLRecord mRecord;
  std::size_t mFrame = 0;
  std::size_t mRead = 0;
  double mLastRead = 0.0;
  bool mFinished = false;
  bool mRanPastCut = false;
  std::string mDivergence;
  std::unique_ptr<Clock> mClock;
};

// Seconds for a recorded read of microseconds, the same in the recording and the replay.
inline double rplSeconds(std::int64_t microseconds) {
  return static_cast<double>(microseconds) / 1e6;
}
