/*
 * Encodes and decodes whole-program records in two layouts. Format version 1 is one body (start,
 * every frame, summary) behind a length word and a single CRC-32. The current version is the
 * header followed by checked chunks: a start chunk, any number of frame chunks and an end chunk,
 * which RPLEncoder produces piece by piece so that a recorder can stream them. Frames are written
 * as differences from the frame before, and clock reads as steps from the read before, so the
 * writer (RPLEncoder's members) and the reader (FrameState) each carry that state across frames
 * and chunks. Every value read is range-checked, and the first refusal's reason becomes the read
 * result's error.
 */
#include "rpl/rplformat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rplbytes.h"

namespace {

// Bits of a frame's leading byte, one for each part that follows it. When a bit is clear, that
// part either stays as in the frame before (devices, loop states) or is absent (clock reads,
// motion, messages). Version 1 frames never carry the controller part, so VERSION_1_PARTS leaves
// that bit out.
enum FrameParts : std::uint8_t {
  CLOCK_PART = 0x01,
  MOTION_PART = 0x02,
  BUTTONS_PART = 0x04,
  KEYS_PART = 0x08,
  MESSAGES_PART = 0x10,
  LOOP_STATES_PART = 0x20,
  CONTROLLER_PART = 0x40,
  VERSION_1_PARTS = 0x3F,
  KNOWN_PARTS = 0x7F,
};

enum ChunkKind : std::uint8_t { START_CHUNK = 1, FRAMES_CHUNK = 2, END_CHUNK = 3 };

// Frames in one chunk of frames, at most: a chunk stays far below its limit.
constexpr std::size_t FRAMES_PER_CHUNK = 4096;
// A chunk stops taking frames once its encoded bytes reach half the payload limit; the check comes
// before each frame, so a chunk can pass this mark by one frame's bytes.
constexpr std::size_t CHUNK_FILL = RPL_MAX_CHUNK_PAYLOAD / 2;

// Writer and reader both use these to decide which fields follow a message's kind, so each side
// always expects what the other wrote.
bool hasValue(RPLMessage::Kind kind) {
  return kind == RPLMessage::CHARACTER || kind == RPLMessage::KEY_DOWN || kind == RPLMessage::KEY_UP;
}
bool hasPoint(RPLMessage::Kind kind) {
  return kind == RPLMessage::MOUSE_MOVE || kind == RPLMessage::MOVE || kind == RPLMessage::SIZE;
}

using rplbytes::Reader;
using rplbytes::Writer;

std::string point(std::int32_t x, std::int32_t y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// ---- Frames ------------------------------------------------------------------------------------

void writeController(Writer& out, const RPLController& controller) {
  // A disconnected controller is this single zero byte; nothing else about it is written.
  out.byte(controller.connected ? 1 : 0);
  if (!controller.connected) return;
  out.signedVarint(controller.connectionID);
  const std::string name = controller.name.substr(0, RPL_LIMITS::MAX_CONTROLLER_NAME);
  out.byte(static_cast<std::uint8_t>(name.size()));
  out.bytes(name.data(), name.size());
  out.fixed(controller.buttons, 2);
  for (std::int16_t axis : controller.axes) out.signedVarint(axis);
}

void writeFrame(Writer& out, const RPLFrame& frame, const RPLFrame& before, std::int64_t& lastRead,
                bool withController) {
  // Clock reads, motion and messages are written whenever the frame has any; the other parts only
  // when they differ from the frame before, which is what readFrame assumes when it copies them
  // forward.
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
  if (withController && !(frame.devices.controller == before.devices.controller)) parts |= CONTROLLER_PART;
  out.byte(parts);
  // Each read is written as its step from the read before, across frame boundaries: reads at 100
  // and 250 microseconds after a last read of 0 are written as 100 and 150, and lastRead ends at
  // 250.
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
    // Bit 0 is the focus and bits 1 to 3 are the three buttons, so focus with all three buttons
    // down makes 0x0F.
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
  if (parts & CONTROLLER_PART) writeController(out, frame.devices.controller);
}

// What decoding frames carries from one frame to the next, across chunks.
struct FrameState {
  // The last frame read; a frame whose device or loop-state parts are absent takes these values
  // on.
  RPLFrame before;
  std::int64_t lastRead = 0;
  // Whether any clock read has come yet: the first read is a step from zero and may be of any
  // size, so the one-day limit applies only after it.
  bool anyRead = false;
};

void readClockReads(Reader& in, RPLFrame& frame, FrameState& state, const std::string& where) {
  // count() refuses any number above the bytes left, so this reserve is bounded by the input's
  // size.
  const std::size_t count = in.count();
  frame.clockReads.reserve(count);
  for (std::size_t i = 0; i < count && !in.failed(); ++i) {
    const std::int64_t step = in.signedVarint();
    if (in.failed()) break;
    if (step < 0) {
      // Negating as unsigned gives the magnitude even for the most negative step.
      in.refuse(where + "the clock goes back by " + std::to_string(-static_cast<std::uint64_t>(step)) +
                " microseconds");
    } else if (state.anyRead && step > RPL_LIMITS::MAX_CLOCK_STEP) {
      in.refuse(where + "the clock jumps by " + std::to_string(step) + " microseconds (more than a day)");
    } else if (step > RPL_LIMITS::MAX_CLOCK - state.lastRead) {
      in.refuse(where + "a clock read beyond " + std::to_string(RPL_LIMITS::MAX_CLOCK) + " microseconds");
    }
    if (in.failed()) break;
    state.lastRead += step;
    state.anyRead = true;
    frame.clockReads.push_back(state.lastRead);
  }
}

void readMessage(Reader& in, RPLFrame& frame, const std::string& where) {
  RPLMessage message;
  const std::uint8_t kind = in.byte();
  if (in.failed()) return;
  // Kinds outside ACTIVATE to LAST_KIND are refused before the cast, so message.kind only ever
  // holds a kind in that range.
  if (kind < RPLMessage::ACTIVATE || kind > RPLMessage::LAST_KIND) {
    return in.refuse(where + "a window message of kind " + std::to_string(kind) + ", which no window sends");
  }
  message.kind = static_cast<RPLMessage::Kind>(kind);
  if (hasValue(message.kind)) {
    const std::uint64_t value = in.varint();
    if (in.failed()) return;
    if (message.kind == RPLMessage::CHARACTER) {
      if (value < 1 || value > static_cast<std::uint64_t>(RPL_LIMITS::MAX_CHARACTER))
        return in.refuse(where + "a typed character of code " + std::to_string(value) + ", which is no character");
    } else if (value < static_cast<std::uint64_t>(RPL_LIMITS::MIN_KEY_ID) ||
               value > static_cast<std::uint64_t>(RPL_LIMITS::MAX_KEY_ID)) {
      return in.refuse(where + "a key message with key id " + std::to_string(value) + ", which no keyboard gives");
    }
    message.value = static_cast<std::int32_t>(value);
  }
  if (hasPoint(message.kind)) {
    message.x = in.int32();
    message.y = in.int32();
    if (in.failed()) return;
    // Only a window's position may be negative; mouse positions and window sizes start at zero.
    const std::int32_t low = message.kind == RPLMessage::MOVE ? -RPL_LIMITS::MAX_POINT : 0;
    if (message.x < low || message.x > RPL_LIMITS::MAX_POINT || message.y < low ||
        message.y > RPL_LIMITS::MAX_POINT) {
      const char* what = message.kind == RPLMessage::MOUSE_MOVE ? "a mouse position"
                         : message.kind == RPLMessage::MOVE     ? "a window position"
                                                                : "a window size";
      return in.refuse(where + what + " of " + point(message.x, message.y) + ", which no desktop has");
    }
  }
  frame.messages.push_back(message);
}

void readController(Reader& in, RPLController& controller, const std::string& where) {
  // Reset first, so a disconnected controller reads as the default one rather than as the one in
  // the frame before.
  controller = RPLController{};
  const std::uint8_t connected = in.byte();
  if (in.failed()) return;
  if (connected > 1) return in.refuse(where + "a game controller of state " + std::to_string(connected));
  if (!connected) return;
  controller.connected = true;
  const std::int64_t id = in.signedVarint();
  if (in.failed()) return;
  if (id < 0 || id > INT32_MAX)
    return in.refuse(where + "a game controller with connection id " + std::to_string(id));
  controller.connectionID = static_cast<std::int32_t>(id);
  // The name's length is one byte, so a name holds at most 255 characters; if the length cannot be
  // read, the name stays empty and the failure is kept.
  controller.name = in.string(in.byte());
  for (char c : controller.name) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) return in.refuse(where + "a game controller name that is not text");
  }
  controller.buttons = static_cast<std::uint16_t>(in.fixed(2));
  // Any set bit at or above RPL_CONTROLLER_BUTTONS is refused.
  if (controller.buttons >> RPL_CONTROLLER_BUTTONS)
    return in.refuse(where + "a game controller button that no controller has");
  for (std::int16_t& axis : controller.axes) {
    const std::int64_t value = in.signedVarint();
    if (in.failed()) return;
    if (value < INT16_MIN || value > INT16_MAX)
      return in.refuse(where + "a game controller axis at " + std::to_string(value));
    axis = static_cast<std::int16_t>(value);
  }
}

