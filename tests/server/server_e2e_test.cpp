// vorplex-server as its operator runs it: started on a free port of 127.0.0.1 on a database of
// its own, sent games over HTTP, stopped and started again. The golden game records are the
// games that hold; changed copies of them are the games that must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "serverprocess.h"
#include "server/vpxserver.h"

using json = nlohmann::json;

// The golden games are taken with their ranks (the better score first whatever the order they
// came in), the same game sent again is the same entry, each file comes back as it was sent, and
// a restart on the same database keeps it all.
TEST(ServerEndToEnd, GoldenGamesAreRankedKeptOnceAndKeptOverARestart) {
  const TemporaryFolder folder("server");
  const fs::path database = folder / "games.db";
  const std::string pad = asBody(fileBytes(goldenGame("pad-game.vpg")));
  const std::string mouse = asBody(fileBytes(goldenGame("mouse-game.vpg")));
  ASSERT_GT(readGolden("mouse-game.vpg").end.score, readGolden("pad-game.vpg").end.score);
  std::string padID, mouseID;
  {
    const ServerProcess server(database);
    const Answer first = send(server, pad);
    ASSERT_EQ(first.status, 201) << first.body;
    const json padEntry = json::parse(first.body);
    EXPECT_EQ(padEntry["name"], "Pad");
    EXPECT_EQ(padEntry["score"], readGolden("pad-game.vpg").end.score);
    EXPECT_EQ(padEntry["rank"], 1);
    padID = padEntry["id"];
    EXPECT_EQ(padID, rplGameFingerprint(fileBytes(goldenGame("pad-game.vpg"))));

    const Answer second = send(server, mouse);
    ASSERT_EQ(second.status, 201) << second.body;
    const json mouseEntry = json::parse(second.body);
    EXPECT_EQ(mouseEntry["name"], "Mouse");
    EXPECT_EQ(mouseEntry["rank"], 1);
    mouseID = mouseEntry["id"];

    const Answer again = send(server, pad);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(json::parse(again.body)["id"], padID);
    EXPECT_EQ(json::parse(again.body)["rank"], 2);
  }
  const ServerProcess restarted(database);
  const Answer top = get(restarted, "/api/top?limit=10");
  ASSERT_EQ(top.status, 200) << top.body;
  const json ranking = json::parse(top.body);
  EXPECT_EQ(ranking["total"], 2);
  ASSERT_EQ(ranking["entries"].size(), 2u);
  EXPECT_EQ(ranking["entries"][0]["id"], mouseID);
  EXPECT_EQ(ranking["entries"][0]["rank"], 1);
  EXPECT_EQ(ranking["entries"][1]["id"], padID);
  EXPECT_EQ(ranking["entries"][1]["rank"], 2);
  const Answer second = get(restarted, "/api/top?limit=1&offset=1");
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(json::parse(second.body)["entries"][0]["id"], padID);
  EXPECT_EQ(json::parse(second.body)["entries"][0]["rank"], 2);

  EXPECT_EQ(get(restarted, "/api/games/" + padID).body, pad);
  EXPECT_EQ(get(restarted, "/api/games/" + mouseID).body, mouse);
  EXPECT_EQ(get(restarted, "/api/games/0000000000000000").status, 404);
  EXPECT_EQ(get(restarted, "/health").status, 200);
}

// Games that do not hold are refused with the verifier's reason, and none of them is stored.
TEST(ServerEndToEnd, GamesThatDoNotHoldAreRefusedWithTheirReasons) {
  const TemporaryFolder folder("server");
  const RPLGameRecord record = readGolden("pad-game.vpg");
  RPLGameRecord raised = record;
  raised.end.score += 1000;
  RPLGameRecord cut = record;
  cut.ended = false;
  RPLGameRecord foreign = record;
  foreign.gameVersion = "0.9";
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string why;
  };
  const Case cases[] = {
      {"a raised score", asBody(writeGameRecord(raised)), 422, "the game does not hold: the game ends with "},
      {"a cut", asBody(writeGameRecord(cut)), 422, "the game does not hold: the record was cut short"},
      {"another version", asBody(writeGameRecord(foreign)), 422, "cannot verify the game: made by Vorplex 0.9"},
      {"junk", std::string(5000, 'j'), 422, "cannot verify the game: not a Vorplex game record"},
      {"an empty body", "", 422, "no game file"},
      {"8 MiB and a byte", std::string(VPX_SERVER_MAX_BODY + 1, 'x'), 413, "larger than 8 MiB"},
  };
  const ServerProcess server(folder / "games.db");
  for (const Case& c : cases) {
    const Answer answer = send(server, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    EXPECT_NE(answer.body.find(c.why), std::string::npos) << c.what << ": " << answer.body;
    EXPECT_EQ(std::count(answer.body.begin(), answer.body.end(), '\n'), 1) << c.what << ": " << answer.body;
  }
  EXPECT_EQ(json::parse(get(server, "/api/top").body)["total"], 0);
  const std::string metrics = get(server, "/metrics").body;
  for (const char* line : {"vorplex_refusals_total{reason=\"does_not_hold\"} 2",
                           "vorplex_refusals_total{reason=\"unreadable\"} 2", "vorplex_refusals_total{reason=\"empty\"} 1",
                           "vorplex_refusals_total{reason=\"too_large\"} 1", "vorplex_verification_seconds_count 4"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << line << " in\n" << metrics;
  }
}

// A name is the name entry's characters, markup among them: the page shows it as text, and the
// JSON gives it back as it is.
TEST(ServerEndToEnd, ThePageShowsANameAsText) {
  const TemporaryFolder folder("server");
  RPLGameRecord record = readGolden("pad-game.vpg");
  record.end.name = "<b>A&B</b>";
  const ServerProcess server(folder / "games.db");
  const Answer sent = send(server, asBody(writeGameRecord(record)));
  ASSERT_EQ(sent.status, 201) << sent.body;
  EXPECT_EQ(json::parse(sent.body)["name"], "<b>A&B</b>");
  const Answer page = get(server, "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<td>&lt;b&gt;A&amp;B&lt;/b&gt;</td>"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("<b>A"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("href=\"/api/games/" + std::string(json::parse(sent.body)["id"]) + "\""), std::string::npos);
}

TEST(ServerListenAddress, ReadsAddressAndPortAndRefusesTheRest) {
  std::string host;
  int port = 0;
  EXPECT_TRUE(parseListenAddress("127.0.0.1:8080", host, port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 8080);
  EXPECT_TRUE(parseListenAddress("[::1]:0", host, port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, 0);
  for (const char* bad : {"127.0.0.1", ":80", "host:", "host:65536", "host:8o", "host:1234567"}) {
    EXPECT_FALSE(parseListenAddress(bad, host, port)) << bad;
  }
}
