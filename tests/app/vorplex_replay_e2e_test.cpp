// Recorded games end to end: the program records a session a player plays on a virtual screen
// (xdotool), and replays it on its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;

const char* const TABLE =
    "Ada\n90000\nBo\n80000\nCy\n70000\nDi\n60000\nEd\n50000\n"
    "Fay\n-1\nGus\n-2\nHal\n-3\nIvy\n-4\nJo\n-5\n";

// Plays the script on a recording program in a window and closes it; answers the record's path.
void recordSession(const e2e::VirtualScreen& screen, const TemporaryDataHome& home, const fs::path& record,
                   const std::function<void(e2e::Desktop&, const std::string&)>& script) {
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--record", record.string()},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.path().string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);
  e2e::pause(1.0);
  script(desktop, id);
  desktop.closeWindow(id);
  ASSERT_EQ(game.wait(20.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
  ASSERT_TRUE(fs::exists(record));
}

e2e::Finished replay(const e2e::VirtualScreen& screen, const TemporaryDataHome& home,
                     const fs::path& record) {
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--replay", record.string()},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.path().string()}});
  return e2e::finish(game, 300.0);
}

TEST(VorplexReplay, ARecordedGameReplaysTwiceAlikeAndLeavesTheHallOfFameAlone) {
  TemporaryDataHome home("replay-e2e-short");
  const fs::path table = home.table();
  {
    std::ofstream file(table);
    file << TABLE;
  }
  const fs::path record = home.path() / "short.vpr";
  e2e::VirtualScreen screen(1024, 768);
  recordSession(screen, home, record, [](e2e::Desktop& desktop, const std::string&) {
    e2e::startAndShoot(desktop);
    // Some typing and the menu opened and closed on the way.
    desktop.type("ab");
    desktop.key("Escape");
    e2e::pause(0.5);
    desktop.key("Escape");
    e2e::pause(2.0);
  });
  if (const char* keep = std::getenv("VORPLEX_KEEP_RECORD")) fs::copy_file(record, keep, fs::copy_options::overwrite_existing);
  EXPECT_LT(fs::file_size(record), 200u * 1024u);

  const std::string before = fileText(table);
  const e2e::Finished first = replay(screen, home, record);
  const e2e::Finished second = replay(screen, home, record);
  EXPECT_EQ(first.status, 0) << first.error;
  EXPECT_EQ(second.status, 0) << second.error;
  EXPECT_THAT(first.output, MatchesRegex("replay: frames=[1-9][0-9]* score=[0-9]+ field=[0-9a-f]{16}\n"));
  EXPECT_EQ(first.output, second.output) << "the same frames, score and field";
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(fileText(table), before) << "a replay never writes the hall of fame";
}

TEST(VorplexReplay, DamagedAndForeignRecordsAreRefusedWithTheirReason) {
  TemporaryDataHome home("replay-e2e-refused");
  e2e::VirtualScreen screen(800, 600);
  const fs::path foreign = home.path() / "foreign.vpr";
  {
    std::ofstream file(foreign);
    file << TABLE;
  }
  e2e::Finished refused = replay(screen, home, foreign);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, "vorplex: cannot replay " + foreign.string() + ": not a Vorplex record\n");
  EXPECT_EQ(refused.output, "");

  const fs::path missing = home.path() / "missing.vpr";
  refused = replay(screen, home, missing);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, "vorplex: cannot replay " + missing.string() + ": No such file or directory\n");

  const fs::path older = home.path() / "older.vpr";
  {
    // A record of Vorplex 0.9: the right magic and format, another game version.
    std::ofstream file(older, std::ios::binary);
    file.write("VPXRECRD\x01\x00\x03"
               "0.9",
               14);
  }
  refused = replay(screen, home, older);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, "vorplex: cannot replay " + older.string() + ": made by Vorplex 0.9, this is 1.0\n");
}

// Not part of the suite: records the golden games kept in tests/app/records. Run with
//   VORPLEX_RECORDS_DIR=<source>/tests/app/records test_app_e2e --gtest_also_run_disabled_tests
//       --gtest_filter='*RecordGoldenGames*'
// and update the expected frames and scores in replay_golden_test.cpp.
TEST(VorplexReplay, DISABLED_RecordGoldenGames) {
  const char* folder = std::getenv("VORPLEX_RECORDS_DIR");
  ASSERT_NE(folder, nullptr);
  e2e::VirtualScreen screen(1024, 768);
  {
    // A whole game: a few shots, the shield falls, a name goes into the hall of fame.
    TemporaryDataHome home("replay-e2e-golden-full");
    std::ofstream(home.table()) << TABLE;
    recordSession(screen, home, fs::path(folder) / "full-game.vpr", [](e2e::Desktop& desktop, const std::string&) {
      e2e::startAndShoot(desktop);
      // Nobody defends the tower any more; the name entry comes when the shield is spent.
      e2e::pause(200.0);
      desktop.type("Rex");
      e2e::pause(0.5);
      desktop.key("Return");
      e2e::pause(1.0);
    });
  }
  {
    // Shots and the menu, closed in the middle of a game.
    TemporaryDataHome home("replay-e2e-golden-short");
    recordSession(screen, home, fs::path(folder) / "short-game.vpr", [](e2e::Desktop& desktop, const std::string&) {
      e2e::startAndShoot(desktop);
      desktop.key("Escape");
      e2e::pause(0.5);
      desktop.key("Down");
      e2e::pause(0.3);
      desktop.key("Escape");
      e2e::pause(2.0);
    });
  }
}

}  // namespace
