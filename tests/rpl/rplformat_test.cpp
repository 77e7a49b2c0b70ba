#include "rpl/rplformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rpl/rplsession.h"

namespace {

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
  first.clockReads = {123456790000, 123456790010, 123456789990};
  first.dx = -7;
  first.dy = 300000;
  first.devices.hasFocus = true;
  first.devices.buttons[0] = true;
  first.devices.keys[11] = 0x80;  // key 95, Escape
  first.messages = {RPLMessage{RPLMessage::KEY_DOWN, 8, 0, 0}, RPLMessage{RPLMessage::CHARACTER, 255, 0, 0},
                    RPLMessage{RPLMessage::SIZE, 0, -800, 600}, RPLMessage{RPLMessage::CLOSE, 0, 0, 0}};
  first.windowState = 2;
  first.graphicsState = 2;
  first.refreshRate = 60;
  record.frames.push_back(first);
  RPLFrame second;  // nothing new: the states and devices stay
  second.devices = first.devices;
  second.windowState = 2;
  second.graphicsState = 2;
  second.refreshRate = 60;
  record.frames.push_back(second);
  record.summary = RPLSummary{2, -1500, 0x0123456789ABCDEFull};
  return record;
}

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
  EXPECT_EQ(read.error, "made by Vorplex 0.9, this is 1.0");
}

TEST(RPLFormat, AnotherFormatVersionIsRefusedByNumber) {
  std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  bytes[8] = 7;
  const RPLReadResult read = readBytes(bytes);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "record format version 7, this program reads version 1");
}

TEST(RPLFormat, ForeignAndEmptyFilesAreNotRecords) {
  const std::string text = "Ada\n90000\nBo\n80000\n";
  EXPECT_EQ(readBytes(std::vector<std::uint8_t>(text.begin(), text.end())).error, "not a Vorplex record");
  EXPECT_EQ(readBytes({}).error, "empty file, not a Vorplex record");
}

TEST(RPLFormat, EveryTruncationIsRefused) {
  const std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    const RPLReadResult read = readBytes(cut);
    EXPECT_FALSE(read.ok) << length;
    EXPECT_FALSE(read.error.empty()) << length;
  }
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 3);
  EXPECT_EQ(readBytes(cut).error, "truncated (the file ends before its checksum)");
}

TEST(RPLFormat, EveryChangedByteIsRefused) {
  const std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  // The header's bytes say other things (magic, versions, length); from the body on, the
  // checksum catches every change.
  const std::size_t bodyStart = 8 + 2 + 1 + 3 + 4;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<std::uint8_t> changed = bytes;
      changed[at] ^= flip;
      const RPLReadResult read = readBytes(changed);
      EXPECT_FALSE(read.ok) << at;
      if (at >= bodyStart && at < bytes.size() - 4) {
        EXPECT_EQ(read.error, "damaged: its checksum does not match");
      }
    }
  }
}

TEST(RPLFormat, BytesAfterTheEndAreRefused) {
  std::vector<std::uint8_t> bytes = writeRecord(sampleRecord());
  bytes.push_back(0);
  EXPECT_EQ(readBytes(bytes).error, "damaged: there are bytes after its end");
}

TEST(RPLFormat, CRC32IsZlibs) {
  const std::string text = "123456789";
  EXPECT_EQ(rplCRC32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), 0xCBF43926u);
}

// Bodies with a valid checksum but nonsense inside: refused, never a crash.
TEST(RPLFormat, NonsenseUnderAValidChecksumIsRefused) {
  for (std::uint32_t seed = 1; seed < 400; ++seed) {
    std::vector<std::uint8_t> body;
    std::uint32_t x = seed;
    const std::size_t length = seed % 64;
    for (std::size_t i = 0; i < length; ++i) {
      x = x * 1103515245u + 12345u;
      body.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    std::vector<std::uint8_t> bytes(std::begin(RPL_MAGIC), std::end(RPL_MAGIC));
    bytes.insert(bytes.end(), {1, 0, 3, '1', '.', '0'});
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

TEST(RPLSession, APlayerAnswersWhatARecorderWroteDown) {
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

  const RPLReadResult read = readRecord(writeRecord(recorder.record()), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  RPLPlayer player(read.record);
  EXPECT_EQ(player.clock().now(), before);
  ASSERT_TRUE(player.beginFrame());
  SILHeadlessDevices fed;
  player.feedDevices(fed);
  EXPECT_TRUE(fed.hasFocus);
  EXPECT_EQ(fed.dx, 3);
  EXPECT_TRUE(fed.keys[95]);
  EXPECT_FALSE(fed.keys[94]);
  EXPECT_EQ(player.refreshRate(), 75);
  EXPECT_EQ(player.clock().now(), during);
  EXPECT_FALSE(player.diverged());
  EXPECT_EQ(player.clock().now(), during) << "a read too many gets the last value";
  EXPECT_TRUE(player.diverged());
  EXPECT_FALSE(player.beginFrame());
}

}  // namespace
