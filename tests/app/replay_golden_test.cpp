// Golden regressions: games recorded by `vorplex --record` (tests/app/records, made by
// DISABLED_RecordGoldenGames in vorplex_replay_e2e_test.cpp), replayed headless. A change that
// alters what the game does with the same input shows up here first: the replay stops following
// its record, or ends with another score or frame count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/vpxreplay.h"
#include "egl/eglboot.h"
#include "graphics/vpxgraphics.h"
#include "rpl/rplformat.h"
#include "sil/silheadless.h"
#include "ssl/ssl.h"
#include "dbg/dbg.h"
#include "support/files.h"
#include "support/virtualpad.h"

namespace {

namespace fs = std::filesystem;

// What the golden games ended with when they were recorded.
constexpr std::int64_t GOLDEN_FULL_FRAMES = 8695;
constexpr std::int32_t GOLDEN_FULL_SCORE = 0;
constexpr std::int64_t GOLDEN_SHORT_FRAMES = 395;
constexpr std::int32_t GOLDEN_SHORT_SCORE = 0;

RPLRecord readGolden(const std::string& name) {
  const fs::path path = fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "records" / name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const RPLReadResult read = readRecord(bytes, "1.0");
  EXPECT_TRUE(read.ok) << read.error;
  return read.record;
}

class GoldenReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", dataHome.string().c_str(), 1);
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(dataHome.path())) << "a replay writes nothing into the player's data folder";
  }

  VPXReplayResult replayHeadless(const RPLRecord& record) {
    VPXReplayResult result;
    try {
      result = replayRecord(record, VPXDevices::WINDOW_DEVICE_ID,
                            EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION,
                                                       RECORDING_IMPLEMENTATION});
    } catch (const DBGException& e) {
      ADD_FAILURE() << e.title() << ": " << e.description() << " (" << e.file() << ":" << e.line() << ")";
    }
    return result;
  }

  // The replay followed its record to the end and finished as the recorded game did.
  static void expectEndsAsRecorded(const RPLRecord& record, const VPXReplayResult& result) {
    EXPECT_EQ(result.divergence, "");
    EXPECT_EQ(result.frames, record.summary.framesDrawn);
    EXPECT_EQ(result.score, record.summary.score);
    EXPECT_EQ(result.fieldHash, record.summary.fieldHash);
  }

  TemporaryFolder dataHome{"golden"};
};

TEST_F(GoldenReplay, AWholeGameWithANameEntryScoresAsRecorded) {
  const RPLRecord record = readGolden("full-game.vpr");
  const VPXReplayResult result = replayHeadless(record);
  expectEndsAsRecorded(record, result);
  EXPECT_FALSE(result.interrupted);
  EXPECT_EQ(result.frames, GOLDEN_FULL_FRAMES);
  EXPECT_EQ(result.score, GOLDEN_FULL_SCORE);
}

TEST_F(GoldenReplay, AGameClosedInTheMiddleEndsWithTheRecordedField) {
  const RPLRecord record = readGolden("short-game.vpr");
  const VPXReplayResult result = replayHeadless(record);
  expectEndsAsRecorded(record, result);
  EXPECT_EQ(result.frames, GOLDEN_SHORT_FRAMES);
  EXPECT_EQ(result.score, GOLDEN_SHORT_SCORE);
}

TEST_F(GoldenReplay, AReplayThatStopsFollowingItsRecordSaysWhere) {
  RPLRecord record = readGolden("short-game.vpr");
  // One clock read less in the middle: the program reads what is no longer there.
  for (std::size_t i = record.frames.size() / 2; i < record.frames.size(); ++i) {
    if (!record.frames[i].clockReads.empty()) {
      record.frames[i].clockReads.pop_back();
      break;
    }
  }
  const VPXReplayResult result = replayHeadless(record);
  EXPECT_NE(result.divergence, "");
  EXPECT_EQ(result.divergence.rfind("frame ", 0), 0u) << result.divergence;
}

}  // namespace

