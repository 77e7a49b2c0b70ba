/*
 * Checks the record format end to end: bytes from writeRecord, writeRecordVersion1 and RPLEncoder
 * must read back through readRecord unchanged or be refused with a one-line reason. sampleRecord
 * gives a prologue frame, a frame with every kind of content and a repeating frame, and the tests
 * cut, flip and extend its bytes, hand-build bodies under valid checksums, and put impossible
 * values into frames. The chunk reader and the CRC are tested alone, and a last test records a
 * session with RPLRecorder and replays it through RPLPlayer.
 */
#include "rpl/rplformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "rpl/rplsession.h"

namespace {

// Frame 0 holds only clock reads, frame 1 something of every part with values at their limits
// (axes −32768 and 32767, character 255), and frame 2 repeats frame 1's devices and states with no
// messages.
RPLRecord sampleRecord() {
  RPLRecord record;
  record.gameVersion = "1.0";
  record.seed = 0xDEADBEEF;
  record.hasScoreTable = true;
  record.scoreTable = "Ada\n90000\n";
  RPLFrame prologue;
  prologue.clockReads = {123456789012, 123456789100};
  record.frames.push_back(prologue);
  RPLFrame first;
  first.clockReads = {123456790000, 123456790010, 123456790030};
  first.dx = -7;
  first.dy = 300000;
  first.devices.hasFocus = true;
  first.devices.buttons[0] = true;
  // Bit 0x80 of byte 11 gives 11 × 8 + 7 = 95.
  first.devices.keys[11] = 0x80;  // key 95, Escape
  first.messages = {RPLMessage{RPLMessage::KEY_DOWN, 8, 0, 0}, RPLMessage{RPLMessage::CHARACTER, 255, 0, 0},
                    RPLMessage{RPLMessage::SIZE, 0, 800, 600}, RPLMessage{RPLMessage::MOVE, 0, -30, 20}, RPLMessage{RPLMessage::CLOSE, 0, 0, 0}};
  first.windowState = 2;
  first.graphicsState = 2;
  first.refreshRate = 60;
  first.devices.controller.connected = true;
  first.devices.controller.connectionID = 3;
  first.devices.controller.name = "Pad";
  first.devices.controller.buttons = 0x4001;
  first.devices.controller.axes[2] = -32768;
  first.devices.controller.axes[5] = 32767;
  record.frames.push_back(first);
  RPLFrame second;  // nothing new: the states and devices stay
  second.devices = first.devices;
  second.windowState = 2;
  second.graphicsState = 2;
  second.refreshRate = 60;
  record.frames.push_back(second);
  // The first field, 2, is the frames drawn count, which the impossible-values test raises past
  // the three frames.
  record.summary = RPLSummary{2, -1500, 0x0123456789ABCDEFull};
  return record;
}

// Version 1 has no controller part, so every version 1 test clears it from each frame before
// writing.
RPLRecord sampleRecordWithoutController() {
  RPLRecord record = sampleRecord();
  for (RPLFrame& frame : record.frames) frame.devices.controller = RPLController{};
  return record;
}

// The version argument is the reading program's own, compared with the record's gameVersion.
RPLReadResult readBytes(const std::vector<std::uint8_t>& bytes, const std::string& version = "1.0") {
  return readRecord(std::span(bytes.data(), bytes.size()), version);
}

TEST(RPLFormat, ARecordReadsBackAsItWasWritten) {
  const RPLRecord record = sampleRecord();
  const std::vector<std::uint8_t> bytes = writeRecord(record);
  const RPLReadResult read = readBytes(bytes);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.record, record);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VPXRECRD");
}

TEST(RPLFormat, WithoutAScoreFileAndWithoutFrames) {
  RPLRecord record;
  record.gameVersion = "1.0";
  const RPLReadResult read = readBytes(writeRecord(record));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_FALSE(read.record.hasScoreTable);
  EXPECT_TRUE(read.record.frames.empty());
}

TEST(RPLFormat, AnotherGameVersionIsRefusedByName) {
  RPLRecord record = sampleRecord();
  record.gameVersion = "0.9";
  const RPLReadResult read = readBytes(writeRecord(record));
  EXPECT_FALSE(read.ok);
  // The refusal names both game versions, the record's first.
  EXPECT_EQ(read.error, "made by Vorplex 0.9, this is 1.0");
}

