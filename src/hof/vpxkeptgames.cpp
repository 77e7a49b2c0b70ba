// The games kept with the hall of fame (hof/vpxkeptgames.h). Games that belong to no entry are
// removed whenever the table is stored, so nothing accumulates; but only those certain to be
// no entry's, since a kept game lost is lost for good.
#include "hof/vpxkeptgames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include "rpl/rplfile.h"
#include "rpl/rplformat.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* GAME_PREFIX = "game-";
constexpr const char* GAME_SUFFIX = ".vpg";
// How much of a file beside the kept games is read for the entries it might hold: a table is a
// few KiB, and a damaged one put aside holds its records near its start.
constexpr std::size_t TABLE_READ_LIMIT = 256 * 1024;

fs::path folderOf(const std::string& tablePath) {
  const fs::path table = realTablePath(tablePath);
  return table.has_parent_path() ? table.parent_path() : fs::path(".");
}

bool isGameFileName(const std::string& name) {
  const std::size_t prefix = std::strlen(GAME_PREFIX);
  const std::size_t suffix = std::strlen(GAME_SUFFIX);
  return name.size() == prefix + 16 + suffix && name.compare(0, prefix, GAME_PREFIX) == 0 &&
         name.compare(name.size() - suffix, suffix, GAME_SUFFIX) == 0;
}

bool isTemporaryName(const std::string& name) {
  const std::size_t at = name.rfind(RPL_TEMPORARY_SUFFIX);
  return at != std::string::npos && name.size() == at + std::strlen(RPL_TEMPORARY_SUFFIX) + 6;
}

// A kept game's file and what it claims; without gameVersion, whatever game version made it
// (whether to remove it asks only what it claims).
bool readClaim(const fs::path& path, const std::string* gameVersion, vpxscore::VPXKeptGameFile& file) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!rplReadFile(path.string(), RPL_MAX_RECORD_BYTES, bytes, error)) return false;
  const RPLGameReadResult read = readGameRecord(bytes, gameVersion ? *gameVersion : rplGameVersion(bytes));
  // A damaged game is left where it is (it is not the game's to remove) and claims nothing.
  if (!read.ok || !read.record.ended) return false;
  file = vpxscore::VPXKeptGameFile{path.string(), rplGameFingerprint(bytes), read.record.end.name,
                                   read.record.end.score};
  return true;
}

std::vector<vpxscore::VPXKeptGameFile> gameFiles(const fs::path& folder, const std::string* gameVersion) {
  std::vector<vpxscore::VPXKeptGameFile> games;
  std::error_code code;
  fs::directory_iterator it(folder, code);
  if (code) return games;
  for (const fs::directory_entry& entry : it) {
    if (!isGameFileName(entry.path().filename().string())) continue;
    vpxscore::VPXKeptGameFile file;
    if (readClaim(entry.path(), gameVersion, file)) games.push_back(std::move(file));
  }
  std::sort(games.begin(), games.end(),
            [](const vpxscore::VPXKeptGameFile& a, const vpxscore::VPXKeptGameFile& b) { return a.path < b.path; });
  return games;
}

// The first bytes of a regular file, never waiting on a pipe or a device.
bool readStart(const fs::path& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  text.assign(TABLE_READ_LIMIT, '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(have);
  return true;
}

using Claim = std::pair<std::string, std::int32_t>;

// Every name line followed by a score line anywhere in the text, as a table's records are: a
// damaged table's records that still read count as much as a whole table's.
void addRecords(const std::string& text, std::set<Claim>& entries) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::istringstream scoreLine(lines[i + 1]);
    std::int32_t score = 0;
    if (scoreLine >> score) entries.emplace(lines[i], score);
  }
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
  const fs::path target = folderOf(tablePath) / (std::string(GAME_PREFIX) + rplGameFingerprint(bytes) + GAME_SUFFIX);
  if (!rplReplaceFile(target.string(), bytes, error)) return "";
  return target.string();
}

