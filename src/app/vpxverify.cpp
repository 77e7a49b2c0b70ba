#include "app/vpxverify.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/vpxconsoleoverlay.h"
#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/eglboot.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "game/vpxgamerecord.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "net/vpxworld.h"
#include "platform/platform.h"
#include "rpl/rplfile.h"
#include "rpl/rplformat.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"
#include "ssl/sslrecording.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;
// The sound library keeps every call it is asked for; a long game's are let go now and then.
constexpr std::int64_t SOUND_CALLS_KEPT = 4096;

void post(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}

// An environment variable set for as long as the object lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : mName(name) {
    if (const char* before = std::getenv(name)) mBefore = before;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (mBefore) {
      setenv(mName, mBefore->c_str(), 1);
    } else {
      unsetenv(mName);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* mName;
  std::optional<std::string> mBefore;
};

// The modules the game needs, and nothing around it: no intro, menu, hall of fame or
// coordinator, so that the only machine the frames' events reach is the game's.
class GameAlone {
 public:
  GameAlone() : mVideo("SDL_VIDEODRIVER", "offscreen") {
    silHeadlessDevices() = SILHeadlessDevices{};
    openPlatform("Vorplex verify", 0,
                 EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION,
                                            RECORDING_IMPLEMENTATION});
    openEvents();
    openInput();
    openGraphics(graphicsLibrary(), window(), VPXDevices::WINDOW_DEVICE_ID);
    openSounds(soundLibrary());
    openConsole();
    openGame();
    eca::tick(FRAME);  // the modules' own start-up messages
  }
  ~GameAlone() {
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(FRAME);
    }
    eca::clearMessages();
    clearSSLRecordedCalls();
    closeGame();
    closeConsole();
    closeSounds();
    closeGraphics();
    closeInput();
    closeEvents();
    closePlatform();
  }
  GameAlone(const GameAlone&) = delete;
  GameAlone& operator=(const GameAlone&) = delete;

 private:
  ScopedVariable mVideo;
};

std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

}  // namespace

VPXVerifyResult verifyGameRecord(const RPLGameRecord& record) {
  VPXVerifyResult result;
  {
    GameAlone game;
    startGamePlayback(record);
    post(VPXEventIDs::GAME_BEGIN);
    eca::tick(FRAME);
    // One tick a frame; a game that would go on past its record's ticks has left it.
    const std::int64_t limit = static_cast<std::int64_t>(record.ticks.size()) + 2;
    for (std::int64_t frame = 0; frame < limit; ++frame) {
      const VPXPlayback& playback = gamePlayback();
      if (playback.finished || !playback.divergence.empty()) break;
      post(VPXEventIDs::UPDATE);
      post(VPXEventIDs::POLL);
      eca::tick(FRAME);
      if (frame % SOUND_CALLS_KEPT == 0) clearSSLRecordedCalls();
    }
    const VPXPlayback playback = gamePlayback();
    stopGamePlayback();
    result.ticks = playback.ticks;
    result.score = playback.finished ? playback.score : gameScore().value();
    result.fieldHash = playback.finished ? playback.fieldHash : gameFieldHash();
    // A record cut short is played to its cut, where it has nothing more to say.
    if (!record.ended && playback.divergence.find("where the record ends") != std::string::npos) {
      result.why = "the record was cut short after tick " + std::to_string(record.ticks.size()) + ": it proves no score";
    } else if (!playback.divergence.empty()) {
      result.why = playback.divergence;
    } else if (!record.ended) {
      result.why = "the record was cut short after tick " + std::to_string(record.ticks.size()) + ": it proves no score";
    } else if (!playback.finished) {
      result.why = "the game did not end where the record does";
    } else if (playback.score != record.end.score) {
      result.why = "the game ends with " + std::to_string(playback.score) + " points, the record says " +
                   std::to_string(record.end.score);
    } else if (playback.fieldHash != record.end.fieldHash) {
      result.why = "the game ends with another field (" + hex(playback.fieldHash) + ") than the record's (" +
                   hex(record.end.fieldHash) + ")";
    } else if (playback.ticks != record.end.ticks) {
      result.why = "the game took " + std::to_string(playback.ticks) + " ticks, the record " +
                   std::to_string(record.end.ticks);
    } else {
      result.verified = true;
    }
  }
  return result;
}

int runVerify(const std::string& path) {
  // A file's name is the player's or anyone's: printed, it is escaped like the rest.
  const std::string shown = dbg::printable(path);
  std::string error;
  std::vector<std::uint8_t> bytes;
  if (!rplReadFile(path, RPL_MAX_RECORD_BYTES, bytes, error)) {
    std::fprintf(stderr, "vorplex: cannot verify %s: %s\n", shown.c_str(), dbg::printable(error).c_str());
    return 1;
  }
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  if (!read.ok) {
    std::fprintf(stderr, "vorplex: cannot verify %s: %s\n", shown.c_str(), dbg::printable(read.error).c_str());
    return 1;
  }
  VPXVerifyResult result;
  try {
    result = verifyGameRecord(read.record);
  } catch (const DBGException& e) {
    // A record that takes the game where no input can: said as any other failure.
    std::fprintf(stderr, "vorplex: %s does not hold: the game stopped (%s)\n", shown.c_str(),
                 dbg::printable(e.description()).c_str());
    return 1;
  }
  if (!result.verified) {
    std::fprintf(stderr, "vorplex: %s does not hold: %s\n", shown.c_str(), dbg::printable(result.why).c_str());
    return 1;
  }
  // The reader refuses names no name entry types; what it lets through is printed escaped all the
  // same, so that no file can ever write to the terminal.
  const std::string name = dbg::printable(read.record.end.name);
  std::printf("verified: %s %" PRId32 " (%" PRId64 " frames)\n", name.empty() ? "-" : name.c_str(), result.score,
              result.ticks);
  std::fflush(stdout);
  return 0;
}

bool verifyGameFileApart(const std::string& program, const std::string& path) {
  // Another process: the proof opens a game of its own, which cannot live beside this one's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string option = "--verify";
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()),
                             const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool loadGameToWatch(const std::string& where, const std::string& program, RPLGameRecord& game, std::string& why) {
  std::string error;
  std::vector<std::uint8_t> bytes;
  const bool web = isWebAddress(where);
  const bool fetched = web ? fetchFrom(where, RPL_MAX_RECORD_BYTES, bytes, error)
                           : rplReadFile(where, RPL_MAX_RECORD_BYTES, bytes, error);
  if (!fetched) {
    why = dbg::printable(error);
    return false;
  }
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  if (!read.ok) {
    why = dbg::printable(read.error);
    return false;
  }
  // The proof runs apart, on a file: what came over the web is put in one for it.
  std::string path = where;
  if (web) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/vorplex-watch-XXXXXX";
    const int descriptor = ::mkstemp(pattern.data());
    bool written = descriptor >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
      const ssize_t n = ::write(descriptor, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR) continue;
      written = n > 0;
      if (written) at += static_cast<std::size_t>(n);
    }
    if (descriptor >= 0) ::close(descriptor);
    if (!written) {
      if (descriptor >= 0) ::unlink(pattern.c_str());
      why = "cannot keep the game for its proof";
      return false;
    }
    path = pattern;
  }
  const bool holds = verifyGameFileApart(program, path);
  if (web) ::unlink(path.c_str());
  if (!holds) {
    why = "it does not hold (vorplex --verify says why)";
    return false;
  }
  game = read.record;
  return true;
}