TEST(RPLFormat, AnotherFormatVersionIsRefusedByNumber) {
  std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  // Byte 8, right after the 8-byte magic, is the format version; 7 is neither 1 nor 2.
  bytes[8] = 7;
  const RPLReadResult read = readBytes(bytes);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "record format version 7, this program reads versions 1 and 2");
}

TEST(RPLFormat, ForeignAndEmptyFilesAreNotRecords) {
  const std::string text = "Ada\n90000\nBo\n80000\n";
  // Text such as a score table is not a record, and zero bytes gets its own message.
  EXPECT_EQ(readBytes(std::vector<std::uint8_t>(text.begin(), text.end())).error, "not a Vorplex record");
  EXPECT_EQ(readBytes({}).error, "empty file, not a Vorplex record");
}

// A version 2 record cut anywhere: in its header or start chunk it is refused; after that it
// reads as cut short, with the frames of its whole chunks, and never with a frame of a partial one.
TEST(RPLFormat, EveryCutOfAChunkedRecordKeepsItsWholeChunks) {
  const RPLRecord record = sampleRecord();
  RPLEncoder encoder;
  std::vector<std::uint8_t> bytes = encoder.start(record);
  // started is the size of the header plus the start chunk; each frame then goes into a chunk of
  // its own so that every chunk's end is known.
  const std::size_t started = bytes.size();
  std::vector<std::size_t> chunkEnds;
  for (const RPLFrame& frame : record.frames) {
    const std::vector<std::uint8_t> chunk = encoder.frames(std::span(&frame, 1));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    chunkEnds.push_back(bytes.size());
  }
  const std::vector<std::uint8_t> end = encoder.end(record.summary);
  bytes.insert(bytes.end(), end.begin(), end.end());
  // Before any cut, the whole stream must read back equal to the record.
  ASSERT_EQ(readBytes(bytes).record, record);

  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const RPLReadResult read = readBytes(cut);
    if (length < started) {
      EXPECT_FALSE(read.ok) << length;
      EXPECT_FALSE(read.error.empty()) << length;
      continue;
    }
    ASSERT_TRUE(read.ok) << length << ": " << read.error;
    EXPECT_TRUE(read.record.cutShort) << length;
    std::size_t whole = 0;
    while (whole < chunkEnds.size() && chunkEnds[whole] <= length) ++whole;
    ASSERT_EQ(read.record.frames.size(), whole) << length;
    for (std::size_t i = 0; i < whole; ++i) EXPECT_EQ(read.record.frames[i], record.frames[i]);
  }
}

TEST(RPLFormat, EveryTruncationOfAVersion1RecordIsRefused) {
  // A version 1 record is one checked body, so unlike version 2 no cut of it reads.
  const std::vector<std::uint8_t> bytes = writeRecordVersion1(sampleRecordWithoutController());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const RPLReadResult read = readBytes(cut);
    EXPECT_FALSE(read.ok) << length;
    EXPECT_FALSE(read.error.empty()) << length;
  }
  // Three bytes off leaves one byte of the 4-byte checksum, which has its own message.
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(readBytes(cut).error, "truncated (the file ends before its checksum)");
}

TEST(RPLFormat, Version1RecordsStillRead) {
  const RPLRecord record = sampleRecordWithoutController();
  const RPLReadResult read = readBytes(writeRecordVersion1(record));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.formatVersion, 1);
  EXPECT_EQ(read.record, record);
}

TEST(RPLFormat, EveryChangedByteIsRefused) {
  for (const bool chunked : {true, false}) {
    const std::vector<std::uint8_t> bytes =
        chunked ? writeRecord(sampleRecord()) : writeRecordVersion1(sampleRecordWithoutController());
    // The header's bytes say other things (magic, versions, lengths); from there on the
    // checksums catch every change.
    const std::size_t checkedFrom = 8 + 2 + 1 + 3 + (chunked ? 0 : 4);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        std::vector<std::uint8_t> changed = bytes;
        changed[at] ^= flip;
        const RPLReadResult read = readBytes(changed);
        // A changed length may make a chunk run past the end: cut short, never read wrongly.
        if (chunked && read.ok) {
          EXPECT_TRUE(read.record.cutShort) << at;
          continue;
        }
        EXPECT_FALSE(read.ok) << at;
        if (!chunked && at >= checkedFrom && at < bytes.size() - 4) {
          EXPECT_EQ(read.error, "damaged: its checksum does not match");
        }
      }
    }
  }
}

