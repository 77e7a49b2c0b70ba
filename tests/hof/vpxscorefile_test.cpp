// The hall of fame's file: reading, ranking, entering a score, the atomic rewrite and what
// start-up does with a missing, damaged or unwritable file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include "hof/vpxscorefile.h"
#include "support/caughtexception.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<VPXScoreEntry>;

std::string records(const Entries& entries, const char* lineEnd = "\n") {
  std::string text;
  for (const VPXScoreEntry& e : entries) text += e.name + lineEnd + std::to_string(e.score) + lineEnd;
  return text;
}

Entries ten(std::int32_t base = 100) {
  Entries entries;
  for (int i = 0; i < 10; ++i) entries.push_back({"Player " + std::to_string(i), base * (10 - i)});
  return entries;
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

class TempFolder : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (fs::path(folder) / name).string(); }
  // A starting table of ten(1), written on first use.
  std::string startingTable() const {
    const std::string starting = path("starting.txt");
    if (!fs::exists(starting)) writeText(starting, records(ten(1)));
    return starting;
  }
  TemporaryFolder temporary{"scorefile"};
  fs::path folder = temporary.path();
};

TEST(VPXScoreFile, ReadsTenRecordsAndRanksThemOrRefusesADamagedFile) {
  Entries unsorted{{"Low", 5},  {"High", 900},  {"Mid", 300}, {"Tie A", 300}, {"Neg", -7},
                   {"Zero", 0}, {"Tie B", 300}, {"One", 1},   {"Two", 2},     {"Big", 2147483647}};
  Entries ranked{{"Big", 2147483647}, {"High", 900}, {"Mid", 300}, {"Tie A", 300}, {"Tie B", 300},
                 {"Low", 5},          {"Two", 2},    {"One", 1},   {"Zero", 0},    {"Neg", -7}};
  Entries nine(unsorted.begin(), unsorted.begin() + 9);
  std::string noLastBreak = records(unsorted);
  noLastBreak.pop_back();
  std::string notANumber = records(unsorted);
  notANumber.replace(notANumber.find("\n300\n"), 5, "\nlots\n");
  std::string signedScores = records(unsorted);
  signedScores.replace(signedScores.find("\n900\n"), 5, "\n +900\n");
  std::string tooBig = records(unsorted);
  tooBig.replace(tooBig.find("\n2147483647\n"), 12, "\n2147483648\n");

  struct Case {
    const char* what;
    std::string file;
    const char* failure;  // null: reads as ranked
  };
  const Case cases[] = {
      {"unsorted, with equal scores in file order", records(unsorted), nullptr},
      {"CR LF line ends", records(unsorted, "\r\n"), nullptr},
      // Every CR before the line feed goes, or a name read and saved again would change.
      {"several CRs before each line feed", records(unsorted, "\r\r\n"), nullptr},
      {"a signed score after blanks", signedScores, nullptr},
      {"anything after the tenth record", records(unsorted) + "Extra\n99999\n", nullptr},
      {"nine records", records(nine), "!file.eof()"},
      {"no line break after the last score", noLastBreak, "!file.eof()"},
      {"CR LF without the last line break",
       records(unsorted, "\r\n").substr(0, records(unsorted, "\r\n").size() - 1), "!file.eof()"},
      {"empty", "", "!file.eof()"},
      {"a score that is not a number", notANumber, "\"Score is a number.\" && !file.fail()"},
      {"a score beyond 32 bits", tooBig, "\"Score is a number.\" && !file.fail()"},
      {"a name longer than 255", std::string(256, 'x') + "\n1\n" + records(nine),
       "\"Name fits its line.\" && (name.size() <= 255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream file(c.file);
    Entries entries;
    const char* failure = readScoreEntries(file, entries);
    if (c.failure) {
      ASSERT_NE(failure, nullptr);
      EXPECT_STREQ(failure, c.failure);
      continue;
    }
    ASSERT_EQ(failure, nullptr);
    sortScoreEntries(entries);
    EXPECT_EQ(entries, ranked);
  }
}

TEST_F(TempFolder, TheReaderOfAFileRaisesTheFailedCheck) {
  Entries nine = ten();
  nine.pop_back();
  writeText(path("nine.txt"), records(nine));
  DBGException e = caughtException([&] { readScoreFile(path("nine.txt")); });
  EXPECT_STREQ(e.description(), "!file.eof()");
  EXPECT_STREQ(e.file(), "vpxscore");
  e = caughtException([&] { readScoreFile(path("missing.txt")); });
  EXPECT_STREQ(e.description(), "\"Image file open successfully.\" && file.is_open()");
}

TEST(VPXScoreTable, ANewScoreGoesBelowItsEqualsAndTheLowestDropsOut) {
  Entries table = ten();  // 1000, 900, ..., 100
  Entries entered = enterScore(table, "New", 500);
  ASSERT_EQ(entered.size(), 10u);
  EXPECT_EQ(entered[5], (VPXScoreEntry{"Player 5", 500}));
  EXPECT_EQ(entered[6], (VPXScoreEntry{"New", 500}));
  EXPECT_EQ(entered[9], (VPXScoreEntry{"Player 8", 200}));

  EXPECT_EQ(enterScore(table, "", 2000)[0].name, "Anonymous");
  EXPECT_EQ(enterScore(table, "Late", 100), table) << "equal to the lowest beats nobody";

  // Typed names are kept as typed (codes 32 to 128); a line break can never split a record.
  std::string typed = "A b~\x7f\x80";
  EXPECT_EQ(enterScore(table, typed, 2000)[0].name, typed);
  Entries broken = enterScore(table, "Two\nLines\r", 2000);
  EXPECT_EQ(broken[0].name, "Two Lines ");
  std::istringstream reread(scoreFileText(broken));
  Entries back;
  ASSERT_EQ(readScoreEntries(reread, back), nullptr);
  EXPECT_EQ(back, broken);
}

TEST_F(TempFolder, WritingReplacesTheWholeFileAndCreatesItsFolders) {
  std::string target = path("deep/er/highscores.txt");
  std::string error;
  ASSERT_TRUE(writeScoreFile(target, ten(), error)) << error;
  EXPECT_EQ(fileText(target), records(ten()));
  ASSERT_TRUE(writeScoreFile(target, ten(7), error)) << error;
  EXPECT_EQ(fileText(target), records(ten(7)));
  EXPECT_EQ(std::distance(fs::directory_iterator(path("deep/er")), fs::directory_iterator()), 1)
      << "no temporary file is left behind";

  // A folder that cannot be made (a file stands in its way) is reported, not raised.
  writeText(path("blocker"), "");
  EXPECT_FALSE(writeScoreFile(path("blocker/vorplex/highscores.txt"), ten(), error));
  EXPECT_THAT(error, testing::HasSubstr("blocker"));

  DBGException e = caughtException([&] { writeScoreFile(target, Entries(3), error); });
  EXPECT_STREQ(e.description(), "fSCORE_RECORD_COUNT == fScoreRecordVector.size()");
}

// A writer killed at any moment leaves the old table or the new one, each complete.
TEST_F(TempFolder, AKilledWriterAlwaysLeavesACompleteTable) {
  const std::string target = path("vorplex/highscores.txt");
  const Entries a = ten(100), b = ten(3);
  std::string error;
  ASSERT_TRUE(writeScoreFile(target, a, error)) << error;
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> delay(0, 4000);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 150; ++round) {
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      std::string childError;
      for (int i = 0;; ++i) writeScoreFile(target, (i % 2) ? a : b, childError);
    }
    usleep(static_cast<useconds_t>(delay(random)));
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    std::ifstream file(target, std::ios::binary);
    Entries entries;
    ASSERT_EQ(readScoreEntries(file, entries), nullptr) << "round " << round;
    ASSERT_TRUE(entries == a || entries == b) << "round " << round;
    (entries == a ? sawA : sawB)++;
  }
  EXPECT_GT(sawA + sawB, 0);
  // The temporary files of killed writers go at the next start.
  loadScoreTable(target, target);
  for (const fs::directory_entry& entry : fs::directory_iterator(path("vorplex")))
    EXPECT_EQ(entry.path().filename(), "highscores.txt");
}

