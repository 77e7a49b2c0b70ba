// Every game records itself, and a game record plays the game alone to the same end: played here
// through the whole program headless (with the mouse, and with SDL's virtual game controller),
// then proved by verifyGameRecord on a program of its own; the golden game records in
// tests/app/gamerecords are proved to their recorded score and field.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/vpxgamepad.h"
#include "app/vpxverify.h"
#include "hof/vpxkeptgames.h"
#include "game/vpxgamerecord.h"
#include "rpl/rplgame.h"
#include "screens/vpxscore.h"
#include "screens/vpxwatch.h"
#include "support/files.h"
#include "support/programfixture.h"
#include "support/samplesplayed.h"
#include "support/virtualpad.h"

namespace {

namespace fs = std::filesystem;

fs::path goldenFolder() {
  return fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "gamerecords";
}

RPLGameRecord readGameFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << path;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  EXPECT_TRUE(read.ok) << path << ": " << read.error;
  return read.record;
}

// What a played game did, seen from the sounds it made.
struct GameFacts {
  int shots = 0;
  int pills = 0;  // pills shot
};

// The whole program, headless, and a player: the mouse (headless) or a virtual controller.
class PlayedGame : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    openWatch();
    openGamepad();
    open = true;
  }
  void TearDown() override {
    if (open) closeProgram();
  }
  void closeProgram() {
    pad.reset();
    closeGamepad();
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(FRAME);
    }
    closeWatch();
    ProgramTest::TearDown();
    open = false;
  }

  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  void step() {
    frameWithLeftButton();
    for (int sample : samplesPlayed()) {
      if (sample == FIRE_GUN_SAMPLE) ++facts.shots;
      if (sample == RED_PILL_SAMPLE || sample == GREEN_PILL_SAMPLE || sample == YELLOW_PILL_SAMPLE) ++facts.pills;
    }
  }

  // Plays one game from the intro to its end: fires in bursts while the aim sweeps round, and
  // once in a while opens the menu and closes it again. With a controller, the right stick aims
  // and the trigger fires, Start opens and closes the menu. Stops firing after firingFrames, so
  // that the shield wears down.
  void playGame(bool withController, int firingFrames) {
    if (withController) {
      pad = std::make_unique<VirtualPad>();
      ASSERT_TRUE(pad->isAttached());
    }
    step();
    silHeadlessDevices().buttons[0] = true;
    step();
    silHeadlessDevices().buttons[0] = false;
    step();
    ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
    for (int f = 0; f < 100000 && coordinatorScreen() == VPXScreens::GAME_SCREEN; ++f) {
      const double a = f * 0.031;
      const bool fire = f < firingFrames && (f / 45) % 3 != 2;
      if (withController) {
        pad->rightStick(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
        pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, fire ? 1.0f : 0.0f);
      } else {
        silHeadlessDevices().dx = static_cast<int>(std::lround(5 * std::cos(a)));
        silHeadlessDevices().dy = static_cast<int>(std::lround(5 * std::sin(a)));
        silHeadlessDevices().buttons[0] = fire;
      }
      // A pause in the menu now and then: a second or so, then back.
      if (f % 1500 == 700 || f % 1500 == 760) {
        if (withController) {
          pad->button(SDL_CONTROLLER_BUTTON_START, true);
          step();
          pad->button(SDL_CONTROLLER_BUTTON_START, false);
        } else {
          press(EGCKeyIDs::ESCAPE_KEY);
        }
      }
      step();
    }
    silHeadlessDevices() = SILHeadlessDevices{};
    if (pad) pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  }

  std::unique_ptr<VirtualPad> pad;
  bool open = false;
  GameFacts facts;
};

void expectVerified(const RPLGameRecord& record) {
  const VPXVerifyResult result = verifyGameRecord(record);
  EXPECT_TRUE(result.verified) << result.why;
  EXPECT_EQ(result.score, record.end.score);
  EXPECT_EQ(result.ticks, record.end.ticks);
  EXPECT_EQ(result.fieldHash, record.end.fieldHash);
}

