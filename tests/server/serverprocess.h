// vorplex-server as its operator runs it, for the tests that speak to it over HTTP: the program
// on a free port of 127.0.0.1, the golden games to send it, and its answers.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "rpl/rplgame.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

inline fs::path goldenGame(const std::string& name) {
  return fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "gamerecords" / name;
}

inline std::string asBody(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline RPLGameRecord readGolden(const std::string& name) {
  const std::vector<std::uint8_t> bytes = fileBytes(goldenGame(name));
  const RPLGameReadResult read = readGameRecord(bytes, rplGameVersion(bytes));
  if (!read.ok) throw std::runtime_error(name + ": " + read.error);
  return read.record;
}

// A golden game under another name: another game, that verifies as well.
inline std::string renamed(const std::string& golden, const std::string& name) {
  RPLGameRecord record = readGolden(golden);
  record.end.name = name;
  return asBody(writeGameRecord(record));
}

// The server program, running from construction to destruction on the database given.
class ServerProcess {
 public:
  // extra: more options, after the database's.
  explicit ServerProcess(const std::string& database, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> words = {VORPLEX_SERVER_PROGRAM, "--listen", "127.0.0.1:0", "--db", database,
                                      "--workers", "2"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("cannot make a pipe");
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::unsetenv("DISPLAY");
      ::execv(VORPLEX_SERVER_PROGRAM, arguments.data());
      _exit(127);
    }
    ::close(out[1]);
    // Its first line says where it listens: "vorplex-server: listening on 127.0.0.1:PORT, ...".
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::string marker = "listening on 127.0.0.1:";
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) throw std::runtime_error("the server did not start: " + line);
    mPort = std::stoi(line.substr(at + marker.size()));
  }
  ~ServerProcess() {
    if (mPid > 0) stop(SIGTERM);
  }
  // Ends it with signal and waits for it: SIGKILL as a power cut would.
  void stop(int signal) {
    ::kill(mPid, signal);
    int status = 0;
    ::waitpid(mPid, &status, 0);
    mPid = -1;
  }
  int port() const { return mPort; }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", mPort);
    client.set_read_timeout(60, 0);
    return client;
  }

 private:
  pid_t mPid = -1;
  int mPort = 0;
};

struct Answer {
  int status = 0;
  std::string body;
};

inline Answer send(const ServerProcess& server, const std::string& body) {
  httplib::Client client = server.client();
  const httplib::Result result = client.Post("/api/games", body, "application/octet-stream");
  if (!result) return Answer{-1, httplib::to_string(result.error())};
  return Answer{result->status, result->body};
}

inline Answer get(const ServerProcess& server, const std::string& path) {
  httplib::Client client = server.client();
  const httplib::Result result = client.Get(path);
  if (!result) return Answer{-1, httplib::to_string(result.error())};
  return Answer{result->status, result->body};
}

}  // namespace
