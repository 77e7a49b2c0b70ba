// The game sending its kept games, end to end under Xvfb: vorplex-server on a free port of
// 127.0.0.1, the game started with --server, a game played with the mouse and entered in the hall
// of fame; the server plays it again and ranks it, and the hall of fame's line under the table
// says where it stands.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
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
    result.push_back((static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]));
  }
  return result;
}

std::vector<unsigned> shot(e2e::Desktop& desktop, const std::string& name) {
  const std::string path = std::string(VORPLEX_E2E_SHOT_DIR) + "/" + name + ".png";
  desktop.screenshot(path);
  return pixels(path);
}

// The share of a grid of points of the picture above the scroll texts that shows the hall of
// fame's background.
double scoreBackgroundShare(const std::vector<unsigned>& picture) {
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

// The rows of the picture holding green text (the title's and the lines' colour).
std::vector<int> greenRows(const std::vector<unsigned>& picture) {
  std::vector<int> rows;
  for (int y = 0; y < 600; ++y) {
    int count = 0;
    for (int x = 0; x < 800; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 800 + x);
      if (at >= picture.size()) break;
      const int r = (picture[at] >> 16) & 0xFF, g = (picture[at] >> 8) & 0xFF, b = picture[at] & 0xFF;
      count += g > 150 && r < 80 && b < 80;
    }
    if (count > 0) rows.push_back(y);
  }
  return rows;
}

// The green of the "Get ready" banner over the gun, counted: a game starting on the field.
int bannerGreen(const std::vector<unsigned>& picture) {
  int green = 0;
  for (int y = 286; y < 316; ++y) {
    for (int x = 330; x < 470; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 800 + x);
      if (at >= picture.size()) continue;
      const int r = (picture[at] >> 16) & 0xFF, g = (picture[at] >> 8) & 0xFF, b = picture[at] & 0xFF;
      green += g > 100 && g > 2 * r + 40 && g > 2 * b + 40;
    }
  }
  return green;
}

// vorplex-server on a free port of 127.0.0.1, on a database of its own.
struct ServerRun {
  TemporaryFolder folder{"server-e2e-db"};
  std::unique_ptr<e2e::Program> program;
  int port = 0;
  ServerRun() {
    program = std::make_unique<e2e::Program>(
        std::vector<std::string>{VORPLEX_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                                 (folder.path() / "v.db").string(), "--workers", "1"},
        std::map<std::string, std::string>{});
    e2e::waitFor([&] { return program->standardOutput().find('\n') != std::string::npos; }, 10.0);
    const std::string marker = "listening on 127.0.0.1:";
    const std::string line = program->standardOutput();
    if (line.find(marker) != std::string::npos)
      port = std::stoi(line.substr(line.find(marker) + marker.size()));
  }
};

std::size_t keptGameCount(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) count += entry.path().extension() == ".vpg";
  return count;
}

