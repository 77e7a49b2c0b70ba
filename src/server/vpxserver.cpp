/*
 * Runs the HTTP service that takes uploaded game files, has a pool of verifier processes replay
 * them, and stores and ranks the ones that hold. VPXServer builds a State that holds the options,
 * rate limiter, game store, verifier pool, HTTP server and metrics counters. The route handlers
 * all work on that State. A POST passes the per-address limiter before its body is read. postGame
 * then writes the body to a work file, waits on the pool's future for a verdict, and adds the game
 * to the store. Callers use bind() before run(), and stop() or the destructor ends the server.
 */
#include "server/vpxserver.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rpl/rplgame.h"
#include "server/vpxgamestore.h"

namespace {

using json = nlohmann::json;

// Each connection holds a thread while it is open, idle or slow ones too (cpp-httplib reads
// with blocking calls): enough threads that hundreds of them leave readers of the ranking
// served, made only when that many connections are open at once.
constexpr std::size_t REQUEST_THREADS = 1024;
// A connection that says nothing for this long is closed, so idle ones give their thread back
// soon; one that stalls within a request is closed after the read timeout. The body is read
// whole before a game waits for a verifier, so a slow client never holds one.
constexpr time_t KEEP_ALIVE_SECONDS = 2;
constexpr time_t READ_TIMEOUT_SECONDS = 5;
constexpr time_t WRITE_TIMEOUT_SECONDS = 5;
// After this many requests on one keep-alive connection, the connection is closed, so no client
// keeps a thread forever by reusing one.
constexpr std::size_t KEEP_ALIVE_REQUESTS = 100;
// Sent as Retry-After when every verifier and queue place is taken.
constexpr int RETRY_AFTER_SECONDS = 5;
// cpp-httplib listens with a backlog of 5: a burst of connections beyond it waits for the
// client's SYN to be sent again, a second and more, even while threads are free.
constexpr int LISTEN_BACKLOG = 1024;

// Threads made as connections need them, up to a bound, and kept: a fixed pool of a few would
// let a few hundred idle connections queue every other client behind them.
class GrowingThreadPool final : public httplib::TaskQueue {
 public:
  // most caps how many threads may ever be made; none is made until a job arrives.
  explicit GrowingThreadPool(std::size_t most) : mMost(most) {}
  ~GrowingThreadPool() override = default;

