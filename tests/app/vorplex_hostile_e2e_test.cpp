// The real game started on machines that are missing something or hold damaged files. Each case
// must end in its own bounded time with the behaviour decided for it: a report naming what is
// wrong and status 1, or play (silent, without saving, or with a sample that loads only partly)
// and status 0. Never a signal, never a
// hang, and the hall of fame found at the start is still there, unchanged, at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const char* const REPORT_TITLE = "Vorplex unrecoverable error";
// A table no starting table holds: if it is still there at the end, nothing replaced it.
const char* const PLAYERS_TABLE =
    "Tester\n123456\nB\n9\nC\n8\nD\n7\nE\n6\nF\n5\nG\n4\nH\n3\nI\n2\nJ\n1\n";

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The game installed in a folder of its own, bin/vorplex beside data/, with the build's data
// files, so that a case can take one away or damage it. The game also looks in its working
// folder first: it starts in an empty one.
class Installation {
 public:
  Installation() {
    fs::create_directories(mRoot / "bin");
    fs::create_directories(mRoot / "run");
    std::error_code error;
    // A hard link saves copying the program for every test; a copy where that is not possible.
    fs::create_hard_link(VORPLEX_PROGRAM, program(), error);
    if (error) fs::copy_file(VORPLEX_PROGRAM, program());
  }

  // Data files as the build made them, but for one missing or replaced.
  void resetData(const std::string& changed = "", const std::optional<std::string>& content = {}) {
    fs::remove_all(mRoot / "data");
    fs::create_directories(mRoot / "data");
    for (const fs::directory_entry& entry : fs::directory_iterator(VORPLEX_TEST_DATA_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name == changed) {
        if (content) writeFile(mRoot / "data" / name, *content);
        continue;
      }
      std::error_code error;
      fs::create_hard_link(entry.path(), mRoot / "data" / name, error);
      if (error) fs::copy_file(entry.path(), mRoot / "data" / name);
    }
  }

  std::string program() const { return (mRoot / "bin" / "vorplex").string(); }
  fs::path dataFolder() const { return mRoot / "data"; }
  fs::path runFolder() const { return mRoot / "run"; }
  fs::path root() const { return mRoot.path(); }

 private:
  TemporaryFolder mRoot{"hostile"};
};

std::vector<std::string> dataFileNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(VORPLEX_TEST_DATA_DIR))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Outcome {
  int status;
  std::string error;
};

// Starts the game without any display server (SDL draws off screen unless a case says
// otherwise) and lets it run 120 frames; every case gets at most a minute.
const std::string NO_MUSIC_LINE = "Vorplex: no MIDI soundfont found; the game runs without music.\n";

Outcome run(const Installation& installation, std::map<std::string, std::string> environment,
            const std::vector<std::string>& unset = {}) {
  for (const auto& [name, value] : {std::pair{"SDL_VIDEODRIVER", "offscreen"}, std::pair{"SDL_AUDIODRIVER", "dummy"}}) {
    if (std::find(unset.begin(), unset.end(), name) == unset.end()) environment.emplace(name, value);
  }
  std::vector<std::string> argv{installation.program(), "--quit-after=120"};
  e2e::Program game(argv, environment, installation.runFolder().string(), unset);
  const int status = game.wait(60.0);
  return {status, game.standardError()};
}

void expectNoSignalNorHang(const Outcome& outcome) {
  EXPECT_NE(outcome.status, -1) << "still running after a minute\n" << outcome.error;
  EXPECT_LT(outcome.status, 128) << "ended by a signal\n" << outcome.error;
}

TEST(HostileEnvironment, EachDataFileMissingOrCutInHalfIsNamedInAReport) {
  Installation installation;
  const fs::path dataHome = installation.root() / "home";
  const fs::path table = dataHome / "vorplex" / "highscores.txt";
  for (const std::string& name : dataFileNames()) {
    const std::string whole = fileText(fs::path(VORPLEX_TEST_DATA_DIR) / name);
    struct Damage {
      const char* what;
      std::optional<std::string> content;
      std::string said;  // empty: the game plays on (status 0) and says nothing
    };
    // A sample that loads only partly is accepted, as the sound library always has: the part
    // that is there plays.
    const bool partlyLoads = name.size() > 4 && name.substr(name.size() - 4) == ".wav";
    const Damage damages[] = {
        {"missing", std::nullopt, "Data file \"" + name + "\" not found."},
        {"cut in half", whole.substr(0, whole.size() / 2),
         partlyLoads ? std::string()
                     : "Vorplex: cannot read the data file \"" + name + "\" from the folder " +
                           installation.dataFolder().string() + ".\n"},
    };
    for (const Damage& damage : damages) {
      SCOPED_TRACE(name + " " + damage.what);
      installation.resetData(name, damage.content);
      // The starting table is read only when the player has none yet.
      fs::remove_all(dataHome);
      if (name != "highscores.txt") writeFile(table, PLAYERS_TABLE);
      const Outcome outcome = run(installation, {{"XDG_DATA_HOME", dataHome.string()}});
      expectNoSignalNorHang(outcome);
      if (name == "gametrack.sf2") {
        // The music's own instruments are not the game's to demand: without them it plays the
        // music with a system soundfont, or without music, said once.
        EXPECT_EQ(outcome.status, 0) << outcome.error;
        EXPECT_THAT(outcome.error, testing::AnyOf(testing::Eq(""), testing::Eq(NO_MUSIC_LINE)));
      } else if (damage.said.empty()) {
        EXPECT_EQ(outcome.status, 0) << outcome.error;
        EXPECT_EQ(outcome.error, "");
      } else {
        EXPECT_EQ(outcome.status, 1) << outcome.error;
        EXPECT_THAT(outcome.error, HasSubstr(damage.said));
        EXPECT_THAT(outcome.error, HasSubstr(REPORT_TITLE));
      }
      if (name != "highscores.txt") {
        EXPECT_EQ(fileText(table), PLAYERS_TABLE);
      }
    }
  }
}

