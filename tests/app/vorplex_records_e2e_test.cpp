// Records as files players share, end to end: hostile places and hostile records are refused at
// once with one line, a record survives its program being killed or its disk filling up, and a
// game played with a controller replays to the same end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "rpl/rplformat.h"
#include "support/e2e.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::MatchesRegex;

// A tmpfs of its own, mounted while it lives (root only); ok() false where it cannot be.
struct SmallDisk {
  fs::path path;
  bool mounted = false;
  SmallDisk(const fs::path& where, const std::string& options) : path(where) {
    fs::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
};

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> environmentFor(const TemporaryDataHome& home) {
  return {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.path().string()}};
}

e2e::Finished run(const e2e::VirtualScreen& screen, const TemporaryDataHome& home,
                  const std::vector<std::string>& argv, double timeout) {
  e2e::Program game(screen, argv, environmentFor(home));
  return e2e::finish(game, timeout);
}

// A recording program in its window, focused, a second after the window showed; id is empty
// when no window came.
struct RecordingOnScreen {
  e2e::Program game;
  e2e::Desktop desktop;
  std::string id;
  RecordingOnScreen(const e2e::VirtualScreen& screen, const TemporaryDataHome& home, const fs::path& record)
      : game(screen, {VORPLEX_PROGRAM, "--windowed", "--record", record.string()}, environmentFor(home)),
        desktop(screen),
        id(desktop.findWindow("Vorplex 1.0")) {
    if (id.empty()) return;
    desktop.focus(id);
    e2e::pause(1.0);
  }
};

// What the replay of a record cut short says: the line of where it ended, status 1.
void expectReplaysToItsCut(const e2e::VirtualScreen& screen, const TemporaryDataHome& home,
                           const fs::path& record) {
  const e2e::Finished replayed = run(screen, home, {VORPLEX_PROGRAM, "--windowed", "--replay", record.string()}, 300.0);
  EXPECT_EQ(replayed.status, 1) << replayed.error;
  EXPECT_THAT(replayed.output, MatchesRegex("replay: frames=[1-9][0-9]* score=-?[0-9]+ field=[0-9a-f]{16}\n"));
  EXPECT_THAT(replayed.error, MatchesRegex("vorplex: the record " + record.string() +
                                           " was cut short after frame [1-9][0-9]*; the replay ends there\n"))
      << replayed.error;
}

TEST(VorplexRecords, HostilePlacesAreRefusedAtOnceWithOneLine) {
  TemporaryDataHome home("records-e2e-places");
  e2e::VirtualScreen screen(800, 600);
  const fs::path folder = home.path() / "a-folder.vpr";
  fs::create_directories(folder);
  const fs::path fifo = home.path() / "a-fifo.vpr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = home.path() / "huge.vpr";
  {
    // A sparse file just over the limit, starting as a record does.
    std::ofstream file(huge, std::ios::binary);
    file.write(RPL_MAGIC, sizeof RPL_MAGIC);
  }
  fs::resize_file(huge, RPL_MAX_RECORD_BYTES + 1);

  struct Case {
    const char* mode;
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"--replay", folder, "a folder, not a file"},
      {"--replay", fifo, "a named pipe, not a file"},
      {"--replay", "/dev/zero", "a device, not a file"},
      {"--replay", huge, "too large (a record is at most 8 MiB)"},
      {"--record", folder, "a folder, not a file"},
      {"--record", fifo, "a named pipe, not a file"},
      {"--record", "/dev/null", "a device, not a file"},
      {"--record", home.path() / "no-such-folder" / "x.vpr", "No such file or directory"},
  };
  // A read-only place: a read-only mount when this runs as root (root writes through permissions),
  // else a folder without write permission.
  SmallDisk readOnly(home.path() / "read-only", "size=64k,mode=0755");
  if (readOnly.mounted) {
    ASSERT_EQ(::mount("tmpfs", readOnly.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    cases.push_back({"--record", readOnly.path / "x.vpr", "Read-only file system"});
  } else if (::geteuid() != 0) {
    fs::permissions(home.path() / "vorplex", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"--record", home.path() / "vorplex" / "x.vpr", "Permission denied"});
  }
  for (const Case& c : cases) {
    const std::string verb = std::string(c.mode) == "--replay" ? "replay" : "record to";
    const e2e::Finished outcome = run(screen, home, {VORPLEX_PROGRAM, "--windowed", c.mode, c.path.string()}, 20.0);
    EXPECT_EQ(outcome.status, 1) << c.mode << " " << c.path << " (a hang shows as -1)";
    EXPECT_EQ(outcome.error, "vorplex: cannot " + verb + " " + c.path.string() + ": " + c.reason + "\n");
    EXPECT_EQ(outcome.output, "");
  }
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the pipe is left as it was";
  fs::permissions(home.path() / "vorplex", fs::perms::owner_all);
}