  // A new thread is made only when queued jobs outnumber waiting threads. For example, with 2 idle
  // threads and a third job queued, a thread is made. A thread counts as idle only once it reaches
  // its wait, so one just made is not yet counted.
  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mMutex);
    mJobs.push_back(std::move(job));
    if (mIdle < mJobs.size() && mThreads.size() < mMost) mThreads.emplace_back([this] { work(); });
    mWake.notify_one();
  }

  // Sets the flag under the lock so no waiting worker misses it, then joins every thread made.
  // Workers drain the jobs already queued before they return.
  void shutdown() override {
    {
      std::lock_guard lock(mMutex);
      mShutdown = true;
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads) thread.join();
  }

 private:
  // mIdle counts the threads parked in the wait. It goes up before each wait and down after, under
  // mMutex, so enqueue sees a true count. The job runs unlocked so that other connections can be
  // queued and taken meanwhile.
  void work() {
    std::unique_lock lock(mMutex);
    for (;;) {
      ++mIdle;
      mWake.wait(lock, [this] { return !mJobs.empty() || mShutdown; });
      --mIdle;
      if (mJobs.empty()) return;  // shut down with nothing left
      std::function<void()> job = std::move(mJobs.front());
      mJobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  // Upper bound on mThreads.size(), fixed at construction.
  const std::size_t mMost;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::function<void()>> mJobs;
  std::vector<std::thread> mThreads;  // only added to, under mMutex, until shutdown()
  // Threads waiting for a job. enqueue compares this with mJobs.size() to decide whether to grow.
  std::size_t mIdle = 0;
  bool mShutdown = false;
};

// Monotonic seconds for the rate limiter, so a change of the wall clock neither refills nor drains
// a bucket.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Default page size for /api/top, and the number of rows on the HTML page.
constexpr std::int64_t PAGE_ENTRIES = 100;

// Wall-clock microseconds since the Unix epoch, kept as a game's submission time and shown as a
// UTC date.
std::int64_t nowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Truncates microseconds to whole seconds and formats them in UTC. The 64-byte buffer fits both
// formats used here.
std::string utcDate(std::int64_t microseconds, const char* format) {
  const std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

// The JSON shape of one ranked entry, shared by POST answers and /api/top. The date is ISO 8601 in
// UTC.
json entryJSON(const VPXRankedGame& entry) {
  return json{{"id", entry.game.id},       {"name", entry.game.name},
              {"score", entry.game.score}, {"rank", entry.rank},
              {"ticks", entry.game.ticks}, {"date", utcDate(entry.game.submittedMicroseconds, "%Y-%m-%dT%H:%M:%SZ")}};
}

// Names hold the name entry's characters, code 128 among them, which is no UTF-8: shown as the
// replacement character rather than refused by the JSON writer.
std::string dumped(const json& value) {
  // An indent of -1 gives compact output. error_handler_t::replace swaps invalid UTF-8 bytes for
  // U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The route a request is counted under: its pattern, never its own path (no label per game).
std::string routeOf(const httplib::Request& request) {
  // Keeps the metrics label set bounded: five fixed paths, one pattern for every game download,
  // and "other" for anything else.
  const std::string& path = request.path;
  if (path == "/" || path == "/health" || path == "/metrics" || path == "/api/top" || path == "/api/games") return path;
  if (path.rfind("/api/games/", 0) == 0) return "/api/games/ID";
  return "other";
}

// A game id is exactly 16 lowercase hex digits. Anything else is refused before the store is
// asked, which also keeps the id safe to put in a header.
bool isFingerprint(const std::string& text) {
  if (text.size() != 16) return false;
  for (char c : text) {
    if (!(('0' <= c && c <= '9') || ('a' <= c && c <= 'f'))) return false;
  }
  return true;
}

// A query's whole number within [low, high], or fallback when absent; false when malformed.
bool queryNumber(const httplib::Request& request, const char* key, std::int64_t low, std::int64_t high,
                 std::int64_t fallback, std::int64_t& out) {
  // out takes the fallback first, so an absent key yields it and a present one overwrites it.
  out = fallback;
  if (!request.has_param(key)) return true;
  return parseQueryNumber(request.get_param_value(key), low, high, out);
}

void sayText(httplib::Response& response, int status, const std::string& line) {
  response.status = status;
  response.set_content(line + "\n", "text/plain; charset=utf-8");
}

}  // namespace

// Out-of-range numbers are clamped, not refused. With low 1 and high 100, "250" gives 100 and
// true. A sign, a space or an empty string gives false, and the caller then answers 400.
bool parseQueryNumber(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  // Eighteen digits at most: no overflow on the way.
  if (text.empty() || text.size() > 18) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Eighteen nines is below INT64_MAX (about 9.2e18), so this never wraps.
    value = value * 10 + (c - '0');
  }
  out = std::clamp(value, low, high);
  return true;
}

bool gameEntryOf(std::span<const std::uint8_t> bytes, VPXStoredGame& game) {
  // The version is read from the bytes themselves, and the id is the fingerprint of those same
  // bytes. An entry therefore matches the file served for it.
  const RPLGameReadResult read = readGameRecord(bytes, rplGameVersion(bytes));
  // The reader refuses a name no name entry types; the page and every client rely on it.
  if (!read.ok || !read.record.ended || !rplIsName(read.record.end.name)) return false;
  game.id = rplGameFingerprint(bytes);
  game.name = read.record.end.name;
  game.score = read.record.end.score;
  game.ticks = read.record.end.ticks;
  game.gameVersion = read.record.gameVersion;
  return true;
}

// Escapes the five HTML-special characters. Every other byte outside printable ASCII becomes one
// replacement entity, so a two-byte UTF-8 letter shows as two of them.
std::string htmlEscaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 32 || c >= 127) {
          out += "&#xFFFD;";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

bool parseListenAddress(const std::string& text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  // Needs a colon that is neither first nor last, and at most five digits after it. For
  // "[::1]:8080", the colon is at index 5, the host becomes "::1" and the port 8080. "host:99999"
  // passes the length test but fails the 65535 check.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon > 6) return false;
  int value = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  host = text.substr(0, colon);
  // [::1]:8080 names an IPv6 address in brackets.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  port = value;
  return true;
}

// The rate is kept per second, and burst is at least 1 so a bucket can always hold one token.
VPXRateLimiter::VPXRateLimiter(double perMinute, double burst)
    : mPerSecond(perMinute / 60.0), mBurst(std::max(1.0, burst)) {}

// Returns 0 and spends a token when the address may send. Otherwise it returns the whole seconds
// until one token is back. A non-positive rate turns limiting off.
int VPXRateLimiter::take(const std::string& address, double now) {
  if (mPerSecond <= 0.0) return 0;
  std::lock_guard lock(mMutex);
  // An address whose bucket has refilled is as one never seen: forgotten when the map grows,
  // so a crowd of addresses costs memory only while they keep sending.
  if (mBuckets.size() >= 100000) {
    std::erase_if(mBuckets, [&](const auto& entry) {
      return entry.second.tokens + (now - entry.second.at) * mPerSecond >= mBurst;
    });
  }
  // A new address starts with a full bucket and pays its first token at once below.
  auto [place, fresh] = mBuckets.try_emplace(address, Bucket{mBurst, now});
  Bucket& bucket = place->second;
  if (!fresh) {
    // Refills for the time since the last call, capped at the burst. A negative gap counts as
    // zero.
    bucket.tokens = std::min(mBurst, bucket.tokens + std::max(0.0, now - bucket.at) * mPerSecond);
    bucket.at = now;
  }
  if (bucket.tokens >= 1.0) {
    bucket.tokens -= 1.0;
    return 0;
  }
  // For example, at 6 per minute (0.1 per second) with 0.4 tokens, the wait is ceil(0.6 / 0.1) = 6
  // seconds. The floor of 1 keeps a tiny shortfall from reading as "go now".
  return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / mPerSecond)));
}

