#include "app/vpxreplay.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <functional>
#include <utility>

#include "app/vpxcoordinator.h"
#include "app/vpxlibrarylogs.h"
#include "app/vpxmain.h"
#include "dbg/dbg.h"
#include "egc/egcsdl.h"
#include "game/vpxgame.h"
#include "game/vpxgamerecord.h"
#include "rnd/rnd.h"
#include "rpl/rplfile.h"
#include "rpl/rplsession.h"
#include "hof/vpxscorefile.h"
#include "screens/vpxscore.h"
#include "screens/vpxwatch.h"
#include "sil/sil.h"
#include "sil/silheadless.h"
#include "sil/silrecording.h"
#include "tme/tme.h"

DBG_SOURCE("vpxreplay");

namespace {

// The clock the modules are given while a game is recorded or replayed. It lives as long as the
// process, so that the samplers made on it (the main loop's keeps its clock for good) never
// read a recorder or player that has gone; between sessions it is the monotonic clock.
class SessionClock : public TMEClock {
 public:
  double now() const override { return mSession ? mSession->now() : TMEClock::now(); }
  void setSession(TMEClock* session) { mSession = session; }

 private:
  TMEClock* mSession = nullptr;
};

SessionClock& sessionClock() {
  static SessionClock clock;
  return clock;
}

// Puts the session's clock in tme::clock()'s place for the lifetime of the object.
class InstalledSessionClock {
 public:
  explicit InstalledSessionClock(TMEClock& session) : mInstalled(sessionClock()) {
    sessionClock().setSession(&session);
  }
  ~InstalledSessionClock() { sessionClock().setSession(nullptr); }
  InstalledSessionClock(const InstalledSessionClock&) = delete;
  InstalledSessionClock& operator=(const InstalledSessionClock&) = delete;

 private:
  TMEScopedClock mInstalled;
};

// The game version a record names: the part of the product name after "Vorplex ".
std::string gameVersion() {
  const std::string product = PRODUCT_NAME;
  const std::size_t space = product.rfind(' ');
  return space == std::string::npos ? product : product.substr(space + 1);
}

// The program's services, counting the frames presented: what a record's summary and a replay's
// result give as frames drawn.
class FrameCountingServices : public VPXProgramServices {
 public:
  void present() override {
    VPXProgramServices::present();
    ++mFrames;
  }
  std::int64_t frames() const { return mFrames; }

 private:
  std::int64_t mFrames = 0;
};

// The main loop on the real platform, every answer written down.
class RecordingServices : public FrameCountingServices {
 public:
  RecordingServices(RPLRecorder& recorder, const std::function<void()>& afterPresent)
      : mRecorder(recorder), mAfterPresent(afterPresent), mRealWaiter(mRealClock) {}

  void present() override {
    FrameCountingServices::present();
    if (mAfterPresent) mAfterPresent();
  }

  // The platform's pump in two steps: what the window's events say is written down; what the
  // input library's update sends (the controller's keys) is the program's own, and a replay
  // sends it again from the recorded controller.
  void pumpMessages() override {
    mRecorder.beginFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event)) dispatchSDLEvent(event);
    mRecorder.muteMessages(true);
    inputLibrary()->update();
    mRecorder.muteMessages(false);
    moveLibraryLinesToTrace();
    mRecorder.recordDevices(silRecordedDevices());
  }
  std::int32_t windowState() override {
    const std::int32_t state = VPXProgramServices::windowState();
    mRecorder.recordWindowState(state);
    return state;
  }
  std::int32_t graphicsState() override {
    const std::int32_t state = VPXProgramServices::graphicsState();
    mRecorder.recordGraphicsState(state);
    return state;
  }
  std::int32_t refreshRate() override {
    const std::int32_t rate = VPXProgramServices::refreshRate();
    mRecorder.recordRefreshRate(rate);
    return rate;
  }
  // The wait itself reads an unrecorded clock: it has no outcome but the time that passed, which
  // the next recorded read shows.
  void waitUntil(double time) override { mRealWaiter.waitUntil(time); }

 private:
  RPLRecorder& mRecorder;
  std::function<void()> mAfterPresent;
  TMEClock mRealClock;
  TMEWaiter mRealWaiter;
};

