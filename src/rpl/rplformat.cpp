#include "rpl/rplformat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

enum FrameParts : std::uint8_t {
  CLOCK_PART = 0x01,
  MOTION_PART = 0x02,
  BUTTONS_PART = 0x04,
  KEYS_PART = 0x08,
  MESSAGES_PART = 0x10,
  LOOP_STATES_PART = 0x20,
  KNOWN_PARTS = 0x3F,
};

bool hasValue(RPLMessage::Kind kind) {
  return kind == RPLMessage::CHARACTER || kind == RPLMessage::KEY_DOWN || kind == RPLMessage::KEY_UP;
}
bool hasPoint(RPLMessage::Kind kind) {
  return kind == RPLMessage::MOUSE_MOVE || kind == RPLMessage::MOVE || kind == RPLMessage::SIZE;
}

std::uint64_t zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

class Writer {
 public:
  void byte(std::uint8_t value) { mBytes.push_back(value); }
  void fixed(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void varint(std::uint64_t value) {
    while (value >= 0x80) {
      byte(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    byte(static_cast<std::uint8_t>(value));
  }
  void signedVarint(std::int64_t value) { varint(zigzag(value)); }
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    mBytes.insert(mBytes.end(), p, p + size);
  }
  std::vector<std::uint8_t>& result() { return mBytes; }

 private:
  std::vector<std::uint8_t> mBytes;
};

// Reads from a span; after the first failure every read fails and answers zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : mBytes(bytes) {}
  bool failed() const { return mFailed; }
  std::size_t remaining() const { return mBytes.size() - mAt; }
  bool atEnd() const { return mAt == mBytes.size(); }

  std::uint8_t byte() {
    if (mFailed || mAt >= mBytes.size()) return fail();
    return mBytes[mAt++];
  }
  std::uint64_t fixed(int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t{byte()} << (8 * i);
    return mFailed ? 0 : value;
  }
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      if (mFailed) return 0;
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if (0 == (b & 0x80)) return value;
    }
    mOverlong = true;
    return fail();
  }
  std::int64_t signedVarint() { return unzigzag(varint()); }
  // A signed number that must fit 32 bits.
  std::int32_t int32() {
    const std::int64_t value = signedVarint();
    if (value < INT32_MIN || value > INT32_MAX) {
      mOverlong = true;
      return fail();
    }
    return static_cast<std::int32_t>(value);
  }
  std::int32_t unsigned32() {
    const std::uint64_t value = varint();
    if (value > INT32_MAX) {
      mOverlong = true;
      return fail();
    }
    return static_cast<std::int32_t>(value);
  }
  // A count of things that take at least one byte each: never more than there are bytes left.
  std::size_t count() {
    const std::uint64_t value = varint();
    if (value > remaining()) {
      mOverlong = true;
      return fail();
    }
    return static_cast<std::size_t>(value);
  }
  bool bytes(void* out, std::size_t size) {
    if (mFailed || size > remaining()) return fail();
    std::memcpy(out, mBytes.data() + mAt, size);
    mAt += size;
    return true;
  }
  std::string string(std::size_t size) {
    if (mFailed || size > remaining()) return fail(), std::string();
    std::string text(reinterpret_cast<const char*>(mBytes.data() + mAt), size);
    mAt += size;
    return text;
  }
  // A value out of range: the bytes are not a record's, though they were all there.
  bool malformed() const { return mOverlong; }
  void markMalformed() {
    mOverlong = true;
    fail();
  }

 private:
  std::uint8_t fail() {
    mFailed = true;
    return 0;
  }

  std::span<const std::uint8_t> mBytes;
  std::size_t mAt = 0;
  bool mFailed = false;
  bool mOverlong = false;
};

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

