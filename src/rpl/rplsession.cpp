/*
 * Records a run of the program frame by frame and replays it. RPLRecorder hands out a clock and a
 * message handler that append each clock read and window message to the frame being filled.
 * beginFrame opens the next frame, recordDevices stores the input devices, and finish closes the
 * record. With a sink, finished frames are encoded and written in batches, and only the frame
 * being filled stays in memory. RPLPlayer returns the recorded clock reads in order, resends
 * messages to the window's handlers and feeds recorded device states back. It keeps the first
 * point where the program's calls stop matching the record.
 */
#include "rpl/rplsession.h"

#include <chrono>
#include <utility>

// The record's limits are the platform's.
static_assert(RPL_LIMITS::MIN_KEY_ID == EGCKeyIDs::MIN_KEY_ID + 1);
static_assert(RPL_LIMITS::MAX_KEY_ID == EGCKeyIDs::MAX_KEY_ID - 1);
static_assert(RPL_LIMITS::MAX_WINDOW_STATE == EGCWindowStates::FULL_SCREEN);
// Platform controller buttons and axes start at index 1 and the record's at 0; recordDevices and
// feedDevices shift by one.
static_assert(RPL_CONTROLLER_BUTTONS == SILGameController::MAX_BUTTON - 1);
static_assert(RPL_CONTROLLER_AXES == SILGameController::MAX_AXIS - 1);
// One bit per platform key id, eight to a byte.
static_assert(RPL_KEY_BYTES * 8 == SILKey::MAX_KEY_ID);

namespace {
// The steady clock is monotonic, so recorded reads never step back when the wall clock is changed.
std::int64_t monotonicMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Recording

class RPLRecorder::Clock : public TMEClock {
 public:
  explicit Clock(RPLRecorder& recorder) : mRecorder(recorder) {}
  // Each read is appended in call order to the frame being filled, which is what the player hands
  // back. After finish, reads go to mDiscarded and the record stays unchanged, but callers still
  // get the time.
  double now() const override {
    const std::int64_t read = monotonicMicroseconds();
    RPLFrame& frame = mRecorder.mFinished ? mRecorder.mDiscarded : mRecorder.current();
    frame.clockReads.push_back(read);
    return rplSeconds(read);
  }

 private:
  RPLRecorder& mRecorder;
};

class RPLRecorder::Handler : public EGCDefaultMessageHandler {
 public:
  explicit Handler(RPLRecorder& recorder) : mRecorder(recorder) {}

  bool onActivate(EGCWindow*) override { return add(RPLMessage::ACTIVATE); }
  bool onActivateApplication(EGCWindow*) override { return add(RPLMessage::ACTIVATE_APPLICATION); }
  bool onCharacter(EGCWindow*, std::int32_t code) override { return add(RPLMessage::CHARACTER, code); }
  bool onDestroy(EGCWindow*) override { return add(RPLMessage::DESTROY); }
  bool onDeactivate(EGCWindow*) override { return add(RPLMessage::DEACTIVATE); }
  bool onDeactivateApplication(EGCWindow*) override { return add(RPLMessage::DEACTIVATE_APPLICATION); }
  bool onKeyDown(EGCWindow*, std::int32_t keyID) override { return add(RPLMessage::KEY_DOWN, keyID); }
  bool onKeyUp(EGCWindow*, std::int32_t keyID) override { return add(RPLMessage::KEY_UP, keyID); }
  bool onLeftButtonDoubleClick(EGCWindow*) override { return add(RPLMessage::LEFT_BUTTON_DOUBLE_CLICK); }
  bool onLeftButtonDown(EGCWindow*) override { return add(RPLMessage::LEFT_BUTTON_DOWN); }
  bool onLeftButtonUp(EGCWindow*) override { return add(RPLMessage::LEFT_BUTTON_UP); }
  bool onMiddleButtonDoubleClick(EGCWindow*) override { return add(RPLMessage::MIDDLE_BUTTON_DOUBLE_CLICK); }
  bool onMiddleButtonDown(EGCWindow*) override { return add(RPLMessage::MIDDLE_BUTTON_DOWN); }
  bool onMiddleButtonUp(EGCWindow*) override { return add(RPLMessage::MIDDLE_BUTTON_UP); }
  bool onMouseMove(EGCWindow*, EGCPoint p) override { return add(RPLMessage::MOUSE_MOVE, 0, p); }
  bool onMove(EGCWindow*, EGCPoint p) override { return add(RPLMessage::MOVE, 0, p); }
  bool onPaint(EGCWindow*) override { return add(RPLMessage::PAINT); }
  bool onRightButtonDoubleClick(EGCWindow*) override { return add(RPLMessage::RIGHT_BUTTON_DOUBLE_CLICK); }
  bool onRightButtonDown(EGCWindow*) override { return add(RPLMessage::RIGHT_BUTTON_DOWN); }
  bool onRightButtonUp(EGCWindow*) override { return add(RPLMessage::RIGHT_BUTTON_UP); }
  bool onSize(EGCWindow*, EGCPoint s) override { return add(RPLMessage::SIZE, 0, s); }
  bool onClose(EGCWindow*) override { return add(RPLMessage::CLOSE); }

