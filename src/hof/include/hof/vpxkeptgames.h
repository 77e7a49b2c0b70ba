// The games kept with the hall of fame: one game record (rpl/rplgame.h) for each entry that has
// one, in the folder the table really lives in, as game-FINGERPRINT.vpg. The table's two-line
// records say nothing of them; an entry and its game are matched by content, the record's end
// holding the entry's name and score, so the link needs no file of its own and survives
// restarts, and a name or a score that appears twice is still one game each.
//
// A record's end is only what it claims: anyone can write one that names an entry. So a kept
// game is removed only when it claims no entry of any table in its folder (the player's, a table
// put aside as damaged, another player's linked into the same folder), and when more games claim
// an entry than it has rows, only those proven to hold it (played to the end they claim, as
// `vorplex --verify` does) are matched. Proving takes the whole game, so it is asked for, not
// done, here: see VPXKeptGameProofs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hof/vpxscorefile.h"
#include "rpl/rplgame.h"

namespace vpxscore {

// A kept game as its file claims it.
struct VPXKeptGameFile {
  std::string path;
  std::string fingerprint;  // of the file's bytes
  std::string name;
  std::int32_t score = 0;
};

// What is known of kept games' proofs, by fingerprint, and which games a match would have
// matched had it known (candidates of an entry claimed by more games than it has rows).
struct VPXKeptGameProofs {
  std::map<std::string, bool> holds;    // fingerprint -> the game was played to its claimed end
  std::vector<VPXKeptGameFile> wanted;  // filled by matchKeptGames, unproven candidates
};

// Writes the game, with the entry's name and score in its end, atomically into the table's
// folder (its real path) as game-FINGERPRINT.vpg. Answers the file's path, or empty with error.
// Called under the table's lock.
std::string keepGame(const std::string& tablePath, const RPLGameRecord& game, const std::string& name,
                     std::int32_t score, std::string& error);

// The readable, ended games of the table's folder made by gameVersion, in the order of their
// file names.
std::vector<VPXKeptGameFile> keptGameFiles(const std::string& tablePath, const std::string& gameVersion);

// The kept game of each entry of table, in rank order (a path, or empty for none): a game
// belongs to an entry when its record ends with the entry's name and score, one game to one
// entry. Where more games claim a name and score than the table has rows for it, only games
// proofs says hold are matched, and the others are added to proofs->wanted; a game proofs says
// does not hold is never matched. Without proofs, such an entry has no game. Reads no table and
// removes nothing.
std::vector<std::string> matchKeptGames(const std::string& tablePath, const std::vector<VPXScoreEntry>& table,
                                        const std::string& gameVersion, VPXKeptGameProofs* proofs = nullptr);

// Removes the kept games that belong to no entry: those whose claimed name and score are in no
// table of the folder. Every file there that is not a kept game is read as a table might be
// (its first 256 KiB, any record that reads, damaged or not), so that the games of a table put
// aside, or of another table sharing the folder, stay. A game that cannot be read is left as it
// is. Called under the table's lock.
void pruneKeptGames(const std::string& tablePath);

// Reads the kept game at path for the entry; false when it is gone, damaged, made by another
// game version or not the entry's (its end names another name or score).
bool readKeptGame(const std::string& path, const VPXScoreEntry& entry, const std::string& gameVersion,
                  RPLGameRecord& game);

// Removes what a program killed while keeping a game left (game-*.vpg.tmp-XXXXXX). Called under
// the table's lock.
void removeStaleGameTemporaries(const std::string& tablePath);

}  // namespace vpxscore