std::vector<VPXKeptGameFile> keptGameFiles(const std::string& tablePath, const std::string& gameVersion) {
  if (tablePath.empty()) return {};
  return gameFiles(folderOf(tablePath), &gameVersion);
}

std::vector<std::string> matchKeptGames(const std::string& tablePath, const std::vector<VPXScoreEntry>& table,
                                        const std::string& gameVersion, VPXKeptGameProofs* proofs) {
  std::vector<std::string> paths(table.size());
  if (tablePath.empty()) return paths;
  std::vector<VPXKeptGameFile> games = keptGameFiles(tablePath, gameVersion);
  const auto proof = [&](const VPXKeptGameFile& game) -> int {  // 1 holds, 0 does not, -1 unknown
    if (!proofs) return -1;
    const auto known = proofs->holds.find(game.fingerprint);
    return known == proofs->holds.end() ? -1 : known->second ? 1 : 0;
  };
  // One name and score at a time: its rows, and the games that claim it and may hold it.
  std::set<Claim> done;
  for (std::size_t first = 0; first < table.size(); ++first) {
    const Claim claim{table[first].name, table[first].score};
    if (!done.insert(claim).second) continue;
    std::vector<std::size_t> rows;
    for (std::size_t rank = first; rank < table.size(); ++rank) {
      if (table[rank].name == claim.first && table[rank].score == claim.second) rows.push_back(rank);
    }
    std::vector<const VPXKeptGameFile*> candidates;
    for (const VPXKeptGameFile& game : games) {
      if (game.name == claim.first && game.score == claim.second && proof(game) != 0) candidates.push_back(&game);
    }
    // More claims than rows: some are not what they say, and file names cannot tell which. Only
    // a game proven to hold the entry takes it, so a forgery named to come first never takes a
    // genuine game's mark.
    const bool contested = candidates.size() > rows.size();
    std::size_t row = 0;
    for (const VPXKeptGameFile* game : candidates) {
      if (row == rows.size()) break;
      if (contested && proof(*game) != 1) {
        if (proofs) proofs->wanted.push_back(*game);
        continue;
      }
      paths[rows[row++]] = game->path;
    }
  }
  return paths;
}

void pruneKeptGames(const std::string& tablePath) {
  if (tablePath.empty()) return;
  const fs::path folder = folderOf(tablePath);
  // The entries of every table the folder holds.
  std::set<Claim> entries;
  std::error_code code;
  fs::directory_iterator it(folder, code);
  if (code) return;
  std::vector<fs::path> gamePaths;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (isGameFileName(name)) {
      gamePaths.push_back(entry.path());
      continue;
    }
    if (isTemporaryName(name)) continue;
    std::string text;
    if (readStart(entry.path(), text)) addRecords(text, entries);
  }
  bool removed = false;
  for (const fs::path& path : gamePaths) {
    VPXKeptGameFile game;
    if (!readClaim(path, nullptr, game)) continue;
    if (entries.count(Claim{game.name, game.score})) continue;
    removed = fs::remove(path, code) || removed;
  }
  // The removals and the new game last as the table does.
  if (removed) rplSyncFolder(folder.string());
}

bool readKeptGame(const std::string& path, const VPXScoreEntry& entry, const std::string& gameVersion,
                  RPLGameRecord& game) {
  if (path.empty()) return false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!rplReadFile(path, RPL_MAX_RECORD_BYTES, bytes, error)) return false;
  RPLGameReadResult read = readGameRecord(bytes, gameVersion);
  if (!read.ok || !read.record.ended || read.record.end.name != entry.name || read.record.end.score != entry.score)
    return false;
  game = std::move(read.record);
  return true;
}

void removeStaleGameTemporaries(const std::string& tablePath) {
  rplRemoveStaleTemporaries(folderOf(tablePath).string(), isGameFileName);
}

}  // namespace vpxscore
