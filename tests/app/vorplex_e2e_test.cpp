// The program on a virtual screen of its own, driven as a player would drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/files.h"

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

// ---- A whole round: intro, hall of fame, a game, the name entry and the saved table ------------

// The screen's colours where nothing is drawn over them.
constexpr unsigned INTRO_BACKGROUND = 0x303080;
constexpr unsigned SCORE_BACKGROUND = 0x202040;

// A screenshot's pixels, 0xRRGGBB, row by row.
struct Picture {
  int width = 800, height = 0;
  std::vector<unsigned> pixels;
  unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Picture readPicture(const std::string& path, int width = 800) {
  Picture picture;
  picture.width = width;
  std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  if (pipe) pclose(pipe);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    picture.pixels.push_back((static_cast<unsigned char>(bytes[i]) << 16) |
                             (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                             static_cast<unsigned char>(bytes[i + 2]));
  }
  picture.height = static_cast<int>(picture.pixels.size()) / picture.width;
  return picture;
}

// Within a few steps of the colour in every channel: soft glows tint the background slightly.
bool near(unsigned pixel, unsigned color) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((color >> shift) & 0xFF)) > 8)
      return false;
  }
  return true;
}

// The share of a grid of points above the scroll texts that shows the colour.
double shareOf(const Picture& picture, unsigned color) {
  int hits = 0, points = 0;
  for (int y = 20; y < 500 && y < picture.height; y += 40) {
    for (int x = 20; x < picture.width; x += 40, ++points) hits += near(picture.at(x, y), color);
  }
  return points ? static_cast<double>(hits) / points : 0.0;
}

// How far from the centre the shield's red ring is: the median distance of strongly red pixels
// between the tower's edge and 140 pixels from the centre, the laser's column left out.
double shieldRadius(const Picture& picture) {
  std::vector<double> distances;
  for (int y = 160; y < 440 && y < picture.height; ++y) {
    for (int x = 260; x < 540; ++x) {
      if (std::abs(x - 400) < 4) continue;
      const unsigned c = picture.at(x, y);
      const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      const double d = std::hypot(x - 400.0, y - 300.0);
      if (r > 140 && g < 60 && b < 60 && d > 34 && d < 140) distances.push_back(d);
    }
  }
  if (distances.size() < 8) return 0.0;
  std::sort(distances.begin(), distances.end());
  return distances[distances.size() / 2];
}

std::string shot(e2e::Desktop& desktop, const std::string& name) {
  std::string path = std::string(VORPLEX_E2E_SHOT_DIR) + "/" + name + ".png";
  desktop.screenshot(path);
  return path;
}

bool showsScreen(e2e::Desktop& desktop, const std::string& name,
                 const std::function<bool(const Picture&)>& test, double timeoutSeconds) {
  return e2e::waitFor([&] { return test(readPicture(shot(desktop, name))); }, timeoutSeconds, 0.5);
}

// Seeds a data folder with a hall of fame that has five scores nobody beats without playing and
// five that a game without a hit (0 points) beats; answers the table's path.
std::string seedTable(const TemporaryDataHome& dataHome) {
  const std::string table = dataHome.table().string();
  std::ofstream(table) << "Ada\n90000\nBo\n80000\nCy\n70000\nDi\n60000\nEd\n50000\n"
                          "Fay\n-1\nGus\n-2\nHal\n-3\nIvy\n-4\nJo\n-5\n";
  return table;
}

