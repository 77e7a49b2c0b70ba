#include "rpl/rplsession.h"

#include <chrono>
#include <utility>

namespace {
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
  bool add(RPLMessage::Kind kind, std::int32_t value = 0, EGCPoint p = {}) {
    if (!mRecorder.mFinished) mRecorder.current().messages.push_back(RPLMessage{kind, value, p.x, p.y});
    return false;
  }

  RPLRecorder& mRecorder;
};

RPLRecorder::RPLRecorder(const std::string& gameVersion, std::uint32_t seed, bool hasScoreTable,
                         const std::string& scoreTable)
    : mClock(std::make_unique<Clock>(*this)), mHandler(std::make_unique<Handler>(*this)) {
  mRecord.gameVersion = gameVersion;
  mRecord.seed = seed;
  mRecord.hasScoreTable = hasScoreTable;
  mRecord.scoreTable = hasScoreTable ? scoreTable : std::string();
  mRecord.frames.emplace_back();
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
  RPLFrame next;
  // The loop reads its states once per pass; until it reads them again they stay.
  next.windowState = current().windowState;
  next.graphicsState = current().graphicsState;
  next.refreshRate = current().refreshRate;
  next.devices = current().devices;
  mRecord.frames.push_back(std::move(next));
}

void RPLRecorder::recordDevices(const SILHeadlessDevices& devices) {
  if (mFinished) return;
  RPLFrame& frame = current();
  frame.dx = devices.dx;
  frame.dy = devices.dy;
  frame.devices.hasFocus = devices.hasFocus;
  for (int i = 0; i < 3; ++i) frame.devices.buttons[i] = devices.buttons[i];
  for (std::size_t k = 0; k < RPL_KEY_BYTES * 8; ++k) {
    const bool down = k < static_cast<std::size_t>(SILKey::MAX_KEY_ID) && devices.keys[k];
    auto& byte = frame.devices.keys[k / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (k % 8));
    byte = static_cast<std::uint8_t>(down ? (byte | bit) : (byte & ~bit));
  }
}

void RPLRecorder::finish(const RPLSummary& summary) {
  mRecord.summary = summary;
  mFinished = true;
}

// ---------------------------------------------------------------------------------------------
// Replaying

class RPLPlayer::Clock : public TMEClock {
 public:
  explicit Clock(RPLPlayer& player) : mPlayer(player) {}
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

void RPLPlayer::diverge(const std::string& what) {
  if (mFinished || !mDivergence.empty()) return;
  mDivergence = "frame " + std::to_string(mFrame) + ": " + what;
}

double RPLPlayer::nextRead() {
  const std::vector<std::int64_t>& reads = current().clockReads;
  if (mRead < reads.size()) {
    mLastRead = rplSeconds(reads[mRead++]);
  } else {
    diverge("more clock reads than the " + std::to_string(reads.size()) + " recorded");
  }
  return mLastRead;
}

bool RPLPlayer::beginFrame() {
  if (!hasNextFrame()) {
    diverge("the program runs on after the recorded frames");
    return false;
  }
  if (mRead < current().clockReads.size()) {
    diverge(std::to_string(mRead) + " clock reads of the " + std::to_string(current().clockReads.size()) +
            " recorded");
  }
  ++mFrame;
  mRead = 0;
  return true;
}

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

void RPLPlayer::feedDevices(SILHeadlessDevices& devices) const {
  const RPLFrame& frame = current();
  devices.hasFocus = frame.devices.hasFocus;
  devices.dx = frame.dx;
  devices.dy = frame.dy;
  for (int i = 0; i < 3; ++i) devices.buttons[i] = frame.devices.buttons[i];
  for (std::int32_t k = 0; k < SILKey::MAX_KEY_ID; ++k) {
    const auto index = static_cast<std::size_t>(k);
    devices.keys[k] = 0 != (frame.devices.keys[index / 8] & (1u << (index % 8)));
  }
}
