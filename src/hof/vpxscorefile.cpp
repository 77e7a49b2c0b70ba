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
#include "hof/vpxkeptgames.h"
#include "hof/vpxscorefile.h"
#include "rpl/rplfile.h"

DBG_SOURCE("vpxscore");

namespace {

constexpr const char* ANONYMOUS = "Anonymous";
// The longest name line the reader takes, and how much of a score line's rest it skips.
constexpr std::size_t MAX_LINE_LENGTH = 255;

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

// The folder is opened whatever the wait: a lock that cannot be had now is told from one that
// cannot be had at all (no folder), which trying again would not mend.
ScoreFileLock::ScoreFileLock(const std::filesystem::path& table, Wait wait) {
  const std::filesystem::path folder = table.has_parent_path() ? table.parent_path() : ".";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  mFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mFD < 0) return;
  const int how = LOCK_EX | (wait == DONT_WAIT ? LOCK_NB : 0);
  int result = 0;
  while ((result = ::flock(mFD, how)) != 0 && errno == EINTR) {
  }
  mHeld = result == 0;
  mBusy = !mHeld && errno == EWOULDBLOCK;
}

ScoreFileLock::~ScoreFileLock() {
  if (mFD >= 0) ::close(mFD);  // closing releases the lock
}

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
    // A name the name entry could not have typed is no player's: printed, it could clear a
    // terminal or add a line of its own.
    if (!rplIsName(entry.name)) return "\"Name is typed.\" && rplIsName(name)";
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
  const std::string text = scoreFileText(entries);
  if (rplReplaceFile(target.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     error))
    return true;
  // Named as the player knows the table.
  if (error.rfind("cannot replace ", 0) == 0) error = "cannot replace " + path + error.substr(error.rfind(": "));
  return false;
}

void sortScoreEntries(std::vector<VPXScoreEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const VPXScoreEntry& a, const VPXScoreEntry& b) { return a.score > b.score; });
}

std::string enteredName(const std::string& name) {
  std::string entered = name.empty() ? std::string(ANONYMOUS) : name;
  // A line break (or any control character) in a name would split its record in two, and
  // anything the name entry does not type would make the table unreadable.
  for (char& c : entered) {
    if (!rplIsNameCharacter(static_cast<unsigned char>(c))) c = ' ';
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
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string table = target.filename().string();
  rplRemoveStaleTemporaries(folder.string(), [&](const std::string& name) { return name == table; });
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
                                          bool* savesHere, VPXScoreMessages* messages) {
  const auto say = [&](const std::string& line) {
    if (messages) messages->push_back(line);
  };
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
  // Another game may be storing right now: its temporary file is not stale while it holds the
  // lock. Start-up never waits for it (a game stopped in its store would hold it for as long as
  // it is stopped): the table it replaces atomically is read as it is, and the sweep waits for
  // the next start.
  ScoreFileLock lock{std::filesystem::path(path), ScoreFileLock::DONT_WAIT};
  if (lock.held()) {
    removeStaleTemporaries(path);
    vpxscore::removeStaleGameTemporaries(path);
  }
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
      if (!lock.held()) {
        // Moving it aside now could move the table the other game is putting in its place.
        say("the hall of fame " + shown + " is damaged (" + failure +
            ") and another game is using it; it is left as it is and the starting table is used.");
        return startingTableOnly();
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
  // While another game holds the lock the table is its to make; the first store here makes it
  // otherwise (a store treats a missing table as the one known).
  if (!lock.held() && lock.busy()) return entries;
  std::string error;
  if (!writeScoreFile(path, entries, error)) say("cannot save the hall of fame: " + error);
  return entries;
}

namespace {

VPXStoreResult store(const std::string& givenPath, const std::vector<VPXScoreEntry>& known, const std::string& name,
                     std::int32_t score, const RPLGameRecord* game, std::vector<VPXScoreEntry>& table,
                     std::string& error, VPXScoreMessages* messages, ScoreFileLock::Wait wait) {
  const std::string path = realTablePath(givenPath).string();
  ScoreFileLock lock{std::filesystem::path(path), wait};
  if (lock.busy()) {
    table = enterScore(known, name, score);
    error = "another game is saving the hall of fame " + givenPath;
    return VPXStoreResult::BUSY;
  }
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
      return VPXStoreResult::FAILED;
    }
    sortScoreEntries(entries);
    current = entries;
  }
  table = enterScore(current, name, score);
  // The game goes in first: a table never names a game that is not there yet. Which name the
  // table gave the entry (an empty one is "Anonymous") is the name the record carries.
  if (game) {
    std::string keepError;
    if (vpxscore::keepGame(path, *game, enteredName(name), score, keepError).empty() && messages)
      messages->push_back("the game of this entry is not kept: " + keepError);
  }
  const bool saved = writeScoreFile(path, table, error);
  // Games whose entries left every table (this one's too, when the table did not take it or was
  // not saved) go; the others stay.
  vpxscore::pruneKeptGames(path);
  return saved ? VPXStoreResult::SAVED : VPXStoreResult::FAILED;
}

}  // namespace

bool storeScore(const std::string& givenPath, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, std::vector<VPXScoreEntry>& table, std::string& error) {
  return storeScore(givenPath, known, name, score, nullptr, table, error);
}

bool storeScore(const std::string& givenPath, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, const RPLGameRecord* game, std::vector<VPXScoreEntry>& table,
                std::string& error, VPXScoreMessages* messages) {
  return store(givenPath, known, name, score, game, table, error, messages, ScoreFileLock::WAIT) ==
         VPXStoreResult::SAVED;
}

VPXStoreResult tryStoreScore(const std::string& givenPath, const std::vector<VPXScoreEntry>& known,
                             const std::string& name, std::int32_t score, const RPLGameRecord* game,
                             std::vector<VPXScoreEntry>& table, std::string& error, VPXScoreMessages* messages) {
  return store(givenPath, known, name, score, game, table, error, messages, ScoreFileLock::DONT_WAIT);
}
