/*
 * Writes and reads a game record in a chunked binary format. The header holds the magic, a 2-byte
 * format version and a length-prefixed game-version string. Chunks follow: one start chunk (id,
 * random state, first clock), tick chunks of up to 8192 delta-encoded ticks, and an optional end
 * chunk (tick count, score, field hash, name). writeGameRecord builds each payload with a Writer
 * and frames it through rplAppendChunk. readGameRecord checks the header and walks the chunks with
 * RPLChunkReader, enforcing their order and limits and stopping at the first problem.
 */
#include "rpl/rplgame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rplbytes.h"
#include "rpl/rplchunks.h"
#include "rpl/rplformat.h"

namespace {

// The first byte of each chunk payload; the reader refuses any other value.
enum ChunkKind : std::uint8_t { START_CHUNK = 1, TICKS_CHUNK = 2, END_CHUNK = 3 };
// Flag bits in each tick's first byte; the reader refuses a byte with any bit outside KNOWN_PARTS.
enum TickParts : std::uint8_t { AIM_PART = 0x01, FIRE_PART = 0x02, PAUSED_PART = 0x04, KNOWN_PARTS = 0x07 };

constexpr std::size_t TICKS_PER_CHUNK = 8192;  // at most 14 bytes each: far below a chunk's limit

using rplbytes::Reader;
using rplbytes::Writer;

void appendChunk(std::vector<std::uint8_t>& file, const Writer& payload) { rplAppendChunk(file, payload.result()); }

// Rejects NaN, both infinities and any magnitude above RPL_GAME_MAX_AIM; the reader applies it to
// each aim it decodes.
bool validAim(float value) {
  return std::isfinite(value) && std::fabs(value) <= RPL_GAME_MAX_AIM;
}

}  // namespace

// False for input shorter than the magic, so memcmp never reads past the end.
bool isGameRecord(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof RPL_GAME_MAGIC && std::memcmp(bytes.data(), RPL_GAME_MAGIC, sizeof RPL_GAME_MAGIC) == 0;
}

// The game version's length goes in one byte, so a version must be at most 255 bytes to
// round-trip.
std::vector<std::uint8_t> writeGameRecord(const RPLGameRecord& record) {
  Writer head;
  head.bytes(RPL_GAME_MAGIC, sizeof RPL_GAME_MAGIC);
  head.fixed(RPL_GAME_FORMAT_VERSION, 2);
  head.byte(static_cast<std::uint8_t>(record.gameVersion.size()));
  head.bytes(record.gameVersion.data(), record.gameVersion.size());
  std::vector<std::uint8_t> file = std::move(head.result());

  Writer start;
  start.byte(START_CHUNK);
  start.fixed(record.id, 8);
  // The reader refuses a random state larger than 4096 bytes.
  start.varint(record.randomState.size());
  start.bytes(record.randomState.data(), record.randomState.size());
  start.varint(static_cast<std::uint64_t>(record.beginClock));
  appendChunk(file, start);

  // Clocks are stored as steps from the previous tick, starting from beginClock; for example,
  // beginClock 1000 with ticks at 1016 and 1033 writes steps 16 and 17.
  std::int64_t lastClock = record.beginClock;
  // Carried across chunk boundaries, so the first tick of a later chunk also omits an unchanged
  // aim.
  const RPLGameTick* before = nullptr;
  for (std::size_t first = 0; first < record.ticks.size(); first += TICKS_PER_CHUNK) {
    // For example, 20000 ticks give chunks of 8192, 8192 and 3616 ticks.
    const std::size_t count = std::min(TICKS_PER_CHUNK, record.ticks.size() - first);
    Writer ticks;
    ticks.byte(TICKS_CHUNK);
    ticks.varint(count);
    for (std::size_t i = first; i < first + count; ++i) {
      const RPLGameTick& tick = record.ticks[i];
      // Aim is written for the very first tick and whenever it changes. The signbit tests count -0
      // against +0 as a change, which == alone does not. A NaN never compares equal, so it is
      // always written.
      const bool aim = !before || before->aimX != tick.aimX || before->aimY != tick.aimY ||
                       std::signbit(before->aimX) != std::signbit(tick.aimX) ||
                       std::signbit(before->aimY) != std::signbit(tick.aimY);
      ticks.byte(static_cast<std::uint8_t>((aim ? AIM_PART : 0) | (tick.fire ? FIRE_PART : 0) |
                                           (tick.pausedBefore ? PAUSED_PART : 0)));
      if (aim) {
        ticks.real(tick.aimX);
        ticks.real(tick.aimY);
      }
      ticks.varint(static_cast<std::uint64_t>(tick.clock - lastClock));
      lastClock = tick.clock;
      before = &tick;
    }
    appendChunk(file, ticks);
  }

  if (record.ended) {
    Writer end;
    end.byte(END_CHUNK);
    end.varint(static_cast<std::uint64_t>(record.end.ticks));
    end.signedVarint(record.end.score);
    end.fixed(record.end.fieldHash, 8);
    // The name is clipped to RPL_GAME_MAX_NAME, and its length goes in one byte.
    const std::size_t nameSize = std::min(record.end.name.size(), RPL_GAME_MAX_NAME);
    end.byte(static_cast<std::uint8_t>(nameSize));
    end.bytes(record.end.name.data(), nameSize);
    appendChunk(file, end);
  }
  return file;
}