// Everything the handlers share. The counters below metricsMutex are guarded by it, and uploads
// and listening are atomic.
struct VPXServer::State {
  explicit State(const VPXServerOptions& given)
      : options(given), limiter(given.postsPerMinute, given.postBurst) {}

  VPXServerOptions options;
  VPXRateLimiter limiter;
  std::unique_ptr<VPXGameStore> store;
  std::unique_ptr<VPXVerifierPool> pool;
  httplib::Server http;
  // Numbers the work files, so concurrent uploads in one process never share a name.
  std::atomic<std::uint64_t> uploads{0};
  // Set by the socket options hook when the server socket is made; bind() listens on it again.
  std::atomic<int> listening{-1};  // the listening socket, once made

  std::mutex metricsMutex;
  std::map<std::pair<std::string, int>, std::uint64_t> requests;  // (route, status)
  std::map<std::string, std::uint64_t> verifications;  // by verdict
  double verificationSeconds = 0.0;
  std::map<std::string, std::uint64_t> refusals;  // by reason

  void countRefusal(const std::string& reason) {
    std::lock_guard lock(metricsMutex);
    ++refusals[reason];
  }

  void postGame(const httplib::Request& request, httplib::Response& response);
  void getTop(const httplib::Request& request, httplib::Response& response);
  void getGame(const httplib::Request& request, httplib::Response& response);
  // Handlers take only what they read, so getPage and getMetrics ignore the request.
  void getPage(httplib::Response& response);
  void getMetrics(httplib::Response& response);
};