// False when the bytes end early or hold something no program reads.
bool readFrame(Reader& in, RPLFrame& frame, FrameState& state, std::size_t index, std::uint8_t knownParts) {
  // Prefix for every refusal in this frame; the index is the frame's place in the whole record.
  const std::string where = "frame " + std::to_string(index) + ": ";
  const std::uint8_t parts = in.byte();
  if (in.failed()) return false;
  // Any bit outside knownParts is refused, so a version 1 record cannot carry the controller part.
  if (parts & ~knownParts) {
    in.refuse(where + "parts of a kind this program does not know");
    return false;
  }
  const RPLFrame& before = state.before;
  // Devices and loop states start as in the frame before; only the parts present below change
  // them.
  frame.devices = before.devices;
  frame.windowState = before.windowState;
  frame.graphicsState = before.graphicsState;
  frame.refreshRate = before.refreshRate;
  if (parts & CLOCK_PART) readClockReads(in, frame, state, where);
  if (parts & MOTION_PART) {
    frame.dx = in.int32();
    frame.dy = in.int32();
    // Widened to 64 bits before taking the absolute value, since the absolute value of INT32_MIN
    // does not fit 32 bits.
    if (!in.failed() && (std::max(std::abs(std::int64_t{frame.dx}), std::abs(std::int64_t{frame.dy})) >
                         RPL_LIMITS::MAX_MOTION))
      in.refuse(where + "a mouse motion of " + point(frame.dx, frame.dy) + ", more than any mouse moves");
  }
  if (parts & BUTTONS_PART) {
    const std::uint8_t bits = in.byte();
    // Only bits 0 to 3 are used (see writeFrame); after a refusal the fields are still filled in,
    // but the frame is dropped because the reader has failed.
    if (bits & 0xF0) in.refuse(where + "a mouse button that no mouse has");
    frame.devices.hasFocus = 0 != (bits & 1);
    for (int i = 0; i < 3; ++i) frame.devices.buttons[i] = 0 != (bits & (2 << i));
  }
  if (parts & KEYS_PART) {
    in.bytes(frame.devices.keys, RPL_KEY_BYTES);
    // Key 0 is no key.
    if (!in.failed() && (frame.devices.keys[0] & 1)) in.refuse(where + "key 0 down, which no keyboard has");
  }
  if (parts & MESSAGES_PART) {
    const std::size_t count = in.count();
    frame.messages.reserve(count);
    for (std::size_t i = 0; i < count && !in.failed(); ++i) readMessage(in, frame, where);
  }
  if (parts & LOOP_STATES_PART) {
    frame.windowState = in.unsigned32();
    frame.graphicsState = in.unsigned32();
    frame.refreshRate = in.int32();
    // The range checks run only when all three values were read; the first value out of range
    // gives the reason.
    if (in.failed()) {
    } else if (frame.windowState > RPL_LIMITS::MAX_WINDOW_STATE) {
      in.refuse(where + "a window state of " + std::to_string(frame.windowState) + ", which no window has");
    } else if (frame.graphicsState > RPL_LIMITS::MAX_GRAPHICS_STATE) {
      in.refuse(where + "a graphics state of " + std::to_string(frame.graphicsState) +
                ", which the graphics library does not have");
    } else if (frame.refreshRate < 0 || frame.refreshRate > RPL_LIMITS::MAX_REFRESH_RATE) {
      in.refuse(where + "a refresh rate of " + std::to_string(frame.refreshRate) + " Hz, which no display has");
    }
  }
  if (parts & CONTROLLER_PART) readController(in, frame.devices.controller, where);
  if (in.failed()) return false;
  // Only a frame that read in full becomes the one the next frame carries on from.
  state.before = frame;
  return true;
}