// ---- Games that store at once -------------------------------------------------------------------

bool holds(const Entries& table, const std::string& name) {
  return std::any_of(table.begin(), table.end(), [&](const VPXScoreEntry& e) { return e.name == name; });
}

// Two games that each read the table at start-up and then store names: neither loses the
// other's entries, and the table is a whole table whenever it is read.
TEST_F(TempFolder, TwoGamesStoringAtOnceBothKeepTheirEntries) {
  const std::string target = path("vorplex/highscores.txt");
  const Entries startup = loadScoreTable(target, startingTable());
  std::vector<pid_t> games;
  for (const char* who : {"One", "Two"}) {
    pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      int failures = 0;
      for (int i = 0; i < 5; ++i) {
        Entries table;
        std::string error;
        // Each store starts from the table this game read at start-up, as a game does.
        if (!storeScore(target, startup, who + std::to_string(i), 100000 + i, table, error)) ++failures;
      }
      _exit(failures);
    }
    games.push_back(game);
  }
  for (int i = 0; i < 200; ++i) {
    std::ifstream file(target, std::ios::binary);
    Entries entries;
    ASSERT_EQ(readScoreEntries(file, entries), nullptr) << "never torn";
  }
  for (pid_t game : games) {
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "every store succeeded";
  }
  const Entries final = loadScoreTable(target, startingTable());
  for (const char* who : {"One", "Two"})
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(holds(final, who + std::to_string(i))) << who << i;
}