bool isCloseRequest(const SDL_Event& event) {
  return event.type == SDL_QUIT ||
         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
}

// The main loop on the record: the messages, devices and states come from it; of the desktop's
// own events only a close request reaches the program.
class ReplayServices : public FrameCountingServices {
 public:
  ReplayServices(RPLPlayer& player, const std::function<void()>& afterPresent)
      : mPlayer(player), mAfterPresent(afterPresent) {}

  void present() override {
    FrameCountingServices::present();
    if (mAfterPresent) mAfterPresent();
  }

  void pumpMessages() override {
    // A replay that departed from its record ends at once, as one at the record's end does:
    // what follows would be the program on inputs nobody gave it.
    const bool more = mPlayer.beginFrame() && !mPlayer.diverged();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (!isCloseRequest(event)) continue;
      mInterrupted = true;
      dispatchSDLEvent(event);
    }
    if (more) {
      mPlayer.deliverMessages(window());
    } else if (!mClosed && !mInterrupted) {
      // The program did not end where the recorded one did: end it as a closed window would.
      mClosed = true;
      if (EGCMessageHandler* handlers = window()->messageHandlers()) handlers->onClose(window());
    }
    mPlayer.feedDevices(silHeadlessDevices());
    inputLibrary()->update();
    moveLibraryLinesToTrace();
  }
  std::int32_t windowState() override { return mPlayer.windowState(); }
  std::int32_t graphicsState() override { return mPlayer.graphicsState(); }
  std::int32_t refreshRate() override { return mPlayer.refreshRate(); }
  // The recorded wait read no clock; the replay need not wait for anything.
  void waitUntil(double) override {}
  // A device lost in the record was the recording machine's. The replay's own is closed and
  // opened again only when it cannot draw itself: a record may say "down" at every frame, and
  // opening a device takes a good part of a second.
  void closeDevice() override {
    if (graphicsLibrary()->state() == EGL::OPEN) return;
    VPXProgramServices::closeDevice();
    mReopen = true;
  }
  void reopenDevice() override {
    if (!mReopen) return;
    mReopen = false;
    VPXProgramServices::reopenDevice();
  }
  bool interrupted() const { return mInterrupted; }

 private:
  RPLPlayer& mPlayer;
  std::function<void()> mAfterPresent;
  bool mReopen = false;
  bool mInterrupted = false;
  bool mClosed = false;
};