TEST(RPLFormat, BytesAfterTheEndAreRefused) {
  std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  // A chunk after the end chunk, and in version 1 a byte after the checksum, get the same refusal.
  rplAppendChunk(bytes, std::vector<std::uint8_t>{2, 0});
  EXPECT_EQ(readBytes(bytes).error, "damaged: there are bytes after its end");
  bytes = writeRecordVersion1(sampleRecordWithoutController());
  bytes.push_back(0);
  EXPECT_EQ(readBytes(bytes).error, "damaged: there are bytes after its end");
}

TEST(RPLChunks, ChunksReadBackAndTellTheirEndings) {
  std::vector<std::uint8_t> bytes;
  rplAppendChunk(bytes, std::vector<std::uint8_t>{1, 2, 3});
  rplAppendChunk(bytes, std::vector<std::uint8_t>{});
  std::span<const std::uint8_t> payload;
  // Two chunks, the second with an empty payload; END comes again on further calls and chunks()
  // counts the two.
  RPLChunkReader whole(bytes);
  ASSERT_EQ(whole.next(payload), RPLChunkReader::CHUNK);
  EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()), (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(whole.next(payload), RPLChunkReader::CHUNK);
  EXPECT_TRUE(payload.empty());
  EXPECT_EQ(whole.next(payload), RPLChunkReader::END);
  EXPECT_EQ(whole.next(payload), RPLChunkReader::END);
  EXPECT_EQ(whole.chunks(), 2u);

  RPLChunkReader cut(std::span(bytes.data(), bytes.size() - 1));
  EXPECT_EQ(cut.next(payload), RPLChunkReader::CHUNK);
  EXPECT_EQ(cut.next(payload), RPLChunkReader::CUT_SHORT);
  // Offset 11 is where the cut second chunk starts: the first used its 3 payload bytes and 8 more.
  EXPECT_EQ(cut.offset(), 11u);

  std::vector<std::uint8_t> damaged = bytes;
  // Byte 5 lies inside the first chunk, so its check fails.
  damaged[5] ^= 0x10;
  EXPECT_EQ(RPLChunkReader(damaged).next(payload), RPLChunkReader::DAMAGED);
  // A length beyond the limit is damage, not a promise of bytes to come.
  std::vector<std::uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0};
  EXPECT_EQ(RPLChunkReader(huge).next(payload), RPLChunkReader::DAMAGED);
}

TEST(RPLFormat, CRC32IsZlibs) {
  const std::string text = "123456789";
  // 0xCBF43926 is the standard CRC-32 check value for "123456789", the value zlib's crc32 gives.
  EXPECT_EQ(rplCRC32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), 0xCBF43926u);
}

