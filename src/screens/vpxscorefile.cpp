// The score file: where it lives, reading and writing its ten two-line records, replacing it
// safely, keeping a damaged one aside and removing the temporaries a killed program left.
#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbg/dbg.h"
#include "screens/vpxscore.h"
#include "vpxscoreimp.h"

DBG_SOURCE("vpxscore");

using vpxscore::say;
using vpxscore::SCORE_FILE_NAME;

namespace {

constexpr const char* ANONYMOUS = "Anonymous";
// The longest name line the reader takes, and how much of a score line's rest it skips.
constexpr std::size_t MAX_LINE_LENGTH = 255;
// Temporary files of a rewrite carry this after the file's name; stale ones from a killed
// program are removed at the next start.
constexpr const char* TEMPORARY_SUFFIX = ".tmp-";

std::string systemError() {
  return std::strerror(errno);
}

// Reads a name line into name, without its line feed and without the CRs before it (every one:
// a name that kept one would lose it the next time the table is saved and read). False, with
// the stream left in that line, when the line is longer than a name can be.
bool readNameLine(std::istream& file, std::string& name) {
  name.clear();
  std::size_t crs = 0;
  for (int c = file.get(); c != std::char_traits<char>::eof() && c != '\n'; c = file.get()) {
    if (c == '\r') {
      if (++crs > MAX_LINE_LENGTH) return false;
      continue;
    }
    // CRs followed by more text were part of the name.
    name.append(crs, '\r');
    crs = 0;
    if (name.size() >= MAX_LINE_LENGTH) return false;
    name.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace

namespace vpxscore {

// The place the table really lives: a symbolic link (to a synced folder, say) is followed, so
// that the table is replaced there and the link is kept.
std::filesystem::path realTablePath(const std::string& path) {
  std::filesystem::path p(path);
  std::error_code code;
  // A bounded walk: a loop of links ends here and is then treated as a file that is not there.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(p, code); ++hops) {
    const std::filesystem::path target = std::filesystem::read_symlink(p, code);
    if (code) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p.lexically_normal();
}

// The table's lock: an exclusive flock on the folder the table lives in, held while a game reads
// the table to change it and until the new one is in place, and while start-up removes
// temporaries. Games that store at once take turns, each on the table the one before left. The
// folder itself is locked so that no lock file is left beside the table. Without the folder
// nothing can be saved there anyway.
ScoreFileLock::ScoreFileLock(const std::filesystem::path& table) {
  const std::filesystem::path folder = table.has_parent_path() ? table.parent_path() : ".";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  mFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mFD < 0) return;
  while (::flock(mFD, LOCK_EX) != 0 && errno == EINTR) {
  }
}

ScoreFileLock::~ScoreFileLock() {
  if (mFD >= 0) ::close(mFD);  // closing releases the lock
}

}  // namespace vpxscore

using vpxscore::realTablePath;
using vpxscore::ScoreFileLock;

void PrintTo(const VPXScoreEntry& entry, std::ostream* out) {
  *out << '"' << entry.name << "\": " << entry.score;
}

std::string scoreFilePath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::filesystem::path folder;
  if (dataHome && dataHome[0] == '/') {
    folder = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      // Without HOME the account's own home folder is the player's; a relative path would put
      // the hall of fame wherever the game happened to be started.
      const struct passwd* account = getpwuid(getuid());
      home = (account && account->pw_dir && account->pw_dir[0] == '/') ? account->pw_dir : nullptr;
    }
    if (!home) return "";
    folder = std::filesystem::path(home) / ".local" / "share";
  }
  return (folder / "vorplex" / SCORE_FILE_NAME).string();
}

