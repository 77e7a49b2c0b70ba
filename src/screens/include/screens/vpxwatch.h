// Watching the games behind the hall of fame. In the hall of fame each entry whose game is kept
// (screens/vpxscore.h) shows a small mark; Up and Down pick one of them, Return shows its game on
// the field (the game played back from its record, with its sounds) under a label naming whose
// game it is. The game ends by itself at its end, or when the player presses Return or
// Backspace again, and the hall of fame comes back. Escape opens the menu as anywhere, which
// pauses the game shown; a left button released in the hall of fame still starts a game.
//
// Start-up (after openScore):  openWatch();   Shut-down (before closeScore):  closeWatch();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rpl/rplgame.h"

void openWatch();
void closeWatch();
bool watchIsOpen();

// Whether a kept game may be watched at all (true unless switched off). A recorded session holds
// everything the program read from outside, and the kept games are files beside the table that no
// record carries: a game watched while recording would be missing from the replay, which would
// then depart from its record. Recording and replaying switch watching off for their run.
void allowWatching(bool allowed);

// Asks to watch the kept game of the entry (rank from 0): reads it and asks the coordinator for
// it (WATCH_REQUEST). false, and nothing happens, when watching is switched off, the entry has no
// game that reads as its own, or a game is already asked for or watched. The request lapses when
// the intro or the hall of fame ends without the coordinator taking it up (a game started in the
// same frame).
bool watchEntry(std::size_t rank);
// Asks to watch a kept game that is no entry's (`vorplex --watch FILE`), as watchEntry does;
// the label names the game's own name and score. false, and nothing happens, when watching is
// switched off or a game is already asked for or watched. The caller has proven the game.
bool watchGame(const RPLGameRecord& game);
// The coordinator, entering the watching: the game asked for is played back from the next
// GAME_BEGIN. false, and nothing happens, when none is asked for.
bool beginRequestedWatch();
// Whether a kept game is being shown.
bool isWatching();
// The label shown while watching ("Watching NAME (SCORE points)"); empty when not watching.
std::string watchLabelText();
// The entry the hall of fame's selection is on (rank from 0), or -1 for none.
std::int32_t selectedEntry();
