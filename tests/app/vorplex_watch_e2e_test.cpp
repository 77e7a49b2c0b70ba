// The kept games end to end, under Xvfb: a player plays a game that scores (the fire button held,
// the aim sweeping round), enters a name, and the game is kept beside the hall of fame; the
// program without a display verifies the kept file to the stored name and score; in the hall of
// fame, Down and Return watch the game on the field until it ends and the hall of fame is back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned SCORE_BACKGROUND = 0x202040;

std::vector<unsigned> pixels(const std::string& path) {
  const std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string bytes;
  char buffer[65536];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  if (pipe) pclose(pipe);
  std::vector<unsigned> result;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    result.push_back((static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]));
  }
  return result;
}

// The share of a grid of points of the 800 x 600 picture above the scroll texts that shows the
// hall of fame's background.
double scoreBackgroundShare(e2e::Desktop& desktop, const std::string& name) {
  const std::string path = std::string(VORPLEX_E2E_SHOT_DIR) + "/" + name + ".png";
  desktop.screenshot(path);
  const std::vector<unsigned> picture = pixels(path);
  int hits = 0, points = 0;
  for (int y = 20; y < 500; y += 40) {
    for (int x = 20; x < 800; x += 40, ++points) {
      const std::size_t at = static_cast<std::size_t>(y * 800 + x);
      if (at >= picture.size()) continue;
      bool near = true;
      for (int shift : {16, 8, 0}) {
        near = near && std::abs(static_cast<int>((picture[at] >> shift) & 0xFF) -
                                static_cast<int>((SCORE_BACKGROUND >> shift) & 0xFF)) <= 8;
      }
      hits += near;
    }
  }
  return points ? static_cast<double>(hits) / points : 0.0;
}

// The banner in the middle of the field: its half-transparent green ("Get ready") or red ("Game
// over") pixels over the gun, counted. The laser, the shield's ring and red blobs passing make a
// few dozen red ones at most; "Game over" makes some three hundred.
struct Banner {
  int green = 0;
  int red = 0;
};

Banner bannerPixels(e2e::Desktop& desktop, const std::string& name) {
  const std::string path = std::string(VORPLEX_E2E_SHOT_DIR) + "/" + name + ".png";
  desktop.screenshot(path);
  const std::vector<unsigned> picture = pixels(path);
  Banner banner;
  for (int y = 286; y < 316; ++y) {
    for (int x = 330; x < 470; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 800 + x);
      if (at >= picture.size()) continue;
      const int r = (picture[at] >> 16) & 0xFF, g = (picture[at] >> 8) & 0xFF, b = picture[at] & 0xFF;
      banner.green += g > 100 && g > 2 * r + 40 && g > 2 * b + 40;
      banner.red += r > 100 && r > 2 * g + 40 && r > 2 * b + 40;
    }
  }
  return banner;
}
constexpr int BANNER_SHOWS = 150;

std::vector<fs::path> keptGames(const fs::path& folder) {
  std::vector<fs::path> games;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    if (entry.path().extension() == ".vpg") games.push_back(entry.path());
  }
  return games;
}