// Order matters: the cheap fingerprint lookup comes first, then the file write, then a verifier
// slot, and only a verified game reaches the store.
void VPXServer::State::postGame(const httplib::Request& request, httplib::Response& response) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(request.body.data()),
                                            request.body.size());
  if (bytes.empty()) {
    countRefusal("empty");
    sayText(response, 422, "the request holds no game file");
    return;
  }
  // A game already stored was verified on these very bytes: it is the same entry.
  const std::string id = rplGameFingerprint(bytes);
  // A duplicate upload returns the stored entry with 200 and never uses a verifier.
  if (std::optional<VPXRankedGame> stored = store->find(id)) {
    response.status = 200;
    response.set_content(dumped(entryJSON(*stored)), "application/json");
    return;
  }

  // The process id plus the upload counter keep names distinct across servers sharing one work
  // folder.
  const std::filesystem::path file =
      std::filesystem::path(options.workFolder) /
      ("game-" + std::to_string(::getpid()) + "-" + std::to_string(uploads.fetch_add(1)) + ".vpg");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
    if (!out.flush()) {
      std::filesystem::remove(file);
      sayText(response, 500, "cannot keep the game for its verifier");
      return;
    }
  }
  // Removes the work file on every return from here on. That is after pending->get(), so the
  // verifier has finished with it.
  struct RemoveAfter {
    std::filesystem::path path;
    ~RemoveAfter() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removeAfter{file};

  // No future means the pool's queue is full or it is stopping; the client is told to retry.
  std::optional<std::future<VPXVerdict>> pending = pool->submit(file.string());
  if (!pending) {
    countRefusal("busy");
    response.set_header("Retry-After", std::to_string(RETRY_AFTER_SECONDS));
    sayText(response, 503, "every verifier is busy: send the game again later");
    return;
  }
  // Blocks this request thread until a verifier thread sets the verdict.
  const VPXVerdict verdict = pending->get();
  {
    std::lock_guard lock(metricsMutex);
    static const char* const NAMES[] = {"verified", "refused", "timed_out", "stopped", "failed"};
    // NAMES is indexed by the enum's numeric value, so its order follows VPXVerdictKind.
    ++verifications[NAMES[static_cast<int>(verdict.kind)]];
    verificationSeconds += verdict.seconds;
  }
  switch (verdict.kind) {
    case VPXVerdictKind::VERIFIED: break;
    case VPXVerdictKind::DOES_NOT_HOLD:
      // The verifier's own "cannot verify" lines are counted apart from games whose replay did not
      // reach their claim.
      countRefusal(verdict.line.rfind("cannot verify", 0) == 0 ? "unreadable" : "does_not_hold");
      sayText(response, 422, verdict.line);
      return;
    case VPXVerdictKind::TIMED_OUT:
    case VPXVerdictKind::OVER_LIMITS:
      countRefusal("limits");
      sayText(response, 422, verdict.line);
      return;
    case VPXVerdictKind::NOT_STARTED:
      // A verifier that cannot start is the server's fault, so it is logged and the sender gets
      // 500, not 422.
      std::fprintf(stderr, "vorplex-server: %s\n", verdict.line.c_str());
      sayText(response, 500, "the server cannot verify games now");
      return;
  }

  // It held, so it reads: what the game says of itself (its name and score) is what was proved.
  VPXStoredGame game;
  // Reading the same bytes again must give the id computed above. If it does not, nothing is
  // stored.
  if (!gameEntryOf(bytes, game) || game.id != id) {
    sayText(response, 500, "a verified game does not read");
    return;
  }
  game.submittedMicroseconds = nowMicroseconds();
  const VPXStoreAdded added = store->add(game, bytes);
  // 201 when the store took this as a new entry, 200 when it did not.
  response.status = added.added ? 201 : 200;
  response.set_content(dumped(entryJSON(added.entry)), "application/json");
}

void VPXServer::State::getTop(const httplib::Request& request, httplib::Response& response) {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  // Offset is capped at half of INT64_MAX, which keeps offset plus limit far from overflow.
  if (!queryNumber(request, "limit", 1, VPX_SERVER_MAX_LIMIT, PAGE_ENTRIES, limit) ||
      !queryNumber(request, "offset", 0, INT64_MAX / 2, 0, offset)) {
    sayText(response, 400, "limit and offset are whole numbers");
    return;
  }
  json entries = json::array();
  for (const VPXRankedGame& entry : store->top(limit, offset)) entries.push_back(entryJSON(entry));
  // total is the store's whole count, not the size of this page, so clients can page through.
  response.set_content(dumped(json{{"total", store->count()}, {"offset", offset}, {"entries", entries}}),
                       "application/json");
}

void VPXServer::State::getGame(const httplib::Request& request, httplib::Response& response) {
  // The first capture of the route's regex: one path segment after /api/games/.
  const std::string id = request.matches[1];
  std::optional<std::vector<std::uint8_t>> bytes = isFingerprint(id) ? store->file(id) : std::nullopt;
  if (!bytes) {
    sayText(response, 404, "no such game");
    return;
  }
  // The id passed isFingerprint, so it is plain hex and needs no quoting in the header.
  response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".vpg\"");
  response.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
}