namespace {

// Records a player could make by changing a real one and putting its checksums right, that read
// (their values are all possible) yet take the program elsewhere than the recorded game went: the
// replay runs without an assertion or the fatal report, and ends as soon as it departs.
TEST_F(GoldenReplay, ChangedRecordsStopWhereTheyDepartWithoutAFatalReport) {
  struct Case {
    const char* name;
    std::function<void(RPLRecord&)> change;
  };
  const std::vector<Case> cases = {
      {"clock steps a thousand times longer",
       [](RPLRecord& r) {
         const std::int64_t first = r.frames[0].clockReads.at(0);
         for (RPLFrame& f : r.frames)
           for (std::int64_t& read : f.clockReads) read = first + (read - first) * 1000;
       }},
      {"the clock standing still", [](RPLRecord& r) {
         for (RPLFrame& f : r.frames)
           for (std::int64_t& read : f.clockReads) read = r.frames[0].clockReads.at(0);
       }},
      {"the graphics down from frame 1",
       [](RPLRecord& r) {
         for (std::size_t i = 1; i < r.frames.size(); ++i) r.frames[i].graphicsState = 4;
       }},
      {"the window minimised from frame 1",
       [](RPLRecord& r) {
         for (std::size_t i = 1; i < r.frames.size(); ++i) r.frames[i].windowState = 1;
       }},
      {"a close at frame 5", [](RPLRecord& r) { r.frames[5].messages.push_back(RPLMessage{RPLMessage::CLOSE}); }},
      {"every key down", [](RPLRecord& r) {
         for (std::size_t i = 1; i < r.frames.size(); ++i) std::fill(std::begin(r.frames[i].devices.keys), std::end(r.frames[i].devices.keys), 0xFE);
       }},
      {"a controller with everything pressed", [](RPLRecord& r) {
         for (std::size_t i = 1; i < r.frames.size(); ++i) {
           RPLController& c = r.frames[i].devices.controller;
           c.connected = true;
           c.connectionID = 7;
           c.name = "Hostile pad";
           c.buttons = 0x7FFF;
           std::fill(std::begin(c.axes), std::end(c.axes), static_cast<std::int16_t>(i % 2 ? -32768 : 32767));
         }
       }},
      {"no clock reads at all", [](RPLRecord& r) {
         for (RPLFrame& f : r.frames) f.clockReads.clear();
       }},
  };
  const RPLRecord golden = readGolden("short-game.vpr");
  for (const Case& c : cases) {
    RPLRecord record = golden;
    c.change(record);
    // Written and read again: the record is one the reader lets through.
    const RPLReadResult read = readRecord(writeRecord(record), "1.0");
    ASSERT_TRUE(read.ok) << c.name << ": " << read.error;
    const VPXReplayResult result = replayHeadless(read.record);
    if (result.divergence.empty()) {
      EXPECT_TRUE(result.frames == golden.summary.framesDrawn || result.frames < 50) << c.name;
      continue;
    }
    // Said where it happened ("frame N: ...", "the program ended at frame N of M"), and the
    // replay ended there rather than after running the record out.
    const std::size_t at = result.divergence.find("frame ");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << result.divergence;
    const std::size_t frame = std::stoul(result.divergence.substr(at + 6));
    EXPECT_LE(result.frames, static_cast<std::int64_t>(frame) + 2) << c.name << ": " << result.divergence;
    std::printf("%s: %s after %lld frames drawn\n", c.name, result.divergence.c_str(), static_cast<long long>(result.frames));
  }
}

TEST_F(GoldenReplay, ARecordCutShortReplaysToItsCutAndSaysSo) {
  RPLRecord record = readGolden("short-game.vpr");
  record.frames.resize(200);
  record.cutShort = true;
  const RPLReadResult read = readRecord(writeRecord(record), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  const VPXReplayResult result = replayHeadless(read.record);
  EXPECT_EQ(result.divergence, "");
  EXPECT_EQ(result.cutShortAfter, 200u);
  EXPECT_GT(result.frames, 150);
}

TEST_F(GoldenReplay, AGoldenRecordInTheCurrentFormatScoresAsInTheOld) {
  const RPLRecord record = readGolden("short-game.vpr");
  const RPLReadResult read = readRecord(writeRecord(record), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.formatVersion, RPL_FORMAT_VERSION);
  expectEndsAsRecorded(record, replayHeadless(read.record));
}

// A damaged hall of fame in a record: the replay plays on the starting table, as a program
// finding it damaged does, and no line names the replay's own folder.
TEST_F(GoldenReplay, ADamagedRecordedHallOfFameNamesNoFolderOfTheReplays) {
  RPLRecord record = readGolden("short-game.vpr");
  record.hasScoreTable = true;
  record.scoreTable = "Ada\nnot a score\n";
  testing::internal::CaptureStderr();
  const VPXReplayResult result = replayHeadless(record);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("vorplex-replay-"), std::string::npos) << said;
  EXPECT_GT(result.frames, 0);
}

// A controller plugged in while a record replays, its buttons held and sticks pushed: the
// replay ends exactly as recorded, since only the record's devices reach the program.
TEST_F(GoldenReplay, ALiveControllerDoesNotActOnAReplay) {
  const RPLRecord record = readGolden("short-game.vpr");
  std::unique_ptr<VirtualPad> pad;
  std::int64_t frames = 0;
  const VPXReplayResult result = replayRecord(
      record, VPXDevices::WINDOW_DEVICE_ID,
      EGCPlatformImplementations{HEADLESS_IMPLEMENTATION, HEADLESS_INPUT_IMPLEMENTATION, RECORDING_IMPLEMENTATION},
      [&] {
        ++frames;
        if (frames == 5) {
          pad = std::make_unique<VirtualPad>("Live pad");
          ASSERT_TRUE(pad->isAttached()) << SDL_GetError();
        }
        if (pad && frames % 2 == 1) {
          pad->button(SDL_CONTROLLER_BUTTON_A, frames % 4 == 1);
          pad->button(SDL_CONTROLLER_BUTTON_START, frames % 8 == 1);
          pad->rightStick(frames % 3 ? 1.0f : -1.0f, 0.5f);
          pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
        }
        if (frames == 300) pad.reset();
      });
  expectEndsAsRecorded(record, result);
}

}  // namespace