// A data folder of the replay's own, holding the hall of fame the recording started on, in
// $XDG_DATA_HOME's place for as long as the replay runs.
class ScratchDataHome {
 public:
  ScratchDataHome(const RPLRecord& record, bool withScoreTable) {
    const char* before = std::getenv("XDG_DATA_HOME");
    if (before) mBefore = before;
    std::string pattern = (std::filesystem::temp_directory_path() / "vorplex-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    mFolder = pattern;
    std::error_code code;
    std::filesystem::create_directories(mFolder / "vorplex", code);
    setenv("XDG_DATA_HOME", mFolder.c_str(), 1);
    if (record.hasScoreTable && withScoreTable) {
      std::ofstream file(scoreFilePath(), std::ios::binary);
      file.write(record.scoreTable.data(), static_cast<std::streamsize>(record.scoreTable.size()));
    }
  }
  ~ScratchDataHome() {
    if (mFolder.empty()) return;
    if (mBefore) {
      setenv("XDG_DATA_HOME", mBefore->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    std::error_code code;
    std::filesystem::remove_all(mFolder, code);
  }
  ScratchDataHome(const ScratchDataHome&) = delete;
  ScratchDataHome& operator=(const ScratchDataHome&) = delete;
  bool ok() const { return !mFolder.empty(); }

 private:
  std::optional<std::string> mBefore;
  std::filesystem::path mFolder;
};

// Watching kept games switched off while it lives: they are files no record holds.
class WatchingOff {
 public:
  WatchingOff() { allowWatching(false); }
  ~WatchingOff() { allowWatching(true); }
  WatchingOff(const WatchingOff&) = delete;
  WatchingOff& operator=(const WatchingOff&) = delete;
};

}  // namespace

RPLRecord recordGame(std::int32_t startDeviceID, EGCPlatformImplementations implementations, RPLRecordSink* sink,
                     const std::function<void()>& afterPresent) {
  std::string unused;
  // The hall of fame as the game is about to read it; a folder or a pipe in its place is none.
  std::vector<std::uint8_t> tableBytes;
  const bool hasTable = rplReadFile(scoreFilePath(), RPL_MAX_CHUNK_PAYLOAD / 2, tableBytes, unused);
  implementations.input = RECORDING_INPUT_IMPLEMENTATION;
  implementations.hasSeed = true;
  implementations.seed = makeSeed(0x2FF);
  RPLRecorder recorder(gameVersion(), implementations.seed, hasTable, std::string(tableBytes.begin(), tableBytes.end()),
                       sink);
  // Not even the record's start could be kept (the sink said why): no game is played for nothing.
  if (sink && !recorder.writing()) return recorder.record();
  // Before start-up: the modules' samplers keep the clock they are made on.
  InstalledSessionClock clock(recorder.clock());
  WatchingOff watchingOff;
  startUp(startDeviceID, {}, implementations);
  window()->addMessageHandler(&recorder.messageHandler());
  RecordingServices services(recorder, afterPresent);
  runMainLoop(services);
  recorder.finish(RPLSummary{services.frames(), gameScore().value(), gameFieldHash()});
  window()->removeMessageHandler(&recorder.messageHandler());
  shutDown();
  return recorder.record();
}

// Why the hall of fame a record started on would not read, or null when it reads.
const char* damagedScoreTable(const RPLRecord& record) {
  if (!record.hasScoreTable) return nullptr;
  std::istringstream text(record.scoreTable);
  std::vector<VPXScoreEntry> entries;
  return readScoreEntries(text, entries);
}

VPXReplayResult replayRecord(const RPLRecord& record, std::int32_t startDeviceID,
                             EGCPlatformImplementations implementations, const std::function<void()>& afterPresent) {
  // A damaged table is left out: the game plays on its starting table, as the recorded one did
  // on finding it damaged, and no line names the replay's own folder.
  ScratchDataHome dataHome(record, !damagedScoreTable(record));
  // Never on the player's own hall of fame.
  if (!dataHome.ok()) DBG_ERROR("No folder for the replay's hall of fame.");
  implementations.input = HEADLESS_INPUT_IMPLEMENTATION;
  implementations.hasSeed = true;
  implementations.seed = record.seed;
  silHeadlessDevices() = SILHeadlessDevices{};
  silHeadlessDevices().controllerHere = true;  // from the first update on, never a live controller
  RPLPlayer player(record);
  InstalledSessionClock clock(player.clock());
  WatchingOff watchingOff;
  startUp(startDeviceID, {}, implementations);
  ReplayServices services(player, afterPresent);
  runMainLoop(services);
  player.finish();
  VPXReplayResult result;
  result.frames = services.frames();
  result.score = gameScore().value();
  result.fieldHash = gameFieldHash();
  result.interrupted = services.interrupted();
  if (!result.interrupted) {
    result.divergence = player.divergence();
    if (result.divergence.empty() && player.ranPastCut()) result.cutShortAfter = record.frames.size();
    if (result.divergence.empty() && !player.ranPastCut() && player.hasNextFrame())
      result.divergence = "the program ended at frame " + std::to_string(player.frameIndex()) + " of " +
                          std::to_string(record.frames.size());
  }
  shutDown();
  silHeadlessDevices() = SILHeadlessDevices{};
  return result;
}

std::string replayLine(const VPXReplayResult& result) {
  char text[128];
  std::snprintf(text, sizeof text, "replay: frames=%" PRId64 " score=%" PRId32 " field=%016" PRIx64, result.frames,
                result.score, result.fieldHash);
  return text;
}

namespace {

// The record file, written as the game goes. A failure is said at once, on standard error; what
// was written before it stays, and replays as a record cut short.
class FileSink : public RPLRecordSink {
 public:
  explicit FileSink(std::string path) : mPath(std::move(path)) {}
  bool open() {
    std::string error;
    if (mFile.open(mPath, error)) return true;
    say(error);
    return false;
  }
  bool write(std::span<const std::uint8_t> bytes) override {
    std::string error;
    if (mFile.append(bytes, RPL_MAX_RECORD_BYTES, error)) return true;
    stop(error);
    return false;
  }
  void stop(const std::string& why) override {
    say(why + "; the record keeps what was written before and replays up to there");
  }
  // Closes the file; false when anything went wrong on the way.
  bool close() {
    std::string error;
    if (!mFile.close(error)) say(error);
    return !mFailed;
  }

 private:
  void say(const std::string& what) {
    mFailed = true;
    std::fprintf(stderr, "vorplex: cannot record to %s: %s\n", mPath.c_str(), what.c_str());
    std::fflush(stderr);
  }

  std::string mPath;
  RPLFileWriter mFile;
  bool mFailed = false;
};

}  // namespace

int runRecording(const std::string& path, std::int32_t startDeviceID, const std::function<void()>& afterPresent) {
  // Opened, and the record's start written, before the game: nobody plays a game that cannot be
  // kept.
  FileSink sink(path);
  if (!sink.open()) return 1;
  recordGame(startDeviceID, {}, &sink, afterPresent);
  return sink.close() ? 0 : 1;
}

int runReplay(const std::string& path, std::int32_t startDeviceID) {
  std::string error;
  std::vector<std::uint8_t> bytes;
  if (!rplReadFile(path, RPL_MAX_RECORD_BYTES, bytes, error)) {
    std::fprintf(stderr, "vorplex: cannot replay %s: %s\n", dbg::printable(path).c_str(), error.c_str());
    return 1;
  }
  const RPLReadResult read = readRecord(bytes, gameVersion());
  if (!read.ok) {
    std::fprintf(stderr, "vorplex: cannot replay %s: %s\n", dbg::printable(path).c_str(), read.error.c_str());
    return 1;
  }
  if (const char* failure = damagedScoreTable(read.record)) {
    std::fprintf(stderr,
                 "vorplex: the hall of fame recorded in %s is damaged (%s); the replay plays on the starting table\n",
                 dbg::printable(path).c_str(), failure);
  }
  const VPXReplayResult result = replayRecord(read.record, startDeviceID);
  std::printf("%s\n", replayLine(result).c_str());
  std::fflush(stdout);
  if (!result.divergence.empty()) {
    std::fprintf(stderr, "vorplex: the replay of %s did not follow the record (%s)\n", dbg::printable(path).c_str(),
                 result.divergence.c_str());
    return 1;
  }
  if (result.cutShortAfter > 0) {
    std::fprintf(stderr, "vorplex: the record %s was cut short after frame %zu; the replay ends there\n", dbg::printable(path).c_str(),
                 result.cutShortAfter - 1);
    return 1;
  }
  const RPLSummary& recorded = read.record.summary;
  if (!result.interrupted &&
      (result.frames != recorded.framesDrawn || result.score != recorded.score || result.fieldHash != recorded.fieldHash)) {
    std::fprintf(stderr,
                 "vorplex: the replay of %s ended otherwise than the recorded game "
                 "(frames=%" PRId64 " score=%" PRId32 " field=%016" PRIx64 ")\n",
                 dbg::printable(path).c_str(), recorded.framesDrawn, recorded.score, recorded.fieldHash);
    return 1;
  }
  return 0;
}
