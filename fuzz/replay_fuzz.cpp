// Records whose contents were changed and whose checksums were put right again (as a hostile
// player would make them), read and, when read, replayed on the recorded back ends: headless
// graphics and input, the recording sound back end, frame by frame as the program runs them. No
// record may reach an assertion or the fatal report (a DBGException here), nor run past its
// frames: a replay ends at its record's end or where it departs from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/vpxreplay.h"
#include "dbg/dbg.h"
#include "egl/eglboot.h"
#include "graphics/vpxgraphics.h"
#include "rpl/rplchunks.h"
#include "rpl/rplformat.h"
#include "sil/silheadless.h"
#include "ssl/ssl.h"

namespace {

// Puts every checksum right: the chunks' of format 2, the body's of format 1.
std::vector<std::uint8_t> withChecksumsRight(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  const std::size_t header = 8 + 2;
  if (size < header + 1 || 0 != std::memcmp(data, RPL_MAGIC, 8)) return bytes;
  const std::size_t chunks = header + 1 + data[header];
  if (chunks > size) return bytes;
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  if (data[8] == 1 && data[9] == 0) {
    if (size < chunks + 8) return bytes;
    const std::size_t body = size - chunks - 8;
    put(chunks, static_cast<std::uint32_t>(body));
    put(size - 4, rplCRC32(std::span(bytes.data() + chunks + 4, body)));
    return bytes;
  }
  std::size_t at = chunks;
  while (at + 8 <= size) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{bytes[at + i]} << (8 * i);
    if (length > RPL_MAX_CHUNK_PAYLOAD || at + 8 + length > size) break;
    put(at + 4 + length, rplCRC32(std::span(bytes.data() + at, 4 + length)));
    at += 8 + length;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  static char folder[] = "/tmp/vorplex-replay-fuzz-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  setenv("XDG_DATA_HOME", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes = withChecksumsRight(data, size);
  const RPLReadResult read = readRecord(bytes, "1.0");
  if (!read.ok) return 0;
  try {
    const VPXReplayResult result = replayRecord(
        read.record, VPXDevices::WINDOW_DEVICE_ID,
        EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION, RECORDING_IMPLEMENTATION});
    // The program never runs more than a few frames beyond its record (it is closed there).
    if (result.frames > static_cast<std::int64_t>(read.record.frames.size()) + 100) std::abort();
  } catch (const DBGException& e) {
    std::fprintf(stderr, "%s: %s (%s:%d)\n", e.title(), e.description(), e.file(), static_cast<int>(e.line()));
    std::abort();
  }
  return 0;
}