// Well-formed records holding what no program reads, through the program itself: refused with
// their line, never the fatal report.
TEST(VorplexRecords, ImpossibleRecordsAreRefusedWithTheirLineAndNoFatalReport) {
  TemporaryDataHome home("records-e2e-impossible");
  e2e::VirtualScreen screen(800, 600);
  const std::vector<std::uint8_t> golden = fileBytes(fs::path(VORPLEX_SOURCE_DIR) / "tests/app/records/short-game.vpr");
  const RPLReadResult read = readRecord(golden, "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  for (const std::int32_t key : {0, 96, 255, 100000}) {
    RPLRecord record = read.record;
    record.frames[3].messages.push_back(RPLMessage{RPLMessage::KEY_DOWN, key, 0, 0});
    const fs::path path = home.path() / ("key-" + std::to_string(key) + ".vpr");
    writeBytes(path, writeRecord(record));
    const e2e::Finished outcome = run(screen, home, {VORPLEX_PROGRAM, "--windowed", "--replay", path.string()}, 20.0);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error, "vorplex: cannot replay " + path.string() + ": frame 3: a key message with key id " +
                                 std::to_string(key) + ", which no keyboard gives\n");
  }
  // Graphics down from frame 1: departs at once, and says so at once.
  RPLRecord record = read.record;
  for (std::size_t i = 1; i < record.frames.size(); ++i) record.frames[i].graphicsState = 4;
  const fs::path down = home.path() / "down.vpr";
  writeBytes(down, writeRecord(record));
  const e2e::Finished outcome = run(screen, home, {VORPLEX_PROGRAM, "--windowed", "--replay", down.string()}, 30.0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.error, MatchesRegex("vorplex: the replay of " + down.string() +
                                          " did not follow the record \\(frame 1: .*\\)\n"));
  EXPECT_THAT(outcome.error, testing::Not(HasSubstr("unrecoverable")));
  // A damaged hall of fame: the line names the record, never the replay's own folder.
  record = read.record;
  record.hasScoreTable = true;
  record.scoreTable = "Ada\nnot a score\n";
  const fs::path damaged = home.path() / "damaged-table.vpr";
  writeBytes(damaged, writeRecord(record));
  const e2e::Finished table = run(screen, home, {VORPLEX_PROGRAM, "--windowed", "--replay", damaged.string()}, 120.0);
  EXPECT_THAT(table.error, HasSubstr("the hall of fame recorded in " + damaged.string() + " is damaged"));
  EXPECT_THAT(table.error, testing::Not(HasSubstr("vorplex-replay-")));
}

TEST(VorplexRecords, ARecordingKilledMidGameReplaysToWhereItWasCut) {
  TemporaryDataHome home("records-e2e-killed");
  const fs::path record = home.path() / "killed.vpr";
  e2e::VirtualScreen screen(1024, 768);
  {
    RecordingOnScreen recording(screen, home, record);
    ASSERT_FALSE(recording.id.empty()) << recording.game.standardError();
    e2e::Program& game = recording.game;
    e2e::startAndShoot(recording.desktop);
    // More than a second after the last input: the chunks holding it are on disk.
    e2e::pause(1.5);
    ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
    EXPECT_EQ(game.wait(10.0), 128 + SIGKILL);
  }
  const RPLReadResult read = readRecord(fileBytes(record), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.record.cutShort);
  EXPECT_GT(read.record.frames.size(), 100u) << "several seconds of play are kept";
  expectReplaysToItsCut(screen, home, record);
}

