// The games kept with the hall of fame: one game record (rpl/rplgame.h) for each entry that has
// one, in the table's folder as game-FINGERPRINT.vpg. The table's two-line records say nothing
// of them; an entry and its game are matched by content, the record's end holding the entry's
// name and score (and its start an id of its own), so the link needs no file of its own and
// survives restarts, and a name or a score that appears twice is still one game each. Games that
// belong to no entry are removed whenever the table is stored, so nothing accumulates.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "rpl/rplfile.h"
#include "rpl/rplformat.h"
#include "screens/vpxscore.h"
#include "game/vpxgamerecord.h"
#include "vpxscoreimp.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* GAME_PREFIX = "game-";
constexpr const char* GAME_SUFFIX = ".vpg";
constexpr const char* TEMPORARY_SUFFIX = ".tmp-";

fs::path folderOf(const std::string& tablePath) {
  const fs::path table = vpxscore::realTablePath(tablePath);
  return table.has_parent_path() ? table.parent_path() : fs::path(".");
}

bool isGameFileName(const std::string& name) {
  const std::size_t prefix = std::strlen(GAME_PREFIX);
  const std::size_t suffix = std::strlen(GAME_SUFFIX);
  return name.size() == prefix + 16 + suffix && name.compare(0, prefix, GAME_PREFIX) == 0 &&
         name.compare(name.size() - suffix, suffix, GAME_SUFFIX) == 0;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

struct KeptGame {
  fs::path path;
  std::string name;
  std::int32_t score = 0;
  bool used = false;
};

// The readable, ended game records of the folder, in the order of their file names.
std::vector<KeptGame> keptGames(const fs::path& folder) {
  std::vector<KeptGame> games;
  std::error_code code;
  fs::directory_iterator it(folder, code);
  if (code) return games;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!isGameFileName(name)) continue;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!rplReadFile(entry.path().string(), RPL_MAX_RECORD_BYTES, bytes, error)) continue;
    const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
    // A damaged game is left where it is (it is not the game's to remove) and marks nothing.
    if (!read.ok || !read.record.ended) continue;
    games.push_back(KeptGame{entry.path(), read.record.end.name, read.record.end.score});
  }
  std::sort(games.begin(), games.end(), [](const KeptGame& a, const KeptGame& b) { return a.path < b.path; });
  return games;
}

}  // namespace

namespace vpxscore {

std::string keepGame(const std::string& tablePath, const RPLGameRecord& game, const std::string& name,
                     std::int32_t score, std::string& error) {
  if (!game.ended) {
    error = "the game has no end";
    return "";
  }
  RPLGameRecord kept = game;
  kept.end.name = name.substr(0, RPL_GAME_MAX_NAME);
  kept.end.score = score;
  const std::vector<std::uint8_t> bytes = writeGameRecord(kept);
  if (bytes.size() > RPL_MAX_RECORD_BYTES) {
    error = "the game is too long to keep";
    return "";
  }
  const fs::path folder = folderOf(tablePath);
  const fs::path target = folder / (std::string(GAME_PREFIX) + rplGameFingerprint(bytes) + GAME_SUFFIX);
  std::string temporary = target.string() + TEMPORARY_SUFFIX + "XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + std::strerror(errno);
    return "";
  }
  ::fchmod(fd, 0644);
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temporary + ": " + std::strerror(errno);
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = "cannot keep " + target.string() + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return "";
  }
  return target.string();
}

std::vector<std::string> matchKeptGames(const std::string& tablePath, const std::vector<VPXScoreEntry>& table,
                                        bool prune) {
  std::vector<std::string> paths(table.size());
  if (tablePath.empty()) return paths;
  std::vector<KeptGame> games = keptGames(folderOf(tablePath));
  for (std::size_t rank = 0; rank < table.size(); ++rank) {
    for (KeptGame& game : games) {
      if (game.used || game.name != table[rank].name || game.score != table[rank].score) continue;
      game.used = true;
      paths[rank] = game.path.string();
      break;
    }
  }
  if (prune) {
    std::error_code code;
    for (const KeptGame& game : games) {
      if (!game.used) fs::remove(game.path, code);
    }
    // The removals and the new game last as the table does.
    const int folderFD = ::open(folderOf(tablePath).c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFD >= 0) {
      ::fsync(folderFD);
      ::close(folderFD);
    }
  }
  return paths;
}

void removeStaleGameTemporaries(const std::string& tablePath) {
  std::error_code code;
  fs::directory_iterator it(folderOf(tablePath), code);
  if (code) return;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    const std::size_t at = name.find(TEMPORARY_SUFFIX);
    if (at == std::string::npos || name.size() != at + std::strlen(TEMPORARY_SUFFIX) + 6) continue;
    if (isGameFileName(name.substr(0, at))) fs::remove(entry.path(), code);
  }
}

}  // namespace vpxscore