void writeFrame(Writer& out, const RPLFrame& frame, const RPLFrame& before, std::int64_t& lastRead) {
  std::uint8_t parts = 0;
  if (!frame.clockReads.empty()) parts |= CLOCK_PART;
  if (frame.dx != 0 || frame.dy != 0) parts |= MOTION_PART;
  if (frame.devices.hasFocus != before.devices.hasFocus ||
      !std::equal(std::begin(frame.devices.buttons), std::end(frame.devices.buttons),
                  std::begin(before.devices.buttons)))
    parts |= BUTTONS_PART;
  if (0 != std::memcmp(frame.devices.keys, before.devices.keys, RPL_KEY_BYTES)) parts |= KEYS_PART;
  if (!frame.messages.empty()) parts |= MESSAGES_PART;
  if (frame.windowState != before.windowState || frame.graphicsState != before.graphicsState ||
      frame.refreshRate != before.refreshRate)
    parts |= LOOP_STATES_PART;
  out.byte(parts);
  if (parts & CLOCK_PART) {
    out.varint(frame.clockReads.size());
    for (std::int64_t read : frame.clockReads) {
      out.signedVarint(read - lastRead);
      lastRead = read;
    }
  }
  if (parts & MOTION_PART) {
    out.signedVarint(frame.dx);
    out.signedVarint(frame.dy);
  }
  if (parts & BUTTONS_PART) {
    std::uint8_t bits = frame.devices.hasFocus ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      if (frame.devices.buttons[i]) bits |= static_cast<std::uint8_t>(2 << i);
    }
    out.byte(bits);
  }
  if (parts & KEYS_PART) out.bytes(frame.devices.keys, RPL_KEY_BYTES);
  if (parts & MESSAGES_PART) {
    out.varint(frame.messages.size());
    for (const RPLMessage& message : frame.messages) {
      out.byte(message.kind);
      if (hasValue(message.kind)) out.varint(static_cast<std::uint32_t>(message.value));
      if (hasPoint(message.kind)) {
        out.signedVarint(message.x);
        out.signedVarint(message.y);
      }
    }
  }
  if (parts & LOOP_STATES_PART) {
    out.varint(static_cast<std::uint32_t>(frame.windowState));
    out.varint(static_cast<std::uint32_t>(frame.graphicsState));
    out.signedVarint(frame.refreshRate);
  }
}

// False when the bytes end early or hold something no writer writes.
bool readFrame(Reader& in, RPLFrame& frame, const RPLFrame& before, std::int64_t& lastRead) {
  const std::uint8_t parts = in.byte();
  if (in.failed()) return false;
  if (parts & ~KNOWN_PARTS) {
    in.markMalformed();
    return false;
  }
  frame.devices = before.devices;
  frame.windowState = before.windowState;
  frame.graphicsState = before.graphicsState;
  frame.refreshRate = before.refreshRate;
  if (parts & CLOCK_PART) {
    const std::size_t count = in.count();
    frame.clockReads.reserve(count);
    for (std::size_t i = 0; i < count && !in.failed(); ++i) {
      // Wrapping arithmetic: a foreign delta must not overflow a signed sum.
      lastRead = static_cast<std::int64_t>(static_cast<std::uint64_t>(lastRead) +
                                           static_cast<std::uint64_t>(in.signedVarint()));
      frame.clockReads.push_back(lastRead);
    }
  }
  if (parts & MOTION_PART) {
    frame.dx = in.int32();
    frame.dy = in.int32();
  }
  if (parts & BUTTONS_PART) {
    const std::uint8_t bits = in.byte();
    if (bits & 0xF0) in.markMalformed();
    frame.devices.hasFocus = 0 != (bits & 1);
    for (int i = 0; i < 3; ++i) frame.devices.buttons[i] = 0 != (bits & (2 << i));
  }
  if (parts & KEYS_PART) in.bytes(frame.devices.keys, RPL_KEY_BYTES);
  if (parts & MESSAGES_PART) {
    const std::size_t count = in.count();
    frame.messages.reserve(count);
    for (std::size_t i = 0; i < count && !in.failed(); ++i) {
      RPLMessage message;
      const std::uint8_t kind = in.byte();
      if (in.failed()) break;
      if (kind < RPLMessage::ACTIVATE || kind > RPLMessage::LAST_KIND) {
        in.markMalformed();
        break;
      }
      message.kind = static_cast<RPLMessage::Kind>(kind);
      if (hasValue(message.kind)) message.value = in.unsigned32();
      if (hasPoint(message.kind)) {
        message.x = in.int32();
        message.y = in.int32();
      }
      frame.messages.push_back(message);
    }
  }
  if (parts & LOOP_STATES_PART) {
    frame.windowState = in.unsigned32();
    frame.graphicsState = in.unsigned32();
    frame.refreshRate = in.int32();
  }
  return !in.failed();
}

