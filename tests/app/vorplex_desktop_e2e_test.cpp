// The program as a desktop starts it: its command line, the window mode and the switch between
// the window and full screen, and the frame statistics it prints at exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "support/e2e.h"
#include "support/files.h"

namespace {

using testing::HasSubstr;

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Where the X window is and how large, as xwininfo reports it.
Geometry geometryOf(const e2e::VirtualScreen& screen, const std::string& windowID) {
  const std::string info = e2e::runTool(screen, {"xwininfo", "-id", windowID}).output;
  Geometry g;
  auto field = [&](const std::string& name) {
    const std::size_t at = info.find(name + ":");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
  };
  g.x = field("Absolute upper-left X");
  g.y = field("Absolute upper-left Y");
  g.width = field("Width");
  g.height = field("Height");
  return g;
}

bool reachesGeometry(const e2e::VirtualScreen& screen, const std::string& windowID, Geometry wanted,
                     Geometry& seen) {
  return e2e::waitFor([&] { return (seen = geometryOf(screen, windowID)) == wanted; }, 10.0, 0.1);
}

// Within a few steps of the colour in every channel.
bool near(const std::string& hex, unsigned color) {
  const unsigned pixel = static_cast<unsigned>(std::strtoul(hex.c_str() + 1, nullptr, 16));
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((color >> shift) & 0xFF)) > 8)
      return false;
  }
  return true;
}

// The intro's background, where no logo or particle covers it.
constexpr unsigned INTRO_BACKGROUND = 0x303080;

std::string shotPath(const std::string& name) {
  return std::string(VORPLEX_E2E_SHOT_DIR) + "/" + name + ".png";
}

// Whether the intro's background shows at a point of the screen within the timeout.
bool introShowsAt(e2e::Desktop& desktop, const std::string& name, int x, int y,
                  double timeoutSeconds = 10.0) {
  return e2e::waitFor(
      [&] {
        desktop.screenshot(shotPath(name));
        return near(e2e::pixelColor(shotPath(name), x, y), INTRO_BACKGROUND);
      },
      timeoutSeconds, 0.3);
}

// How many pixels of the gold "Tarnwick" lettering lie in a rectangle of a screenshot.
int goldPixels(const std::string& path, int x, int y, int width, int height) {
  const std::string command = "/usr/bin/convert '" + path + "' -crop " + std::to_string(width) + "x" +
                              std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                              " -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  int count = 0;
  unsigned char rgb[3];
  while (std::fread(rgb, 1, 3, pipe) == 3)
    count += rgb[0] > 200 && rgb[1] > 100 && rgb[1] < 200 && rgb[2] < 90;
  pclose(pipe);
  return count;
}

// The intro's lettering sits where the picture's layout puts it for a window of that size: the
// whole picture is scaled into the window, not a larger one cut off at its edges. The particles
// are never this gold.
bool introFitsWindow(const std::string& path, int width, int height) {
  return goldPixels(path, width * 3 / 8, height * 81 / 100, width / 4, height / 15) > 200;
}

TEST(VorplexDesktop, TheCommandLineAnswersWithoutADisplay) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output;  // a part of standard output ("" for none at all)
    const char* error;   // a part of standard error ("" for none at all)
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: vorplex [OPTION]...\n", ""},
      {{"--version"}, 0, "Vorplex 1.0\n", ""},
      {{"--bogus"}, 2, "", "vorplex: unrecognized option '--bogus'\nUsage: vorplex [OPTION]...\n"},
      {{"--windowed", "extra"}, 2, "", "vorplex: unexpected argument 'extra'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{VORPLEX_PROGRAM};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    e2e::Program program(argv, {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(program.wait(10.0), c.status) << c.arguments.front();
    if (*c.output) {
      EXPECT_THAT(program.standardOutput(), HasSubstr(c.output)) << c.arguments.front();
    } else {
      EXPECT_EQ(program.standardOutput(), "") << c.arguments.front();
    }
    if (*c.error) {
      EXPECT_THAT(program.standardError(), HasSubstr(c.error)) << c.arguments.front();
    } else {
      EXPECT_EQ(program.standardError(), "") << c.arguments.front();
    }
  }
  // Exactly the version, nothing around it: scripts compare it.
  e2e::Program version({VORPLEX_PROGRAM, "--version"}, {});
  version.wait(10.0);
  EXPECT_EQ(version.standardOutput(), "Vorplex 1.0\n");
}

