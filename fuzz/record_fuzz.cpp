// Any bytes as a record file. The reader never crashes, never reads outside the bytes and always
// answers a record or a reason; a record it reads comes back the same when written out (in the
// current format) and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "rpl/rplformat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const RPLReadResult read = readRecord(std::span(data, size), "1.0");
  if (!read.ok) {
    if (read.error.empty() || read.error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (read.record.frames.size() > RPL_LIMITS::MAX_FRAMES) std::abort();
  const RPLReadResult again = readRecord(writeRecord(read.record), "1.0");
  if (!again.ok || !(again.record == read.record)) std::abort();
  return 0;
}