// Reads count frames onto the record's; false (in's reason saying why, if it can) when they
// do not read.
bool readFrames(Reader& in, RPLRecord& record, FrameState& state, std::uint8_t knownParts) {
  const std::size_t count = in.count();
  if (in.failed()) return false;
  // Subtracting from the limit keeps the comparison from overflowing; frames from earlier chunks
  // count towards the limit.
  if (count > RPL_LIMITS::MAX_FRAMES - record.frames.size()) {
    in.refuse("more than " + std::to_string(RPL_LIMITS::MAX_FRAMES) + " frames");
    return false;
  }
  record.frames.reserve(record.frames.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    RPLFrame frame;
    if (!readFrame(in, frame, state, record.frames.size(), knownParts)) return false;
    record.frames.push_back(std::move(frame));
  }
  return true;
}

void writeStart(Writer& out, const RPLRecord& record) {
  out.fixed(record.seed, 4);
  // The length counts the flag byte plus the table. No table is written as length 1 and flag 0; a
  // 10-byte table is written as length 11, flag 1 and then the 10 bytes.
  out.varint(record.hasScoreTable ? record.scoreTable.size() + 1 : 1);
  out.byte(record.hasScoreTable ? 1 : 0);
  if (record.hasScoreTable) out.bytes(record.scoreTable.data(), record.scoreTable.size());
}