TEST(VorplexEndToEnd, APlayerGoesFromTheIntroThroughAGameIntoTheHallOfFame) {
  const TemporaryDataHome home("e2e");
  const std::string dataHome = home.string();
  const std::string table = seedTable(home);
  ASSERT_TRUE(std::filesystem::is_regular_file(table));

  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_PROGRAM}, {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", dataHome}});
  e2e::Desktop desktop(screen);
  std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);

  EXPECT_TRUE(showsScreen(
      desktop, "intro", [](const Picture& p) { return shareOf(p, INTRO_BACKGROUND) > 0.2; }, 30.0))
      << "the intro's dark blue";
  // After 20 seconds of frames the hall of fame: its own background and the plate in the middle. The
  // screens count frames, so a busy machine that draws fewer of them takes longer.
  EXPECT_TRUE(showsScreen(
      desktop, "halloffame",
      [](const Picture& p) {
        return shareOf(p, SCORE_BACKGROUND) > 0.3 && !near(p.at(400, 220), SCORE_BACKGROUND);
      },
      120.0))
      << game.standardError();

  desktop.mouseDown(1);
  e2e::pause(0.3);
  EXPECT_TRUE(shareOf(readPicture(shot(desktop, "pressed")), SCORE_BACKGROUND) > 0.3)
      << "a press alone starts nothing";
  desktop.mouseUp(1);
  ASSERT_TRUE(showsScreen(
      desktop, "game",
      [](const Picture& p) {
        return shareOf(p, SCORE_BACKGROUND) < 0.1 && shareOf(p, INTRO_BACKGROUND) < 0.1 &&
               shieldRadius(p) > 0.0;
      },
      10.0));
  const double fullRadius = shieldRadius(readPicture(shot(desktop, "game")));
  EXPECT_NEAR(fullRadius, 100.0, 8.0) << "radius 200 of a 1600-wide field on 800 pixels";

  // Nobody defends the tower: blobs crash into the shield until the game is over.
  double smallest = fullRadius;
  std::string radii;
  bool nameEntry = e2e::waitFor(
      [&] {
        Picture p = readPicture(shot(desktop, "playing"));
        if (shareOf(p, SCORE_BACKGROUND) > 0.3) return true;
        double radius = shieldRadius(p);
        radii += " " + std::to_string(static_cast<int>(radius));
        if (radius > 0.0) smallest = std::min(smallest, radius);
        return false;
      },
      240.0, 0.3);
  // Only a spent shield ends a game, so reaching the name entry is the proof that it fell. The
  // ring is seen shrinking on most runs, but a loaded machine may take its screenshots too far
  // apart, and the last stretch hides under the tower, so the radii are only reported.
  ASSERT_TRUE(nameEntry) << game.standardError();
  std::printf("shield radii seen while playing (pixels):%s\n", radii.c_str());
  std::printf("smallest %g of %g\n", smallest, fullRadius);

  // The name entry: a small plate with the prompt and "><", no table rows below it. A slow
  // machine may show the screen's background a frame or two before the plate.
  Picture entry;
  EXPECT_TRUE(e2e::waitFor(
      [&] {
        entry = readPicture(shot(desktop, "nameentry-empty"));
        return !near(entry.at(400, 300), SCORE_BACKGROUND);
      },
      10.0, 0.3))
      << "the name entry's plate";
  desktop.type("Zoe Q");
  e2e::pause(0.5);
  Picture typed = readPicture(shot(desktop, "nameentry"));
  int changed = 0;
  for (int y = 300; y < 320; ++y)
    for (int x = 360; x < 440; ++x) changed += typed.at(x, y) != entry.at(x, y);
  EXPECT_GT(changed, 20) << "the typed letters show between the brackets";

  desktop.key("Return");
  ASSERT_TRUE(
      e2e::waitFor([&] { return fileLines(table).size() == 20 && fileLines(table)[10] == "Zoe Q"; }, 5.0))
      << "rank 6, below the five scores it did not beat";
  std::vector<std::string> lines = fileLines(table);
  EXPECT_EQ(lines[11], "0");
  EXPECT_EQ(lines[12], "Fay");
  EXPECT_EQ(lines[18], "Ivy") << "the lowest entry dropped out";
  EXPECT_TRUE(showsScreen(
      desktop, "halloffame-after",
      [](const Picture& p) {
        return shareOf(p, SCORE_BACKGROUND) > 0.3 && !near(p.at(400, 220), SCORE_BACKGROUND);
      },
      5.0))
      << "back in the hall of fame";

  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
}

// ---- The same round with a game controller alone ----------------------------------------------

