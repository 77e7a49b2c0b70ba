// The hall of fame's screens: the score table ("Hall of fame") and the name entry after a game
// that beat the lowest entry, both over twinkling stars and under the open scroll texts. The
// score machine follows the coordinator's SCORE_TABLE_BEGIN / END and SCORE_INPUT_BEGIN, draws
// on SCORE_FRAME and enters the typed name on Return. The table's file and the games kept with
// it are the hall of fame library's (hof/vpxscorefile.h, hof/vpxkeptgames.h); the screens read
// and store through it and say what it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eca/eca.h"
#include "hof/vpxscorefile.h"
#include "rpl/rplgame.h"

class ECAMachine;
class ECAMachineType;
class ECAState;

// ---- The table ---------------------------------------------------------------------------------

// Loads the table from scoreFilePath() (the starting table found with egcFindDataFile) and
// builds its labels, title and plate on the graphics set-up.
void openScoreTable();
void closeScoreTable();
bool scoreTableInvariant();
// Enters a new score and saves the table (tryStoreScore): the table shown is then the one on
// disk. A failed save is one line on standard error, the table in memory keeps the entry, and
// the table on screen says "This entry could not be saved." under its rows. While another game
// holds the table's lock the entry shows at once and waits, the frames going on: it is stored as
// soon as the lock is free (tried every few frames, whatever shows), after a few seconds the
// table says "This entry could not be saved yet.", and an entry still waiting when the table
// closes is one line on standard error.
void updateScoreTable(const std::string& name, std::int32_t score);
// Whether the last entry stays only on the screen (for good, or for now while it waits).
bool scoreEntryUnsaved();
// Whether an entry waits for another game to let go of the table's lock.
bool scoreEntryWaits();
// The line under the table when the last entry is unsaved.
std::string scoreUnsavedText();
// The shared hall of fame (vorplex-server at server, "http://HOST:PORT"): each game kept with a
// new entry is then sent to it in the background, and once its answer is in, a line under the
// table says where it stands ("world rank 12") or why it was not taken. Empty: nothing is sent.
// Kept across the table's opening and closing, for the program's run.
void setWorldServer(const std::string& server);
// The line under the table about the last game sent, as drawn; empty while none shows.
std::string scoreWorldText();
// How a kept game is proven when more games claim an entry than it has rows (the path of the
// game's file; true when it plays to the end it claims). Run on a thread of the hall of fame's
// own, one game at a time, so it may take as long as a game takes to play. Until one is set,
// and until its answer, such an entry shows no mark.
void setKeptGameProver(std::function<bool(const std::string& path)> prover);
// Whether the entry (rank from 0) has its game kept: matched by content when the table was last
// shown or stored (the file may have gone since; readKeptGame says).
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
