// vorplex-server against clients that do not play fair (connections left idle or stalled
// mid-request, one address sending game after game, names no name entry types) and against a
// kill -9 in the middle of a load: what it answered 201 is there after a restart.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "killunderload.h"
#include "serverprocess.h"
#include "server/vpxserver.h"

using json = nlohmann::json;

namespace {

// A TCP connection to the server, closed when it goes.
class Connection {
 public:
  explicit Connection(int port) : mSocket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mSocket < 0 || ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect to the server");
    }
  }
  ~Connection() { ::close(mSocket); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void write(const std::string& text) {
    if (::send(mSocket, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot write to the server");
    }
  }
  // Seconds until the server closed the connection (whatever it said first), or -1 when it did
  // not within limit.
  double secondsUntilClosed(double limit) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    for (;;) {
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (spent >= limit) return -1.0;
      pollfd wait{mSocket, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>((limit - spent) * 1000.0) + 1) <= 0) continue;
      const ssize_t got = ::recv(mSocket, buffer, sizeof buffer, 0);
      if (got <= 0) return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }

 private:
  int mSocket;
};

}  // namespace

// Two hundred connections, half of them idle and half stalled in the middle of a game's upload,
// leave the ranking served at once and no verifier held; the server closes them by itself.
TEST(ServerHostileClients, IdleAndStalledConnectionsLeaveOthersServed) {
  const TemporaryFolder folder("server");
  const ServerProcess server(folder / "games.db", {"--post-rate", "0"});
  std::vector<std::unique_ptr<Connection>> idle, stalled;
  const auto opening = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<Connection>(server.port()));
    stalled.push_back(std::make_unique<Connection>(server.port()));
    stalled.back()->write("POST /api/games HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Length: 100000\r\n\r\n" +
                          std::string(1000, 'x'));
  }
  const auto start = std::chrono::steady_clock::now();
  // Two hundred connections are made in a moment, not held back by a short listen backlog.
  EXPECT_LT(std::chrono::duration<double>(start - opening).count(), 1.0);
  httplib::Client client("127.0.0.1", server.port());
  client.set_connection_timeout(3, 0);
  client.set_read_timeout(3, 0);
  const httplib::Result top = client.Get("/api/top");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(top) << httplib::to_string(top.error());
  EXPECT_EQ(top->status, 200);
  EXPECT_LT(seconds, 1.5);

  const std::string metrics = get(server, "/metrics").body;
  EXPECT_NE(metrics.find("vorplex_verify_busy 0\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("vorplex_verify_queue 0\n"), std::string::npos) << metrics;

  // An idle connection goes after the keep-alive time, a stalled one after the read timeout.
  const double idleGone = idle.front()->secondsUntilClosed(8.0);
  EXPECT_GE(idleGone, 0.0);
  EXPECT_GE(stalled.front()->secondsUntilClosed(8.0), 0.0);
}

// An address that sends more than its share is told when to come back, before its upload is
// read; reading the ranking is not limited, and other addresses have buckets of their own.
TEST(ServerHostileClients, AnAddressBeyondItsShareIsAnswered429WithRetryAfter) {
  const TemporaryFolder folder("server");
  const ServerProcess server(folder / "games.db", {"--post-rate", "6", "--post-burst", "2"});
  ::signal(SIGPIPE, SIG_IGN);  // the server may close before a body is all sent
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(client.Post("/api/games", "", "application/octet-stream")->status, 422);
  EXPECT_EQ(client.Post("/api/games", "", "application/octet-stream")->status, 422);
  const httplib::Result third = client.Post("/api/games", std::string(100, 'x'), "application/octet-stream");
  ASSERT_TRUE(third) << httplib::to_string(third.error());
  EXPECT_EQ(third->status, 429);
  const int retry = std::stoi("0" + third->get_header_value("Retry-After"));
  EXPECT_GE(retry, 1);
  EXPECT_LE(retry, 10);
  EXPECT_EQ(get(server, "/api/top").status, 200);
  const std::string metrics = get(server, "/metrics").body;
  EXPECT_NE(metrics.find("vorplex_refusals_total{reason=\"rate\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("route=\"/api/games\",status=\"429\"} 1\n"), std::string::npos) << metrics;
}

TEST(ServerRateLimiter, ABurstThenTheRateForEachAddress) {
  VPXRateLimiter limiter(60.0, 2.0);  // a token a second, two at most
  struct Step {
    const char* address;
    double at;
    int wait;
  };
  const Step steps[] = {
      {"10.0.0.1", 0.0, 0}, {"10.0.0.1", 0.0, 0}, {"10.0.0.1", 0.0, 1},  // the burst, then wait
      {"10.0.0.2", 0.0, 0},                                                // another address
      {"10.0.0.1", 0.5, 1}, {"10.0.0.1", 1.0, 0}, {"10.0.0.1", 1.0, 1},  // one token a second
      {"10.0.0.1", 100.0, 0}, {"10.0.0.1", 100.0, 0}, {"10.0.0.1", 100.0, 1},  // refilled to two only
  };
  for (const Step& step : steps) {
    EXPECT_EQ(limiter.take(step.address, step.at), step.wait) << step.address << " at " << step.at;
  }
  VPXRateLimiter slow(1.0, 1.0);  // one a minute
  EXPECT_EQ(slow.take("a", 0.0), 0);
  EXPECT_EQ(slow.take("a", 0.0), 60);
  VPXRateLimiter off(0.0, 1.0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(off.take("a", 0.0), 0);
}

// A name holds only what the name entry types: any other character and the game is refused
// with the reader's reason, and nothing is stored.
TEST(ServerHostileClients, NamesOutsideTheNameEntryAreRefused) {
  const TemporaryFolder folder("server");
  const ServerProcess server(folder / "games.db");
  for (const char* name : {"A\x01" "B", "two\nlines", "\x1b[2J", "caf\xc3\xa9"}) {
    const Answer answer = send(server, renamed("pad-game.vpg", name));
    EXPECT_EQ(answer.status, 422) << answer.body;
    EXPECT_NE(answer.body.find("the name holds a character no name entry types"), std::string::npos) << answer.body;
  }
  EXPECT_EQ(json::parse(get(server, "/api/top").body)["total"], 0);
}

TEST(ServerDurability, EveryAnsweredGameSurvivesAKill9) {
  const TemporaryFolder folder("server");
  expectAnsweredGamesSurviveAKill9((folder / "games.db").string());
}
