// The games kept with the hall of fame: stored with their entries under the table's lock, matched
// to them by content, removed when their entries leave the table, and a damaged or missing one
// costs only its entry's mark.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hof/vpxkeptgames.h"
#include "hof/vpxscorefile.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<VPXScoreEntry>;

Entries ten(std::int32_t base = 100) {
  Entries entries;
  for (int i = 0; i < 10; ++i) entries.push_back({"Player " + std::to_string(i), base * (10 - i)});
  return entries;
}

// A game that ended with score, different from any other made here.
RPLGameRecord game(std::int32_t score) {
  static std::uint64_t id = 1;
  RPLGameRecord record;
  record.gameVersion = "1.0";
  record.id = id++;
  record.randomState = {1, 2, 3};
  record.beginClock = 1000;
  record.ticks.push_back(RPLGameTick{10.0f, 20.0f, true, false, 2000});
  record.ended = true;
  record.end = RPLGameEnd{1, score, 77, ""};
  return record;
}

class KeptGames : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(writeScoreFile(table, ten(), error)) << error;
  }

  Entries store(const std::string& name, std::int32_t score) {
    Entries result;
    std::string error;
    const RPLGameRecord g = game(score);
    EXPECT_TRUE(storeScore(table, {}, name, score, &g, result, error)) << error;
    return result;
  }
  std::vector<fs::path> gameFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".vpg") files.push_back(entry.path());
    }
    return files;
  }
  TemporaryFolder temporary{"keptgames"};
  std::string folder = temporary.string();
  std::string table = (temporary / "highscores.txt").string();
};

// Each stored entry has its game beside the table, found again from the files alone (as after a
// restart); the table stays two lines an entry; a game leaves with its entry, so there are never
// more games than entries.
TEST_F(KeptGames, AGameStaysExactlyAsLongAsItsEntry) {
  Entries shown = store("Ada", 550);
  EXPECT_EQ(fileText(table), scoreFileText(shown)) << "the table's own format, nothing else in it";
  std::vector<std::string> kept = vpxscore::matchKeptGames(table, shown, "1.0");
  ASSERT_EQ(kept.size(), 10u);
  const auto ada = std::find(shown.begin(), shown.end(), VPXScoreEntry{"Ada", 550}) - shown.begin();
  for (std::size_t rank = 0; rank < 10; ++rank) EXPECT_EQ(kept[rank].empty(), rank != static_cast<std::size_t>(ada)) << rank;
  EXPECT_EQ(fs::path(kept[ada]).filename().string().rfind("game-", 0), 0u);

  // Ten higher entries push Ada out; her game goes with her, and never more than ten are kept.
  for (int i = 0; i < 10; ++i) {
    shown = store("Higher " + std::to_string(i), 5000 + i);
    EXPECT_LE(gameFiles().size(), 10u);
  }
  EXPECT_EQ(gameFiles().size(), 10u);
  kept = vpxscore::matchKeptGames(table, shown, "1.0");
  for (const std::string& path : kept) EXPECT_FALSE(path.empty());
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const VPXScoreEntry& e) { return e.name == "Ada"; }));
}

// Two entries with the same name and score are two games, one each; a game of another score or
// another name is no entry's; an empty name is kept as the table enters it.
TEST_F(KeptGames, EqualNamesAndScoresAreOneGameEach) {
  store("Ann", 950);
  store("Ann", 950);
  Entries shown = store("", 940);
  // A game of Ann's with another score, put there by hand: it matches nothing and is removed.
  std::string error;
  const std::string stray = vpxscore::keepGame(table, game(960), "Ann", 960, error);
  ASSERT_FALSE(stray.empty()) << error;
  vpxscore::pruneKeptGames(table);
  const std::vector<std::string> kept = vpxscore::matchKeptGames(table, shown, "1.0");
  std::vector<std::string> anns;
  for (std::size_t rank = 0; rank < shown.size(); ++rank) {
    if (shown[rank].name == "Ann") anns.push_back(kept[rank]);
    if (shown[rank].name == "Anonymous") {
      EXPECT_FALSE(kept[rank].empty());
    }
  }
  ASSERT_EQ(anns.size(), 2u);
  EXPECT_FALSE(anns[0].empty());
  EXPECT_FALSE(anns[1].empty());
  EXPECT_NE(anns[0], anns[1]);
  EXPECT_FALSE(fs::exists(stray));
  EXPECT_EQ(gameFiles().size(), 3u);
}

