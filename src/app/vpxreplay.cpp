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
#include <utility>

#include "app/vpxcoordinator.h"
#include "app/vpxlibrarylogs.h"
#include "app/vpxmain.h"
#include "dbg/dbg.h"
#include "egc/egcsdl.h"
#include "game/vpxgame.h"
#include "rnd/rnd.h"
#include "rpl/rplsession.h"
#include "screens/vpxscore.h"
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
  explicit RecordingServices(RPLRecorder& recorder) : mRecorder(recorder), mRealWaiter(mRealClock) {}

  void pumpMessages() override {
    mRecorder.beginFrame();
    VPXProgramServices::pumpMessages();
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
  explicit ReplayServices(RPLPlayer& player) : mPlayer(player) {}

  void pumpMessages() override {
    const bool more = mPlayer.beginFrame();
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
  bool interrupted() const { return mInterrupted; }

 private:
  RPLPlayer& mPlayer;
  bool mInterrupted = false;
  bool mClosed = false;
};

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// A data folder of the replay's own, holding the hall of fame the recording started on, in
// $XDG_DATA_HOME's place for as long as the replay runs.
class ScratchDataHome {
 public:
  explicit ScratchDataHome(const RPLRecord& record) {
    const char* before = std::getenv("XDG_DATA_HOME");
    if (before) mBefore = before;
    std::string pattern = (std::filesystem::temp_directory_path() / "vorplex-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    mFolder = pattern;
    std::error_code code;
    std::filesystem::create_directories(mFolder / "vorplex", code);
    setenv("XDG_DATA_HOME", mFolder.c_str(), 1);
    if (record.hasScoreTable) {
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

}  // namespace

std::uint64_t fieldHash() {
  std::uint64_t hash = RPL_FNV_OFFSET;
  for (const std::array<double, 2>& p : fieldBodyPositions()) hash = rplFNV1a(hash, p.data(), sizeof(double) * 2);
  return hash;
}

RPLRecord recordGame(std::int32_t startDeviceID, EGCPlatformImplementations implementations) {
  std::string scoreTable;
  std::string unused;
  const std::optional<std::string> table = readWholeFile(scoreFilePath(), unused);
  implementations.input = RECORDING_INPUT_IMPLEMENTATION;
  implementations.hasSeed = true;
  implementations.seed = makeSeed(0x2FF);
  RPLRecorder recorder(gameVersion(), implementations.seed, table.has_value(), table.value_or(""));
  // Before start-up: the modules' samplers keep the clock they are made on.
  InstalledSessionClock clock(recorder.clock());
  startUp(startDeviceID, {}, implementations);
  window()->addMessageHandler(&recorder.messageHandler());
  RecordingServices services(recorder);
  runMainLoop(services);
  recorder.finish(RPLSummary{services.frames(), gameScore().value(), fieldHash()});
  window()->removeMessageHandler(&recorder.messageHandler());
  shutDown();
  return recorder.record();
}

VPXReplayResult replayRecord(const RPLRecord& record, std::int32_t startDeviceID,
                             EGCPlatformImplementations implementations) {
  ScratchDataHome dataHome(record);
  // Never on the player's own hall of fame.
  if (!dataHome.ok()) DBG_ERROR("No folder for the replay's hall of fame.");
  implementations.input = HEADLESS_INPUT_IMPLEMENTATION;
  implementations.hasSeed = true;
  implementations.seed = record.seed;
  silHeadlessDevices() = SILHeadlessDevices{};
  RPLPlayer player(record);
  InstalledSessionClock clock(player.clock());
  startUp(startDeviceID, {}, implementations);
  ReplayServices services(player);
  runMainLoop(services);
  player.finish();
  VPXReplayResult result;
  result.frames = services.frames();
  result.score = gameScore().value();
  result.fieldHash = fieldHash();
  result.interrupted = services.interrupted();
  if (!result.interrupted) {
    result.divergence = player.divergence();
    if (result.divergence.empty() && player.hasNextFrame())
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

int runRecording(const std::string& path, std::int32_t startDeviceID) {
  // Asked before the game, so that nobody plays a game that cannot be kept.
  {
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe.is_open()) {
      std::fprintf(stderr, "vorplex: cannot record to %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  const RPLRecord record = recordGame(startDeviceID);
  const std::vector<std::uint8_t> bytes = writeRecord(record);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "vorplex: cannot record to %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

int runReplay(const std::string& path, std::int32_t startDeviceID) {
  std::string error;
  const std::optional<std::string> bytes = readWholeFile(path, error);
  if (!bytes) {
    std::fprintf(stderr, "vorplex: cannot replay %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  const RPLReadResult read = readRecord(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), gameVersion());
  if (!read.ok) {
    std::fprintf(stderr, "vorplex: cannot replay %s: %s\n", path.c_str(), read.error.c_str());
    return 1;
  }
  const VPXReplayResult result = replayRecord(read.record, startDeviceID);
  std::printf("%s\n", replayLine(result).c_str());
  std::fflush(stdout);
  if (!result.divergence.empty()) {
    std::fprintf(stderr, "vorplex: the replay of %s did not follow the record (%s)\n", path.c_str(),
                 result.divergence.c_str());
    return 1;
  }
  const RPLSummary& recorded = read.record.summary;
  if (!result.interrupted &&
      (result.frames != recorded.framesDrawn || result.score != recorded.score || result.fieldHash != recorded.fieldHash)) {
    std::fprintf(stderr,
                 "vorplex: the replay of %s ended otherwise than the recorded game "
                 "(frames=%" PRId64 " score=%" PRId32 " field=%016" PRIx64 ")\n",
                 path.c_str(), recorded.framesDrawn, recorded.score, recorded.fieldHash);
    return 1;
  }
  return 0;
}