void VPXServer::State::getPage(httplib::Response& response) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Vorplex: hall of fame</title>\n"
      "<style>body{font-family:sans-serif;margin:2em}td,th{padding:0.2em 1em;text-align:left}"
      "td.n{text-align:right}</style>\n</head>\n<body>\n<h1>Vorplex: hall of fame</h1>\n"
      "<p>Every game here was played again by the server to its score.</p>\n"
      "<table>\n<tr><th>Rank</th><th>Name</th><th>Score</th><th>Date</th><th>Game</th></tr>\n";
  // Only names are escaped. Rank, score and date are numbers or formatted digits, and the id is a
  // fingerprint.
  for (const VPXRankedGame& entry : store->top(PAGE_ENTRIES, 0)) {
    page += "<tr><td class=\"n\">" + std::to_string(entry.rank) + "</td><td>" + htmlEscaped(entry.game.name) +
            "</td><td class=\"n\">" + std::to_string(entry.game.score) + "</td><td>" +
            utcDate(entry.game.submittedMicroseconds, "%Y-%m-%d %H:%M") + "</td><td><a href=\"/api/games/" +
            entry.game.id + "\">" + entry.game.id + ".vpg</a></td></tr>\n";
  }
  page += "</table>\n</body>\n</html>\n";
  response.set_content(page, "text/html; charset=utf-8");
}

void VPXServer::State::getMetrics(httplib::Response& response) {
  std::string text;
  char line[1024];
  // Holds the lock for the whole text, so every counter comes from one moment.
  std::lock_guard lock(metricsMutex);
  text += "# HELP vorplex_http_requests_total Requests answered, by route and status.\n";
  text += "# TYPE vorplex_http_requests_total counter\n";
  for (const auto& [key, count] : requests) {
    std::snprintf(line, sizeof line, "vorplex_http_requests_total{route=\"%s\",status=\"%d\"} %" PRIu64 "\n",
                  key.first.c_str(), key.second, count);
    text += line;
  }
  text += "# HELP vorplex_verifications_total Verifications run, by verdict.\n";
  text += "# TYPE vorplex_verifications_total counter\n";
  // Sums every verdict's count, so the summary's count matches the sum of seconds, which takes all
  // verdicts.
  std::uint64_t verified = 0;
  for (const auto& [verdict, count] : verifications) {
    std::snprintf(line, sizeof line, "vorplex_verifications_total{verdict=\"%s\"} %" PRIu64 "\n", verdict.c_str(),
                  count);
    text += line;
    verified += count;
  }
  text += "# HELP vorplex_verification_seconds Wall-clock time of the verifications.\n";
  text += "# TYPE vorplex_verification_seconds summary\n";
  std::snprintf(line, sizeof line, "vorplex_verification_seconds_sum %.6f\nvorplex_verification_seconds_count %" PRIu64 "\n",
                verificationSeconds, verified);
  text += line;
  text += "# HELP vorplex_refusals_total Games refused, by reason.\n";
  text += "# TYPE vorplex_refusals_total counter\n";
  for (const auto& [reason, count] : refusals) {
    std::snprintf(line, sizeof line, "vorplex_refusals_total{reason=\"%s\"} %" PRIu64 "\n", reason.c_str(), count);
    text += line;
  }
  std::snprintf(line, sizeof line,
                "# HELP vorplex_verify_queue Games waiting for a verifier.\n# TYPE vorplex_verify_queue gauge\n"
                "vorplex_verify_queue %zu\n"
                "# HELP vorplex_verify_busy Verifiers at work.\n# TYPE vorplex_verify_busy gauge\n"
                "vorplex_verify_busy %zu\n"
                "# HELP vorplex_verify_workers Verifiers in the pool.\n# TYPE vorplex_verify_workers gauge\n"
                "vorplex_verify_workers %zu\n",
                pool->waiting(), pool->verifying(), pool->workers());
  text += line;
  response.set_content(text, "text/plain; version=0.0.4; charset=utf-8");
}