// A game killed at any moment while storing, beside one that stores too: the survivor's entries
// all stay, and no start-up clean-up removes the temporary file of a game still writing.
TEST_F(TempFolder, AGameKilledWhileStoringCostsNoOtherEntry) {
  const std::string target = path("vorplex/highscores.txt");
  loadScoreTable(target, startingTable());
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delay(0, 3000);
  for (int round = 0; round < 60; ++round) {
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      // Low scores, stored and cleaned up after as fast as it can until it is killed.
      for (int i = 0;; ++i) {
        Entries table;
        std::string error;
        storeScore(target, ten(1), "Killed", 1 + i % 50, table, error);
        loadScoreTable(target, startingTable());
      }
    }
    usleep(static_cast<useconds_t>(delay(random)));
    Entries table;
    std::string error;
    const bool stored = storeScore(target, ten(1), "Kept" + std::to_string(round), 1000000 + round, table, error);
    usleep(static_cast<useconds_t>(delay(random)));
    ASSERT_EQ(kill(other, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(stored) << "round " << round << ": " << error;
    const Entries now = loadScoreTable(target, startingTable());
    // The latest ten of this game's entries are the ten best, in order.
    for (int back = 0; back < 10 && back <= round; ++back) {
      ASSERT_EQ(now[back].name, "Kept" + std::to_string(round - back)) << "round " << round;
    }
  }
}

// A table kept as a link to a file elsewhere (a synced folder, say) is replaced there: the link
// stays a link and the file it names holds the new entry.
TEST_F(TempFolder, ATableReachedThroughALinkIsReplacedWhereItLives) {
  fs::create_directories(path("synced"));
  fs::create_directories(path("vorplex"));
  std::string error;
  ASSERT_TRUE(writeScoreFile(path("synced/hall.txt"), ten(10), error)) << error;
  const std::string link = path("vorplex/highscores.txt");
  fs::create_symlink("../synced/hall.txt", link);
  const Entries read = loadScoreTable(link, startingTable());
  EXPECT_EQ(read, ten(10)) << "read through the link";
  Entries table;
  ASSERT_TRUE(storeScore(link, read, "Linked", 5000, table, error)) << error;
  EXPECT_TRUE(fs::is_symlink(link)) << "the link is kept";
  std::ifstream file(path("synced/hall.txt"), std::ios::binary);
  Entries there;
  ASSERT_EQ(readScoreEntries(file, there), nullptr);
  EXPECT_EQ(there[0], (VPXScoreEntry{"Linked", 5000}));
  EXPECT_EQ(there, table) << "the table shown is the one on disk";
}

// A file whose first line is longer than any name is not read on: the reader stops within that
// line, and start-up puts the file aside.
TEST_F(TempFolder, TheReaderStopsAtTheFirstLineThatCannotBeARecord) {
  const std::string target = path("vorplex/highscores.txt");
  fs::create_directories(path("vorplex"));
  writeText(target, std::string(4 << 20, 'x') + "\n100\n");
  std::ifstream file(target, std::ios::binary);
  Entries entries;
  EXPECT_STREQ(readScoreEntries(file, entries), "\"Name fits its line.\" && (name.size() <= 255)");
  EXPECT_LE(file.tellg(), std::streampos(300)) << "not read to the end of the line";
  EXPECT_EQ(loadScoreTable(target, startingTable()), ten(1));
  EXPECT_TRUE(fs::exists(target + ".damaged"));
}

TEST_F(TempFolder, StartUpCreatesTheTableAndKeepsADamagedOneAside) {
  const std::string starting = path("starting.txt");
  writeText(starting, records(ten(1)));
  const std::string target = path("home/vorplex/highscores.txt");

  VPXScoreMessages said;
  EXPECT_EQ(loadScoreTable(target, starting, nullptr, &said), ten(1)) << "created from the starting table";
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(fileText(target), records(ten(1)));

  std::string error;
  ASSERT_TRUE(writeScoreFile(target, ten(50), error));
  EXPECT_EQ(loadScoreTable(target, starting), ten(50)) << "an existing table is read";

  for (const char* aside : {".damaged", ".damaged.1"}) {
    SCOPED_TRACE(aside);
    const std::string damaged = "Only\n1\n";
    writeText(target, damaged);
    VPXScoreMessages said;
    EXPECT_EQ(loadScoreTable(target, starting, nullptr, &said), ten(1));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_THAT(said[0], testing::HasSubstr(target + aside));
    EXPECT_EQ(fileText(target + aside), damaged) << "kept, never deleted";
    EXPECT_EQ(fileText(target), records(ten(1)));
  }

  // A damaged starting table is refused as the reader refuses it.
  writeText(starting, "broken\n");
  fs::remove(target);
  EXPECT_STREQ(caughtException([&] { loadScoreTable(target, starting); }).description(), "!file.eof()");
}

TEST_F(TempFolder, AnUnwritableFolderCostsOnlyTheSaving) {
  const std::string starting = path("starting.txt");
  writeText(starting, records(ten(1)));
  writeText(path("blocker"), "");
  VPXScoreMessages said;
  EXPECT_EQ(loadScoreTable(path("blocker/vorplex/highscores.txt"), starting, nullptr, &said), ten(1));
  EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
}

// What is found at the table's place and cannot be read as a table is never written over, not
// even when a new entry is made later: the starting table is played and the entry not saved.
TEST_F(TempFolder, WhatCannotBeReadOrMovedAsideIsNeverWrittenOver) {
  const std::string starting = path("starting.txt");
  writeText(starting, records(ten(1)));

  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // puts something at the table's place
  };
  const Case cases[] = {
      {"a pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"a folder", [](const std::string& at) { fs::create_directories(at + "/inside"); }},
      {"no place at all", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = path(std::string("place-") + c.name);
    fs::create_directories(folder);
    const std::string target = std::string(c.name) == "no place at all" ? "" : folder + "/highscores.txt";
    if (!target.empty()) c.make(target);
    bool savesHere = true;
    VPXScoreMessages said;
    EXPECT_EQ(loadScoreTable(target, starting, &savesHere, &said), ten(1));
    EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_FALSE(savesHere);
    if (!target.empty()) {
      EXPECT_FALSE(fs::is_regular_file(target)) << "left as it was";
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "nothing beside it";
    }
  }
  bool savesHere = false;
  EXPECT_EQ(loadScoreTable(path("fresh/highscores.txt"), starting, &savesHere), ten(1));
  EXPECT_TRUE(savesHere) << "a missing table is made and saved";
}

// Another process holding the table's folder locked (a game stopped inside its store): start-up
// reads the table without waiting, a store that may not wait comes back at once with nothing
// changed, and once the lock is free the same store saves.
TEST_F(TempFolder, AHeldLockNeverStopsAStartOrAStore) {
  const std::string target = path("vorplex/highscores.txt");
  loadScoreTable(target, startingTable());
  const std::string before = fileText(target);
  const std::string stale = target + ".tmp-AbC123";
  writeText(stale, "a store in progress");

  FolderLockHolder holder(path("vorplex"), 10);
  ASSERT_TRUE(holder.holding());

  bool savesHere = false;
  EXPECT_EQ(loadScoreTable(target, startingTable(), &savesHere), ten(1)) << "read as it is";
  EXPECT_TRUE(savesHere);
  EXPECT_TRUE(holder.stillHolding()) << "start-up did not wait for the lock";
  EXPECT_TRUE(fs::exists(stale)) << "the holder's temporary is not swept from under it";

  Entries table;
  std::string error;
  EXPECT_EQ(tryStoreScore(target, ten(1), "Waits", 5000, nullptr, table, error), VPXStoreResult::BUSY);
  EXPECT_TRUE(holder.stillHolding()) << "the store did not wait for the lock";
  EXPECT_EQ(table[0], (VPXScoreEntry{"Waits", 5000})) << "the table the entry would go into";
  EXPECT_EQ(fileText(target), before) << "nothing changed";

  ASSERT_TRUE(holder.release());
  EXPECT_EQ(tryStoreScore(target, ten(1), "Waits", 5000, nullptr, table, error), VPXStoreResult::SAVED) << error;
  std::ifstream file(target, std::ios::binary);
  Entries saved;
  ASSERT_EQ(readScoreEntries(file, saved), nullptr);
  EXPECT_EQ(saved[0], (VPXScoreEntry{"Waits", 5000}));
}

// A name the name entry could not have typed (a terminal's escape, a second line) is no table's:
// the file is put aside as damaged like any other unreadable table. Names typed before, with any
// character the entry takes, still read.
TEST_F(TempFolder, ANameNoNameEntryTypesMakesTheTableDamaged) {
  const std::string target = path("vorplex/highscores.txt");
  fs::create_directories(path("vorplex"));
  Entries typed = ten();
  typed[0].name = "Anonymous";
  typed[1].name = " !~\x7f\x80 typed";
  writeText(target, records(typed));
  EXPECT_EQ(loadScoreTable(target, startingTable()), typed);

  for (const std::string& name : {std::string("\x1b[2J"), std::string("Tab\there"), std::string("Zo\xc3\xab")}) {
    SCOPED_TRACE(name);
    Entries hostile = ten();
    hostile[4].name = name;
    std::istringstream text(records(hostile));
    Entries entries;
    EXPECT_STREQ(readScoreEntries(text, entries), "\"Name is typed.\" && rplIsName(name)");
  }
  Entries hostile = ten();
  hostile[0].name = "\x1b[2J";
  writeText(target, records(hostile));
  VPXScoreMessages said;
  EXPECT_EQ(loadScoreTable(target, startingTable(), nullptr, &said), ten(1));
  EXPECT_EQ(fileText(target + ".damaged"), records(hostile)) << "kept aside, never lost";
  // Entering a name turns what the entry could not type into spaces: the table stays readable.
  EXPECT_EQ(enteredName("A\x1b\xc3z"), "A  z");
}

TEST(VPXScoreFile, LivesInThePlayersDataFolder) {
  const char* savedHome = std::getenv("HOME");
  const char* savedData = std::getenv("XDG_DATA_HOME");
  std::string home = savedHome ? savedHome : "", data = savedData ? savedData : "";
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(scoreFilePath(), "/data/home/vorplex/highscores.txt");
  setenv("XDG_DATA_HOME", "relative/data", 1);
  EXPECT_EQ(scoreFilePath(), "/home/player/.local/share/vorplex/highscores.txt");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(scoreFilePath(), "/home/player/.local/share/vorplex/highscores.txt");
  // Without HOME (or with a relative one) the account's home folder, never the working folder.
  const struct passwd* account = getpwuid(getuid());
  ASSERT_TRUE(account && account->pw_dir);
  const std::string accountFile = std::string(account->pw_dir) + "/.local/share/vorplex/highscores.txt";
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    if (value) {
      setenv("HOME", value, 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(scoreFilePath(), accountFile) << (value ? value : "(unset)");
  }
  if (savedHome) setenv("HOME", home.c_str(), 1);
  if (savedData) setenv("XDG_DATA_HOME", data.c_str(), 1);
}

}  // namespace
