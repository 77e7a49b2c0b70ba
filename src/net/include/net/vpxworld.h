// The shared hall of fame (vorplex-server) as the game sees it. A kept game is sent to
// SERVER/api/games as it was written beside the table; the server plays it again and answers
// where it stands, or why it was not taken. Sending happens on a thread of its own, so a server
// that is slow or gone costs the frames nothing: the frame only asks whether an answer is in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How long a request may take: to connect, and in all.
struct VPXWorldTimeouts {
  long connectSeconds = 5;
  long totalSeconds = 30;
};

struct VPXWorldAnswer {
  enum Kind { ACCEPTED, REFUSED, UNREACHABLE };
  Kind kind = UNREACHABLE;
  std::int64_t rank = 0;  // ACCEPTED: the game's place in the shared ranking, from 1
  std::string reason;     // REFUSED: the server's one line, as it sent it
};

// The one line the hall of fame shows for an answer: "world rank 12", the server's reason
// (escaped, its first line only, cut to a line's length), or "the server could not be reached".
std::string worldLine(const VPXWorldAnswer& answer);

// Sends one game file and waits for the answer (at most timeouts.totalSeconds). A server that
// answers something other than an entry or a reason (a 5xx, a page that is no entry) is counted
// as not reached. stop, when given and set, abandons the request at once (UNREACHABLE).
VPXWorldAnswer sendGameTo(const std::string& server, const std::vector<std::uint8_t>& game,
                          const VPXWorldTimeouts& timeouts = {}, const std::atomic<bool>* stop = nullptr);

// Sends games one after the other on a thread of its own. Destroying it abandons what is in
// flight without waiting for the server.
class VPXGameSender {
 public:
  explicit VPXGameSender(std::string server, VPXWorldTimeouts timeouts = {});
  ~VPXGameSender();
  VPXGameSender(const VPXGameSender&) = delete;
  VPXGameSender& operator=(const VPXGameSender&) = delete;

  // Queues the game; never waits.
  void send(std::vector<std::uint8_t> game);
  // The answers in since the last call, oldest first; never waits.
  std::vector<VPXWorldAnswer> poll();
  // Whether a game is queued or on its way.
  bool busy();

 private:
  void work();

  const std::string mServer;
  const VPXWorldTimeouts mTimeouts;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::vector<std::uint8_t>> mQueue;
  std::vector<VPXWorldAnswer> mAnswers;
  bool mSending = false;
  std::atomic<bool> mStopping{false};
  std::thread mThread;
};

// Whether a --watch argument names a file on a server rather than one on this machine.
bool isWebAddress(const std::string& text);

// Fetches address, refusing a body over maxBytes. true with the body in bytes, or false with
// error: one line saying why.
bool fetchFrom(const std::string& address, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
               std::string& error, const VPXWorldTimeouts& timeouts = {});