const char* readScoreEntries(std::istream& file, std::vector<VPXScoreEntry>& entries) {
  entries.clear();
  while (entries.size() < SCORE_RECORD_COUNT) {
    VPXScoreEntry entry;
    // A line longer than any name is not read to its end: a huge file that is no table is put
    // aside at once instead of being taken into memory first.
    if (!readNameLine(file, entry.name)) return "\"Name fits its line.\" && (name.size() <= 255)";
    file >> entry.score;
    const bool notANumber = file.fail() && !file.eof();
    file.ignore(MAX_LINE_LENGTH, '\n');
    if (file.eof()) return "!file.eof()";
    if (notANumber) return "\"Score is a number.\" && !file.fail()";
    entries.push_back(entry);
  }
  return nullptr;
}

std::vector<VPXScoreEntry> readScoreFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  DBG_ASSERT("Image file open successfully." && file.is_open());
  std::vector<VPXScoreEntry> entries;
  const char* failure = readScoreEntries(file, entries);
  if (failure) dbg::raise(dbg::ASSERTION_TITLE, failure, dbgSourceName, __LINE__);
  return entries;
}

std::string scoreFileText(const std::vector<VPXScoreEntry>& entries) {
  std::string text;
  for (const VPXScoreEntry& entry : entries) text += entry.name + "\n" + std::to_string(entry.score) + "\n";
  return text;
}

namespace {
bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

bool writeScoreFile(const std::string& path, const std::vector<VPXScoreEntry>& entries, std::string& error) {
  DBG_ASSERT_TEXT(SCORE_RECORD_COUNT == entries.size(), "fSCORE_RECORD_COUNT == fScoreRecordVector.size()");
  const std::filesystem::path target = realTablePath(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }

  std::string temporary = target.string() + TEMPORARY_SUFFIX + "XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + systemError();
    return false;
  }
  // mkstemp makes it private; the table is as readable as any other file of the player's.
  ::fchmod(fd, 0644);
  const std::string text = scoreFileText(entries);
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + temporary + ": " + systemError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temporary + ": " + systemError();
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + path + ": " + systemError();
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is only durable once the folder is on the disk.
  int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFD >= 0) {
    ::fsync(folderFD);
    ::close(folderFD);
  }
  return true;
}

void sortScoreEntries(std::vector<VPXScoreEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const VPXScoreEntry& a, const VPXScoreEntry& b) { return a.score > b.score; });
}

std::string enteredName(const std::string& name) {
  std::string entered = name.empty() ? std::string(ANONYMOUS) : name;
  // A line break (or any control character) in a name would split its record in two.
  for (char& c : entered) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return entered;
}

std::vector<VPXScoreEntry> enterScore(std::vector<VPXScoreEntry> entries, const std::string& name,
                                      std::int32_t score) {
  VPXScoreEntry entry{enteredName(name), score};
  entries.push_back(entry);
  sortScoreEntries(entries);
  entries.pop_back();
  return entries;
}

namespace {
void removeStaleTemporaries(const std::filesystem::path& target) {
  std::error_code code;
  const std::string prefix = target.filename().string() + TEMPORARY_SUFFIX;
  std::filesystem::directory_iterator it(target.parent_path(), code);
  if (code) return;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      std::filesystem::remove(entry.path(), code);
    }
  }
}

// A damaged table is never deleted: the first free name of path.damaged, path.damaged.1, ...
std::string asideName(const std::string& path) {
  std::string aside = path + ".damaged";
  std::error_code code;
  for (int n = 1; std::filesystem::exists(aside, code); ++n) aside = path + ".damaged." + std::to_string(n);
  return aside;
}
}  // namespace