TEST(VorplexDesktop, QuitAfterEndsTheGameByItselfAfterThatManyFrames) {
  TemporaryFolder home("desktop-e2e");
  e2e::VirtualScreen screen(1024, 768);
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--frame-stats", "--quit-after=30"},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.string()}});
  ASSERT_EQ(game.wait(30.0), 0) << game.standardError();
  // Thirty whole frames, then the one in which every machine answers the close request, as after
  // the close button.
  EXPECT_THAT(game.standardError(), testing::StartsWith("frame-stats: frames=31 "));
}

TEST(VorplexDesktop, WithoutOptionsTheGameCoversTheScreen) {
  TemporaryFolder home("desktop-e2e");
  e2e::VirtualScreen screen(1024, 768);
  e2e::Program game(screen, {VORPLEX_PROGRAM},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  Geometry seen;
  EXPECT_TRUE(reachesGeometry(screen, id, {0, 0, 1024, 768}, seen)) << seen;
  EXPECT_TRUE(introShowsAt(desktop, "fullscreen-start", 1000, 740)) << "the intro reaches the far corner";
  EXPECT_TRUE(introFitsWindow(shotPath("fullscreen-start"), 1024, 768));
  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
}

TEST(VorplexDesktop, WindowedStartsInTheWindowAndF11AndAltEnterSwitchBackAndForth) {
  TemporaryFolder home("desktop-e2e");
  // Larger than the window, so that the window and full screen differ in size. Without a window
  // manager, the game itself makes the window cover the screen for full screen.
  e2e::VirtualScreen screen(1024, 768);
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--frame-stats"},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  const Geometry window{0, 0, 800, 600};
  const Geometry fullScreen{0, 0, 1024, 768};

  Geometry seen;
  EXPECT_TRUE(reachesGeometry(screen, id, window, seen)) << seen;
  EXPECT_TRUE(introShowsAt(desktop, "windowed", 790, 590)) << "the intro fills the window";
  EXPECT_FALSE(near(e2e::pixelColor(shotPath("windowed"), 1000, 740), INTRO_BACKGROUND))
      << "and nothing beyond it";
  EXPECT_TRUE(introFitsWindow(shotPath("windowed"), 800, 600));
  desktop.focus(id);

  struct Step {
    const char* keys;
    Geometry geometry;
    const char* shot;
  };
  const Step steps[] = {
      {"F11", fullScreen, "switched-f11-fullscreen"},
      {"F11", window, "switched-f11-window"},
      {"alt+Return", fullScreen, "switched-altenter-fullscreen"},
      {"alt+Return", window, "switched-altenter-window"},
  };
  for (const Step& step : steps) {
    desktop.key(step.keys);
    EXPECT_TRUE(reachesGeometry(screen, id, step.geometry, seen)) << step.keys << " gave " << seen;
    const Geometry& g = step.geometry;
    // The window may still show the last frame of the old size for a moment.
    EXPECT_TRUE(e2e::waitFor(
        [&] {
          desktop.screenshot(shotPath(step.shot));
          return near(e2e::pixelColor(shotPath(step.shot), g.width - 10, g.height - 10), INTRO_BACKGROUND) &&
                 introFitsWindow(shotPath(step.shot), g.width, g.height);
        },
        10.0, 0.3))
        << step.keys << ": the whole intro is drawn over the whole " << g;
    e2e::pause(0.3);
  }
  EXPECT_TRUE(game.isRunning()) << "Alt+Enter is no Return for the screens" << game.standardError();

  desktop.closeWindow(id);
  ASSERT_EQ(game.wait(10.0), 0) << game.standardError();
  // One machine-readable line, the only thing on standard error.
  const std::string error = game.standardError();
  const std::regex line(
      "frame-stats: frames=([0-9]+) mean=([0-9]+\\.[0-9]{3}) p50=([0-9]+\\.[0-9]{3}) p99=([0-9]+\\.[0-9]{3}) "
      "longest=([0-9]+\\.[0-9]{3}) first-frame=([0-9]+\\.[0-9]{3})\n");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(error, parts, line)) << error;
  const double frames = std::stod(parts[1]), mean = std::stod(parts[2]), p50 = std::stod(parts[3]),
               p99 = std::stod(parts[4]), longest = std::stod(parts[5]), first = std::stod(parts[6]);
  EXPECT_GT(frames, 10.0);
  EXPECT_GT(mean, 0.0);
  EXPECT_LE(p50, p99);
  EXPECT_LE(p99, longest);
  EXPECT_GT(first, 0.0);
  EXPECT_LT(first, 60000.0);
  std::printf("%s", error.c_str());
}

}  // namespace