VPXServer::VPXServer(const VPXServerOptions& options) : mState(std::make_unique<State>(options)) {
  State& state = *mState;
  // 0 means choose: one worker per hardware thread, and at least one when that count is unknown.
  if (state.options.workers == 0) state.options.workers = std::max(1u, std::thread::hardware_concurrency());
  // For example, 8 workers give room for 32 waiting games.
  if (state.options.queue == 0) state.options.queue = 4 * state.options.workers;
  if (state.options.workFolder.empty()) state.options.workFolder = std::filesystem::temp_directory_path().string();
  state.store = openGameStore(options.database);
  const std::string verifier = state.options.verifier;
  const VPXVerifyLimits limits = state.options.limits;
  // The verifier path and limits are copied into the job, so a job reads nothing from State.
  state.pool = std::make_unique<VPXVerifierPool>(
      [verifier, limits](const std::string& file) { return verifyApart(verifier, file, limits); },
      state.options.workers, state.options.queue);

  httplib::Server& http = state.http;
  // Replaces cpp-httplib's fixed pool with the growing one above.
  http.new_task_queue = [] { return new GrowingThreadPool(REQUEST_THREADS); };
  http.set_payload_max_length(VPX_SERVER_MAX_BODY);
  // Runs when cpp-httplib makes its socket. It keeps the default options and records the handle
  // for bind().
  http.set_socket_options([&state](socket_t socket) {
    httplib::default_socket_options(socket);
    state.listening = socket;
  });
  http.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
  http.set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  http.set_read_timeout(READ_TIMEOUT_SECONDS, 0);
  http.set_write_timeout(WRITE_TIMEOUT_SECONDS, 0);
  // Before the body is read: an address over its share costs neither the upload nor a verifier.
  http.set_pre_routing_handler([&state](const httplib::Request& q, httplib::Response& r) {
    if (q.method != "POST") return httplib::Server::HandlerResponse::Unhandled;
    // Only POSTs spend tokens, so reading the ranking is never limited. The key is the peer
    // address as cpp-httplib reports it.
    const int wait = state.limiter.take(q.remote_addr, steadySeconds());
    if (wait == 0) return httplib::Server::HandlerResponse::Unhandled;
    state.countRefusal("rate");
    r.set_header("Retry-After", std::to_string(wait));
    // Closing makes the client open a new connection, which the limiter checks again.
    r.set_header("Connection", "close");
    sayText(r, 429, "this address sent too many games: send again later");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.Post("/api/games", [&state](const httplib::Request& q, httplib::Response& r) { state.postGame(q, r); });
  http.Get("/api/top", [&state](const httplib::Request& q, httplib::Response& r) { state.getTop(q, r); });
  http.Get(R"(/api/games/([^/]+))", [&state](const httplib::Request& q, httplib::Response& r) { state.getGame(q, r); });
  http.Get("/", [&state](const httplib::Request&, httplib::Response& r) { state.getPage(r); });
  http.Get("/health", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok\n", "text/plain"); });
  http.Get("/metrics", [&state](const httplib::Request&, httplib::Response& r) { state.getMetrics(r); });
  // Any exception from a handler becomes a 500 with a fixed line; a std::exception's message goes
  // to stderr only.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& r, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "vorplex-server: %s\n", error.what());
    } catch (...) {
    }
    sayText(r, 500, "the server failed on this request");
  });
  http.set_error_handler([&state](const httplib::Request&, httplib::Response& r) {
    // 413 comes from the payload cap set above, before any handler runs.
    if (r.status == 413) {
      state.countRefusal("too_large");
      sayText(r, 413, "the game file is larger than 8 MiB");
    } else if (r.body.empty()) {
      sayText(r, r.status, r.status == 404 ? "no such page" : "the request was refused");
    }
  });
  // Runs after every answer, refused ones included, and counts it by route and status.
  http.set_logger([&state](const httplib::Request& q, const httplib::Response& r) {
    std::lock_guard lock(state.metricsMutex);
    ++state.requests[{routeOf(q), r.status}];
  });
}

VPXServer::~VPXServer() {
  // Ends the listening loop before State, and with it the pool and store, is destroyed.
  mState->http.stop();
}

int VPXServer::bind() {
  State& state = *mState;
  // Port 0 asks the system for a free port, and the chosen one is returned. A failed bind gives
  // -1.
  const int port = state.options.port == 0 ? state.http.bind_to_any_port(state.options.host)
                   : state.http.bind_to_port(state.options.host, state.options.port) ? state.options.port
                                                                                      : -1;
  // Listening again on a listening socket sets its backlog anew.
  if (port >= 0 && state.listening >= 0) ::listen(state.listening, LISTEN_BACKLOG);
  return port;
}

void VPXServer::run() {
  // Blocks serving requests until stop() is called from another thread.
  mState->http.listen_after_bind();
}

void VPXServer::stop() {
  mState->http.stop();
}