void readStart(Reader& in, RPLRecord& record) {
  record.seed = static_cast<std::uint32_t>(in.fixed(4));
  const std::size_t tableLength = in.count();
  // A refusal without a reason here leaves damage() to give its general message.
  if (tableLength < 1 && !in.failed()) in.refuse("");
  const std::uint8_t hasTable = tableLength >= 1 ? in.byte() : 0;
  // A flag of 0 must come with length 1, and no flag above 1 is accepted.
  if (hasTable > 1 || (hasTable == 0 && tableLength != 1)) in.refuse("");
  record.hasScoreTable = hasTable == 1;
  if (tableLength >= 1) record.scoreTable = in.string(tableLength - 1);
}

void writeSummary(Writer& out, const RPLSummary& summary) {
  out.varint(static_cast<std::uint64_t>(summary.framesDrawn));
  out.signedVarint(summary.score);
  out.fixed(summary.fieldHash, 8);
}

void readSummary(Reader& in, RPLRecord& record) {
  // Frames drawn may not exceed the frames the record holds; by the end chunk, that is all of
  // them.
  const std::uint64_t framesDrawn = in.varint();
  if (!in.failed() && framesDrawn > record.frames.size())
    in.refuse("its summary counts " + std::to_string(framesDrawn) + " frames drawn of " +
              std::to_string(record.frames.size()));
  record.summary.framesDrawn = static_cast<std::int64_t>(framesDrawn);
  record.summary.score = in.int32();
  record.summary.fieldHash = in.fixed(8);
}

void writeHeader(Writer& out, std::uint16_t formatVersion, const std::string& gameVersion) {
  out.bytes(RPL_MAGIC, sizeof RPL_MAGIC);
  out.fixed(formatVersion, 2);
  // The length is stored in one byte, so a longer game version is cut to 255 bytes.
  const std::string version = gameVersion.substr(0, 255);
  out.byte(static_cast<std::uint8_t>(version.size()));
  out.bytes(version.data(), version.size());
}

// A failed result carrying only its reason; ok stays false.
RPLReadResult refuse(std::string error) {
  RPLReadResult result;
  result.error = std::move(error);
  return result;
}

// What is wrong with bytes whose checksum matched but that do not read.
std::string damage(const Reader& in) {
  // A reader's first reason names the frame and the value it refused; without a reason, the bytes
  // ended early inside a body whose checksum matched.
  if (!in.reason().empty()) return in.reason();
  // The writer wrote these bytes: a program that writes records differently under the same
  // version.
  return "damaged: its frames do not read as a record of this format";
}

