// vorplex-server on PostgreSQL, as several servers behind a load balancer use it: a real
// PostgreSQL 15 of the test's own on a free port of 127.0.0.1, one database a test, one or two
// servers on it. Without PostgreSQL installed these tests fail: CI installs it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "killunderload.h"
#include "serverprocess.h"
#include "server/vpxgamestore.h"

using json = nlohmann::json;

namespace {

const fs::path POSTGRESQL_PROGRAMS = "/usr/lib/postgresql/15/bin";

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int freePort() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (sock >= 0) ::close(sock);
    throw std::runtime_error("cannot find a free port");
  }
  ::close(sock);
  return ntohs(address.sin_port);
}

// A throwaway PostgreSQL: made in a temporary folder, started on construction, stopped on
// destruction. PostgreSQL refuses to run as root, so as root it runs as the postgres user.
class PostgreSQL {
 public:
  PostgreSQL() : mFolder("postgresql"), mPort(freePort()) {
    if (!fs::exists(POSTGRESQL_PROGRAMS / "initdb")) {
      throw std::runtime_error("PostgreSQL 15 is not installed (" + (POSTGRESQL_PROGRAMS / "initdb").string() +
                               "): install the packages of scripts/packages.txt");
    }
    if (::geteuid() == 0) {
      const passwd* postgres = ::getpwnam("postgres");
      if (!postgres || ::chown(mFolder.string().c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + mFolder.string() + " to the postgres user");
      }
    }
    command((POSTGRESQL_PROGRAMS / "initdb").string() + " -D " + quoted(data()) + " -A trust -U vorplex");
    command((POSTGRESQL_PROGRAMS / "pg_ctl").string() + " -D " + quoted(data()) + " -o " +
            quoted("-k " + mFolder.string() + " -p " + std::to_string(mPort) + " -c listen_addresses=127.0.0.1") +
            " -l " + quoted((mFolder / "log").string()) + " -w start");
    mStarted = true;
  }
  // As an operator's restart does: every connection to it is cut.
  void restart() { command((POSTGRESQL_PROGRAMS / "pg_ctl").string() + " -D " + quoted(data()) + " -m fast -w restart"); }

  ~PostgreSQL() {
    if (!mStarted) return;
    try {
      command((POSTGRESQL_PROGRAMS / "pg_ctl").string() + " -D " + quoted(data()) + " -m immediate -w stop");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
  }
  PostgreSQL(const PostgreSQL&) = delete;
  PostgreSQL& operator=(const PostgreSQL&) = delete;

  std::string url(const std::string& database) const {
    return "postgresql://vorplex@127.0.0.1:" + std::to_string(mPort) + "/" + database;
  }

  // A database of its own for one test, so that no test sees another's games.
  std::string newDatabase() {
    const std::string name = "games" + std::to_string(++mDatabases);
    PGconn* connection = PQconnectdb(url("postgres").c_str());
    const bool connected = PQstatus(connection) == CONNECTION_OK;
    PGresult* result = connected ? PQexec(connection, ("CREATE DATABASE " + name).c_str()) : nullptr;
    const bool made = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string why = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!made) throw std::runtime_error("cannot make the database " + name + ": " + why);
    return url(name);
  }

 private:
  std::string data() const { return (mFolder / "data").string(); }
  void command(const std::string& line) const {
    const std::string run = ::geteuid() == 0 ? "su postgres -c " + quoted(line) : line;
    const std::string quiet = run + " >" + quoted((mFolder / "commands.log").string()) + " 2>&1";
    if (std::system(quiet.c_str()) != 0) {
      throw std::runtime_error("failed: " + line + "\n" + asBody(fileBytes(mFolder / "commands.log")));
    }
  }

  TemporaryFolder mFolder;
  int mPort;
  bool mStarted = false;
  int mDatabases = 0;
};

class ServerOnPostgreSQL : public ::testing::Test {
 protected:
  // One PostgreSQL for all the tests: starting it takes seconds.
  static void SetUpTestSuite() {
    try {
      sPostgreSQL = std::make_unique<PostgreSQL>();
    } catch (const std::exception& e) {
      sWhyNot = e.what();
    }
  }
  static void TearDownTestSuite() { sPostgreSQL.reset(); }
  void SetUp() override { ASSERT_TRUE(sPostgreSQL) << "no PostgreSQL to test on: " << sWhyNot; }