TEST(HostileEnvironment, AMachineWithoutDisplaySoundOrSoundfontOrAPlaceToSave) {
  Installation installation;
  installation.resetData();
  const fs::path dataHome = installation.root() / "home";
  const fs::path table = dataHome / "vorplex" / "highscores.txt";
  const std::string blocker = (installation.root() / "blocker").string();
  writeFile(blocker, "");

  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> unset;
    int status;
    std::vector<std::string> said;  // the lines on standard error, in order, each a part of its line
  };
  const Case cases[] = {
      // SDL is given no driver at all and finds no display.
      {"no display", {}, {"SDL_VIDEODRIVER"}, 1, {REPORT_TITLE, "No display available."}},
      {"no audio device",
       {{"SDL_AUDIODRIVER", "nosuchdevice"}},
       {},
       0,
       {"Vorplex: no audio device (", "); the game runs without sound."}},
      // A soundfont named but not there: the game looks in the usual places instead.
      {"no soundfont where SDL_SOUNDFONTS says", {{"SDL_SOUNDFONTS", "/nonexistent/none.sf2"}}, {}, 0, {}},
      {"a score folder that cannot be made",
       {{"XDG_DATA_HOME", blocker + "/data"}},
       {},
       0,
       {"Vorplex: cannot save the hall of fame: "}},
      {"a score file that is a folder", {{"XDG_DATA_HOME", dataHome.string()}}, {}, 0, {"is not a file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataHome);
    if (std::string(c.name) == "a score file that is a folder") {
      fs::create_directories(table / "kept");
    } else {
      writeFile(table, PLAYERS_TABLE);
    }
    std::map<std::string, std::string> environment = c.environment;
    environment.emplace("XDG_DATA_HOME", dataHome.string());
    const Outcome outcome = run(installation, environment, c.unset);
    expectNoSignalNorHang(outcome);
    EXPECT_EQ(outcome.status, c.status) << outcome.error;
    std::size_t from = 0;
    for (const std::string& part : c.said) {
      const std::size_t at = outcome.error.find(part, from);
      EXPECT_NE(at, std::string::npos) << "\"" << part << "\" in\n" << outcome.error;
      if (at != std::string::npos) from = at + part.size();
    }
    if (c.said.empty()) {
      EXPECT_EQ(outcome.error, "");
    }
    if (c.status == 0 && !c.said.empty()) {
      EXPECT_EQ(std::count(outcome.error.begin(), outcome.error.end(), '\n'), 1) << "one line\n" << outcome.error;
    }
    if (std::string(c.name) == "a score file that is a folder") {
      EXPECT_TRUE(fs::is_directory(table / "kept")) << "left as it was";
    } else {
      EXPECT_EQ(fileText(table), PLAYERS_TABLE);
    }
  }
}

// Without HOME the account's own home folder holds the table: never the working folder.
TEST(HostileEnvironment, WithoutHomeTheTableGoesToTheAccountsHomeFolder) {
  Installation installation;
  installation.resetData();
  const struct passwd* account = getpwuid(getuid());
  ASSERT_TRUE(account && account->pw_dir);
  const fs::path table = fs::path(account->pw_dir) / ".local/share/vorplex/highscores.txt";
  // The account's real table, if it has one, is the player's: it must come through untouched.
  const bool existed = fs::exists(table);
  const std::string before = existed ? fileText(table) : "";
  std::vector<fs::path> made;
  for (fs::path folder = table.parent_path(); !fs::exists(folder); folder = folder.parent_path()) made.push_back(folder);

  const Outcome outcome = run(installation, {}, {"HOME", "XDG_DATA_HOME"});
  expectNoSignalNorHang(outcome);
  EXPECT_EQ(outcome.status, 0) << outcome.error;
  EXPECT_EQ(outcome.error, "");
  EXPECT_TRUE(fs::is_empty(installation.runFolder())) << "nothing written where the game was started";
  EXPECT_TRUE(fs::exists(table));
  if (existed) {
    EXPECT_EQ(fileText(table), before);
  } else {
    fs::remove(table);
    for (const fs::path& folder : made) fs::remove(folder);
  }
}

}  // namespace