RPLReadResult refuse(std::string error) {
  RPLReadResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

std::uint32_t rplCRC32(std::span<const std::uint8_t> bytes) {
  const auto& table = crcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint64_t rplFNV1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::vector<std::uint8_t> writeRecord(const RPLRecord& record) {
  Writer body;
  body.fixed(record.seed, 4);
  body.varint(record.hasScoreTable ? record.scoreTable.size() + 1 : 1);
  body.byte(record.hasScoreTable ? 1 : 0);
  if (record.hasScoreTable) body.bytes(record.scoreTable.data(), record.scoreTable.size());
  body.varint(record.frames.size());
  RPLFrame before;
  std::int64_t lastRead = 0;
  for (const RPLFrame& frame : record.frames) {
    writeFrame(body, frame, before, lastRead);
    before = frame;
  }
  body.varint(static_cast<std::uint64_t>(record.summary.framesDrawn));
  body.signedVarint(record.summary.score);
  body.fixed(record.summary.fieldHash, 8);

  Writer out;
  out.bytes(RPL_MAGIC, sizeof RPL_MAGIC);
  out.fixed(RPL_FORMAT_VERSION, 2);
  const std::string version = record.gameVersion.substr(0, 255);
  out.byte(static_cast<std::uint8_t>(version.size()));
  out.bytes(version.data(), version.size());
  out.fixed(body.result().size(), 4);
  out.bytes(body.result().data(), body.result().size());
  out.fixed(rplCRC32(body.result()), 4);
  return std::move(out.result());
}

RPLReadResult readRecord(std::span<const std::uint8_t> bytes, const std::string& expectedGameVersion) {
  if (bytes.empty()) return refuse("empty file, not a Vorplex record");
  Reader header(bytes);
  char magic[sizeof RPL_MAGIC] = {};
  if (!header.bytes(magic, sizeof magic) || 0 != std::memcmp(magic, RPL_MAGIC, sizeof magic)) {
    // A start of the magic and nothing more is a record cut short; anything else is foreign.
    const std::size_t shown = std::min(bytes.size(), sizeof RPL_MAGIC);
    if (bytes.size() < sizeof RPL_MAGIC && 0 == std::memcmp(bytes.data(), RPL_MAGIC, shown))
      return refuse("truncated in its header");
    return refuse("not a Vorplex record");
  }
  const auto formatVersion = static_cast<std::uint16_t>(header.fixed(2));
  if (header.failed()) return refuse("truncated in its header");
  if (formatVersion != RPL_FORMAT_VERSION) {
    return refuse("record format version " + std::to_string(formatVersion) + ", this program reads version " +
                  std::to_string(RPL_FORMAT_VERSION));
  }
  const std::size_t versionLength = header.byte();
  const std::string gameVersion = header.string(versionLength);
  if (header.failed()) return refuse("truncated in its header");
  for (char c : gameVersion) {
    if (c < 32 || c > 126) return refuse("damaged: its game version is not text");
  }
  if (gameVersion != expectedGameVersion)
    return refuse("made by Vorplex " + gameVersion + ", this is " + expectedGameVersion);
  const std::uint64_t bodyLength = header.fixed(4);
  if (header.failed()) return refuse("truncated in its header");
  if (bodyLength + 4 > header.remaining()) return refuse("truncated (the file ends before its checksum)");
  if (bodyLength + 4 < header.remaining()) return refuse("damaged: there are bytes after its end");
  const std::span<const std::uint8_t> body = bytes.subspan(bytes.size() - header.remaining(), bodyLength);
  Reader trailer(bytes.subspan(bytes.size() - 4));
  const auto checksum = static_cast<std::uint32_t>(trailer.fixed(4));
  if (checksum != rplCRC32(body)) return refuse("damaged: its checksum does not match");

  RPLReadResult result;
  RPLRecord& record = result.record;
  record.gameVersion = gameVersion;
  Reader in(body);
  record.seed = static_cast<std::uint32_t>(in.fixed(4));
  const std::size_t tableLength = in.count();
  if (tableLength < 1 && !in.failed()) in.markMalformed();
  const std::uint8_t hasTable = tableLength >= 1 ? in.byte() : 0;
  if (hasTable > 1 || (hasTable == 0 && tableLength != 1)) in.markMalformed();
  record.hasScoreTable = hasTable == 1;
  if (tableLength >= 1) record.scoreTable = in.string(tableLength - 1);
  const std::size_t frameCount = in.count();
  record.frames.reserve(frameCount);
  RPLFrame before;
  std::int64_t lastRead = 0;
  for (std::size_t i = 0; i < frameCount; ++i) {
    RPLFrame frame;
    if (!readFrame(in, frame, before, lastRead)) break;
    record.frames.push_back(frame);
    before = std::move(frame);
  }
  const std::uint64_t framesDrawn = in.varint();
  if (framesDrawn > static_cast<std::uint64_t>(INT64_MAX)) in.markMalformed();
  record.summary.framesDrawn = static_cast<std::int64_t>(framesDrawn);
  record.summary.score = in.int32();
  record.summary.fieldHash = in.fixed(8);
  if (in.failed()) {
    // The checksum matched, so the writer wrote these bytes: a program that writes records
    // differently under the same version.
    return refuse("damaged: its frames do not read as a record of this format");
  }
  if (!in.atEnd()) return refuse("damaged: there are bytes after its frames");
  result.ok = true;
  return result;
}