  static std::unique_ptr<PostgreSQL> sPostgreSQL;
  static std::string sWhyNot;
};

std::unique_ptr<PostgreSQL> ServerOnPostgreSQL::sPostgreSQL;
std::string ServerOnPostgreSQL::sWhyNot;

json ranking(const ServerProcess& server) {
  const Answer top = get(server, "/api/top?limit=100");
  if (top.status != 200) throw std::runtime_error("GET /api/top: " + top.body);
  return json::parse(top.body);
}

}  // namespace

// As on SQLite: the golden games are taken with their ranks, the same game again is the same
// entry, and a restart on the same database keeps them and their files.
TEST_F(ServerOnPostgreSQL, GoldenGamesAreRankedKeptOnceAndKeptOverARestart) {
  const std::string database = sPostgreSQL->newDatabase();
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
    EXPECT_EQ(json::parse(second.body)["rank"], 1);
    mouseID = json::parse(second.body)["id"];

    const Answer again = send(server, pad);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(json::parse(again.body)["id"], padID);
    EXPECT_EQ(json::parse(again.body)["rank"], 2);
  }
  const ServerProcess restarted(database);
  const json top = ranking(restarted);
  EXPECT_EQ(top["total"], 2);
  ASSERT_EQ(top["entries"].size(), 2u);
  EXPECT_EQ(top["entries"][0]["id"], mouseID);
  EXPECT_EQ(top["entries"][0]["rank"], 1);
  EXPECT_EQ(top["entries"][1]["id"], padID);
  EXPECT_EQ(top["entries"][1]["rank"], 2);
  const Answer page = get(restarted, "/api/top?limit=1&offset=1");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(json::parse(page.body)["entries"][0]["id"], padID);
  EXPECT_EQ(json::parse(page.body)["entries"][0]["rank"], 2);
  EXPECT_EQ(get(restarted, "/api/games/" + padID).body, pad);
  EXPECT_EQ(get(restarted, "/api/games/" + mouseID).body, mouse);
  EXPECT_EQ(get(restarted, "/api/games/0000000000000000").status, 404);
}

// Servers started at once on a new database migrate it one at a time: every one of them
// comes up, and the schema is made once.
TEST_F(ServerOnPostgreSQL, ServersStartedAtOnceMigrateOneDatabase) {
  const std::string database = sPostgreSQL->newDatabase();
  std::vector<std::future<int>> opened;
  for (int i = 0; i < 6; ++i) {
    opened.push_back(std::async(std::launch::async, [&database] { return openGameStore(database)->schemaVersion(); }));
  }
  for (std::future<int>& version : opened) EXPECT_EQ(version.get(), VPXGameStore::latestSchemaVersion());
}

