// Checked chunks: the pieces a file written as it goes is made of, so that whatever stops the
// writer (a kill, a crash, a full disk) leaves a file whose whole chunks can still be trusted.
// Records use them (rpl/rplformat.h), and so can any other file of the game that is written
// little by little. This layer knows nothing of what the payloads mean; it is a pure function
// over bytes.
//
// A chunk, little-endian:
//
//     length    u32     bytes of the payload, at most RPL_MAX_CHUNK_PAYLOAD
//     payload   length bytes
//     checksum  u32     CRC-32 (IEEE, as zlib's crc32) of the four length bytes and the payload
//
// Chunks follow one another up to the end of the file. Reading them tells three endings apart:
// the bytes end exactly after a whole chunk (END); they end inside a chunk, as they do when the
// writer was stopped while writing it (CUT_SHORT); or a whole chunk's checksum does not match,
// or its length is beyond the limit (DAMAGED), which no stopped writer leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A chunk's payload is kept small: a writer flushes often, and a reader that meets a length
// field never has to trust it with more than this.
inline constexpr std::uint32_t RPL_MAX_CHUNK_PAYLOAD = 1u << 20;
// The length and checksum around a payload.
inline constexpr std::size_t RPL_CHUNK_OVERHEAD = 8;

// Appends one chunk holding the payload to out. The payload must not be longer than
// RPL_MAX_CHUNK_PAYLOAD.
void rplAppendChunk(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);

// Walks the chunks of a span, one per next().
class RPLChunkReader {
 public:
  enum Status { CHUNK, END, CUT_SHORT, DAMAGED };

  explicit RPLChunkReader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
  // CHUNK with its payload, or how the chunks end. After anything but CHUNK it answers the same
  // again.
  Status next(std::span<const std::uint8_t>& payload);
  // Whole chunks read so far.
  std::size_t chunks() const { return mChunks; }
  // Where the next chunk starts (after a CUT_SHORT or DAMAGED: where the bad one starts).
  std::size_t offset() const { return mAt; }

 private:
  std::span<const std::uint8_t> mBytes;
  std::size_t mAt = 0;
  std::size_t mChunks = 0;
  Status mStopped = CHUNK;
};

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32), continued from crc (0 to start).
std::uint32_t rplCRC32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
