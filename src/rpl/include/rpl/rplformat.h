// RPL: recorded play. The record of one run of the program: everything from outside that the
// program read, frame by frame, so that a replay can feed the program the same again. This
// header is the file format; rpl/rplsession.h has the recorded back ends that fill and read it,
// rpl/rplchunks.h the checked chunks it is written in, rpl/rplfile.h the files on disk.
//
// A record file is binary, little-endian, and small (a few bytes per frame). It starts with
//
//     magic           8 bytes  "VPXRECRD"
//     format version  u16      RPL_FORMAT_VERSION (2); version 1 (below) is still read
//     game version    u8 length, then that many bytes ("1.0")
//
// and then, in format version 2, checked chunks (rpl/rplchunks.h: u32 length, payload, u32
// CRC-32) up to the end of the file. The recording program writes them as it goes, at least
// once a second, so that a record whose program was killed or crashed still holds every frame up
// to its last whole chunk. A payload starts with a byte saying what it holds:
//
//     1  start      u32 seed, then the score table (below); always the first chunk, once
//     2  frames     varint count, then that many frames (below); frames carry on from the
//                   frames chunk before (the "as in the frame before" and the clock's
//                   differences reach across chunks)
//     3  end        the summary (below); the last chunk, once
//
// A record without its end chunk was cut short: it replays up to its last frame and then says
// so. A chunk that does not match its checksum, or anything after the end chunk, is damage.
//
// Format version 1, written by Vorplex 1.0 before the chunks, has after the game version
//
//     body length     u32      bytes of the body that follows
//     body            u32 seed, the score table, varint frame count, the frames, the summary
//     checksum        u32      CRC-32 of the body
//
// The parts, with "varint" an unsigned LEB128 number and "zigzag" a signed one mapped onto it
// (0, -1, 1, -2, ... as 0, 1, 2, 3, ...):
//
//     score table     varint length, then the bytes of the hall of fame file as it was at
//                              start-up; a first byte 0 means there was no file, 1 that there was
//                              one and the rest are its bytes
//     summary         varint frames drawn, zigzag final score, u64 hash of the final field
//
// A frame is what the program read from one pump of the window messages up to the next (frame
// 0: everything before the first pump). It starts with a byte of flags saying which parts
// follow; a part that is missing means "as in the frame before" (devices, loop states) or
// "none" (clock reads, messages):
//
//     0x01 clock reads   varint count, then count times zigzag: microseconds since the read
//                        before (the first read of the record: since the clock's origin)
//     0x02 motion        zigzag dx, zigzag dy: the mouse's relative motion this frame
//     0x04 buttons       u8: bit 0 input focus, bits 1 to 3 the left, middle, right buttons
//     0x08 keys          12 bytes: bit k (byte k / 8, bit k % 8) is SIL key k down
//     0x10 messages      varint count, then count times: u8 kind (RPLMessage::Kind), then for
//                        keys and characters a varint, for points zigzag x and zigzag y
//     0x20 loop states   varint window state, varint graphics state, zigzag refresh rate
//     0x40 controller    (version 2) u8: 1 when a game controller is connected, then for one:
//                        zigzag connection id, u8 name length and the name's bytes, u16 buttons
//                        (bit b - 1 for SIL button b), six zigzag axes as SDL reads them
//                        (-32768 to 32767, in SIL's axis order)
//
// Frames without motion have dx = dy = 0. Every value is checked against what the program can
// have read (RPL_LIMITS below): a key id no keyboard gives, a clock that goes back, a state the
// loop does not know are refused with the frame they are in, so that no record can take the
// program where no player could.
//
// The reader is a pure function over bytes: a damaged, truncated, foreign or impossible record is
// refused with a message that says what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rpl/rplchunks.h"  // rplCRC32

inline constexpr char RPL_MAGIC[8] = {'V', 'P', 'X', 'R', 'E', 'C', 'R', 'D'};
inline constexpr std::uint16_t RPL_FORMAT_VERSION = 2;
// SIL key ids are 1 to 95; the bitmap has room for 0 to 95.
inline constexpr std::size_t RPL_KEY_BYTES = 12;
inline constexpr std::size_t RPL_CONTROLLER_BUTTONS = 15;
inline constexpr std::size_t RPL_CONTROLLER_AXES = 6;

// What a record may hold: the ranges of what the program's platform can answer.
struct RPL_LIMITS {
  // Key ids of key messages (the window's key ids, EGCKeyIDs).
  static constexpr std::int32_t MIN_KEY_ID = 1;
  static constexpr std::int32_t MAX_KEY_ID = 80;
  // Typed characters: Unicode's code points.
  static constexpr std::int32_t MAX_CHARACTER = 0x10FFFF;
  // Mouse positions in messages are 16 bits; window positions and sizes are within that too.
  static constexpr std::int32_t MAX_POINT = 0xFFFF;
  // A frame's relative mouse motion: far more than any mouse moves while one frame is drawn.
  static constexpr std::int32_t MAX_MOTION = 1 << 20;
  // The window's states (EGCWindowStates) and the graphics library's (EGL::State); 0 until the
  // loop first reads them.
  static constexpr std::int32_t MAX_WINDOW_STATE = 4;
  static constexpr std::int32_t MAX_GRAPHICS_STATE = 5;
  // Refresh rates in Hz; 0 when the display reports none.
  static constexpr std::int32_t MAX_REFRESH_RATE = 1000;
  // Clock reads are microseconds of a monotonic clock: never back, never a jump of more than a
  // day between two reads (a program stopped for longer than that is not a game), and all of
  // them exact as doubles (below 2^53, some 285 years from the clock's origin).
  static constexpr std::int64_t MAX_CLOCK_STEP = 24ll * 3600 * 1000000;
  static constexpr std::int64_t MAX_CLOCK = (1ll << 53) - 1;
  // Frames in a record. Decoded, a frame takes some hundred bytes of memory: 2^21 frames (over
  // nine hours at 60 Hz) keep a hostile record's cost to a few hundred megabytes.
  static constexpr std::size_t MAX_FRAMES = 1u << 21;
  // Controller names, as SDL gives them, are short.
  static constexpr std::size_t MAX_CONTROLLER_NAME = 255;
};

