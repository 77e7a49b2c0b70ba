// RPL: recorded play. The record of one run of the program: everything from outside that the
// program read, frame by frame, so that a replay can feed the program the same again. This
// header is the file format; rpl/rplsession.h has the recorded back ends that fill and read it.
//
// A record file is binary, little-endian, and small (a few bytes per frame):
//
//     magic           8 bytes  "VPXRECRD"
//     format version  u16      RPL_FORMAT_VERSION (1)
//     game version    u8 length, then that many bytes ("1.0")
//     body length     u32      bytes of the body that follows
//     body            (below)
//     checksum        u32      CRC-32 (IEEE, as zlib's crc32) of the body
//
// The body, with "varint" an unsigned LEB128 number and "zigzag" a signed one mapped onto it
// (0, -1, 1, -2, ... as 0, 1, 2, 3, ...):
//
//     seed            u32      the random tool's seed
//     score table     varint length, then the bytes of the hall of fame file as it was at
//                              start-up; a first byte 0 means there was no file, 1 that there was
//                              one and the rest are its bytes
//     frame count     varint
//     frames          frame count times a frame (below)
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
//
// Frames without motion have dx = dy = 0. The reader is a pure function over bytes: a damaged,
// truncated or foreign record is refused with a message that says what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr char RPL_MAGIC[8] = {'V', 'P', 'X', 'R', 'E', 'C', 'R', 'D'};
inline constexpr std::uint16_t RPL_FORMAT_VERSION = 1;
// SIL key ids are 1 to 95; the bitmap has room for 0 to 95.
inline constexpr std::size_t RPL_KEY_BYTES = 12;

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

// The input devices as one update of the input library read them.
struct RPLDevices {
  bool hasFocus = false;
  bool buttons[3] = {};  // left, middle, right
  std::uint8_t keys[RPL_KEY_BYTES] = {};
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
  friend bool operator==(const RPLRecord&, const RPLRecord&) = default;
};

// The bytes of a record file.
std::vector<std::uint8_t> writeRecord(const RPLRecord& record);

// What reading a record gave: the record, or why there is none.
struct RPLReadResult {
  bool ok = false;
  RPLRecord record;
  // When not ok: what is wrong, one line without a full stop ("truncated", "made by Vorplex
  // 0.9, this is 1.0", "not a Vorplex record").
  std::string error;
};

// Reads a record written for the game version expectedGameVersion ("1.0"). Never throws and
// never reads outside the bytes, whatever they hold.
RPLReadResult readRecord(std::span<const std::uint8_t> bytes, const std::string& expectedGameVersion);

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32).
std::uint32_t rplCRC32(std::span<const std::uint8_t> bytes);

// FNV-1a, 64 bits, continued from hash: for fingerprints of the field.
std::uint64_t rplFNV1a(std::uint64_t hash, const void* data, std::size_t size);
inline constexpr std::uint64_t RPL_FNV_OFFSET = 14695981039346656037ull;