std::vector<VPXScoreEntry> loadScoreTable(const std::string& givenPath, const std::string& startingPath,
                                          bool* savesHere) {
  if (savesHere) *savesHere = true;
  // Play on the starting table and never write at path: what is there must not be lost.
  auto startingTableOnly = [&] {
    if (savesHere) *savesHere = false;
    std::vector<VPXScoreEntry> starting = readScoreFile(startingPath);
    sortScoreEntries(starting);
    return starting;
  };
  if (givenPath.empty()) {
    say("no folder for the hall of fame (neither XDG_DATA_HOME nor a home folder); it is not saved.");
    return startingTableOnly();
  }
  // Messages name the table as the player knows it; the work is done where it really lives.
  const std::string& shown = givenPath;
  const std::string path = realTablePath(givenPath).string();
  // Another game may be storing right now: its temporary file is not stale while it holds the lock.
  ScoreFileLock lock{std::filesystem::path(path)};
  removeStaleTemporaries(path);
  vpxscore::removeStaleGameTemporaries(path);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A folder, a pipe or a device: reading could wait for ever and writing would replace it.
    say("the hall of fame " + shown + " is not a file; it is left as it is and the starting table is used.");
    return startingTableOnly();
  }
  if (std::filesystem::exists(status)) {
    std::ifstream file(path, std::ios::binary);
    if (file.is_open()) {
      std::vector<VPXScoreEntry> entries;
      const char* failure = readScoreEntries(file, entries);
      file.close();
      if (!failure) {
        sortScoreEntries(entries);
        return entries;
      }
      const std::string aside = asideName(path);
      if (::rename(path.c_str(), aside.c_str()) == 0) {
        say("the hall of fame " + shown + " is damaged (" + failure + "); it is kept as " + aside +
            " and the starting table is used.");
      } else {
        say("the hall of fame " + shown + " is damaged (" + failure + ") and cannot be moved aside (" +
            systemError() + "); the starting table is used.");
        // Writing over it would lose it: play on the starting table without saving here.
        return startingTableOnly();
      }
    } else {
      say("cannot read the hall of fame " + shown + " (" + systemError() + "); the starting table is used.");
      // It may only be unreadable for now; replacing it would lose it for good.
      return startingTableOnly();
    }
  }
  std::vector<VPXScoreEntry> entries = readScoreFile(startingPath);
  sortScoreEntries(entries);
  std::string error;
  if (!writeScoreFile(path, entries, error)) say("cannot save the hall of fame: " + error);
  return entries;
}

bool storeScore(const std::string& givenPath, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, std::vector<VPXScoreEntry>& table, std::string& error) {
  return storeScore(givenPath, known, name, score, nullptr, table, error);
}

bool storeScore(const std::string& givenPath, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, const RPLGameRecord* game, std::vector<VPXScoreEntry>& table,
                std::string& error) {
  const std::string path = realTablePath(givenPath).string();
  ScoreFileLock lock{std::filesystem::path(path)};
  // What is on disk now, which another game may have changed since this one read it.
  std::vector<VPXScoreEntry> current = known;
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (std::filesystem::exists(status)) {
    std::ifstream file;
    if (std::filesystem::is_regular_file(status)) file.open(path, std::ios::binary);
    std::vector<VPXScoreEntry> entries;
    const char* failure = file.is_open() ? readScoreEntries(file, entries) : "cannot be read";
    if (failure) {
      // Someone put something else there since start-up: writing over it could lose it.
      table = enterScore(known, name, score);
      error = "the hall of fame " + givenPath + " changed and is no longer a table (" + failure + ")";
      return false;
    }
    sortScoreEntries(entries);
    current = entries;
  }
  table = enterScore(current, name, score);
  // The game goes in first: a table never names a game that is not there yet. Which name the
  // table gave the entry (an empty one is "Anonymous") is the name the record carries.
  std::string keptPath;
  if (game) {
    const std::string entered = enteredName(name);
    std::string keepError;
    keptPath = vpxscore::keepGame(path, *game, entered, score, keepError);
    if (keptPath.empty()) vpxscore::say("the game of this entry is not kept: " + keepError);
  }
  const bool saved = writeScoreFile(path, table, error);
  // Games whose entries left the table (this one's too, when the table did not take it or was
  // not saved) go; the others stay, exactly one for each entry that has one.
  vpxscore::matchKeptGames(path, saved ? table : current, true);
  return saved;
}
