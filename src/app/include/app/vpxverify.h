// Proving a kept game: `vorplex --verify FILE` plays the game of a game record
// (game/vpxgamerecord.h) again, the game alone, without a display or sound and as fast as the
// machine goes, and checks that it ends where the recorded one did: the same ticks, the same
// score, the same field.
#pragma once

#include <cstdint>
#include <string>

#include "rpl/rplgame.h"

struct VPXVerifyResult {
  bool verified = false;
  std::int64_t ticks = 0;  // ticks played
  std::int32_t score = 0;
  std::uint64_t fieldHash = 0;
  // When not verified: why, one line without a full stop.
  std::string why;
};

// Opens the game on the headless back ends (and SDL's offscreen video, whatever the desktop),
// plays the record's game to its end and closes everything again. Needs no module open and
// leaves none open. A record without its end is played as far as it goes and not verified.
VPXVerifyResult verifyGameRecord(const RPLGameRecord& record);

// The command line's --verify FILE: "verified: NAME SCORE (N frames)" on standard output and
// status 0, or a line saying why on standard error and status 1.
int runVerify(const std::string& path);

// Proves the game record at path with `program --verify path` in a process of its own (the
// program's own file: this program), waiting for it; true when it holds. What the hall of fame
// proves a contested kept game with (setKeptGameProver), off the frames' thread.
bool verifyGameFileApart(const std::string& program, const std::string& path);

// The game `--watch FILE` or `--watch URL` shows: read from the file, or fetched from the web
// address (at most RPL_MAX_RECORD_BYTES, in bounded time), of this game version, and proven by
// `program --verify` apart (verifyGameFileApart), so that only a game that really played so is
// shown as its player's. false with why: one line, escaped, without a full stop.
bool loadGameToWatch(const std::string& where, const std::string& program, RPLGameRecord& game, std::string& why);