TEST(VorplexWatchEndToEnd, AScoringGameIsKeptVerifiedAndWatchedFromTheHallOfFame) {
  const TemporaryDataHome home("watch-e2e");
  const fs::path dataHome = home.path();
  const fs::path folder = home.gameFolder();
  // Ten entries any scoring game beats.
  {
    std::ofstream table(folder / "highscores.txt");
    for (int i = 0; i < 10; ++i) table << "Low " << i << "\n" << -1 - i << "\n";
  }

  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed"},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", dataHome.string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);
  e2e::pause(2.0);

  // A release starts the game; then the button is held (the gun fires whenever it is loaded)
  // while the aim sweeps round, until the shield is spent and the name entry shows.
  desktop.mouseDown(1);
  e2e::pause(0.3);
  desktop.mouseUp(1);
  e2e::pause(0.5);
  desktop.mouseDown(1);
  int step = 0;
  const bool ended = e2e::waitFor(
      [&] {
        const double a = step++ * 0.35;
        desktop.mouseMoveRelative(static_cast<int>(std::lround(40 * std::cos(a))),
                                  static_cast<int>(std::lround(40 * std::sin(a))));
        return step % 10 == 0 && scoreBackgroundShare(desktop, "watch-playing") > 0.3;
      },
      300.0, 0.1);
  desktop.mouseUp(1);
  ASSERT_TRUE(ended) << game.standardError();
  e2e::pause(1.0);
  desktop.type("Watcher");
  e2e::pause(0.3);
  desktop.key("Return");
  ASSERT_TRUE(e2e::waitFor([&] { return keptGames(folder).size() == 1; }, 5.0)) << game.standardError();
  const std::vector<std::string> lines = fileLines(folder / "highscores.txt");
  ASSERT_EQ(lines.size(), 20u);
  ASSERT_EQ(lines[0], "Watcher") << "the table keeps its two lines an entry";
  const std::string score = lines[1];
  EXPECT_NE(score, "0") << "a game that scored";

  // Proved without a display: the stored name and score.
  e2e::Program verify({VORPLEX_PROGRAM, "--verify", keptGames(folder).front().string()}, {{"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(verify.wait(30.0), 0) << verify.standardError();
  EXPECT_EQ(verify.standardOutput().rfind("verified: Watcher " + score + " (", 0), 0u) << verify.standardOutput();

  // Watched from the hall of fame with the keyboard: the field replaces the hall of fame, and
  // the hall of fame comes back when the game has ended by itself.
  e2e::pause(1.0);
  desktop.key("Down");
  e2e::pause(0.3);
  desktop.key("Return");
  EXPECT_TRUE(e2e::waitFor([&] { return scoreBackgroundShare(desktop, "watch-watching") < 0.1; }, 10.0))
      << "the watched game on the field";
  EXPECT_TRUE(e2e::waitFor([&] { return scoreBackgroundShare(desktop, "watch-back") > 0.3; }, 400.0, 1.0))
      << "back in the hall of fame at the game's end";
  EXPECT_EQ(keptGames(folder).size(), 1u);

  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
}

// A kept game watched from start-up (--watch 1) and left with Return while its "Game over"
// shows; back in the hall of fame, a click starts a game of the player's own: it shows its
// "Get ready", and then the field stays, a game running under the player's hand.
TEST(VorplexWatchEndToEnd, AGameLeftDuringGameOverLeavesTheNextGameItsGetReady) {
  const TemporaryDataHome home("watch-left");
  const fs::path dataHome = home.path();
  const fs::path folder = home.gameFolder();
  {
    // The golden pad game, kept for the first of ten entries.
    std::ofstream table(folder / "highscores.txt");
    table << "Pad\n2900\n";
    for (int i = 1; i < 10; ++i) table << "Low\n0\n";
  }
  fs::copy_file(fs::path(VORPLEX_SOURCE_DIR) / "tests/app/gamerecords/pad-game.vpg", folder / "game-00000000000000a1.vpg");

  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--watch", "1"},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", dataHome.string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);

  ASSERT_TRUE(e2e::waitFor([&] { return bannerPixels(desktop, "left-watching").red > BANNER_SHOWS; }, 300.0, 0.2))
      << "the watched game's \"Game over\"" << game.standardError();
  desktop.key("Return");
  ASSERT_TRUE(e2e::waitFor([&] { return scoreBackgroundShare(desktop, "left-table") > 0.3; }, 10.0))
      << "left, back in the hall of fame";

  desktop.mouseDown(1);
  e2e::pause(0.3);
  desktop.mouseUp(1);
  EXPECT_TRUE(e2e::waitFor([&] { return bannerPixels(desktop, "left-get-ready").green > BANNER_SHOWS; }, 5.0, 0.1))
      << "the new game's \"Get ready\"";
  // "Get ready" lasts three seconds of the game; then the game plays on, on the field.
  EXPECT_TRUE(e2e::waitFor([&] { return bannerPixels(desktop, "left-playing").green < BANNER_SHOWS / 3; }, 20.0, 0.5));
  e2e::pause(2.0);
  EXPECT_LT(scoreBackgroundShare(desktop, "left-running"), 0.1) << "the game runs on the field";
  EXPECT_LT(bannerPixels(desktop, "left-running-banner").red, BANNER_SHOWS) << "no \"Game over\" of its own yet";

  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
}

}  // namespace
