// The shared hall of fame's HTTP service: games sent in are verified apart (server/vpxverifier.h)
// and stored (server/vpxgamestore.h) only when they hold.
//
//   POST /api/games         one kept game file: 201 and the entry as JSON (200 when it was
//                           there already), 422 and why, 413 beyond 8 MiB, 503 when busy,
//                           429 when its address sent more than its share
//   GET  /api/top           ?limit=&offset=: the ranking as JSON
//   GET  /api/games/ID      the game file
//   GET  /                  the top 100 as a page
//   GET  /health, /metrics  for whoever runs it (Prometheus text format)
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "server/vpxgamestore.h"
#include "server/vpxverifier.h"

inline constexpr std::size_t VPX_SERVER_MAX_BODY = std::size_t{8} << 20;
inline constexpr std::int64_t VPX_SERVER_MAX_LIMIT = 1000;

struct VPXServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port (listening() says which)
  std::string database = "vorplex.db";
  std::string verifier;  // the program run with --verify
  std::string workFolder;  // where sent files wait for their verifier
  std::size_t workers = 0;  // 0: one per core
  std::size_t queue = 0;  // 0: four per worker
  VPXVerifyLimits limits;
  // Games one address may send: a burst of postBurst, then postsPerMinute. 0 per minute: no
  // limit (behind a load balancer every game comes from its address: limit there instead).
  double postsPerMinute = 30.0;
  double postBurst = 10.0;
};

// A token bucket per address: each holds up to burst tokens and refills at perMinute.
class VPXRateLimiter {
 public:
  VPXRateLimiter(double perMinute, double burst);
  // Takes a token of address at now (seconds on any steady clock): 0 when there was one, else
  // the whole seconds until there is.
  int take(const std::string& address, double now);

 private:
  struct Bucket {
    double tokens = 0.0;
    double at = 0.0;
  };
  double mPerSecond;
  double mBurst;
  std::mutex mMutex;
  std::map<std::string, Bucket> mBuckets;
};

class VPXServer {
 public:
  // Opens the database (migrating it) and starts the verifiers. Throws std::runtime_error.
  explicit VPXServer(const VPXServerOptions& options);
  ~VPXServer();
  VPXServer(const VPXServer&) = delete;
  VPXServer& operator=(const VPXServer&) = delete;

  // Binds the address: the port listened on, or -1 when it cannot.
  int bind();
  // Answers requests until stop().
  void run();
  // From any thread (a signal's): run() returns.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> mState;
};

// The "ADDRESS:PORT" of --listen; false when it is none.
bool parseListenAddress(const std::string& text, std::string& host, int& port);
// A query's whole number ("limit", "offset"): digits only, clamped to [low, high]; false when
// it is anything else.
bool parseQueryNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out);
// The entry a game file makes (id, name, score, ticks, game version; no date): false when it
// does not read as an ended game or its name holds a character no name entry types.
bool gameEntryOf(std::span<const std::uint8_t> bytes, VPXStoredGame& game);
// Text as HTML shows it, whatever it holds.
std::string htmlEscaped(const std::string& text);
