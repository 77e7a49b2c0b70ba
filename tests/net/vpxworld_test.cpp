// Sending kept games and fetching them, against a server on a free port of 127.0.0.1 that
// answers as the test tells it: accepted, refused, broken, slow, or not there at all.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/vpxworld.h"

namespace {

using Clock = std::chrono::steady_clock;

// An HTTP server on its own thread for the test's life, answering with handler.
class LocalServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // Each POST and GET, on any path, first records the request's path, body and Content-Type under
  // the mutex and then runs the test's handler; only the latest request is kept. The server binds
  // a free loopback port before its thread starts listening, and the constructor waits until it
  // runs, so a request made right after construction finds it.
  explicit LocalServer(Handler handler) {
    auto wrapped = [this, handler](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard<std::mutex> lock(mMutex);
        mPath = request.path;
        mBody = request.body;
        mContentType = request.get_header_value("Content-Type");
      }
      handler(request, response);
    };
    mServer.Post(".*", wrapped);
    mServer.Get(".*", wrapped);
    // The system picks the port; address() reports it.
    mPort = mServer.bind_to_any_port("127.0.0.1");
    mThread = std::thread([this] { mServer.listen_after_bind(); });
    while (!mServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // stop makes listen_after_bind return, so the thread can be joined.
    mServer.stop();
    mThread.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(mPort); }
  // The accessors copy under the mutex because the handler writes these fields on the server's
  // threads.
  std::string path() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPath;
  }
  std::string body() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBody;
  }
  std::string contentType() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mContentType;
  }

 private:
  httplib::Server mServer;
  int mPort = 0;
  std::thread mThread;
  std::mutex mMutex;
  std::string mPath, mBody, mContentType;
};

// A port nothing listens on: one bound for a moment and given back.
std::string closedAddress() {
  // Binds port 0 so the system picks a free loopback port, reads that port back with getsockname,
  // then closes the socket, so nothing listens there afterwards.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The game bytes include a zero, a 255 and a newline, so any text handling of the body would show
// in the body comparison.
const std::vector<std::uint8_t> GAME{'V', 'P', 'G', 0, 1, 2, 255, '\n', 'x'};

TEST(VPXWorld, SendsTheGameFileAndReadsItsWorldRank) {
  // Both 201 and 200 must count as accepted.
  for (int status : {201, 200}) {
    LocalServer server([status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(R"({"id":"0123456789abcdef","name":"ANNA","score":4200,"rank":12})",
                           "application/json");
    });
    // A server given with a trailing slash is the same server.
    const VPXWorldAnswer answer = sendGameTo(server.address() + "/", GAME);
    EXPECT_EQ(answer.kind, VPXWorldAnswer::ACCEPTED) << status;
    EXPECT_EQ(answer.rank, 12);
    EXPECT_EQ(worldLine(answer), "world rank 12");
    // The game goes to /api/games as raw bytes, whether or not the address ends with a slash.
    EXPECT_EQ(server.path(), "/api/games");
    EXPECT_EQ(server.contentType(), "application/octet-stream");
    EXPECT_EQ(server.body(), std::string(GAME.begin(), GAME.end()));
  }
}

TEST(VPXWorld, ARefusalShowsTheServersReasonOnOneEscapedLine) {
  struct Case {
    int status;
    std::string body;
    std::string line;
  };
  const std::string longReason(300, 'r');
  // A refusal line is the body's first line, with control characters written as \x escapes and cut
  // to 117 characters plus "...", 120 in all. An empty body gives a fixed line instead.
  const std::vector<Case> cases = {
      {422, "vorplex: game.vpg does not hold: the game ends with 10 points, the record says 20\n",
       "vorplex: game.vpg does not hold: the game ends with 10 points, the record says 20"},
      {413, "the game file is larger than 8 MiB\n", "the game file is larger than 8 MiB"},
      {503, "every verifier is busy: send the game again later\n",
       "every verifier is busy: send the game again later"},
      // What the server repeats of a file is anyone's: no terminal or label control gets through.
      {422, std::string("bad \x1b[2Jname\x07 here\nsecond line"), "bad \\x1b[2Jname\\x07 here"},
      {422, "", "the server did not take the game"},
      {422, longReason, std::string(117, 'r') + "..."},
  };
  for (const Case& c : cases) {
    LocalServer server([&c](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      response.set_content(c.body, "text/plain; charset=utf-8");
    });
    const VPXWorldAnswer answer = sendGameTo(server.address(), GAME);
    EXPECT_EQ(answer.kind, VPXWorldAnswer::REFUSED) << c.status << " " << c.body;
    EXPECT_EQ(worldLine(answer), c.line);
  }
}

TEST(VPXWorld, AServerThatIsDownOrBrokenIsNotReached) {
  EXPECT_EQ(worldLine(sendGameTo(closedAddress(), GAME)), "the server could not be reached");
  EXPECT_EQ(sendGameTo("not a server", GAME).kind, VPXWorldAnswer::UNREACHABLE);
  // Answers that are no entry and no refusal of the game.
  const std::vector<std::pair<int, std::string>> broken = {{500, "the server cannot verify games now\n"},
                                                           {201, "<html>welcome</html>"},
                                                           {201, R"({"rank":0})"},
                                                           {200, R"({"rank":"12"})"},
                                                           {302, ""}};
  for (const auto& [status, body] : broken) {
    LocalServer server([&](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "text/plain");
    });
    EXPECT_EQ(sendGameTo(server.address(), GAME).kind, VPXWorldAnswer::UNREACHABLE) << status << " " << body;
  }
}