// A game with the mouse, its menu pauses included, and one with the controller: each records
// itself as it is played, and its record, written and read again, plays the game alone to the
// same ticks, score and field.
TEST_F(PlayedGame, MouseAndControllerGamesRecordThemselvesAndVerify) {
  for (bool controller : {false, true}) {
    SCOPED_TRACE(controller ? "controller" : "mouse");
    if (!open) SetUp();
    playGame(controller, 2400);
    RPLGameRecord record = lastGameRecord();
    ASSERT_TRUE(record.ended) << "the game ended by itself";
    EXPECT_GT(record.end.score, 0);
    EXPECT_EQ(record.end.ticks, static_cast<std::int64_t>(record.ticks.size()));
    int paused = 0;
    for (const RPLGameTick& tick : record.ticks) paused += tick.pausedBefore;
    EXPECT_GE(paused, 1) << "the menu's pauses are in the record";
    closeProgram();
    record.end.name = controller ? "Pad" : "Mouse";
    const RPLGameReadResult read = readGameRecord(writeGameRecord(record), VPX_GAME_VERSION);
    ASSERT_TRUE(read.ok) << read.error;
    expectVerified(read.record);
  }
}

// The whole way in the program: a game that enters the hall of fame keeps its game beside the
// table; the entry shows its mark, Down and Return watch it on the field under its label, the
// menu pauses what is shown, and the game ends where the kept one did, back in the hall of fame.
// Return leaves a watched game early; a release of the left button still starts a new game,
// which records itself and not the one watched.
// The program started in a folder whose starting hall of fame (found in the working folder first)
// any game enters: ten entries of 10 points.
class LowTableGame : public PlayedGame {
 protected:
  void SetUp() override {
    before = fs::current_path();
    std::string error;
    ASSERT_TRUE(writeScoreFile((startFolder / "highscores.txt").string(),
                               std::vector<VPXScoreEntry>(10, VPXScoreEntry{"Low", 10}), error))
        << error;
    fs::current_path(startFolder.path());
    PlayedGame::SetUp();
  }
  void TearDown() override {
    PlayedGame::TearDown();
    fs::current_path(before);
  }
  TemporaryFolder startFolder{"lowtable"};
  fs::path before;
};

TEST_F(LowTableGame, AnEnteredGameIsKeptAndWatchedFromTheHallOfFame) {
  playGame(false, 100000);
  const RPLGameRecord played = lastGameRecord();
  ASSERT_TRUE(played.ended);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::NAME_ENTRY_SCREEN) << "score " << played.end.score;
  step();  // the fire button let go in the name entry, where its release starts nothing
  for (char c : std::string("Zed")) characterHandler().onCharacter(window(), c);
  press(EGCKeyIDs::RETURN_KEY);
  step();
  step();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  const std::vector<VPXScoreEntry> table = scoreTableEntries();
  const auto zed = std::find(table.begin(), table.end(), VPXScoreEntry{"Zed", played.end.score});
  ASSERT_NE(zed, table.end());
  const std::size_t rank = static_cast<std::size_t>(zed - table.begin());
  EXPECT_TRUE(scoreEntryHasGame(rank));
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (r != rank) {
      EXPECT_FALSE(scoreEntryHasGame(r)) << r;
    }
  }
  EXPECT_EQ(selectedEntry(), -1);

  press(EGCKeyIDs::DOWN_KEY);
  step();
  EXPECT_EQ(selectedEntry(), static_cast<std::int32_t>(rank)) << "Down picks the one entry with a game";
  press(EGCKeyIDs::RETURN_KEY);
  step();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
  EXPECT_TRUE(isWatching());
  EXPECT_EQ(watchLabelText(), "Watching Zed (" + std::to_string(played.end.score) + " points)");

  // The menu pauses what is shown: no tick of the record passes while it is open.
  steps(200);
  press(EGCKeyIDs::ESCAPE_KEY);
  step();
  const std::int64_t ticksBefore = gamePlayback().ticks;
  steps(120);
  EXPECT_EQ(gamePlayback().ticks, ticksBefore);
  EXPECT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
  press(EGCKeyIDs::ESCAPE_KEY);
  step();
  steps(3);
  EXPECT_GT(gamePlayback().ticks, ticksBefore);

  std::int64_t ticks = 0;
  for (int f = 0; f < 100000 && coordinatorScreen() == VPXScreens::WATCH_SCREEN; ++f) {
    ticks = gamePlayback().ticks;
    step();
  }
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  EXPECT_EQ(gameScore().value(), played.end.score) << "the watched game ends with the kept score";
  // The last tick ends the game, and the watching with it, in its own frame.
  EXPECT_EQ(ticks + 1, played.end.ticks);
  EXPECT_FALSE(isWatching());
  EXPECT_FALSE(gamePlayback().active);

  // Watched again and left early with Return.
  press(EGCKeyIDs::RETURN_KEY);
  step();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN);
  steps(100);
  press(EGCKeyIDs::RETURN_KEY);
  step();
  step();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  EXPECT_FALSE(isWatching());
  EXPECT_EQ(lastGameRecord(), played) << "a watched game is not recorded";

  // The left button's release still starts a game, a recorded one.
  silHeadlessDevices().buttons[0] = true;
  step();
  silHeadlessDevices().buttons[0] = false;
  step();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  steps(10);
  EXPECT_NE(lastGameRecord().id, played.id);
  EXPECT_FALSE(lastGameRecord().ended);
}