TEST(VorplexRecords, ADiskThatFillsDuringPlayIsSaidAtOnceAndKeepsWhatWasWritten) {
  TemporaryDataHome home("records-e2e-full");
  SmallDisk disk(home.path() / "disk", "size=128k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): the full disk is not tried";
  {
    // Room for the record's start and a second or two of frames, no more.
    std::vector<std::uint8_t> filler(120 * 1024, 0);
    writeBytes(disk.path / "filler", filler);
  }
  const fs::path record = disk.path / "full.vpr";
  e2e::VirtualScreen screen(1024, 768);
  {
    RecordingOnScreen recording(screen, home, record);
    ASSERT_FALSE(recording.id.empty()) << recording.game.standardError();
    e2e::Program& game = recording.game;
    bool said = false;
    for (int round = 0; round < 6 && !said; ++round) {
      e2e::startAndShoot(recording.desktop);
      said = game.standardError().find("No space left on device") != std::string::npos;
    }
    ASSERT_TRUE(said) << game.standardError();
    EXPECT_TRUE(game.isRunning()) << "said during play, not at its end";
    EXPECT_THAT(game.standardError(),
                MatchesRegex("vorplex: cannot record to " + record.string() +
                             ": No space left on device; the record keeps what was written before and replays up "
                             "to there\n"));
    recording.desktop.closeWindow(recording.id);
    EXPECT_EQ(game.wait(20.0), 1);
  }
  const RPLReadResult read = readRecord(fileBytes(record), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(read.record.cutShort);
  EXPECT_GT(read.record.frames.size(), 0u);
  expectReplaysToItsCut(screen, home, record);
}

// A whole round played with the virtual controller alone (vorplex_padplayer.cpp), recorded; its
// replay ends with the recorded frames, score and field.
TEST(VorplexRecords, AControllerSessionReplaysToTheSameScoreAndField) {
  TemporaryDataHome home("records-e2e-pad");
  {
    std::ofstream(home.table())
        << "Ada\n90000\nBo\n80000\nCy\n70000\nDi\n60000\nEd\n50000\nFay\n-1\nGus\n-2\nHal\n-3\nIvy\n-4\nJo\n-5\n";
  }
  const fs::path record = home.path() / "pad.vpr";
  e2e::VirtualScreen screen(800, 600);
  std::string recorded;
  {
    e2e::Program player(screen, {VORPLEX_PADPLAYER, "--record", record.string()}, environmentFor(home));
    e2e::Desktop desktop(screen);
    const std::string id = desktop.findWindow("Vorplex 1.0");
    ASSERT_FALSE(id.empty()) << player.standardError();
    desktop.focus(id);
    ASSERT_EQ(player.wait(400.0), 0) << player.standardOutput() << player.standardError();
    const std::string said = player.standardOutput();
    EXPECT_THAT(said, HasSubstr("fire at")) << said;
    EXPECT_THAT(said, HasSubstr("buffer PAD")) << said;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(said, match, std::regex("recorded: (frames=[0-9]+ score=-?[0-9]+ field=[0-9a-f]{16})")))
        << said;
    recorded = match[1];
  }
  const RPLReadResult read = readRecord(fileBytes(record), "1.0");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(std::any_of(read.record.frames.begin(), read.record.frames.end(),
                          [](const RPLFrame& f) { return f.devices.controller.buttons != 0; }))
      << "the controller's buttons are in the record";
  const e2e::Finished replayed = run(screen, home, {VORPLEX_PROGRAM, "--replay", record.string()}, 400.0);
  EXPECT_EQ(replayed.status, 0) << replayed.error;
  EXPECT_EQ(replayed.output, "replay: " + recorded + "\n");
}

// A session recorded beside a kept game, with Return pressed all through the intro and the hall
// of fame (where Return watches a kept game). The kept game is a file the record does not hold,
// so a watch in the recording could not happen in the replay: the record must replay whole.
TEST(VorplexRecords, ASessionBesideAKeptGameReplaysWhateverItsKeysAsk) {
  TemporaryDataHome home("records-e2e-kept");
  {
    std::ofstream(home.table()) << "Pad\n2900\n" << [] {
      std::string rest;
      for (int i = 1; i < 10; ++i) rest += "Low\n0\n";
      return rest;
    }();
  }
  fs::copy_file(fs::path(VORPLEX_SOURCE_DIR) / "tests/app/gamerecords/pad-game.vpg",
                home.gameFolder() / "game-00000000000000a1.vpg");
  const fs::path record = home.path() / "kept.vpr";
  e2e::VirtualScreen screen(800, 600);
  {
    RecordingOnScreen recording(screen, home, record);
    ASSERT_FALSE(recording.id.empty()) << recording.game.standardError();
    // The intro hands over to the hall of fame within half a minute.
    for (int i = 0; i < 70; ++i) {
      recording.desktop.key("Return");
      e2e::pause(0.5);
    }
    recording.desktop.closeWindow(recording.id);
    EXPECT_EQ(recording.game.wait(30.0), 0) << recording.game.standardError();
  }
  const e2e::Finished replayed = run(screen, home, {VORPLEX_PROGRAM, "--windowed", "--replay", record.string()}, 300.0);
  EXPECT_EQ(replayed.status, 0) << replayed.error;
  EXPECT_THAT(replayed.output, MatchesRegex("replay: frames=[1-9][0-9]* score=-?[0-9]+ field=[0-9a-f]{16}\n"));
}

}  // namespace
