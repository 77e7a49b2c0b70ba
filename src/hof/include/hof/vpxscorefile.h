// The hall of fame's file: ten names with their scores, kept in the player's data folder
// ($XDG_DATA_HOME/vorplex/highscores.txt, or ~/.local/share/vorplex/highscores.txt), created
// there from the game's starting table the first time. The file holds ten records of two lines,
// the name and the score, in rank order; it is replaced atomically, so a program killed while
// writing leaves the old table or the new one, never a broken one. A file that cannot be read at
// start-up is kept aside as highscores.txt.damaged and the starting table is used instead; a
// folder that cannot be written costs only the saving, never the game.
//
// Nothing here draws, plays or prints: what the player should be told comes back as lines in a
// VPXScoreMessages, which the caller shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "rpl/rplgame.h"

inline constexpr std::size_t SCORE_RECORD_COUNT = 10;
// The name of the player's table and of the game's starting table.
inline constexpr const char* SCORE_FILE_NAME = "highscores.txt";

// One row of the table as the file keeps it.
struct VPXScoreEntry {
  std::string name;
  std::int32_t score = 0;
  bool operator==(const VPXScoreEntry&) const = default;
};
// For test messages: "name: score".
void PrintTo(const VPXScoreEntry& entry, std::ostream* out);

// Lines for the player (without "Vorplex: " and without a line break), in the order they
// happened. Names and paths in them are as found; print them through dbg::printable.
using VPXScoreMessages = std::vector<std::string>;

// $XDG_DATA_HOME/vorplex/highscores.txt when the variable holds an absolute path, otherwise
// $HOME/.local/share/vorplex/highscores.txt, with the account's home folder when HOME is not an
// absolute path either; empty when there is no home folder at all.
std::string scoreFilePath();

// Reads ten records. Returns null when they were read, otherwise the text of the check the
// file failed: "!file.eof()" for a file that ends before ten complete records (a missing last
// line break included), the check of a score that is not a number, the check of a name line
// longer than 255 characters, which stops the reading at once, or the check of a name that holds
// a character no name entry types (rplIsName). A name's trailing CRs (a file written with CR LF
// line ends) are not part of the name. The records read before a failure stay in entries.
const char* readScoreEntries(std::istream& file, std::vector<VPXScoreEntry>& entries);
// The same from a file, raising the failed check; a file that cannot be opened fails the
// opening check.
std::vector<VPXScoreEntry> readScoreFile(const std::string& path);

// The file's text: for each entry its name, a line break, its score, a line break.
std::string scoreFileText(const std::vector<VPXScoreEntry>& entries);
// Replaces the file atomically (rplReplaceFile); a symbolic link at path is followed and kept.
// Creates missing folders. Answers false and says why in error when it could not.
bool writeScoreFile(const std::string& path, const std::vector<VPXScoreEntry>& entries, std::string& error);

// Highest score first; equal scores keep their order.
void sortScoreEntries(std::vector<VPXScoreEntry>& entries);
// The table with a new entry: an empty name becomes "Anonymous", characters that no name entry
// types (a line break would split a record) become spaces, the entry goes below every equal
// score, and the lowest entry drops out.
std::vector<VPXScoreEntry> enterScore(std::vector<VPXScoreEntry> entries, const std::string& name,
                                      std::int32_t score);
// The name as the table enters it: "Anonymous" for an empty one, other characters as spaces.
std::string enteredName(const std::string& name);

// The place the table really lives: a symbolic link (to a synced folder, say) is followed, so
// that the table is replaced there and the link is kept.
std::filesystem::path realTablePath(const std::string& path);

// The table's lock: an exclusive flock on the folder the table lives in, held while a game reads
// the table to change it and until the new one (and the games kept with it) are in place, and
// while start-up removes temporaries. Games that store at once take turns, each on the table the
// one before left. The folder itself is locked so that no lock file is left beside the table.
// Without the folder nothing can be saved there anyway. A lock taken without waiting may not be
// held: held() says.
class ScoreFileLock {
 public:
  enum Wait { WAIT, DONT_WAIT };
  explicit ScoreFileLock(const std::filesystem::path& table, Wait wait = WAIT);
  ~ScoreFileLock();
  ScoreFileLock(const ScoreFileLock&) = delete;
  ScoreFileLock& operator=(const ScoreFileLock&) = delete;
  // False when another process holds the lock (DONT_WAIT) or there is no folder to lock.
  bool held() const { return mHeld; }
  // Another process holds it: trying again later may succeed.
  bool busy() const { return mBusy; }

 private:
  int mFD = -1;
  bool mHeld = false;
  bool mBusy = false;
};

// The table for start-up: the file at path, created from the starting table when missing; a
// damaged file is moved aside (to path + ".damaged", or with a number after it when that name
// is taken) and replaced by the starting table. Problems with the player's folder are one line
// in messages each (when given); a damaged starting table raises its check. A file that is there
// but cannot be read, or is damaged and cannot be moved aside, or is not a file at all, is left
// untouched: the starting table is used and savesHere (if given) is set to false, so that
// nothing is ever written over it. An empty path (no folder for the table) is played the same.
// Start-up never waits on the table's lock: while another game holds it, the table is read as
// it is (replaced atomically, it is always whole), the temporaries stay, and a damaged or
// missing table is left to that game (the starting table is played; a missing one is made by
// the first store).
std::vector<VPXScoreEntry> loadScoreTable(const std::string& path, const std::string& startingPath,
                                          bool* savesHere = nullptr, VPXScoreMessages* messages = nullptr);

// How a store went.
enum class VPXStoreResult {
  SAVED,   // the table on disk holds the entry
  BUSY,    // another game holds the table's lock (only when not waiting): nothing was changed
  FAILED,  // the entry could not be saved; error says why
};

// Stores a new entry without losing anyone else's: under the table's lock (an flock on its
// folder, which start-up's clean-up also takes), reads the table at path again, since
// another game may have stored since this one read it, enters the score by enterScore's rule and
// replaces the file. known stands in for a file that is not there. table is then the table on
// disk, or, when the save failed (false, error says why), the table the entry would have gone
// into. A table reached through a symbolic link is replaced where it really lives, and the link
// stays. Waits for the lock as long as another game holds it.
bool storeScore(const std::string& path, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, std::vector<VPXScoreEntry>& table, std::string& error);
// The same, and the entry's game is kept beside the table (game-FINGERPRINT.vpg, written
// atomically before the table is replaced, its end carrying the entry's name and score), under
// the same lock; kept games that belong to no entry of any table in the folder are removed then
// (vpxscore::pruneKeptGames). A game that cannot be kept is a line in messages and costs only the
// entry's watch mark.
bool storeScore(const std::string& path, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, const RPLGameRecord* game, std::vector<VPXScoreEntry>& table,
                std::string& error, VPXScoreMessages* messages = nullptr);
// The same without waiting for the lock: BUSY, with nothing changed and table the table the
// entry would go into, while another game holds it.
VPXStoreResult tryStoreScore(const std::string& path, const std::vector<VPXScoreEntry>& known,
                             const std::string& name, std::int32_t score, const RPLGameRecord* game,
                             std::vector<VPXScoreEntry>& table, std::string& error,
                             VPXScoreMessages* messages = nullptr);