// On refusal, ok is false and error names the first problem; fields read before that point stay
// filled in.
RPLGameReadResult readGameRecord(std::span<const std::uint8_t> bytes, const std::string& expectedGameVersion) {
  RPLGameReadResult result;
  // Sets the error and returns a copy of result, so each early exit fits on one line.
  auto refuse = [&result](std::string why) {
    result.ok = false;
    result.error = std::move(why);
    return result;
  };
  if (!isGameRecord(bytes)) return refuse("not a Vorplex game record");
  Reader head(bytes.subspan(sizeof RPL_GAME_MAGIC));
  const auto version = static_cast<std::uint16_t>(head.fixed(2));
  const std::size_t versionLength = head.byte();
  const auto versionBytes = head.take(versionLength);
  // The Reader only flags reads past the end, so a single check after all three header reads
  // catches a short header.
  if (head.failed()) return refuse("truncated");
  if (version != RPL_GAME_FORMAT_VERSION)
    return refuse("game record format " + std::to_string(version) + ", this program reads format " +
                  std::to_string(RPL_GAME_FORMAT_VERSION));
  RPLGameRecord& record = result.record;
  record.gameVersion.assign(versionBytes.begin(), versionBytes.end());
  // Refuses a record from any other game version, even when the format matches.
  if (record.gameVersion != expectedGameVersion)
    return refuse("made by Vorplex " + record.gameVersion + ", this is " + expectedGameVersion);

  // Skips the magic, the 2-byte format, the 1-byte length and the version bytes, the same layout
  // writeGameRecord emits.
  const std::size_t chunksAt = sizeof RPL_GAME_MAGIC + 2 + 1 + versionLength;
  RPLChunkReader chunks(bytes.subspan(chunksAt));
  bool started = false;
  std::int64_t lastClock = 0;
  for (;;) {
    std::span<const std::uint8_t> payload;
    const RPLChunkReader::Status status = chunks.next(payload);
    // chunks() counts the whole chunks already read, so +1 names the damaged one.
    if (status == RPLChunkReader::DAMAGED) return refuse("damaged (chunk " + std::to_string(chunks.chunks() + 1) + ")");
    // A file cut off mid-chunk is read up to its last whole chunk, so a record that stops early
    // still loads if it has a start.
    if (status == RPLChunkReader::END || status == RPLChunkReader::CUT_SHORT) break;
    // The end chunk must be the last one.
    if (record.ended) return refuse("damaged (something after the end)");
    Reader in(payload);
    const std::uint8_t kind = in.byte();
    const std::string where = "chunk " + std::to_string(chunks.chunks());
    if (!started && kind != START_CHUNK) return refuse("damaged (no start)");
    if (kind == START_CHUNK) {
      if (started) return refuse("damaged (a second start)");
      started = true;
      record.id = in.fixed(8);
      const std::uint64_t stateSize = in.varint();
      // The size is checked before take, which caps the allocation at 4096 bytes.
      if (stateSize > 4096) return refuse("damaged (" + where + ": a random state of " + std::to_string(stateSize) + " bytes)");
      const auto state = in.take(static_cast<std::size_t>(stateSize));
      record.randomState.assign(state.begin(), state.end());
      const std::uint64_t clock = in.varint();
      if (clock > static_cast<std::uint64_t>(RPL_LIMITS::MAX_CLOCK)) return refuse(where + ": a clock beyond any machine's");
      record.beginClock = static_cast<std::int64_t>(clock);
      lastClock = record.beginClock;
    } else if (kind == TICKS_CHUNK) {
      const std::uint64_t count = in.varint();
      // The subtraction form cannot overflow the way adding count would. It holds because every
      // earlier chunk kept the total at or below MAX_FRAMES.
      if (count > RPL_LIMITS::MAX_FRAMES - record.ticks.size()) return refuse(where + ": more ticks than any game has");
      // Stops once a read fails; the check after the chunk then refuses it.
      for (std::uint64_t i = 0; i < count && !in.failed(); ++i) {
        const std::string tickWhere = "tick " + std::to_string(record.ticks.size());
        const std::uint8_t flags = in.byte();
        if (flags & ~KNOWN_PARTS) return refuse(tickWhere + ": unknown parts");
        // Starts from the previous tick so an omitted aim carries over; only the first tick of the
        // whole record must carry one.
        RPLGameTick tick = record.ticks.empty() ? RPLGameTick{} : record.ticks.back();
        if (flags & AIM_PART) {
          tick.aimX = in.real();
          tick.aimY = in.real();
          if (!validAim(tick.aimX) || !validAim(tick.aimY)) return refuse(tickWhere + ": an aim no input gives");
        } else if (record.ticks.empty()) {
          return refuse(tickWhere + ": no aim");
        }
        tick.fire = flags & FIRE_PART;
        tick.pausedBefore = flags & PAUSED_PART;
        const std::uint64_t step = in.varint();
        // The second test bounds the running clock; with the first, lastClock stays within
        // MAX_CLOCK.
        if (step > static_cast<std::uint64_t>(RPL_LIMITS::MAX_CLOCK_STEP) ||
            lastClock + static_cast<std::int64_t>(step) > RPL_LIMITS::MAX_CLOCK)
          return refuse(tickWhere + ": a clock step of more than a day");
        lastClock += static_cast<std::int64_t>(step);
        tick.clock = lastClock;
        // A tick is kept only when all of its reads succeeded.
        if (!in.failed()) record.ticks.push_back(tick);
      }
    } else if (kind == END_CHUNK) {
      // Set before the fields are checked; any chunk after this one is refused at the top of the
      // loop.
      record.ended = true;
      const std::uint64_t ticks = in.varint();
      const std::int64_t score = in.signedVarint();
      record.end.fieldHash = in.fixed(8);
      const std::size_t nameSize = in.byte();
      const auto name = in.take(nameSize);
      record.end.name.assign(name.begin(), name.end());
      if (!rplIsName(record.end.name)) return refuse("damaged (the name holds a character no name entry types)");
      // The end's count must equal the ticks read across all tick chunks.
      if (ticks != record.ticks.size()) return refuse("damaged (the end counts " + std::to_string(ticks) + " ticks, there are " + std::to_string(record.ticks.size()) + ")");
      if (score < INT32_MIN || INT32_MAX < score) return refuse("damaged (a score beyond 32 bits)");
      record.end.ticks = static_cast<std::int64_t>(ticks);
      record.end.score = static_cast<std::int32_t>(score);
    } else {
      return refuse("damaged (" + where + " of an unknown kind)");
    }
    // Each chunk must be read exactly to its end; leftover bytes refuse the record.
    if (in.failed() || !in.atEnd()) return refuse("damaged (" + where + " does not hold what it says)");
  }
  // An empty chunk stream, or one cut before its start chunk, is refused.
  if (!started) return refuse("truncated");
  result.ok = true;
  return result;
}

// Returns an empty string for a non-record or a short header; it skips the format version without
// checking it.
std::string rplGameVersion(std::span<const std::uint8_t> bytes) {
  if (!isGameRecord(bytes)) return "";
  Reader head(bytes.subspan(sizeof RPL_GAME_MAGIC));
  head.fixed(2);
  const auto versionBytes = head.take(head.byte());
  if (head.failed()) return "";
  return std::string(versionBytes.begin(), versionBytes.end());
}

// True for an empty name.
bool rplIsName(std::string_view name) {
  for (const char c : name) {
    if (!rplIsNameCharacter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// FNV-1a over every byte, printed as 16 lowercase hex digits; the 17th char holds the terminator.
std::string rplGameFingerprint(std::span<const std::uint8_t> bytes) {
  const std::uint64_t hash = rplFNV1a(RPL_FNV_OFFSET, bytes.data(), bytes.size());
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}