TEST(VorplexEndToEnd, AGamepadAloneStartsAGameFiresEntersTheNameAndLeavesThroughTheMenu) {
  const TemporaryDataHome home("e2e");
  const std::string dataHome = home.string();
  const std::string table = seedTable(home);
  ASSERT_TRUE(std::filesystem::is_regular_file(table));

  // The script plays on a virtual controller of its own (vorplex_padplayer.cpp); the window needs
  // the focus for the controller to count, as it does for the keyboard and the mouse.
  e2e::VirtualScreen screen(800, 600);
  e2e::Program player(screen, {VORPLEX_PADPLAYER},
                      {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", dataHome}});
  e2e::Desktop desktop(screen);
  std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << player.standardError();
  desktop.focus(id);

  EXPECT_EQ(player.wait(400.0), 0) << player.standardOutput() << player.standardError();
  const std::string said = "\n" + player.standardOutput();
  for (const char* line :
       {"pad attached", "game", "fire at 0 600", "fire at 800 0", "name entry", "buffer P", "buffer PA",
        "buffer PAD", "hall of fame", "trace Game controller connected: Vorplex test pad", "ended"}) {
    EXPECT_NE(said.find("\n" + std::string(line) + "\n"), std::string::npos) << line << " in\n" << said;
  }
  EXPECT_LT(said.find("\ngame\n"), said.find("\nname entry\n"));
  EXPECT_LT(said.find("\nname entry\n"), said.find("\nbuffer PAD\n"));
  std::vector<std::string> lines = fileLines(table);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[10], "PAD") << "rank 6, below the five scores it did not beat";
  EXPECT_EQ(lines[12], "Fay");
  EXPECT_EQ(player.standardError(), "");
}

// ---- The Escape menu and the developer overlays -------------------------------------------------

// Channels of a pixel.
int red(unsigned c) {
  return static_cast<int>((c >> 16) & 0xFF);
}
int green(unsigned c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
int blue(unsigned c) {
  return static_cast<int>(c & 0xFF);
}

// The highlighted item's green (0x00FF00) and the others' (0x00C000), as the font's ink shows them.
bool isActiveGreen(unsigned c) {
  return green(c) > 230 && red(c) < 80 && blue(c) < 80;
}
bool isConsoleRed(unsigned c) {
  return red(c) > 200 && green(c) < 60 && blue(c) < 60;
}

// The horizontal extent of the highlighted item's ink, in pixels; 0 when there is none.
int activeWidth(const Picture& p) {
  int left = p.width, right = -1;
  for (int y = 150; y < 450 && y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (!isActiveGreen(p.at(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return right < left ? 0 : right - left + 1;
}

int countIn(const Picture& p, int x0, int y0, int x1, int y1, const std::function<bool(unsigned)>& test) {
  int n = 0;
  for (int y = y0; y < y1 && y < p.height; ++y)
    for (int x = x0; x < x1 && x < p.width; ++x) n += test(p.at(x, y));
  return n;
}

TEST(VorplexEndToEnd, TheMenuSwitchesTheEffectsOffTheOverlaysShowAndExitEndsTheProgram) {
  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_PROGRAM}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);
  ASSERT_TRUE(showsScreen(
      desktop, "menu-before", [](const Picture& p) { return shareOf(p, INTRO_BACKGROUND) > 0.2; }, 30.0));
  EXPECT_EQ(activeWidth(readPicture(shot(desktop, "menu-before"))), 0) << "no menu yet";

  // The main page, GRAPHICS highlighted; its growth to one and a half settles within a second.
  desktop.key("Escape");
  EXPECT_TRUE(showsScreen(
      desktop, "menu-main", [](const Picture& p) { return activeWidth(p) > 100; }, 10.0));
  desktop.key("Down");
  e2e::pause();
  desktop.key("Return");
  e2e::pause(1.5);
  const int onWidth = activeWidth(readPicture(shot(desktop, "menu-sound")));
  EXPECT_GT(onWidth, 200) << "SOUND EFFECTS (ON), highlighted";
  desktop.key("Return");
  // "SOUND EFFECTS (OFF)" is one letter longer.
  int offWidth = 0;
  EXPECT_TRUE(showsScreen(
      desktop, "menu-sound-off",
      [&](const Picture& p) {
        offWidth = activeWidth(p);
        return offWidth > onWidth + 10;
      },
      10.0))
      << "on " << onWidth << ", off " << offWidth;

  desktop.key("Escape");
  e2e::pause();
  desktop.key("Up");
  e2e::pause();
  desktop.key("Return");
  e2e::pause(1.5);
  EXPECT_GT(activeWidth(readPicture(shot(desktop, "menu-graphics"))), 200) << "LOW RESOLUTION";
  desktop.key("Escape");
  e2e::pause();
  for (const char* key : {"Down", "Down", "Return"}) {
    desktop.key(key);
    e2e::pause();
  }
  e2e::pause(1.3);
  EXPECT_GT(activeWidth(readPicture(shot(desktop, "menu-input"))), 200) << "LOW SENSITIVITY";
  desktop.key("Escape");
  e2e::pause();
  desktop.key("Escape");
  EXPECT_TRUE(showsScreen(
      desktop, "menu-closed", [](const Picture& p) { return activeWidth(p) == 0; }, 10.0));

  // F2: the graphs' red frames in the right half, their left edges on the middle column.
  desktop.key("F2");
  EXPECT_TRUE(showsScreen(
      desktop, "console-time",
      [](const Picture& p) {
        return countIn(p, 399, 100, 402, 600, isConsoleRed) > 300 &&
               countIn(p, 0, 0, 380, 440, isConsoleRed) < 50;
      },
      10.0));
  desktop.key("F2");
  EXPECT_TRUE(showsScreen(
      desktop, "console-time-hidden",
      [](const Picture& p) { return countIn(p, 399, 100, 402, 600, isConsoleRed) < 50; }, 10.0));

  // F1: what was typed, in red lines at the bottom left.
  desktop.type("abc");
  desktop.key("F1");
  EXPECT_TRUE(showsScreen(
      desktop, "console-trace",
      [](const Picture& p) { return countIn(p, 0, 540, 200, 600, isConsoleRed) > 100; }, 10.0));

  for (const char* key : {"F1", "Escape", "Down", "Down", "Down"}) {
    desktop.key(key);
    e2e::pause();
  }
  desktop.key("Return");
  EXPECT_EQ(game.wait(10.0), 0) << "EXIT ends the program";
  EXPECT_EQ(game.standardError(), "");
}

TEST(VorplexEndToEnd, EveryResolutionKeepsTheWorldFourByThreeAndClosingWithTheMenuOpenEnds) {
  // A wide screen: the 4:3 picture shows between black bars.
  const int W = 1280, H = 800, PICTURE_LEFT = (W - H * 4 / 3) / 2;
  e2e::VirtualScreen screen(W, H);
  e2e::Program game(screen, {VORPLEX_PROGRAM}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);

  auto letterboxed = [&](const Picture& p) {
    const int barLeft = countIn(p, 0, 0, PICTURE_LEFT - 2, H, [](unsigned c) { return c != 0; });
    const int barRight = countIn(p, W - PICTURE_LEFT + 2, 0, W, H, [](unsigned c) { return c != 0; });
    int background = 0, points = 0;
    for (int y = 20; y < 600; y += 40)
      for (int x = PICTURE_LEFT + 20; x < W - PICTURE_LEFT; x += 40, ++points)
        background += near(p.at(x, y), INTRO_BACKGROUND);
    return barLeft == 0 && barRight == 0 && background > points / 5;
  };
  auto shows = [&](const std::string& name) {
    return e2e::waitFor([&] { return letterboxed(readPicture(shot(desktop, name), W)); }, 20.0, 0.5);
  };
  EXPECT_TRUE(shows("resolution-start")) << "medium resolution at the start";
  desktop.key("Escape");
  e2e::pause();
  desktop.key("Return");
  e2e::pause();
  // Low, medium and high in turn, each re-creating the device.
  for (const char* name : {"low", "medium", "high"}) {
    if (std::string(name) != "low") {
      desktop.key("Down");
      e2e::pause();
    }
    desktop.key("Return");
    e2e::pause(1.0);
    EXPECT_TRUE(shows(std::string("resolution-") + name)) << name;
    EXPECT_GT(activeWidth(readPicture(shot(desktop, std::string("resolution-") + name), W)), 0)
        << "the menu draws on the new device";
  }
  EXPECT_TRUE(game.isRunning());
  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << "the close request ends the program with the menu open";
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
  TemporaryFolder install("e2e-nodata");
  fs::create_directories(install.path() / "bin");
  const fs::path program = install.path() / "bin" / "vorplex";
  fs::copy_file(VORPLEX_PROGRAM, program);
  e2e::VirtualScreen screen(800, 600);
  e2e::Desktop desktop(screen);
  for (int stopRequest : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(stopRequest);
    e2e::Program game(screen, {program.string()}, {{"SDL_AUDIODRIVER", "dummy"}}, install.path().string());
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
    TemporaryFolder folder("e2e-damaged");
    std::ofstream(folder.path() / c.name, std::ios::binary) << c.content;
    e2e::Program game({VORPLEX_PROGRAM}, {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
                      folder.path().string());
    EXPECT_EQ(game.wait(20.0), 1);
    EXPECT_THAT(game.standardError(),
                HasSubstr("Vorplex: cannot read the data file \"" + std::string(c.name) +
                          "\" from the folder " + folder.path().string() + ".\n" + REPORT_HEAD));
  }
}

}  // namespace