 private:
  // Messages are dropped after finish or while muted; kinds without a value or point store 0 and
  // {}.
  bool add(RPLMessage::Kind kind, std::int32_t value = 0, EGCPoint p = {}) {
    if (!mRecorder.mFinished && !mRecorder.mMuted) mRecorder.current().messages.push_back(RPLMessage{kind, value, p.x, p.y});
    return false;
  }

  RPLRecorder& mRecorder;
};

// Starts with one frame, the one filled before the first beginFrame. With a sink, the start block
// is written at once.
RPLRecorder::RPLRecorder(const std::string& gameVersion, std::uint32_t seed, bool hasScoreTable,
                         const std::string& scoreTable, RPLRecordSink* sink)
    : mSink(sink), mStreaming(sink != nullptr), mClock(std::make_unique<Clock>(*this)), mHandler(std::make_unique<Handler>(*this)) {
  mRecord.gameVersion = gameVersion;
  mRecord.seed = seed;
  mRecord.hasScoreTable = hasScoreTable;
  mRecord.scoreTable = hasScoreTable ? scoreTable : std::string();
  mRecord.frames.emplace_back();
  if (mSink) {
    // If the table is too large, writing stops. mStreaming stays true, so beginFrame then keeps
    // only the frame being filled.
    if (mRecord.scoreTable.size() + 16 > RPL_MAX_CHUNK_PAYLOAD) {
      stopWriting("the hall of fame is too large to record");
    } else if (!mSink->write(mEncoder.start(mRecord))) {
      // A failed write drops the sink without calling stop.
      mSink = nullptr;
    }
  }
  mLastFlush = monotonicMicroseconds();
}

// Tells the sink why only once; later calls find mSink null and do nothing.
void RPLRecorder::stopWriting(const std::string& why) {
  if (!mSink) return;
  mSink->stop(why);
  mSink = nullptr;
}

void RPLRecorder::flush(bool last) {
  // A normal flush holds back the last frame, which is still being filled; the last flush writes
  // everything. For example, 31 held frames write 30 and keep 1.
  const std::size_t count = last ? mRecord.frames.size() : mRecord.frames.size() - 1;
  if (count == 0) return;
  if (mSink && !mSink->write(mEncoder.frames(std::span(mRecord.frames.data(), count)))) mSink = nullptr;
  // Written (or never to be): only the frame being read stays.
  mRecord.frames.erase(mRecord.frames.begin(), mRecord.frames.begin() + static_cast<std::ptrdiff_t>(count));
  // Counts the frames no longer held in mRecord.frames.
  mFramesBefore += count;
  mLastFlush = monotonicMicroseconds();
}

RPLRecorder::~RPLRecorder() = default;

TMEClock& RPLRecorder::clock() {
  return *mClock;
}

EGCMessageHandler& RPLRecorder::messageHandler() {
  return *mHandler;
}

void RPLRecorder::beginFrame() {
  if (mFinished) return;
  // At the limit, writing stops but frames are still opened; in streaming mode they are then
  // trimmed below.
  if (mSink && frames() >= RPL_LIMITS::MAX_FRAMES) {
    stopWriting("the record holds " + std::to_string(frames()) + " frames, the most a record may");
  }
  // Half a second between writes, so that a kill loses less than a second of play.
  if (mSink && monotonicMicroseconds() - mLastFlush >= 500000) flush(false);
  // Once writing has stopped in streaming mode, memory holds at most the frame being filled.
  if (!mSink && mStreaming && mRecord.frames.size() > 1) {
    // Nothing is written any more: keep no more than the frame being read.
    mFramesBefore += mRecord.frames.size() - 1;
    mRecord.frames.erase(mRecord.frames.begin(), mRecord.frames.end() - 1);
  }
  RPLFrame next;
  // The loop reads its states once per pass; until it reads them again they stay.
  next.windowState = current().windowState;
  next.graphicsState = current().graphicsState;
  next.refreshRate = current().refreshRate;
  next.devices = current().devices;
  mRecord.frames.push_back(std::move(next));
}

// Overwrites the current frame's device snapshot, which beginFrame copied from the previous frame.
void RPLRecorder::recordDevices(const SILHeadlessDevices& devices) {
  if (mFinished) return;
  RPLFrame& frame = current();
  frame.dx = devices.dx;
  frame.dy = devices.dy;
  frame.devices.hasFocus = devices.hasFocus;
  for (int i = 0; i < 3; ++i) frame.devices.buttons[i] = devices.buttons[i];
  for (std::size_t k = 0; k < RPL_KEY_BYTES * 8; ++k) {
    // Key id 0 and ids at or above MAX_KEY_ID are stored as up. Each bit is set or cleared, so
    // none of the copied previous state survives; for example, k = 10 is byte 1, bit 0x04.
    const bool down = k > 0 && k < static_cast<std::size_t>(SILKey::MAX_KEY_ID) && devices.keys[k];
    auto& byte = frame.devices.keys[k / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
    byte = static_cast<std::uint8_t>(down ? (byte | bit) : (byte & ~bit));
  }
  RPLController& controller = frame.devices.controller;
  // Reset first, so a disconnected controller stores defaults rather than the previous frame's
  // values.
  controller = RPLController{};
  controller.connected = devices.controller.connected;
  if (controller.connected) {
    controller.connectionID = devices.controller.connectionID;
    controller.name = devices.controller.name.substr(0, RPL_LIMITS::MAX_CONTROLLER_NAME);
    for (std::size_t b = 0; b < RPL_CONTROLLER_BUTTONS; ++b) {
      // Platform button b + 1 becomes bit b; for example, button 1 is bit 0.
      if (devices.controller.buttons[b + 1]) controller.buttons = static_cast<std::uint16_t>(controller.buttons | (1u << b));
    }
    for (std::size_t a = 0; a < RPL_CONTROLLER_AXES; ++a) controller.axes[a] = devices.controller.axes[a + 1];
  }
}

// Only the first call counts. After it, beginFrame and recordDevices return at once and messages
// are dropped.
void RPLRecorder::finish(const RPLSummary& summary) {
  if (mFinished) return;
  mRecord.summary = summary;
  mFinished = true;
  if (mSink) {
    // flush can drop mSink on a failed write, hence the second test.
    flush(true);
    if (mSink && !mSink->write(mEncoder.end(summary))) mSink = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Replaying

class RPLPlayer::Clock : public TMEClock {
 public:
  explicit Clock(RPLPlayer& player) : mPlayer(player) {}
  // Never reads real time; each call returns the next recorded read.
  double now() const override { return mPlayer.nextRead(); }

 private:
  RPLPlayer& mPlayer;
};

RPLPlayer::RPLPlayer(RPLRecord record) : mRecord(std::move(record)), mClock(std::make_unique<Clock>(*this)) {
  // A record has at least the frame before the first pump.
  if (mRecord.frames.empty()) mRecord.frames.emplace_back();
}

RPLPlayer::~RPLPlayer() = default;

TMEClock& RPLPlayer::clock() {
  return *mClock;
}

// Keeps only the first divergence, with the frame it happened in; later ones, and any after finish
// or past a cut, are ignored.
void RPLPlayer::diverge(const std::string& what) {
  // Past the cut of a record cut short, nothing more is recorded to follow.
  if (mFinished || mRanPastCut || !mDivergence.empty()) return;
  mDivergence = "frame " + std::to_string(mFrame) + ": " + what;
}

// When the program reads the clock more often than recorded, this repeats the last value returned
// and records a divergence.
double RPLPlayer::nextRead() {
  const std::vector<std::int64_t>& reads = current().clockReads;
  if (mRead < reads.size()) {
    mLastRead = rplSeconds(reads[mRead++]);
  } else {
    diverge("more clock reads than the " + std::to_string(reads.size()) + " recorded");
  }
  return mLastRead;
}

// Returns false when no frame is left. A cut-short record then marks the run as past the cut,
// which silences later divergences; otherwise running on is a divergence.
bool RPLPlayer::beginFrame() {
  if (!hasNextFrame()) {
    if (mRecord.cutShort) {
      mRanPastCut = true;
    } else {
      diverge("the program runs on after the recorded frames");
    }
    return false;
  }
  // Fewer reads than recorded in the ending frame is a divergence too, so both too many and too
  // few are caught.
  if (mRead < current().clockReads.size()) {
    diverge(std::to_string(mRead) + " clock reads of the " + std::to_string(current().clockReads.size()) +
            " recorded");
  }
  ++mFrame;
  mRead = 0;
  return true;
}

// With no window or no handler chain, this frame's messages are skipped; handler return values are
// ignored.
void RPLPlayer::deliverMessages(EGCWindow* window) {
  EGCMessageHandler* h = window ? window->messageHandlers() : nullptr;
  if (!h) return;
  for (const RPLMessage& m : current().messages) {
    const EGCPoint p{m.x, m.y};
    switch (m.kind) {
      case RPLMessage::ACTIVATE:
        h->onActivate(window);
        break;
      case RPLMessage::ACTIVATE_APPLICATION:
        h->onActivateApplication(window);
        break;
      case RPLMessage::CHARACTER:
        h->onCharacter(window, m.value);
        break;
      case RPLMessage::DESTROY:
        h->onDestroy(window);
        break;
      case RPLMessage::DEACTIVATE:
        h->onDeactivate(window);
        break;
      case RPLMessage::DEACTIVATE_APPLICATION:
        h->onDeactivateApplication(window);
        break;
      case RPLMessage::KEY_DOWN:
        h->onKeyDown(window, m.value);
        break;
      case RPLMessage::KEY_UP:
        h->onKeyUp(window, m.value);
        break;
      case RPLMessage::LEFT_BUTTON_DOUBLE_CLICK:
        h->onLeftButtonDoubleClick(window);
        break;
      case RPLMessage::LEFT_BUTTON_DOWN:
        h->onLeftButtonDown(window);
        break;
      case RPLMessage::LEFT_BUTTON_UP:
        h->onLeftButtonUp(window);
        break;
      case RPLMessage::MIDDLE_BUTTON_DOUBLE_CLICK:
        h->onMiddleButtonDoubleClick(window);
        break;
      case RPLMessage::MIDDLE_BUTTON_DOWN:
        h->onMiddleButtonDown(window);
        break;
      case RPLMessage::MIDDLE_BUTTON_UP:
        h->onMiddleButtonUp(window);
        break;
      case RPLMessage::MOUSE_MOVE:
        h->onMouseMove(window, p);
        break;
      case RPLMessage::MOVE:
        h->onMove(window, p);
        break;
      case RPLMessage::PAINT:
        h->onPaint(window);
        break;
      case RPLMessage::RIGHT_BUTTON_DOUBLE_CLICK:
        h->onRightButtonDoubleClick(window);
        break;
      case RPLMessage::RIGHT_BUTTON_DOWN:
        h->onRightButtonDown(window);
        break;
      case RPLMessage::RIGHT_BUTTON_UP:
        h->onRightButtonUp(window);
        break;
      case RPLMessage::SIZE:
        h->onSize(window, p);
        break;
      case RPLMessage::CLOSE:
        h->onClose(window);
        break;
    }
  }
}

// The inverse of recordDevices: it writes the current frame's inputs into devices.
void RPLPlayer::feedDevices(SILHeadlessDevices& devices) const {
  const RPLFrame& frame = current();
  devices.hasFocus = frame.devices.hasFocus;
  devices.dx = frame.dx;
  devices.dy = frame.dy;
  for (int i = 0; i < 3; ++i) devices.buttons[i] = frame.devices.buttons[i];
  // Key 0 reads bit 0, which the recorder always clears.
  for (std::int32_t k = 0; k < SILKey::MAX_KEY_ID; ++k) {
    const auto index = static_cast<std::size_t>(k);
    devices.keys[k] = 0 != (frame.devices.keys[index / 8] & (1u << (index % 8)));
  }
  // The controller is the record's, never SDL's.
  devices.controllerHere = true;
  SILControllerReading& controller = devices.controller;
  // Reset so fields the record does not hold start from defaults.
  controller = SILControllerReading{};
  controller.connected = frame.devices.controller.connected;
  controller.connectionID = frame.devices.controller.connectionID;
  controller.name = frame.devices.controller.name;
  for (std::size_t b = 0; b < RPL_CONTROLLER_BUTTONS; ++b)
    controller.buttons[b + 1] = 0 != (frame.devices.controller.buttons & (1u << b));
  for (std::size_t a = 0; a < RPL_CONTROLLER_AXES; ++a) controller.axes[a + 1] = frame.devices.controller.axes[a];
}
