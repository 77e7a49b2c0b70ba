// The program on a virtual screen of its own, driven as a player would drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/e2e.h"

namespace {

using testing::HasSubstr;

const std::string REPORT_HEAD =
    "Vorplex unrecoverable error\n"
    "Unfortunately Vorplex has encountered an unrecoverable error. If this problem persists please contact "
    "our "
    "support available from the start menu. In your mail try to specify as closely as possible under which "
    "circumstance(s) this error message shows up. Also please include the error information provided below. "
    "Thanks in advance for helping us to improve this game.\n"
    "\n"
    "Product: Vorplex 1.0\n";

namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
struct TemporaryFolder {
  fs::path path;
  explicit TemporaryFolder(const std::string& what)
      : path(fs::temp_directory_path() / ("vorplex-e2e-" + std::to_string(::getpid()) + "-" + what)) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string boxWindowID(const std::string& tree) {
  std::size_t at = tree.find("\"Vorplex unrecoverable error\"");
  if (at == std::string::npos) return "";
  std::size_t start = tree.rfind("0x", at);
  return std::to_string(std::stoul(tree.substr(start, tree.find(' ', start) - start), nullptr, 16));
}

bool saidLine(e2e::Program& program, const std::string& line) {
  return e2e::waitFor([&] { return program.standardOutput().find(line + "\n") != std::string::npos; }, 5.0);
}

TEST(VorplexEndToEnd, KeysTextAndMouseBecomeEventsCharactersAndPositions) {
  e2e::VirtualScreen screen(800, 600);
  e2e::Program probe(screen, {VORPLEX_PROBE}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << probe.standardError();
  ASSERT_TRUE(saidLine(probe, "running")) << probe.standardError();
  desktop.focus(id);
  e2e::pause();

  desktop.key("Return");
  EXPECT_TRUE(saidLine(probe, "key down 4"));
  EXPECT_TRUE(saidLine(probe, "key up 4"));
  desktop.key("KP_Enter");
  desktop.key("F1");
  desktop.key("Insert");
  EXPECT_TRUE(saidLine(probe, "key down 69"));
  EXPECT_TRUE(saidLine(probe, "key down 1"));

  desktop.type("Hi!");
  EXPECT_TRUE(saidLine(probe, "character 72"));
  EXPECT_TRUE(saidLine(probe, "character 33"));
  EXPECT_TRUE(saidLine(probe, "buffer Hi!"));
  desktop.key("BackSpace");
  EXPECT_TRUE(saidLine(probe, "buffer Hi"));

  // Medium velocity (4, -4): the screen's downward motion lowers y.
  desktop.mouseMoveRelative(50, 30);
  EXPECT_TRUE(saidLine(probe, "mouse 200 -120"));
  desktop.mouseDown(1);
  e2e::pause(0.3);
  desktop.mouseUp(1);
  EXPECT_TRUE(saidLine(probe, "event 25"));
  EXPECT_TRUE(saidLine(probe, "event 26"));

  desktop.screenshot(std::string(VORPLEX_E2E_SHOT_DIR) + "/probe.png");
  EXPECT_EQ(probe.standardError(), "");

  desktop.closeWindow(id);
  EXPECT_EQ(probe.wait(10.0), 0) << probe.standardError();
  EXPECT_THAT(probe.standardOutput(), HasSubstr("ended\n"));
}

TEST(VorplexEndToEnd, TheLibrariesOwnLinesGoToTheTraceAndThePlayerSeesOnlyOurs) {
  // SDL's default sound (ALSA, no card here) and no runtime folder: what a bare desktop gives.
  e2e::VirtualScreen screen(800, 600);
  e2e::Program probe(screen, {VORPLEX_PROBE}, {{"SDL_AUDIODRIVER", ""}, {"XDG_RUNTIME_DIR", ""}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << probe.standardError();
  ASSERT_TRUE(saidLine(probe, "running")) << probe.standardError();
  desktop.closeWindow(id);
  EXPECT_EQ(probe.wait(10.0), 0) << probe.standardError();
  const std::string said = probe.standardError();
  for (std::size_t start = 0, end; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_EQ(said.compare(start, 9, "Vorplex: "), 0) << said.substr(start, end - start);
  if (said.find("Vorplex: no audio device") != std::string::npos) {
    EXPECT_THAT(probe.standardOutput(), HasSubstr("\ntrace ")) << "the libraries' reasons are kept";
  }
}

TEST(VorplexEndToEnd, TheProgramRunsUntilTheDesktopAsksItToClose) {
  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_PROGRAM}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  e2e::pause(1.0);
  EXPECT_TRUE(game.isRunning());
  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(20.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
}

TEST(VorplexEndToEnd, WithoutADisplayTheFatalReportSaysSoAndTheStatusIsOne) {
  e2e::Program game({VORPLEX_PROGRAM}, {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_RUNTIME_DIR", ""}});
  EXPECT_EQ(game.wait(20.0), 1);
  std::string report = game.standardError();
  // SDL's probing of other desktops (Wayland's complaint about XDG_RUNTIME_DIR) goes to the trace.
  EXPECT_TRUE(report.starts_with(REPORT_HEAD)) << report;
  EXPECT_THAT(report, testing::MatchesRegex("(.|\n)*\nFilename: egc\nLine: [0-9]+\nDescription: No display "
                                            "available.\n$"));
}

TEST(VorplexEndToEnd, TheFatalReportWaitsInAMessageBoxUntilConfirmed) {
  e2e::VirtualScreen screen(800, 600);
  e2e::Program probe(screen, {VORPLEX_PROBE, "fail"}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  // The message box is a window of its own that xdotool's search does not list.
  std::string tree;
  ASSERT_TRUE(e2e::waitFor(
      [&] {
        tree = desktop.windowTree();
        return tree.find("\"Vorplex unrecoverable error\"") != std::string::npos;
      },
      10.0))
      << tree << probe.standardError();
  EXPECT_TRUE(probe.isRunning()) << "the report waits for the player";
  EXPECT_THAT(probe.standardError(), HasSubstr("\nFilename: vorplexprobe\n"));
  EXPECT_THAT(probe.standardError(), HasSubstr("\nDescription: Probe failure on request.\n"));
  desktop.screenshot(std::string(VORPLEX_E2E_SHOT_DIR) + "/report.png");

  desktop.focus(boxWindowID(tree));
  desktop.key("Return");
  EXPECT_EQ(probe.wait(10.0), 1);
}

// The probe under a real window manager, its window found and focused, music playing.
struct UnderAWindowManager : testing::Test {
  e2e::VirtualScreen screen{800, 600};
  e2e::WindowManager openbox{screen};
  e2e::Program probe{screen, {VORPLEX_PROBE}, {{"SDL_AUDIODRIVER", "dummy"}}};
  e2e::Desktop desktop{screen};
  std::string id;

  void SetUp() override {
    id = desktop.findWindow("Vorplex 1.0");
    ASSERT_FALSE(id.empty()) << probe.standardError();
    ASSERT_TRUE(saidLine(probe, "running")) << probe.standardError();
    desktop.activate(id);
    e2e::pause(0.5);
  }

  // Whatever the probe said from here on.
  std::size_t mark() { return probe.standardOutput().size(); }
  std::string since(std::size_t at) { return probe.standardOutput().substr(at); }
  bool saysSince(std::size_t at, const std::string& text, double seconds = 5.0) {
    return e2e::waitFor([&] { return since(at).find(text) != std::string::npos; }, seconds);
  }
};

TEST_F(UnderAWindowManager, MinimisingPausesTheGameAndRestoringResumesIt) {
  ASSERT_THAT(probe.standardOutput(), HasSubstr("music playing\n")) << "a soundfont is installed";
  std::size_t before = mark();
  desktop.minimise(id);
  ASSERT_TRUE(saysSince(before, "waiting after ")) << since(before);
  // Minimised, though the full-screen window keeps its rectangle.
  EXPECT_THAT(since(before), HasSubstr(" frames, window state 1, music stopped\n"));
  // While minimised nothing is presented.
  e2e::pause(1.0);
  EXPECT_THAT(since(before), testing::Not(HasSubstr("drawing again"))) << since(before);

  std::size_t restored = mark();
  desktop.activate(id);
  EXPECT_TRUE(saysSince(restored, "drawing again\n")) << since(restored);
  desktop.closeWindow(id);
  EXPECT_EQ(probe.wait(10.0), 0) << probe.standardError();
}

TEST_F(UnderAWindowManager, TheCloseButtonWhileMinimisedEndsTheProgramWithStatusZero) {
  std::size_t before = mark();
  desktop.minimise(id);
  ASSERT_TRUE(saysSince(before, "waiting after ")) << since(before);
  desktop.closeByWindowManager(id);
  EXPECT_EQ(probe.wait(5.0), 0) << probe.standardError();
  EXPECT_THAT(since(before), testing::Not(HasSubstr("drawing again"))) << "nothing drawn on the way out";
  EXPECT_THAT(since(before), testing::EndsWith("ended\n")) << "shut-down ran";
}

TEST_F(UnderAWindowManager, FocusMovingToAnotherWindowPausesTheGame) {
  // The window manager gives a new window the focus; activating it makes sure.
  std::size_t before = mark();
  e2e::Program other(screen, {"xmessage", "-name", "other", "another window"});
  std::string otherID = desktop.findWindow("other");
  ASSERT_FALSE(otherID.empty());
  desktop.activate(otherID);
  ASSERT_TRUE(saysSince(before, "waiting after ")) << since(before);
  EXPECT_THAT(since(before), HasSubstr(" frames, window state 4, music stopped\n")) << "full screen";
  e2e::pause(1.0);
  EXPECT_THAT(since(before), testing::Not(HasSubstr("drawing again")));

  std::size_t back = mark();
  desktop.activate(id);
  EXPECT_TRUE(saysSince(back, "drawing again\n")) << since(back);
  desktop.closeWindow(id);
  EXPECT_EQ(probe.wait(10.0), 0) << probe.standardError();
}

TEST(VorplexEndToEnd, StopRequestsEndTheFatalReportAndItsBoxWithStatusOne) {
  // Installed without its data: start-up fails on the first data file and the box waits for a
  // player who is not there, as under a launcher or `timeout`.
  TemporaryFolder install("nodata");
  fs::create_directories(install.path / "bin");
  const fs::path program = install.path / "bin" / "vorplex";
  fs::copy_file(VORPLEX_PROGRAM, program);
  e2e::VirtualScreen screen(800, 600);
  e2e::Desktop desktop(screen);
  for (int stopRequest : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(stopRequest);
    e2e::Program game(screen, {program.string()}, {{"SDL_AUDIODRIVER", "dummy"}}, install.path.string());
    ASSERT_TRUE(e2e::waitFor([&] { return !boxWindowID(desktop.windowTree()).empty(); }, 10.0))
        << game.standardError();
    EXPECT_THAT(game.standardError(), HasSubstr("\nDescription: Data file \""));
    ASSERT_TRUE(game.isRunning());
    ::kill(game.pid(), stopRequest);
    EXPECT_EQ(game.wait(1.0), 1);
    EXPECT_TRUE(e2e::waitFor([&] { return boxWindowID(desktop.windowTree()).empty(); }, 2.0))
        << "the box goes with the program";
  }
}

TEST(VorplexEndToEnd, ADamagedDataFileIsNamedWithItsFolderBeforeTheReport) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::ifstream picture(std::string(VORPLEX_TEST_DATA_DIR) + "/blobs.egl", std::ios::binary);
  std::string pictureHead(32, '\0');
  picture.read(pictureHead.data(), 32);
  // A wave file with its format but no sound data.
  std::string noData("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0",
                     36);
  const Case cases[] = {
      {"blobs.egl", pictureHead},  // cut short in its texels
      {"firegun.wav", noData},
      {"gametrack.mid", std::string("MThd\0\0\0\6\0\1\0\5\1\xe0", 14)},  // a header, no tracks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The working folder is searched first, so its damaged copy is the one read.
    TemporaryFolder folder("damaged");
    std::ofstream(folder.path / c.name, std::ios::binary) << c.content;
    e2e::Program game({VORPLEX_PROGRAM}, {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
                      folder.path.string());
    EXPECT_EQ(game.wait(20.0), 1);
    EXPECT_THAT(game.standardError(),
                HasSubstr("Vorplex: cannot read the data file \"" + std::string(c.name) +
                          "\" from the folder " + folder.path.string() + ".\n" + REPORT_HEAD));
  }
}

}  // namespace