TEST(VPXWorld, ASlowServerNeitherHoldsTheCallerNorOutlivesItsTimeout) {
  std::atomic<bool> release{false};
  LocalServer server([&](const httplib::Request&, httplib::Response& response) {
    // Holds each request for up to 100 x 50 ms = 5 s, unless release is set.
    for (int i = 0; i < 100 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    response.status = 201;
    response.set_content(R"({"rank":1})", "application/json");
  });
  VPXWorldTimeouts timeouts;
  // After one second the sender gives up and reports the server unreachable, long before the
  // handler answers.
  timeouts.totalSeconds = 1;
  {
    VPXGameSender sender(server.address(), timeouts);
    const auto before = Clock::now();
    sender.send(GAME);
    EXPECT_TRUE(sender.poll().empty());
    EXPECT_TRUE(sender.busy());
    // Sending and asking are a frame's work, not a request's.
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(200));
    std::vector<VPXWorldAnswer> answers;
    // Four seconds leaves room beyond the one-second timeout while staying under the handler's
    // five.
    const auto deadline = Clock::now() + std::chrono::seconds(4);
    while (answers.empty() && Clock::now() < deadline) {
      answers = sender.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(worldLine(answers[0]), "the server could not be reached");
    EXPECT_FALSE(sender.busy());
  }
  // A program that ends while a game is on its way does not wait for the server.
  timeouts.totalSeconds = 30;
  const auto before = Clock::now();
  {
    VPXGameSender sender(server.address(), timeouts);
    sender.send(GAME);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  // Ends the handler's sleep loop before the server is destroyed.
  release = true;
}

// The server numbers requests as they arrive. Ranks 1 and 2 coming back in that order show that
// the games went in turn, and the empty final poll shows each answer is handed out only once.
TEST(VPXWorld, SendsGamesInTurnAndAnswersEachOnce) {
  std::atomic<int> count{0};
  LocalServer server([&](const httplib::Request&, httplib::Response& response) {
    response.status = 201;
    response.set_content(R"({"rank":)" + std::to_string(++count) + "}", "application/json");
  });
  VPXGameSender sender(server.address());
  sender.send(GAME);
  sender.send(GAME);
  std::vector<VPXWorldAnswer> answers;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (answers.size() < 2 && Clock::now() < deadline) {
    for (const VPXWorldAnswer& answer : sender.poll()) answers.push_back(answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].rank, 1);
  EXPECT_EQ(answers[1].rank, 2);
  EXPECT_TRUE(sender.poll().empty());
}

TEST(VPXWorld, FetchesAGameFileWithinItsBounds) {
  // 1000 bytes exactly meets a limit of 1000 and exceeds one of 999. A refused fetch leaves bytes
  // empty and sets error.
  const std::string file(1000, 'g');
  LocalServer server([&](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/api/games/0123456789abcdef") {
      response.set_content(file, "application/octet-stream");
    } else {
      response.status = 404;
      response.set_content("no such game\n", "text/plain");
    }
  });
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(fetchFrom(server.address() + "/api/games/0123456789abcdef", 1000, bytes, error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file);
  EXPECT_FALSE(fetchFrom(server.address() + "/api/games/0123456789abcdef", 999, bytes, error));
  EXPECT_EQ(error, "larger than 999 bytes");
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(fetchFrom(server.address() + "/api/games/ffffffffffffffff", 1000, bytes, error));
  EXPECT_EQ(error, "the server answered 404");
  // A closed port must give some error text; its wording is not checked.
  EXPECT_FALSE(fetchFrom(closedAddress() + "/x", 1000, bytes, error));
  EXPECT_FALSE(error.empty());
  // Only the web: a --watch address never reads a local file or another protocol.
  EXPECT_TRUE(isWebAddress("http://example.org/a"));
  EXPECT_TRUE(isWebAddress("https://example.org/a"));
  EXPECT_FALSE(isWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(isWebAddress("games/http://x.vpg"));
  EXPECT_FALSE(fetchFrom("file:///etc/passwd", 1 << 20, bytes, error));
}

}  // namespace
