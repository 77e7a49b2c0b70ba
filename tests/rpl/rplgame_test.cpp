#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "rpl/rplchunks.h"
#include "rpl/rplgame.h"

namespace {

RPLGameRecord sampleRecord(std::size_t ticks) {
  RPLGameRecord record;
  record.gameVersion = "1.0";
  record.id = 0x0123456789ABCDEFull;
  record.randomState = {1, 3, 7, 255, 0};
  record.beginClock = 5'000'000;
  std::int64_t clock = record.beginClock;
  for (std::size_t i = 0; i < ticks; ++i) {
    RPLGameTick tick;
    tick.aimX = (i / 3) % 2 ? -0.0f : 12.5f + static_cast<float>(i / 3);
    tick.aimY = -300.25f;
    tick.fire = i % 5 == 0;
    tick.pausedBefore = i == 7;
    clock += i == 7 ? 4'000'000 : 16'667;
    tick.clock = clock;
    record.ticks.push_back(tick);
  }
  record.ended = true;
  record.end = RPLGameEnd{static_cast<std::int64_t>(ticks), 2600, 0xFEEDFACECAFEBEEFull, "Ada"};
  return record;
}

// What is written reads back as it was, across several chunks of ticks, a negative zero aim
// and a pause included; without its end chunk the record reads as cut short.
TEST(GameRecord, ReadsBackWhatWasWritten) {
  for (std::size_t ticks : {0u, 1u, 20u, 20000u}) {
    const RPLGameRecord record = sampleRecord(ticks);
    const std::vector<std::uint8_t> bytes = writeGameRecord(record);
    ASSERT_TRUE(isGameRecord(bytes));
    const RPLGameReadResult read = readGameRecord(bytes, "1.0");
    ASSERT_TRUE(read.ok) << ticks << ": " << read.error;
    EXPECT_EQ(read.record, record);
    if (ticks > 8) {
      EXPECT_TRUE(std::signbit(read.record.ticks[4].aimX));
    }

    RPLGameRecord cut = record;
    cut.ended = false;
    cut.end = {};
    const RPLGameReadResult readCut = readGameRecord(writeGameRecord(cut), "1.0");
    ASSERT_TRUE(readCut.ok) << readCut.error;
    EXPECT_FALSE(readCut.record.ended);
    EXPECT_EQ(readCut.record.ticks, record.ticks);
  }
  // Some 2 to 10 bytes a tick.
  EXPECT_LT(writeGameRecord(sampleRecord(20000)).size(), 20000u * 10);
}

std::vector<std::uint8_t> withPayload(std::vector<std::uint8_t> bytes, std::size_t headerSize,
                                      std::vector<std::uint8_t> extraPayload) {
  bytes.resize(headerSize);
  rplAppendChunk(bytes, extraPayload);
  return bytes;
}

// Records that cannot hold are refused with a line that says why, never read as a game.
TEST(GameRecord, RefusesWhatCannotBeAGame) {
  const std::vector<std::uint8_t> good = writeGameRecord(sampleRecord(20));
  const std::size_t header = 8 + 2 + 1 + 3;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a Vorplex game record"});
  cases.push_back({"head cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), "truncated"});
  auto otherVersion = good;
  otherVersion[8] = 9;
  cases.push_back({"format", otherVersion, "game record format 9"});
  auto flipped = good;
  flipped[header + 6] ^= 0x40;
  cases.push_back({"flipped bit", flipped, "damaged (chunk 1)"});
  cases.push_back({"no start", withPayload(good, header, {2, 0}), "damaged (no start)"});
  // A start, then one tick aiming at NaN.
  std::vector<std::uint8_t> start = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto nanAim = withPayload(good, header, start);
  std::vector<std::uint8_t> tick = {2, 1, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float v : {nan, 0.0f}) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    tick.insert(tick.end(), b, b + 4);
  }
  tick.push_back(0);
  rplAppendChunk(nanAim, tick);
  cases.push_back({"NaN aim", nanAim, "tick 0: an aim no input gives"});
  auto longStep = withPayload(good, header, start);
  rplAppendChunk(longStep, std::vector<std::uint8_t>{2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
  cases.push_back({"clock jump", longStep, "tick 0: a clock step of more than a day"});
  auto badEnd = withPayload(good, header, start);
  rplAppendChunk(badEnd, std::vector<std::uint8_t>{3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  cases.push_back({"end miscounts", badEnd, "damaged (the end counts 5 ticks, there are 0)"});
  auto afterEnd = good;
  rplAppendChunk(afterEnd, std::vector<std::uint8_t>{2, 0});
  cases.push_back({"after the end", afterEnd, "damaged (something after the end)"});
  auto trailing = withPayload(good, header, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
  cases.push_back({"extra bytes", trailing, "damaged (chunk 1 does not hold what it says)"});

  for (const Case& c : cases) {
    const RPLGameReadResult read = readGameRecord(c.bytes, "1.0");
    EXPECT_FALSE(read.ok) << c.what;
    EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << c.what << ": " << read.error;
  }
  EXPECT_EQ(readGameRecord(good, "1.1").error, "made by Vorplex 1.0, this is 1.1");
}

// Whatever a kept file holds after a disk or a hand changed it, the reader answers a record or a
// line, never reads outside the bytes (the sanitizer build watches), and a record it reads
// comes back the same when written again.
// A name the name entry could not have typed (a terminal's escape, a line break, a byte beyond
// its alphabet) is refused with one line; every character it types reads.
TEST(GameRecord, RefusesANameNoNameEntryTypes) {
  RPLGameRecord record = sampleRecord(3);
  for (const char* name : {"\x1b[2J\nverified: Cheater 999999", "Tab\there", "\xc3\xab"}) {
    record.end.name = name;
    const RPLGameReadResult read = readGameRecord(writeGameRecord(record), "1.0");
    EXPECT_FALSE(read.ok) << name;
    EXPECT_EQ(read.error, "damaged (the name holds a character no name entry types)");
  }
  record.end.name = " ~Anonymous\x7f\x80";
  EXPECT_TRUE(readGameRecord(writeGameRecord(record), "1.0").ok);
}

TEST(GameRecord, AnyChangeReadsAsARecordOrALine) {
  const std::vector<std::uint8_t> good = writeGameRecord(sampleRecord(300));
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 3) {
        case 0:
          bytes[at] = static_cast<std::uint8_t>(next());
          break;
        case 1:
          bytes.resize(at);
          break;
        default:
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(next()));
          break;
      }
      if (bytes.empty()) break;
    }
    const RPLGameReadResult read = readGameRecord(bytes, "1.0");
    if (!read.ok) {
      EXPECT_FALSE(read.error.empty());
      EXPECT_EQ(read.error.find('\n'), std::string::npos);
      continue;
    }
    const RPLGameReadResult again = readGameRecord(writeGameRecord(read.record), "1.0");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.record, read.record);
  }
}

TEST(GameRecord, FingerprintNamesTheBytes) {
  const std::vector<std::uint8_t> a = writeGameRecord(sampleRecord(3));
  std::vector<std::uint8_t> b = a;
  b.back() ^= 1;
  EXPECT_EQ(rplGameFingerprint(a).size(), 16u);
  EXPECT_EQ(rplGameFingerprint(a), rplGameFingerprint(a));
  EXPECT_NE(rplGameFingerprint(a), rplGameFingerprint(b));
}

}  // namespace
