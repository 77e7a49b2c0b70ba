// Every game records itself: from GAME_BEGIN to the end of "Game over", whatever the game reads
// that does not come from its own state goes through here and into a game record
// (rpl/rplgame.h): the random tool's state at the start, the clock, the point aimed at, the fire
// button and the menu's pauses. The hall of fame keeps the record of a game that entered it.
//
// A game can also be played back from a record instead: from the next GAME_BEGIN, the random
// tool starts from the record's state and every read is answered from it, one tick per UPDATE
// the game acts on, while the frames' events, the drawing and the sounds go on as usual. That is
// how a kept game is watched in the program, and how `vorplex --verify` proves one without a
// display. Nothing here knows which of the two it is.
#pragma once

#include <cstdint>
#include <string>

#include "rpl/rplgame.h"

// The game version records name ("1.0"); the program's name ends with it.
inline constexpr const char* VPX_GAME_VERSION = "1.0";

// The record of the game being played, or of the last one played (not of one played back). Its
// `ended` is set when the game has ended; its end's name is empty.
const RPLGameRecord& lastGameRecord();

// How a playback stands.
struct VPXPlayback {
  bool active = false;    // between startGamePlayback and stopGamePlayback
  bool begun = false;     // the game began on the record
  bool finished = false;  // the game reached its end (GAME_OVER_DONE)
  std::int64_t ticks = 0;  // ticks answered so far
  std::int32_t score = 0;  // at the end
  std::uint64_t fieldHash = 0;
  // Empty while the game reads as the record says; else what first did not (the game asked for
  // a tick beyond the record's, ended before its last tick, or its random state would not load).
  std::string divergence;
};

// From the next GAME_BEGIN the game reads the record (which is copied). The record's game is
// played back, not recorded.
void startGamePlayback(const RPLGameRecord& record);
// Back to the devices and the clock, and to recording the next game.
void stopGamePlayback();
const VPXPlayback& gamePlayback();
// The record being played back (empty when none).
const RPLGameRecord& playbackRecord();

// A fingerprint of the field as it is now: FNV-1a over the positions of its bodies. A game
// record's end and a session record's summary both hold it.
std::uint64_t gameFieldHash();
