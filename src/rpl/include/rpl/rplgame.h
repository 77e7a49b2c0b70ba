// Game records: one game, from its start (GAME_BEGIN) to its end (the "Game over" banner gone),
// as the game itself read it from outside, so that the game alone, without the intro, the menu
// or the hall of fame around it, can be played again to the same score and the same field. A
// record of the whole program (rpl/rplformat.h) is what a replay of a session needs; a game
// record is what the hall of fame keeps for every entry, what `vorplex --watch` shows and what
// `vorplex --verify` proves. Same family: the magic, the format and game versions, then checked
// chunks (rpl/rplchunks.h).
//
// What the game reads that does not come from its own state, and so what a game record holds:
//
// - the random tool's whole state when the game begins (rnd's saveState bytes);
// - the clock: the read when the game begins, and the one read at the end of every tick;
// - per tick (every UPDATE the game acts on, one a frame while the game is not paused): the
//   point it aims at, as the input answers it (the mouse's motion at the menu's sensitivity, or
//   the game controller's sticks, whichever moved the cursor) and the fire button (the mouse's
//   left button or the controller's trigger or A);
// - the menu's pauses: which ticks come after the game was paused (the clock shows how long).
//
// Frames in which the game is paused make no tick and read nothing; the game's own events (the
// banners' ends, the shield spent) follow from the ticks. So the game played on these reads,
// one tick a frame, ends exactly where the recorded one did.
//
// The file, little-endian:
//
//     magic           8 bytes  "VPXGAMRD"
//     format version  u16      RPL_GAME_FORMAT_VERSION (1)
//     game version    u8 length, then that many bytes ("1.0")
//     chunks          up to the end of the file; each payload starts with its kind:
//       1 start    u64 id (made when the game began, unique to it), varint length and the
//                  random tool's state, varint clock read at the beginning (microseconds)
//       2 ticks    varint count, then that many ticks; ticks carry on from the chunk before
//       3 end      varint ticks, zigzag score, u64 field hash (as the replay's), u8 length and
//                  the name the hall of fame entered (empty for a game not entered)
//
// A tick is a byte of flags, then what they say:
//
//     0x01 aim     f32 x, f32 y: the point aimed at, in world units (else as the tick before;
//                  the first tick always has it)
//     0x02 fire    the fire button is down
//     0x04 paused  the menu paused the game since the tick before
//     then always  varint microseconds since the clock read before
//
// "varint" is unsigned LEB128, "zigzag" a signed number mapped onto it (0, -1, 1, ... as 0, 1,
// 2, ...). The start chunk comes first and once, the end chunk last and once; a record without
// its end chunk was cut short. Every value is checked: aim points finite and within a million
// units, clock steps within a day (RPL_LIMITS), at most RPL_LIMITS::MAX_FRAMES ticks. The reader
// is a pure function over bytes, and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char RPL_GAME_MAGIC[8] = {'V', 'P', 'X', 'G', 'A', 'M', 'R', 'D'};
inline constexpr std::uint16_t RPL_GAME_FORMAT_VERSION = 1;
// Names as the hall of fame keeps them are far shorter.
inline constexpr std::size_t RPL_GAME_MAX_NAME = 255;
// The characters a name may hold: those the name entry takes (codes 32 to 128). A record or a
// table whose name holds any other is no game's and no table's: it would put a terminal's
// control sequences or a second line wherever the name is printed.
constexpr bool rplIsNameCharacter(unsigned char c) {
  return 32 <= c && c <= 128;
}
bool rplIsName(std::string_view name);
// Aim points farther than this from the centre are no input's.
inline constexpr float RPL_GAME_MAX_AIM = 1.0e6f;

struct RPLGameTick {
  float aimX = 0.0f;
  float aimY = 0.0f;
  bool fire = false;
  bool pausedBefore = false;
  std::int64_t clock = 0;  // microseconds from the clock's origin
  friend bool operator==(const RPLGameTick&, const RPLGameTick&) = default;
};

struct RPLGameEnd {
  std::int64_t ticks = 0;
  std::int32_t score = 0;
  std::uint64_t fieldHash = 0;
  std::string name;
  friend bool operator==(const RPLGameEnd&, const RPLGameEnd&) = default;
};

struct RPLGameRecord {
  std::string gameVersion;
  std::uint64_t id = 0;
  std::vector<std::uint8_t> randomState;
  std::int64_t beginClock = 0;  // microseconds
  std::vector<RPLGameTick> ticks;
  bool ended = false;  // the end chunk is there
  RPLGameEnd end;
  friend bool operator==(const RPLGameRecord&, const RPLGameRecord&) = default;
};

// The file's bytes (with the end chunk when record.ended).
std::vector<std::uint8_t> writeGameRecord(const RPLGameRecord& record);

struct RPLGameReadResult {
  bool ok = false;
  RPLGameRecord record;
  // When not ok: what is wrong, one line without a full stop.
  std::string error;
};

// Reads a game record made by the game version expectedGameVersion. A record cut short (no end
// chunk) reads, with ended false.
RPLGameReadResult readGameRecord(std::span<const std::uint8_t> bytes, const std::string& expectedGameVersion);

// The game version a record names (to read it with), or empty when the bytes are no record.
std::string rplGameVersion(std::span<const std::uint8_t> bytes);

// Whether the bytes start as a game record does (its magic).
bool isGameRecord(std::span<const std::uint8_t> bytes);

// A fingerprint of the bytes (64-bit FNV-1a) as 16 hexadecimal digits: names kept records.
std::string rplGameFingerprint(std::span<const std::uint8_t> bytes);
