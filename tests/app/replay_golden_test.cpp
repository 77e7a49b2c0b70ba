// Golden regressions: games recorded by `vorplex --record` (tests/app/records, made by
// DISABLED_RecordGoldenGames in vorplex_replay_e2e_test.cpp), replayed headless. A change that
// alters what the game does with the same input shows up here first: the replay stops following
// its record, or ends with another score or frame count.
#include <gtest/gtest.h>

#include <cstdlib>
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
    char folder[] = "/tmp/vorplex-golden-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dataHome = folder;
    setenv("XDG_DATA_HOME", folder, 1);
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(dataHome)) << "a replay writes nothing into the player's data folder";
    fs::remove_all(dataHome);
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

  std::string dataHome;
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