// The size of a record file at most. A frame takes about 11 bytes (the golden records: 97,547
// bytes for 8,695 frames), so 8 MiB hold some three hours of play at 60 Hz, far beyond a game,
// and yet it is little to read into memory, or to mail to a friend.
inline constexpr std::size_t RPL_MAX_RECORD_BYTES = 8u << 20;

// One window message, as the window's handlers received it.
struct RPLMessage {
  enum Kind : std::uint8_t {
    ACTIVATE = 1,
    ACTIVATE_APPLICATION,
    CHARACTER,  // value: the character code
    DESTROY,
    DEACTIVATE,
    DEACTIVATE_APPLICATION,
    KEY_DOWN,  // value: the key id
    KEY_UP,    // value: the key id
    LEFT_BUTTON_DOUBLE_CLICK,
    LEFT_BUTTON_DOWN,
    LEFT_BUTTON_UP,
    MIDDLE_BUTTON_DOUBLE_CLICK,
    MIDDLE_BUTTON_DOWN,
    MIDDLE_BUTTON_UP,
    MOUSE_MOVE,  // x, y
    MOVE,        // x, y
    PAINT,
    RIGHT_BUTTON_DOUBLE_CLICK,
    RIGHT_BUTTON_DOWN,
    RIGHT_BUTTON_UP,
    SIZE,  // x, y
    CLOSE,
    LAST_KIND = CLOSE,
  };
  Kind kind = PAINT;
  std::int32_t value = 0;  // key id or character code
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const RPLMessage&, const RPLMessage&) = default;
};

// The game controller as one update read it (raw, as SDL answers).
struct RPLController {
  bool connected = false;
  std::int32_t connectionID = -1;
  std::string name;
  std::uint16_t buttons = 0;  // bit b - 1: SIL button b
  std::int16_t axes[RPL_CONTROLLER_AXES] = {};
  friend bool operator==(const RPLController&, const RPLController&) = default;
};

// The input devices as one update of the input library read them.
struct RPLDevices {
  bool hasFocus = false;
  bool buttons[3] = {};  // left, middle, right
  std::uint8_t keys[RPL_KEY_BYTES] = {};
  RPLController controller;
  friend bool operator==(const RPLDevices&, const RPLDevices&) = default;
};

struct RPLFrame {
  std::vector<std::int64_t> clockReads;  // microseconds from the clock's origin
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  RPLDevices devices;
  std::vector<RPLMessage> messages;
  std::int32_t windowState = 0;
  std::int32_t graphicsState = 0;
  std::int32_t refreshRate = 0;
  friend bool operator==(const RPLFrame&, const RPLFrame&) = default;
};

struct RPLSummary {
  std::int64_t framesDrawn = 0;
  std::int32_t score = 0;
  std::uint64_t fieldHash = 0;
  friend bool operator==(const RPLSummary&, const RPLSummary&) = default;
};

struct RPLRecord {
  std::string gameVersion;
  std::uint32_t seed = 0;
  bool hasScoreTable = false;
  std::string scoreTable;  // the hall of fame file's bytes, when there was one
  std::vector<RPLFrame> frames;
  RPLSummary summary;
  // The recording stopped before its end (killed, crashed, its disk full): the frames are those
  // of its whole chunks and there is no summary.
  bool cutShort = false;
  friend bool operator==(const RPLRecord&, const RPLRecord&) = default;
};

// The pieces of a record file of the current version, made as the game goes: start() once,
// frames() as often as there are frames to keep, end() once. Each answers bytes to append to the
// file; each piece is whole chunks.
class RPLEncoder {
 public:
  // The file's start and its start chunk: the game version, the seed and the score table.
  std::vector<std::uint8_t> start(const RPLRecord& record);
  // Chunks of frames, which follow the frames given before.
  std::vector<std::uint8_t> frames(std::span<const RPLFrame> frames);
  std::vector<std::uint8_t> end(const RPLSummary& summary);

 private:
  RPLFrame mBefore;
  std::int64_t mLastRead = 0;
};

// The bytes of a record file (the current version; a cut short record has no end chunk).
std::vector<std::uint8_t> writeRecord(const RPLRecord& record);
// The bytes of a record file as format version 1 wrote it: for checking that old records still
// read. Controllers are not in that version.
std::vector<std::uint8_t> writeRecordVersion1(const RPLRecord& record);

// What reading a record gave: the record, or why there is none.
struct RPLReadResult {
  bool ok = false;
  RPLRecord record;
  std::uint16_t formatVersion = 0;
  // When not ok: what is wrong, one line without a full stop ("truncated", "made by Vorplex
  // 0.9, this is 1.0", "not a Vorplex record", "frame 12: a key id of 96 ...").
  std::string error;
};

// Reads a record written for the game version expectedGameVersion ("1.0"). Never throws and
// never reads outside the bytes, whatever they hold.
RPLReadResult readRecord(std::span<const std::uint8_t> bytes, const std::string& expectedGameVersion);

// FNV-1a, 64 bits, continued from hash: for fingerprints of the field.
std::uint64_t rplFNV1a(std::uint64_t hash, const void* data, std::size_t size);
inline constexpr std::uint64_t RPL_FNV_OFFSET = 14695981039346656037ull;