RPLReadResult readVersion1(Reader& header, std::span<const std::uint8_t> bytes, RPLReadResult result) {
  // In version 1, the header is followed by a u32 body length, the body, and a CRC-32 of the body,
  // and these must fill the file exactly. If 14 bytes remain after the length word, the length
  // must say 10.
  const std::uint64_t bodyLength = header.fixed(4);
  if (header.failed()) return refuse("truncated in its header");
  if (bodyLength + 4 > header.remaining()) return refuse("truncated (the file ends before its checksum)");
  if (bodyLength + 4 < header.remaining()) return refuse("damaged: there are bytes after its end");
  // The body starts where the header reader stands, which is that many remaining bytes before the
  // end.
  const std::span<const std::uint8_t> body = bytes.subspan(bytes.size() - header.remaining(), bodyLength);
  // The checksum is the file's last four bytes.
  Reader trailer(bytes.subspan(bytes.size() - 4));
  const auto checksum = static_cast<std::uint32_t>(trailer.fixed(4));
  if (checksum != rplCRC32(body)) return refuse("damaged: its checksum does not match");

  RPLRecord& record = result.record;
  Reader in(body);
  readStart(in, record);
  FrameState state;
  // Each step runs only if the one before it read. FrameState starts empty, just as
  // writeRecordVersion1 compares its first frame against a default frame.
  if (!in.failed()) readFrames(in, record, state, VERSION_1_PARTS);
  if (!in.failed()) readSummary(in, record);
  if (in.failed()) return refuse(damage(in));
  if (!in.atEnd()) return refuse("damaged: there are bytes after its frames");
  result.ok = true;
  return result;
}

// Reads the chunks after the header in order. The first must be the start chunk, and nothing may
// follow the end chunk. A file that ends, or breaks off inside a chunk, before the end chunk reads
// as cut short. A checksum mismatch anywhere refuses the whole record.
RPLReadResult readVersion2(std::span<const std::uint8_t> chunkBytes, RPLReadResult result) {
  RPLRecord& record = result.record;
  RPLChunkReader chunks(chunkBytes);
  FrameState state;
  bool started = false;
  bool ended = false;
  for (;;) {
    std::span<const std::uint8_t> payload;
    const RPLChunkReader::Status status = chunks.next(payload);
    const std::string chunk = "chunk " + std::to_string(chunks.chunks() + 1);
    if (status == RPLChunkReader::DAMAGED) {
      return refuse("damaged: " + chunk + " (after frame " + std::to_string(record.frames.size()) +
                    ") does not match its checksum");
    }
    // END and CUT_SHORT both stop the loop here; without a start chunk, nothing usable has been
    // read.
    if (status != RPLChunkReader::CHUNK) {
      if (!started) return refuse("truncated before its first frame");
      if (!ended) record.cutShort = true;
      break;
    }
    // Any whole chunk after the end chunk is refused.
    if (ended) return refuse("damaged: there are bytes after its end");
    Reader in(payload);
    const std::uint8_t kind = in.byte();
    if (!started && kind != START_CHUNK) return refuse("damaged: it does not start with its start chunk");
    switch (kind) {
      case START_CHUNK:
        if (started) return refuse("damaged: " + chunk + " starts it again");
        readStart(in, record);
        started = true;
        break;
      case FRAMES_CHUNK:
        // FrameState carries across frame chunks, so clock steps and unchanged parts continue from
        // the last frame of the chunk before.
        readFrames(in, record, state, KNOWN_PARTS);
        break;
      case END_CHUNK:
        readSummary(in, record);
        ended = true;
        break;
      default:
        return refuse("damaged: " + chunk + " is of kind " + std::to_string(kind) + ", which this program does not know");
    }
    if (in.failed()) return refuse(damage(in));
    // Each chunk must be read to its last byte.
    if (!in.atEnd()) return refuse("damaged: " + chunk + " has bytes after its end");
  }
  result.ok = true;
  return result;
}

}  // namespace

// One FNV-1a step per byte, starting from the caller's hash, so a hash can be continued over
// several pieces by passing the previous result.
std::uint64_t rplFNV1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// Resets the frame and clock state, so an encoder can begin a fresh record; the bytes from
// frames() and then end() must follow these in that order.
std::vector<std::uint8_t> RPLEncoder::start(const RPLRecord& record) {
  Writer out;
  writeHeader(out, RPL_FORMAT_VERSION, record.gameVersion);
  Writer payload;
  payload.byte(START_CHUNK);
  writeStart(payload, record);
  rplAppendChunk(out.result(), payload.result());
  mBefore = RPLFrame{};
  mLastRead = 0;
  return std::move(out.result());
}