// Two servers behind one load balancer: a game sent to either shows on both at the same place,
// a game sent to both at once is one entry (taken by one, found by the other), and both
// restarted keep every game.
TEST_F(ServerOnPostgreSQL, TwoServersShareOneRankingNoneLostOrDoubled) {
  const std::string database = sPostgreSQL->newDatabase();
  auto one = std::make_unique<ServerProcess>(database);
  auto two = std::make_unique<ServerProcess>(database);

  const Answer pad = send(*one, asBody(fileBytes(goldenGame("pad-game.vpg"))));
  ASSERT_EQ(pad.status, 201) << pad.body;
  const Answer mouse = send(*two, asBody(fileBytes(goldenGame("mouse-game.vpg"))));
  ASSERT_EQ(mouse.status, 201) << mouse.body;
  EXPECT_EQ(json::parse(mouse.body)["rank"], 1);
  for (const ServerProcess* server : {one.get(), two.get()}) {
    const json top = ranking(*server);
    EXPECT_EQ(top["total"], 2);
    ASSERT_EQ(top["entries"].size(), 2u);
    EXPECT_EQ(top["entries"][0]["id"], json::parse(mouse.body)["id"]);
    EXPECT_EQ(top["entries"][1]["id"], json::parse(pad.body)["id"]);
    EXPECT_EQ(top["entries"][1]["rank"], 2);
  }

  // Each game to both servers in the same moment.
  const std::vector<std::string> games = {renamed("pad-game.vpg", "AAA"), renamed("pad-game.vpg", "BBB"),
                                          renamed("mouse-game.vpg", "CCC")};
  std::vector<std::future<Answer>> toOne, toTwo;
  for (const std::string& game : games) {
    toOne.push_back(std::async(std::launch::async, [&one, &game] { return send(*one, game); }));
    toTwo.push_back(std::async(std::launch::async, [&two, &game] { return send(*two, game); }));
  }
  std::set<std::string> ids = {json::parse(pad.body)["id"], json::parse(mouse.body)["id"]};
  for (std::size_t i = 0; i < games.size(); ++i) {
    const Answer a = toOne[i].get();
    const Answer b = toTwo[i].get();
    ASSERT_TRUE(a.status == 201 || a.status == 200) << a.status << " " << a.body;
    ASSERT_TRUE(b.status == 201 || b.status == 200) << b.status << " " << b.body;
    EXPECT_EQ(std::set<int>({a.status, b.status}), std::set<int>({200, 201})) << "one takes it, one finds it";
    EXPECT_EQ(json::parse(a.body)["id"], json::parse(b.body)["id"]);
    ids.insert(std::string(json::parse(a.body)["id"]));
  }
  ASSERT_EQ(ids.size(), 5u);
  // A place answered is the place then: the others sent at the same moment may since have come
  // in above. Once all are in, both servers show one ranking.
  EXPECT_EQ(ranking(*one), ranking(*two));

  one.reset();
  two.reset();
  const ServerProcess again(database);
  const json top = ranking(again);
  EXPECT_EQ(top["total"], 5);
  std::set<std::string> kept;
  for (std::size_t i = 0; i < top["entries"].size(); ++i) {
    kept.insert(std::string(top["entries"][i]["id"]));
    EXPECT_EQ(top["entries"][i]["rank"], static_cast<int>(i) + 1);
  }
  EXPECT_EQ(kept, ids);
  for (std::size_t i = 0; i < games.size(); ++i) {
    const std::string id = rplGameFingerprint(std::vector<std::uint8_t>(games[i].begin(), games[i].end()));
    EXPECT_EQ(get(again, "/api/games/" + id).body, games[i]);
  }
}

// A database restarted under a running server: the server connects again by itself, keeps
// what it had and takes more.
TEST_F(ServerOnPostgreSQL, AServerOutlivesARestartOfItsDatabase) {
  const std::string database = sPostgreSQL->newDatabase();
  const ServerProcess server(database);
  const Answer pad = send(server, asBody(fileBytes(goldenGame("pad-game.vpg"))));
  ASSERT_EQ(pad.status, 201) << pad.body;
  ASSERT_NO_THROW(sPostgreSQL->restart());
  const json top = ranking(server);
  EXPECT_EQ(top["total"], 1);
  const Answer mouse = send(server, asBody(fileBytes(goldenGame("mouse-game.vpg"))));
  EXPECT_EQ(mouse.status, 201) << mouse.body;
  EXPECT_EQ(ranking(server)["total"], 2);
}

// A 201 is committed on PostgreSQL before it is sent, whatever ends the server after it.
TEST_F(ServerOnPostgreSQL, EveryAnsweredGameSurvivesAKill9) {
  expectAnsweredGamesSurviveAKill9(sPostgreSQL->newDatabase());
}

// --db takes a PostgreSQL connection URL in either spelling; anything else is an SQLite file.
TEST(ServerDatabase, AConnectionURLIsToldApartFromAFile) {
  EXPECT_TRUE(isPostgreSQLConnection("postgresql://vorplex@db/games"));
  EXPECT_TRUE(isPostgreSQLConnection("postgres://vorplex@db/games"));
  EXPECT_FALSE(isPostgreSQLConnection("vorplex.db"));
  EXPECT_FALSE(isPostgreSQLConnection("./postgresql://x"));
}
