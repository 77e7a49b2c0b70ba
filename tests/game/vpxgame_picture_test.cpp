// A seeded game drawn by OpenGL on a virtual screen, looked at where things must be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/e2e.h"

namespace {

struct Pixel {
  int r = 0;
  int g = 0;
  int b = 0;
};

Pixel pixelAt(const std::string& path, int x, int y) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(e2e::pixelColor(path, x, y).c_str(), "#%2x%2x%2x", &r, &g, &b);
  return Pixel{static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

bool isShieldRed(Pixel p) {
  return p.r > 120 && p.g < 60 && p.b < 60;
}

// The tower's metal: grey, a little blue, neither black nor the purple sky.
bool isMetal(Pixel p) {
  return p.r > 50 && std::abs(p.r - p.g) < 25 && p.b >= p.g && p.b - p.r < 45;
}

// The blob colours by their strongest channels.
bool looksLike(int colorID, Pixel p) {
  switch (colorID) {
    case 1:
      return p.r > p.g + 80 && p.r > p.b;
    case 2:
      return p.g > p.r && p.g > p.b + 80;
    case 3:
      return p.b > p.r + 80 && p.b > p.g;
    case 4:
      return p.r > p.g + 80 && p.b > p.g + 80;
    default:
      return false;
  }
}

TEST(GamePicture, TheFieldShowsTowerShieldAndBlobsWhereTheGameHasThem) {
  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen, {VORPLEX_GAMESHOT, "1200"}, {{"SDL_AUDIODRIVER", "dummy"}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex game shot");
  ASSERT_FALSE(id.empty()) << game.standardError();
  ASSERT_TRUE(e2e::waitFor([&] { return game.standardOutput().find("ready\n") != std::string::npos; }, 60.0))
      << game.standardError();
  e2e::pause(0.5);
  const std::string shot = VORPLEX_GAMESHOT_PICTURE;
  desktop.screenshot(shot);

  // The tower at the centre: its metal ring 30 pixels out (60 units of its 64).
  for (auto [x, y] : {std::pair{430, 300}, {370, 300}, {400, 330}, {400, 270}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(isMetal(pixelAt(shot, x, y)));
  }
  // The red dashed shield at radius 200 (100 pixels): dashes are centred on multiples of 18
  // degrees from the aim (straight up), with sky inside and in the gaps.
  for (auto [x, y] : {std::pair{500, 300}, {300, 300}, {400, 400}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(isShieldRed(pixelAt(shot, x, y)));
    EXPECT_FALSE(isShieldRed(pixelAt(shot, (x + 400) / 2, (y + 300) / 2)));
  }
  EXPECT_FALSE(isShieldRed(pixelAt(shot, 499, 284)));  // 9 degrees: a gap between two dashes

  // Every blob wholly on the screen shows its colour around its centre.
  std::istringstream lines(game.standardOutput());
  std::string word;
  int blobsSeen = 0;
  while (lines >> word) {
    if (word != "blob") continue;
    int x = 0, y = 0, r = 0, colorID = 0;
    lines >> x >> y >> r >> colorID;
    if (x < r || y < r || x > 800 - r || y > 600 - r) continue;
    SCOPED_TRACE("blob at " + std::to_string(x) + "," + std::to_string(y));
    int matching = 0;
    for (auto [dx, dy] : {std::pair{0, 0}, {r / 3, 0}, {-r / 3, 0}, {0, r / 3}, {0, -r / 3}}) {
      matching += looksLike(colorID, pixelAt(shot, x + dx, y + dy)) ? 1 : 0;
    }
    EXPECT_GE(matching, 3);
    ++blobsSeen;
  }
  EXPECT_GE(blobsSeen, 4);

  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
}

}  // namespace