// Splits the frames into as many chunks as needed, each holding at most FRAMES_PER_CHUNK of them:
// 10000 small frames make chunks of 4096, 4096 and 1808. No frames make no bytes. The differences
// carry over from the previous call, so successive calls continue one stream.
std::vector<std::uint8_t> RPLEncoder::frames(std::span<const RPLFrame> frames) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < frames.size()) {
    // Frames encoded until the chunk is full enough; the count goes before them.
    Writer encoded;
    std::size_t count = 0;
    // Stops a chunk at the frame limit or once the encoded bytes reach CHUNK_FILL, whichever comes
    // first.
    while (at + count < frames.size() && count < FRAMES_PER_CHUNK && encoded.size() < CHUNK_FILL) {
      writeFrame(encoded, frames[at + count], mBefore, mLastRead, true);
      mBefore = frames[at + count];
      ++count;
    }
    Writer payload;
    payload.byte(FRAMES_CHUNK);
    payload.varint(count);
    payload.bytes(encoded.result().data(), encoded.size());
    rplAppendChunk(out, payload.result());
    at += count;
  }
  return out;
}

// The end chunk depends on no frame state.
std::vector<std::uint8_t> RPLEncoder::end(const RPLSummary& summary) {
  Writer payload;
  payload.byte(END_CHUNK);
  writeSummary(payload, summary);
  std::vector<std::uint8_t> out;
  rplAppendChunk(out, payload.result());
  return out;
}

std::vector<std::uint8_t> writeRecord(const RPLRecord& record) {
  RPLEncoder encoder;
  std::vector<std::uint8_t> out = encoder.start(record);
  const std::vector<std::uint8_t> frames = encoder.frames(record.frames);
  out.insert(out.end(), frames.begin(), frames.end());
  // A cut-short record is written without its end chunk, so it reads back as cut short.
  if (!record.cutShort) {
    const std::vector<std::uint8_t> end = encoder.end(record.summary);
    out.insert(out.end(), end.begin(), end.end());
  }
  return out;
}

// Writes the single-body layout of format version 1; its frames never include the controller part.
std::vector<std::uint8_t> writeRecordVersion1(const RPLRecord& record) {
  Writer body;
  writeStart(body, record);
  body.varint(record.frames.size());
  RPLFrame before;
  std::int64_t lastRead = 0;
  for (const RPLFrame& frame : record.frames) {
    writeFrame(body, frame, before, lastRead, false);
    before = frame;
  }
  writeSummary(body, record.summary);

  Writer out;
  writeHeader(out, 1, record.gameVersion);
  out.fixed(body.size(), 4);
  out.bytes(body.result().data(), body.size());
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
    // A file shorter than the magic whose bytes match the magic's beginning is a record cut short;
    // any other mismatch is a foreign file.
    if (bytes.size() < sizeof RPL_MAGIC && 0 == std::memcmp(bytes.data(), RPL_MAGIC, shown))
      return refuse("truncated in its header");
    return refuse("not a Vorplex record");
  }
  const auto formatVersion = static_cast<std::uint16_t>(header.fixed(2));
  if (header.failed()) return refuse("truncated in its header");
  if (formatVersion != 1 && formatVersion != RPL_FORMAT_VERSION) {
    return refuse("record format version " + std::to_string(formatVersion) + ", this program reads versions 1 and " +
                  std::to_string(RPL_FORMAT_VERSION));
  }
  const std::size_t versionLength = header.byte();
  const std::string gameVersion = header.string(versionLength);
  if (header.failed()) return refuse("truncated in its header");
  for (char c : gameVersion) {
    // Each character of the game version must be printable ASCII, from 32 to 126.
    if (c < 32 || c > 126) return refuse("damaged: its game version is not text");
  }
  // The game version must match the expected one exactly.
  if (gameVersion != expectedGameVersion)
    return refuse("made by Vorplex " + gameVersion + ", this is " + expectedGameVersion);

  RPLReadResult result;
  result.formatVersion = formatVersion;
  result.record.gameVersion = gameVersion;
  if (formatVersion == 1) return readVersion1(header, bytes, std::move(result));
  // The chunk reader gets every byte after the header.
  return readVersion2(bytes.subspan(header.at()), std::move(result));
}