TEST(VorplexServerEndToEnd, AKeptGameIsSentAndTheHallOfFameSaysItsWorldRank) {
  const TemporaryDataHome home("server-e2e");
  const fs::path folder = home.gameFolder();
  {
    std::ofstream table(folder / "highscores.txt");
    for (int i = 0; i < 10; ++i) table << "Low " << i << "\n" << -1 - i << "\n";
  }
  const TemporaryFolder serverFolder("server-e2e-db");
  e2e::Program server({VORPLEX_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db",
                       (serverFolder.path() / "v.db").string(), "--workers", "1"},
                      {});
  ASSERT_TRUE(e2e::waitFor([&] { return server.standardOutput().find('\n') != std::string::npos; }, 10.0))
      << server.standardError();
  const std::string marker = "listening on 127.0.0.1:";
  const std::string line = server.standardOutput();
  ASSERT_NE(line.find(marker), std::string::npos) << line;
  const int port = std::stoi(line.substr(line.find(marker) + marker.size()));

  e2e::VirtualScreen screen(800, 600);
  e2e::Program game(screen,
                    {VORPLEX_PROGRAM, "--windowed", "--server", "http://127.0.0.1:" + std::to_string(port)},
                    {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.path().string()}});
  e2e::Desktop desktop(screen);
  const std::string id = desktop.findWindow("Vorplex 1.0");
  ASSERT_FALSE(id.empty()) << game.standardError();
  desktop.focus(id);
  e2e::pause(2.0);

  // A release starts the game; then the button is held while the aim sweeps round, until the
  // shield is spent and the name entry shows.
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
        return step % 10 == 0 && scoreBackgroundShare(shot(desktop, "server-playing")) > 0.3;
      },
      300.0, 0.1);
  desktop.mouseUp(1);
  ASSERT_TRUE(ended) << game.standardError();
  e2e::pause(1.0);
  desktop.type("Sender");
  e2e::pause(0.3);
  desktop.key("Return");
  ASSERT_TRUE(e2e::waitFor([&] { return keptGameCount(folder) == 1; }, 15.0)) << game.standardError();
  const std::vector<std::string> lines = fileLines(folder / "highscores.txt");
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(lines[0], "Sender");

  // The server took it: played again to the score kept.
  httplib::Client client("127.0.0.1", port);
  nlohmann::json top;
  ASSERT_TRUE(e2e::waitFor(
      [&] {
        const httplib::Result result = client.Get("/api/top");
        if (!result || result->status != 200) return false;
        top = nlohmann::json::parse(result->body, nullptr, false);
        return top.is_object() && top["total"] == 1;
      },
      30.0, 0.2))
      << server.standardError();
  EXPECT_EQ(top["entries"][0]["name"], "Sender");
  EXPECT_EQ(std::to_string(top["entries"][0]["score"].get<int>()), lines[1]);
  EXPECT_EQ(top["entries"][0]["rank"], 1);

  // Under the table a line in the title's green shows, below the last row (which ends near
  // y = 395 in the 800 x 600 window): the world rank.
  // The game hears back a moment after the server has stored it.
  std::vector<int> rows;
  EXPECT_TRUE(e2e::waitFor(
      [&] {
        rows = greenRows(shot(desktop, "server-world-line"));
        return !rows.empty() && rows.back() > 400;
      },
      15.0, 0.5))
      << "a green line under the table's rows, not only the title";
  desktop.closeWindow(id);
  EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
  EXPECT_EQ(game.standardError(), "");
}

// --watch takes a game's address on the server's page, and a file: a game that holds is shown on
// the field; one that does not is said in one line and the program starts at its intro.
TEST(VorplexServerEndToEnd, WatchTakesAGamesAddressOrFileAndRefusesOneThatDoesNotHold) {
  ServerRun server;
  ASSERT_NE(server.port, 0) << server.program->standardError();
  const std::string golden = fileText(fs::path(VORPLEX_SOURCE_DIR) / "tests/app/gamerecords/mouse-game.vpg");
  httplib::Client client("127.0.0.1", server.port);
  client.set_read_timeout(60, 0);
  const httplib::Result sent = client.Post("/api/games", golden, "application/octet-stream");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->status, 201) << sent->body;
  const std::string address = "http://127.0.0.1:" + std::to_string(server.port) + "/api/games/" +
                              nlohmann::json::parse(sent->body)["id"].get<std::string>();

  const TemporaryDataHome home("watch-address");
  std::string changed = golden;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x10);
  const fs::path changedFile = home.path() / "changed.vpg";
  std::ofstream(changedFile, std::ios::binary) << changed;

  struct Case {
    std::string what;
    bool shows;
    std::string error;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {address, true, ""},
      {address + "0", false, "vorplex: cannot watch " + address + "0: the server answered 404\n"},
      {changedFile.string(), false, "vorplex: cannot watch " + changedFile.string() + ": "},
  };
  for (const Case& c : cases) {
    e2e::VirtualScreen screen(800, 600);
    e2e::Program game(screen, {VORPLEX_PROGRAM, "--windowed", "--watch", c.what},
                      {{"SDL_AUDIODRIVER", "dummy"}, {"XDG_DATA_HOME", home.path().string()}});
    e2e::Desktop desktop(screen);
    const std::string id = desktop.findWindow("Vorplex 1.0");
    ASSERT_FALSE(id.empty()) << c.what << ": " << game.standardError();
    const bool banner =
        e2e::waitFor([&] { return bannerGreen(shot(desktop, "watch-address")) > 150; }, 8.0, 0.2);
    EXPECT_EQ(banner, c.shows) << c.what;
    desktop.closeWindow(id);
    EXPECT_EQ(game.wait(10.0), 0) << game.standardError();
    EXPECT_EQ(game.standardError().rfind(c.error, 0), 0u) << game.standardError();
    EXPECT_EQ(game.standardError().find('\n') + 1, game.standardError().size() * !c.error.empty())
        << "one line";
  }
}

}  // namespace
