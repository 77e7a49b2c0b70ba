/*
 * Frames payloads into checked chunks and reads them back. rplAppendChunk writes a little-endian
 * u32 length, then the payload, then a CRC-32 over the length and the payload together.
 * RPLChunkReader::next walks such chunks in order and hands out each payload only once its
 * checksum matches.
 */
#include "rpl/rplchunks.h"

#include <array>

namespace {

// Built once, on first use; each entry is the remainder for one byte value, so rplCRC32 handles a
// whole byte per step.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t readU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::uint32_t rplCRC32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& table = crcTable();
  // Inverting on entry and on exit lets a caller pass an earlier result as crc, which continues
  // that checksum over more bytes.
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void rplAppendChunk(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
  const std::size_t start = out.size();
  appendU32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  // The checksum covers the length word as well as the payload, so a damaged length is caught like
  // damaged content.
  const std::uint32_t crc = rplCRC32(std::span(out.data() + start, out.size() - start));
  appendU32(out, crc);
}

RPLChunkReader::Status RPLChunkReader::next(std::span<const std::uint8_t>& payload) {
  // Once the reader has stopped (at the end, cut short or damaged), every later call answers that
  // same status and reads nothing.
  if (mStopped != CHUNK) return mStopped;
  const std::size_t left = mBytes.size() - mAt;
  if (left == 0) return mStopped = END;
  if (left < 4) return mStopped = CUT_SHORT;
  const std::uint32_t length = readU32(mBytes.data() + mAt);
  // An oversized length counts as damage, not as a cut, and is refused before the size comparison
  // below uses it.
  if (length > RPL_MAX_CHUNK_PAYLOAD) return mStopped = DAMAGED;
  if (left < RPL_CHUNK_OVERHEAD + length) return mStopped = CUT_SHORT;
  const std::span<const std::uint8_t> checked = mBytes.subspan(mAt, 4 + length);
  if (readU32(mBytes.data() + mAt + 4 + length) != rplCRC32(checked)) return mStopped = DAMAGED;
  payload = checked.subspan(4);
  mAt += RPL_CHUNK_OVERHEAD + length;
  ++mChunks;
  return CHUNK;
}
