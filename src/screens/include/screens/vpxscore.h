// The hall of fame and the screens that show it.
//
// The table: ten names with their scores, kept in the player's data folder
// ($XDG_DATA_HOME/vorplex/highscores.txt, or ~/.local/share/vorplex/highscores.txt), created
// there from the game's starting table the first time. The file holds ten records of two lines,
// the name and the score, in rank order; it is replaced atomically, so a program killed while
// writing leaves the old table or the new one, never a broken one. A file that cannot be read at
// start-up is kept aside as highscores.txt.damaged and the starting table is used instead; a
// folder that cannot be written costs only the saving, never the game.
//
// The screens: the score table ("Hall of fame") and the name entry after a game that beat the
// lowest entry, both over twinkling stars and under the open scroll texts. The score machine
// follows the coordinator's SCORE_TABLE_BEGIN / END and SCORE_INPUT_BEGIN, draws on SCORE_FRAME
// and enters the typed name on Return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "eca/eca.h"
#include "rpl/rplgame.h"

class ECAMachine;
class ECAMachineType;
class ECAState;

inline constexpr std::size_t SCORE_RECORD_COUNT = 10;

// One row of the table as the file keeps it.
struct VPXScoreEntry {
  std::string name;
  std::int32_t score = 0;
  bool operator==(const VPXScoreEntry&) const = default;
};
// For test messages: "name: score".
void PrintTo(const VPXScoreEntry& entry, std::ostream* out);

// ---- The file ---------------------------------------------------------------------------------

// $XDG_DATA_HOME/vorplex/highscores.txt when the variable holds an absolute path, otherwise
// $HOME/.local/share/vorplex/highscores.txt, with the account's home folder when HOME is not an
// absolute path either; empty when there is no home folder at all.
std::string scoreFilePath();

// Reads ten records. Returns null when they were read, otherwise the text of the check the
// file failed: "!file.eof()" for a file that ends before ten complete records (a missing last
// line break included), the check of a score that is not a number, or the check of a name line
// longer than 255 characters, which stops the reading at once. A name's trailing CRs (a file
// written with CR LF line ends) are not part of the name.
const char* readScoreEntries(std::istream& file, std::vector<VPXScoreEntry>& entries);
// The same from a file, raising the failed check; a file that cannot be opened fails the
// opening check.
std::vector<VPXScoreEntry> readScoreFile(const std::string& path);

// The file's text: for each entry its name, a line break, its score, a line break.
std::string scoreFileText(const std::vector<VPXScoreEntry>& entries);
// Replaces the file atomically: a temporary file in the same folder, flushed to the disk,
// renamed over the old one, and the folder flushed; a symbolic link at path is followed and kept. Creates missing folders. Answers false and
// says why in error when it could not.
bool writeScoreFile(const std::string& path, const std::vector<VPXScoreEntry>& entries, std::string& error);

// Highest score first; equal scores keep their order.
void sortScoreEntries(std::vector<VPXScoreEntry>& entries);
// The table with a new entry: an empty name becomes "Anonymous", characters that could break a
// record (below 32) become spaces, the entry goes below every equal score, and the lowest
// entry drops out.
std::vector<VPXScoreEntry> enterScore(std::vector<VPXScoreEntry> entries, const std::string& name,
                                      std::int32_t score);

// The table for start-up: the file at path, created from the starting table when missing; a
// damaged file is moved aside (to path + ".damaged", or with a number after it when that name
// is taken) and replaced by the starting table. Problems with the player's folder are one line
// on standard error each; a damaged starting table raises its check. A file that is there but
// cannot be read, or is damaged and cannot be moved aside, or is not a file at all, is left
// untouched: the starting table is used and savesHere (if given) is set to false, so that
// nothing is ever written over it. An empty path (no folder for the table) is played the same.
std::vector<VPXScoreEntry> loadScoreTable(const std::string& path, const std::string& startingPath,
                                          bool* savesHere = nullptr);
// Stores a new entry without losing anyone else's: under the table's lock (an flock on its
// folder, which start-up's clean-up also takes), reads the table at path again, since
// another game may have stored since this one read it, enters the score by enterScore's rule and
// replaces the file. known stands in for a file that is not there. table is then the table on
// disk, or, when the save failed (false, error says why), the table the entry would have gone
// into. A table reached through a symbolic link is replaced where it really lives, and the link
// stays.
bool storeScore(const std::string& path, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, std::vector<VPXScoreEntry>& table, std::string& error);
// The same, and the entry's game is kept beside the table (game-FINGERPRINT.vpg, written
// atomically before the table is replaced, its end carrying the entry's name and score), under
// the same lock; kept games whose entries are no longer in the table are removed then. A game
// that cannot be kept is one line on standard error and costs only the entry's watch mark.
bool storeScore(const std::string& path, const std::vector<VPXScoreEntry>& known, const std::string& name,
                std::int32_t score, const RPLGameRecord* game, std::vector<VPXScoreEntry>& table,
                std::string& error);
// The name as the table enters it: "Anonymous" for an empty one, control characters as spaces.
std::string enteredName(const std::string& name);

// ---- The table ---------------------------------------------------------------------------------

// Loads the table from scoreFilePath() (the starting table found with egcFindDataFile) and
// builds its labels, title and plate on the graphics set-up.
void openScoreTable();
void closeScoreTable();
bool scoreTableInvariant();
// Enters a new score and saves the table (storeScore): the table shown is then the one on disk.
// A failed save is one line on standard error, the table in memory keeps the entry, and the table
// on screen says "This entry could not be saved." under its rows.
void updateScoreTable(const std::string& name, std::int32_t score);
// Whether the last entry stays only on the screen.
bool scoreEntryUnsaved();
// Whether the entry (rank from 0) has its game kept: matched by content when the table was last
// read or stored (the file may have gone since; readKeptGame says).
bool scoreEntryHasGame(std::size_t rank);
// Reads the entry's kept game; false when it is gone, damaged, or no longer the entry's.
bool readKeptGame(std::size_t rank, RPLGameRecord& game);
// Inside a scene.
void drawScoreTable();
std::vector<VPXScoreEntry> scoreTableEntries();
// The labels of a row (rank from 0), as drawn.
std::string scoreRowText(std::size_t rank);

// True when the last game's score is strictly greater than the lowest score of the table.
class VPXIsHighscore : public ECACondition {
 public:
  ECACondition* clone() const override;
  bool evaluate(ECAMachine& machine) override;
};

// ---- The screens -------------------------------------------------------------------------------

// The stars, the table, the name entry and the score machine (started idle).
void openScore();
void closeScore();
bool scoreIsOpen();
void openScoreInput();
void closeScoreInput();
bool scoreInputInvariant();
// What the name entry shows: ">" + the character buffer + "<", with the game controller's next
// letter in brackets before the "<" while it offers one.
std::string scoreInputText();

ECAMachineType* scoreMachineType();
// The score machine's states, to tell where it is.
ECAState* scoreIdleState();
ECAState* scoreTableState();
ECAState* scoreInputState();