// With a controller: the d-pad picks the entry, X watches its game, B leaves it; A still fires
// the left button, whose release in the hall of fame starts a game.
TEST_F(LowTableGame, TheControllerPicksWatchesAndLeaves) {
  playGame(true, 100000);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::NAME_ENTRY_SCREEN) << "score " << lastGameRecord().end.score;
  step();
  for (char c : std::string("Pad")) characterHandler().onCharacter(window(), c);
  press(EGCKeyIDs::RETURN_KEY);
  steps(2);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  pad->rightStick(0.0f, 0.0f);
  auto tap = [this](SDL_GameControllerButton button) {
    pad->button(button, true);
    step();
    pad->button(button, false);
    step();
  };
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_GE(selectedEntry(), 0);
  EXPECT_TRUE(scoreEntryHasGame(static_cast<std::size_t>(selectedEntry())));
  tap(SDL_CONTROLLER_BUTTON_X);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::WATCH_SCREEN) << "selected " << selectedEntry();
  steps(60);
  EXPECT_GT(gamePlayback().ticks, 30) << gamePlayback().divergence;
  tap(SDL_CONTROLLER_BUTTON_B);
  step();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN) << "ticks " << gamePlayback().ticks;
  EXPECT_FALSE(isWatching());
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
}

// The shared hall of fame's server, on a free port of 127.0.0.1 and a database of its own, from
// construction to destruction.
class SharedHallOfFame {
 public:
  explicit SharedHallOfFame(const fs::path& database) {
#ifndef VORPLEX_SERVER_PROGRAM
    (void)database;
    throw std::runtime_error("vorplex-server is not built");
#else
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(VORPLEX_SERVER_PROGRAM, VORPLEX_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", database.c_str(),
              "--workers", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    // "vorplex-server: listening on 127.0.0.1:PORT, ..."
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string marker = "listening on 127.0.0.1:";
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) throw std::runtime_error("the server did not start: " + line);
    mAddress = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(at + marker.size())));
#endif
  }
  ~SharedHallOfFame() {
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
  }
  SharedHallOfFame(const SharedHallOfFame&) = delete;
  SharedHallOfFame& operator=(const SharedHallOfFame&) = delete;
  const std::string& address() const { return mAddress; }

 private:
  pid_t mPid = -1;
  std::string mAddress;
};

// A server that takes connections and never answers: a slow one, as the game sees it.
class SilentServer {
 public:
  SilentServer() {
    mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(mSocket, 4);
    ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
    mAddress = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }
  ~SilentServer() { ::close(mSocket); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  const std::string& address() const { return mAddress; }

 private:
  int mSocket = -1;
  std::string mAddress;
};

// Plays a scoring game and enters it as "Zed": the hall of fame shows it, kept.
#define ENTER_A_KEPT_GAME()                                                                  \
  playGame(false, 100000);                                                                   \
  ASSERT_TRUE(lastGameRecord().ended);                                                       \
  ASSERT_EQ(coordinatorScreen(), VPXScreens::NAME_ENTRY_SCREEN);                             \
  step();                                                                                    \
  for (char c : std::string("Zed")) characterHandler().onCharacter(window(), c);             \
  press(EGCKeyIDs::RETURN_KEY);                                                              \
  steps(2);                                                                                  \
  ASSERT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN)