// Bodies with a valid checksum but nonsense inside: refused, never a crash.
TEST(RPLFormat, NonsenseUnderAValidChecksumIsRefused) {
  // A linear congruential step fills 399 bodies of 0 to 63 bytes, empty when the seed is a
  // multiple of 64; readRecord may accept or refuse each, but a refusal needs a message.
  for (std::uint32_t seed = 1; seed < 400; ++seed) {
    std::vector<std::uint8_t> body;
    std::uint32_t x = seed;
    const std::size_t length = seed % 64;
    for (std::size_t i = 0; i < length; ++i) {
      x = x * 1103515245u + 12345u;
      body.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    std::vector<std::uint8_t> bytes(std::begin(RPL_MAGIC), std::end(RPL_MAGIC));
    bytes.insert(bytes.end(), {1, 0, 3, '1', '.', '0'});  // version 1: one checked body
    // The body length and, after the body, its CRC go in as four bytes, low byte first.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
    bytes.insert(bytes.end(), body.begin(), body.end());
    const std::uint32_t crc = rplCRC32(body);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    const RPLReadResult read = readBytes(bytes);
    if (!read.ok) {
      EXPECT_FALSE(read.error.empty());
    }
  }
}

// Well-formed records, checksums right, holding what no program can have read: each is refused
// with the frame it is in and what is wrong, in both versions where the version has the part.
TEST(RPLFormat, ImpossibleValuesAreRefusedWithTheirFrame) {
  struct Case {
    const char* name;
    std::function<void(RPLRecord&)> change;
    std::string error;
  };
  // message adds one message to frame 1; states sets all three values on every frame from 1 on,
  // leaving the prologue frame 0 as it is.
  auto message = [](RPLMessage::Kind kind, std::int32_t value, std::int32_t x = 0, std::int32_t y = 0) {
    return [=](RPLRecord& r) { r.frames[1].messages.push_back(RPLMessage{kind, value, x, y}); };
  };
  auto states = [](std::int32_t window, std::int32_t graphics, std::int32_t rate) {
    return [=](RPLRecord& r) {
      for (std::size_t i = 1; i < r.frames.size(); ++i) {
        r.frames[i].windowState = window;
        r.frames[i].graphicsState = graphics;
        r.frames[i].refreshRate = rate;
      }
    };
  };
  // The sample's key id 8 reads while 81 is refused, so allowed ids are not one run below 96.
  // Clock errors are differences between consecutive reads across frames: frame 1's lone read 1
  // follows frame 0's 123456789100, going back 123456789099; a day plus 1 added to a read 20 after
  // its predecessor gives 86400000021. 9007199254740991 is 2^53 − 1.
  const std::vector<Case> cases = {
      {"key id 0", message(RPLMessage::KEY_DOWN, 0), "frame 1: a key message with key id 0, which no keyboard gives"},
      {"key id 81", message(RPLMessage::KEY_UP, 81), "frame 1: a key message with key id 81, which no keyboard gives"},
      {"key id 96", message(RPLMessage::KEY_DOWN, 96), "frame 1: a key message with key id 96, which no keyboard gives"},
      {"key id 255", message(RPLMessage::KEY_DOWN, 255), "frame 1: a key message with key id 255, which no keyboard gives"},
      {"key id 100000", message(RPLMessage::KEY_DOWN, 100000),
       "frame 1: a key message with key id 100000, which no keyboard gives"},
      {"character 0", message(RPLMessage::CHARACTER, 0), "frame 1: a typed character of code 0, which is no character"},
      {"character beyond Unicode", message(RPLMessage::CHARACTER, 0x110000),
       "frame 1: a typed character of code 1114112, which is no character"},
      {"mouse position", message(RPLMessage::MOUSE_MOVE, 0, -1, 5),
       "frame 1: a mouse position of (-1, 5), which no desktop has"},
      {"window size", message(RPLMessage::SIZE, 0, 70000, 5), "frame 1: a window size of (70000, 5), which no desktop has"},
      {"window position", message(RPLMessage::MOVE, 0, 5, -70000),
       "frame 1: a window position of (5, -70000), which no desktop has"},
      {"window state 5", states(5, 2, 60), "frame 1: a window state of 5, which no window has"},
      {"window state 2^31-1", states(INT32_MAX, 2, 60), "frame 1: a window state of 2147483647, which no window has"},
      {"graphics state 6", states(2, 6, 60), "frame 1: a graphics state of 6, which the graphics library does not have"},
      {"refresh rate -1", states(2, 2, -1), "frame 1: a refresh rate of -1 Hz, which no display has"},
      {"refresh rate 2^31-1", states(2, 2, INT32_MAX), "frame 1: a refresh rate of 2147483647 Hz, which no display has"},
      {"motion", [](RPLRecord& r) { r.frames[1].dx = (1 << 20) + 1; },
       "frame 1: a mouse motion of (1048577, 300000), more than any mouse moves"},
      {"clock back", [](RPLRecord& r) { r.frames[1].clockReads[1] = r.frames[1].clockReads[0] - 5; },
       "frame 1: the clock goes back by 5 microseconds"},
      {"clock back across frames", [](RPLRecord& r) { r.frames[1].clockReads = {1}; },
       "frame 1: the clock goes back by 123456789099 microseconds"},
      {"clock jump", [](RPLRecord& r) { r.frames[1].clockReads[2] += 24ll * 3600 * 1000000 + 1; },
       "frame 1: the clock jumps by 86400000021 microseconds (more than a day)"},
      {"clock beyond 2^53", [](RPLRecord& r) { r.frames[0].clockReads = {1ll << 53}; },
       "frame 0: a clock read beyond 9007199254740991 microseconds"},
      {"key 0 down", [](RPLRecord& r) { r.frames[2].devices.keys[0] = 1; }, "frame 2: key 0 down, which no keyboard has"},
      {"frames drawn", [](RPLRecord& r) { r.summary.framesDrawn = 4; }, "its summary counts 4 frames drawn of 3"},
  };
  // Every case runs in both formats, version 1 on the sample without a controller.
  for (const bool chunked : {true, false}) {
    for (const Case& c : cases) {
      RPLRecord record = chunked ? sampleRecord() : sampleRecordWithoutController();
      c.change(record);
      const RPLReadResult read = readBytes(chunked ? writeRecord(record) : writeRecordVersion1(record));
      EXPECT_FALSE(read.ok) << c.name;
      EXPECT_EQ(read.error, c.error) << c.name << (chunked ? " (version 2)" : " (version 1)");
    }
  }
  // The controller's values, in version 2 only.
  RPLRecord record = sampleRecord();
  // 0x8000 is a button bit the reader refuses, while the sample's 0x4001 reads.
  record.frames[1].devices.controller.buttons = 0x8000;
  EXPECT_EQ(readBytes(writeRecord(record)).error, "frame 1: a game controller button that no controller has");
  record = sampleRecord();
  // The line break is what makes the name not text.
  record.frames[1].devices.controller.name = "Pad\n";
  EXPECT_EQ(readBytes(writeRecord(record)).error, "frame 1: a game controller name that is not text");
}

// Hand-made bytes the writer never makes: the parts of a version 1 record do not include the
// controller's, and a frame count beyond the frames is refused before anything is kept.
TEST(RPLFormat, PartsAndCountsNoWriterWritesAreRefused) {
  RPLRecord record = sampleRecord();
  std::vector<std::uint8_t> bytes = writeRecordVersion1(sampleRecordWithoutController());
  // Frame 0's flags byte sits after the seed (4), the table (varint + flag + bytes) and the
  // frame count (1): make it claim a controller part.
  const std::size_t body = 8 + 2 + 1 + 3 + 4;
  // The body starts at 18, so frame 0's flags byte is at 18 + 4 + 1 + 1 + 10 (the table
  // "Ada\n90000\n") + 1 = 35; 0x01 marks its clock reads alone.
  const std::size_t frame0 = body + 4 + 1 + 1 + record.scoreTable.size() + 1;
  ASSERT_EQ(bytes[frame0], 0x01);
  bytes[frame0] |= 0x40;
  // The checksum is recomputed over the changed body, so the refusal comes from the flag and not
  // the checksum.
  const std::span<const std::uint8_t> bodyBytes(bytes.data() + body, bytes.size() - body - 4);
  const std::uint32_t crc = rplCRC32(bodyBytes);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  EXPECT_EQ(readBytes(bytes).error, "frame 0: parts of a kind this program does not know");

  // A frames chunk that promises more frames than the record may hold.
  RPLEncoder encoder;
  bytes = encoder.start(record);
  // No frames follow the count and no end chunk follows, yet the bytes must be refused rather than
  // read as cut short.
  rplAppendChunk(bytes, std::vector<std::uint8_t>{2, 0x80, 0x80, 0x80, 0x80, 0x01});
  EXPECT_FALSE(readBytes(bytes).ok);
}

TEST(RPLSession, APlayerAnswersWhatARecorderWroteDown) {
  // A recorder for game version 1.0 and seed 42, with no score table.
  RPLRecorder recorder("1.0", 42, false, "");
  const double before = recorder.clock().now();
  recorder.beginFrame();
  SILHeadlessDevices devices;
  devices.hasFocus = true;
  devices.dx = 3;
  devices.keys[95] = true;
  recorder.recordDevices(devices);
  recorder.recordWindowState(2);
  recorder.recordGraphicsState(2);
  recorder.recordRefreshRate(75);
  recorder.messageHandler().onKeyDown(nullptr, 8);
  const double during = recorder.clock().now();
  recorder.finish(RPLSummary{1, 100, 7});
  recorder.clock().now();  // after the end: not written down

  // The recorder's record is written and read back before replay, so playback uses only what the
  // format kept.
  const RPLReadResult read = readRecord(writeRecord(recorder.record()), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  RPLPlayer player(read.record);
  // The read made before beginFrame comes back before the player's first beginFrame too.
  EXPECT_EQ(player.clock().now(), before);
  ASSERT_TRUE(player.beginFrame());
  SILHeadlessDevices fed;
  player.feedDevices(fed);
  EXPECT_TRUE(fed.hasFocus);
  EXPECT_EQ(fed.dx, 3);
  EXPECT_TRUE(fed.keys[95]);
  EXPECT_FALSE(fed.keys[94]);
  EXPECT_EQ(player.refreshRate(), 75);
  // The reads come back in order, and no divergence is flagged while recorded reads remain.
  EXPECT_EQ(player.clock().now(), during);
  EXPECT_FALSE(player.diverged());
  EXPECT_EQ(player.clock().now(), during) << "a read too many gets the last value";
  // One read past the recorded ones marks the player as diverged.
  EXPECT_TRUE(player.diverged());
  // The recording's only frame is used up.
  EXPECT_FALSE(player.beginFrame());
}

}  // namespace