// A damaged or missing game costs only its entry's mark: the other entries keep theirs, and the
// damaged file is not taken for a game (nor removed: it is not the program's to lose). Stale
// temporaries of a killed save go at start-up.
TEST_F(KeptGames, DamagedOrMissingGamesCostOnlyTheirMark) {
  store("Bea", 990);
  Entries shown = store("Cy", 980);
  std::vector<std::string> kept = vpxscore::matchKeptGames(table, shown, "1.0");
  const auto rankOf = [&](const std::string& name) {
    return std::find_if(shown.begin(), shown.end(), [&](const VPXScoreEntry& e) { return e.name == name; }) - shown.begin();
  };
  const std::string bea = kept[rankOf("Bea")];
  const std::string cy = kept[rankOf("Cy")];
  {
    std::fstream file(bea, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(20);
    file.put('\x5A');
  }
  fs::remove(cy);
  const std::string temporary = bea + ".tmp-AbC123";
  std::ofstream(temporary) << "half";
  loadScoreTable(table, table);
  EXPECT_FALSE(fs::exists(temporary));
  vpxscore::pruneKeptGames(table);
  kept = vpxscore::matchKeptGames(table, shown, "1.0");
  EXPECT_TRUE(kept[rankOf("Bea")].empty());
  EXPECT_TRUE(kept[rankOf("Cy")].empty());
  EXPECT_TRUE(fs::exists(bea));
  // Storing goes on, with its game.
  shown = store("Dee", 995);
  kept = vpxscore::matchKeptGames(table, shown, "1.0");
  EXPECT_FALSE(kept[rankOf("Dee")].empty());
}

// A game that cannot be kept (its folder refuses the file) still lets the entry be stored.
TEST_F(KeptGames, AGameThatCannotBeKeptCostsOnlyItsMark) {
  RPLGameRecord unended = game(999);
  unended.ended = false;
  Entries result;
  std::string error;
  EXPECT_TRUE(storeScore(table, {}, "Eve", 999, &unended, result, error)) << error;
  EXPECT_NE(std::find(result.begin(), result.end(), VPXScoreEntry{"Eve", 999}), result.end());
  EXPECT_TRUE(gameFiles().empty());
}

// ---- Games that must never be lost ---------------------------------------------------------------

std::ptrdiff_t rankOf(const Entries& table, const VPXScoreEntry& entry) {
  return std::find(table.begin(), table.end(), entry) - table.begin();
}

// A table found damaged is put aside, not lost, and neither are its entries' games: the next
// store (on the starting table) removes none of them.
TEST_F(KeptGames, TheGamesOfATablePutAsideStay) {
  store("Mouse", 7200);
  store("Cat", 6100);
  const std::vector<fs::path> before = gameFiles();
  ASSERT_EQ(before.size(), 2u);
  // Damaged: a score that is not a number in its last record; the first records still read.
  std::string text = fileText(table);
  text.replace(text.rfind('\n', text.size() - 2) + 1, std::string::npos, "lots\n");
  std::ofstream(table, std::ios::binary | std::ios::trunc) << text;
  const std::string starting = (fs::path(folder) / "starting.txt").string();
  std::ofstream(starting, std::ios::binary) << scoreFileText(ten(1));
  VPXScoreMessages said;
  loadScoreTable(table, starting, nullptr, &said);
  ASSERT_TRUE(fs::exists(table + ".damaged")) << testing::PrintToString(said);

  Entries result;
  std::string error;
  const RPLGameRecord g = game(500);
  ASSERT_TRUE(storeScore(table, ten(1), "New", 500, &g, result, error)) << error;
  for (const fs::path& path : before) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(gameFiles().size(), 3u);
}

// A forgery (a real 2900-point game whose end was changed to claim Mouse's 7200, named to sort
// first) never takes Mouse's mark and never costs Mouse's game: contested, the entry is matched
// only to a game proven to hold it, and a file claiming an entry is never removed.
TEST_F(KeptGames, AForgeryNeverTakesAGenuineGamesMarkNorCostsIt) {
  Entries shown = store("Mouse", 7200);
  const std::vector<fs::path> genuine = gameFiles();
  ASSERT_EQ(genuine.size(), 1u);
  std::string error;
  const std::string made = vpxscore::keepGame(table, game(2900), "Mouse", 7200, error);
  ASSERT_FALSE(made.empty()) << error;
  const std::string forgery = (fs::path(folder) / "game-0000000000000000.vpg").string();
  fs::rename(made, forgery);
  const std::size_t mouse = static_cast<std::size_t>(rankOf(shown, {"Mouse", 7200}));

  // Nothing proven yet: no mark, and both are asked for.
  vpxscore::VPXKeptGameProofs proofs;
  std::vector<std::string> kept = vpxscore::matchKeptGames(table, shown, "1.0", &proofs);
  EXPECT_TRUE(kept[mouse].empty()) << "the forgery sorts first, but a claim alone is no proof";
  ASSERT_EQ(proofs.wanted.size(), 2u);
  EXPECT_TRUE(vpxscore::matchKeptGames(table, shown, "1.0")[mouse].empty()) << "nor without any proofs";

  // Proven: the genuine game is Mouse's.
  for (const vpxscore::VPXKeptGameFile& file : proofs.wanted) proofs.holds[file.fingerprint] = file.path != forgery;
  proofs.wanted.clear();
  kept = vpxscore::matchKeptGames(table, shown, "1.0", &proofs);
  EXPECT_EQ(kept[mouse], genuine[0].string());
  EXPECT_TRUE(proofs.wanted.empty());

  // Stores go on: neither file claiming Mouse's entry goes.
  store("Other", 10);
  store("Another", 20);
  EXPECT_TRUE(fs::exists(genuine[0]));
  EXPECT_TRUE(fs::exists(forgery));
  // A lone game proven not to hold its claim has no mark either.
  fs::remove(genuine[0]);
  EXPECT_TRUE(vpxscore::matchKeptGames(table, shown, "1.0", &proofs)[mouse].empty());
}

// Two players' tables linked into one shared folder (each player's table a link to a file of
// its own there): one player's store, in a process of its own, never removes the other's game.
TEST_F(KeptGames, TwoTablesInOneFolderKeepEachOthersGames) {
  const fs::path shared = fs::path(folder) / "shared";
  fs::create_directories(shared);
  std::string error;
  ASSERT_TRUE(writeScoreFile((shared / "alice.txt").string(), ten(), error)) << error;
  ASSERT_TRUE(writeScoreFile((shared / "bob.txt").string(), ten(), error)) << error;
  for (const char* who : {"alice", "bob"}) {
    fs::create_directories(fs::path(folder) / who / "vorplex");
    fs::create_symlink(shared / (std::string(who) + ".txt"), fs::path(folder) / who / "vorplex" / "highscores.txt");
  }
  const auto storeAs = [&](const char* who, const std::string& name, std::int32_t score) {
    const pid_t player = fork();
    if (player == 0) {
      Entries result;
      std::string childError;
      const RPLGameRecord g = game(score);
      const std::string link = (fs::path(folder) / who / "vorplex" / "highscores.txt").string();
      _exit(storeScore(link, {}, name, score, &g, result, childError) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  storeAs("bob", "Bob", 5000);
  ASSERT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 3);
  storeAs("alice", "Alice", 6000);
  storeAs("alice", "Alice", 6100);

  std::ifstream bobFile(shared / "bob.txt", std::ios::binary);
  Entries bob;
  ASSERT_EQ(readScoreEntries(bobFile, bob), nullptr);
  const std::vector<std::string> kept = vpxscore::matchKeptGames((shared / "bob.txt").string(), bob, "1.0");
  EXPECT_FALSE(kept[static_cast<std::size_t>(rankOf(bob, {"Bob", 5000}))].empty()) << "Bob's game is still there";
  EXPECT_TRUE(fs::is_symlink(fs::path(folder) / "bob" / "vorplex" / "highscores.txt"));
}

}  // namespace