// With a shared hall of fame set, the kept game goes to it as kept, the real server plays it
// again and ranks it, and the line under the table says so.
TEST_F(LowTableGame, AKeptGameIsSentToTheSharedHallOfFameAndItsWorldRankShown) {
#ifndef VORPLEX_SERVER_PROGRAM
  GTEST_SKIP() << "vorplex-server is not built";
#endif
  TemporaryFolder serverFolder{"sharedhof"};
  SharedHallOfFame server(serverFolder.path() / "vorplex.db");
  setWorldServer(server.address());
  ENTER_A_KEPT_GAME();
  EXPECT_EQ(scoreWorldText(), "") << "nothing shows before the server answers";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (scoreWorldText().empty() && std::chrono::steady_clock::now() < deadline) {
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(scoreWorldText(), "world rank 1");
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  setWorldServer("");
}

// A server that never answers holds no frame: the table shows the entry, kept, the frames go on,
// no line shows, and the program ends without waiting for it.
TEST_F(LowTableGame, ASilentServerChangesNothingInPlay) {
  SilentServer server;
  setWorldServer(server.address());
  ENTER_A_KEPT_GAME();
  const std::vector<VPXScoreEntry> table = scoreTableEntries();
  const auto zed = std::find(table.begin(), table.end(), VPXScoreEntry{"Zed", lastGameRecord().end.score});
  ASSERT_NE(zed, table.end());
  EXPECT_TRUE(scoreEntryHasGame(static_cast<std::size_t>(zed - table.begin())));
  const auto before = std::chrono::steady_clock::now();
  steps(120);
  // A frame that waited for the server would take its whole timeout (30 s).
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(scoreWorldText(), "");
  const auto closing = std::chrono::steady_clock::now();
  setWorldServer("");
  closeProgram();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
}

// Records changed after the game (a score raised, a shot that was not fired, a cut, a random
// state from elsewhere) do not hold, and say why.
TEST(GameRecordVerify, ChangedRecordsDoNotHold) {
  const RPLGameRecord golden = readGameFile(goldenFolder() / "mouse-game.vpg");
  ASSERT_TRUE(golden.ended);
  struct Case {
    const char* what;
    void (*change)(RPLGameRecord&);
    const char* why;
  };
  const Case cases[] = {
      {"score raised", [](RPLGameRecord& r) { r.end.score += 100; }, "the game ends with "},
      {"field changed", [](RPLGameRecord& r) { r.end.fieldHash ^= 1; }, "the game ends with another field"},
      {"shots added",
       [](RPLGameRecord& r) {
         for (std::size_t i = 0; i < r.ticks.size(); ++i) r.ticks[i].fire = true;
       },
       ""},
      {"cut short",
       [](RPLGameRecord& r) {
         r.ticks.resize(r.ticks.size() / 2);
         r.ended = false;
       },
       "the record was cut short after tick "},
      {"random state of another generator", [](RPLGameRecord& r) { r.randomState.assign(10, 2); },
       "the record's random state is not this game's"},
  };
  for (const Case& c : cases) {
    RPLGameRecord record = golden;
    c.change(record);
    const VPXVerifyResult result = verifyGameRecord(record);
    EXPECT_FALSE(result.verified) << c.what;
    EXPECT_EQ(result.why.rfind(c.why, 0), 0u) << c.what << ": " << result.why;
  }
}

// The golden game records: games that scored, shot pills and lost the shield to crashes, proved
// to their recorded end. A change to what the game does with the same reads fails here.
TEST(GameRecordVerify, GoldenGamesHold) {
  for (const char* name : {"mouse-game.vpg", "pad-game.vpg"}) {
    SCOPED_TRACE(name);
    const RPLGameRecord record = readGameFile(goldenFolder() / name);
    ASSERT_TRUE(record.ended);
    EXPECT_GT(record.end.score, 0);
    expectVerified(record);
  }
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramRun runVorplex(const std::string& arguments, const fs::path& folder) {
  const std::string out = (folder / "out").string();
  const std::string err = (folder / "err").string();
  const std::string command = std::string("env -u DISPLAY ") + VORPLEX_PROGRAM + " " + arguments + " >" + out + " 2>" + err;
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = fileText(out);
  run.err = fileText(err);
  return run;
}

// The program itself, without a display: a kept game verifies with its line and status 0; a
// changed one, a cut one, a session record and a folder are refused with a line and status 1.
TEST(GameRecordVerify, TheCommandLineSaysWhetherAGameHolds) {
  const TemporaryFolder temporary("verify");
  const fs::path folder = temporary.path();
  const fs::path golden = goldenFolder() / "pad-game.vpg";
  const RPLGameRecord record = readGameFile(golden);

  const ProgramRun good = runVorplex("--verify " + golden.string(), folder);
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "verified: Pad " + std::to_string(record.end.score) + " (" + std::to_string(record.end.ticks) +
                          " frames)\n");

  auto writeRecord = [&](const std::string& file, const RPLGameRecord& r) {
    const std::vector<std::uint8_t> bytes = writeGameRecord(r);
    std::ofstream(folder / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (folder / file).string();
  };
  RPLGameRecord raised = record;
  raised.end.score += 1000;
  RPLGameRecord cut = record;
  cut.ended = false;
  const std::pair<std::string, std::string> refused[] = {
      {writeRecord("raised.vpg", raised), "does not hold: the game ends with "},
      {writeRecord("cut.vpg", cut), "does not hold: the record was cut short"},
      {(fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "records" / "short-game.vpr").string(), "not a Vorplex game record"},
      {folder.string(), "a folder"},
  };
  for (const auto& [file, why] : refused) {
    const ProgramRun run = runVorplex("--verify " + file, folder);
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_EQ(run.out, "") << file;
    EXPECT_NE(run.err.find(why), std::string::npos) << file << ": " << run.err;
  }
}

// A record whose name would clear the terminal and print a line of its own is refused with one
// line, and what is printed of a file (its name too) is escaped: nothing a file holds reaches the
// terminal as it is.
TEST(GameRecordVerify, ANameThatWouldWriteToTheTerminalIsRefusedAndEscaped) {
  char name[] = "/tmp/vorplex-verify-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  RPLGameRecord hostile = readGameFile(goldenFolder() / "pad-game.vpg");
  hostile.end.name = "\x1b[2J\nverified: Cheater 999999";
  const std::vector<std::uint8_t> bytes = writeGameRecord(hostile);
  const RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error.find('\n'), std::string::npos);
  for (const std::string file : {"hostile.vpg", "\x1b[2J\nverified: Cheater 999999.vpg"}) {
    std::ofstream(folder / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const ProgramRun run = runVorplex("--verify '" + (folder / file).string() + "'", folder);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_NE(run.err.rfind("vorplex: cannot verify ", 0), std::string::npos) << "no line of the file's own: " << run.err;
  }
  fs::remove_all(folder);
}

// A forgery (a real game whose end was changed to claim the Mouse entry, named to sort first)
// and Mouse's genuine game: played to their ends by the program apart (as the hall of fame has
// them proven), only the genuine game holds, and it is the one matched to the entry.
TEST(GameRecordVerify, AForgedKeptGameIsToldFromTheGenuineOneByPlayingThem) {
  char name[] = "/tmp/vorplex-forgery-XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  const RPLGameRecord mouse = readGameFile(goldenFolder() / "mouse-game.vpg");
  RPLGameRecord forged = readGameFile(goldenFolder() / "pad-game.vpg");
  ASSERT_NE(forged.end.score, mouse.end.score);
  const std::string table = (folder / "highscores.txt").string();
  std::vector<VPXScoreEntry> entries(10, VPXScoreEntry{"Low", 10});
  entries[0] = VPXScoreEntry{mouse.end.name, mouse.end.score};
  std::string error;
  ASSERT_TRUE(writeScoreFile(table, entries, error)) << error;
  const std::string genuine = vpxscore::keepGame(table, mouse, mouse.end.name, mouse.end.score, error);
  ASSERT_FALSE(genuine.empty()) << error;
  const std::string made = vpxscore::keepGame(table, forged, mouse.end.name, mouse.end.score, error);
  const std::string forgery = (folder / "game-0000000000000000.vpg").string();
  fs::rename(made, forgery);

  vpxscore::VPXKeptGameProofs proofs;
  EXPECT_TRUE(vpxscore::matchKeptGames(table, entries, VPX_GAME_VERSION, &proofs)[0].empty());
  ASSERT_EQ(proofs.wanted.size(), 2u);
  for (const vpxscore::VPXKeptGameFile& file : proofs.wanted)
    proofs.holds[file.fingerprint] = verifyGameFileApart(VORPLEX_PROGRAM, file.path);
  EXPECT_EQ(vpxscore::matchKeptGames(table, entries, VPX_GAME_VERSION, &proofs)[0], genuine);
  vpxscore::pruneKeptGames(table);
  EXPECT_TRUE(fs::exists(genuine));
  EXPECT_TRUE(fs::exists(forgery)) << "a file claiming an entry is never removed";
  fs::remove_all(folder);
}

// Makes the golden game records (run by hand with --gtest_also_run_disabled_tests).
TEST_F(PlayedGame, DISABLED_RecordGoldenGames) {
  for (bool controller : {false, true}) {
    if (!open) SetUp();
    facts = {};
    playGame(controller, controller ? 2400 : 100000);
    RPLGameRecord record = lastGameRecord();
    ASSERT_TRUE(record.ended);
    std::printf("%s: score %d, %zu ticks, %d shots, %d pills shot\n", controller ? "pad" : "mouse",
                record.end.score, record.ticks.size(), facts.shots, facts.pills);
    closeProgram();
    record.end.name = controller ? "Pad" : "Mouse";
    const std::vector<std::uint8_t> bytes = writeGameRecord(record);
    std::ofstream file(goldenFolder() / (controller ? "pad-game.vpg" : "mouse-game.vpg"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace
