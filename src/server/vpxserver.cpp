#include "server/vpxserver.h"

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "rpl/rplgame.h"
#include "server/vpxgamestore.h"

namespace {

using json = nlohmann::json;

// Requests answered by threads of their own while verifications wait: enough that readers of
// the ranking are served while every verifier is busy and the queue full.
constexpr std::size_t REQUEST_THREADS = 32;
constexpr int RETRY_AFTER_SECONDS = 5;
constexpr std::int64_t PAGE_ENTRIES = 100;

std::int64_t nowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string utcDate(std::int64_t microseconds, const char* format) {
  const std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

json entryJSON(const VPXRankedGame& entry) {
  return json{{"id", entry.game.id},       {"name", entry.game.name},
              {"score", entry.game.score}, {"rank", entry.rank},
              {"ticks", entry.game.ticks}, {"date", utcDate(entry.game.submittedMicroseconds, "%Y-%m-%dT%H:%M:%SZ")}};
}

// Names hold the name entry's characters, code 128 among them, which is no UTF-8: shown as the
// replacement character rather than refused by the JSON writer.
std::string dumped(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The route a request is counted under: its pattern, never its own path (no label per game).
std::string routeOf(const httplib::Request& request) {
  const std::string& path = request.path;
  if (path == "/" || path == "/health" || path == "/metrics" || path == "/api/top" || path == "/api/games") return path;
  if (path.rfind("/api/games/", 0) == 0) return "/api/games/ID";
  return "other";
}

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
  out = fallback;
  if (!request.has_param(key)) return true;
  const std::string text = request.get_param_value(key);
  if (text.empty() || text.size() > 18) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = std::clamp(value, low, high);
  return true;
}

void sayText(httplib::Response& response, int status, const std::string& line) {
  response.status = status;
  response.set_content(line + "\n", "text/plain; charset=utf-8");
}

}  // namespace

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

struct VPXServer::State {
  VPXServerOptions options;
  std::unique_ptr<VPXGameStore> store;
  std::unique_ptr<VPXVerifierPool> pool;
  httplib::Server http;
  std::atomic<std::uint64_t> uploads{0};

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
  void getPage(httplib::Response& response);
  void getMetrics(httplib::Response& response);
};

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
  if (std::optional<VPXRankedGame> stored = store->find(id)) {
    response.status = 200;
    response.set_content(dumped(entryJSON(*stored)), "application/json");
    return;
  }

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
  struct RemoveAfter {
    std::filesystem::path path;
    ~RemoveAfter() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removeAfter{file};

  std::optional<std::future<VPXVerdict>> pending = pool->submit(file.string());
  if (!pending) {
    countRefusal("busy");
    response.set_header("Retry-After", std::to_string(RETRY_AFTER_SECONDS));
    sayText(response, 503, "every verifier is busy: send the game again later");
    return;
  }
  const VPXVerdict verdict = pending->get();
  {
    std::lock_guard lock(metricsMutex);
    static const char* const NAMES[] = {"verified", "refused", "timed_out", "stopped", "failed"};
    ++verifications[NAMES[static_cast<int>(verdict.kind)]];
    verificationSeconds += verdict.seconds;
  }
  switch (verdict.kind) {
    case VPXVerdictKind::VERIFIED: break;
    case VPXVerdictKind::DOES_NOT_HOLD:
      countRefusal(verdict.line.rfind("cannot verify", 0) == 0 ? "unreadable" : "does_not_hold");
      sayText(response, 422, verdict.line);
      return;
    case VPXVerdictKind::TIMED_OUT:
    case VPXVerdictKind::OVER_LIMITS:
      countRefusal("limits");
      sayText(response, 422, verdict.line);
      return;
    case VPXVerdictKind::NOT_STARTED:
      std::fprintf(stderr, "vorplex-server: %s\n", verdict.line.c_str());
      sayText(response, 500, "the server cannot verify games now");
      return;
  }

  // It held, so it reads: what the game says of itself (its name and score) is what was proved.
  const RPLGameReadResult read = readGameRecord(bytes, rplGameVersion(bytes));
  if (!read.ok || !read.record.ended) {
    sayText(response, 500, "a verified game does not read");
    return;
  }
  VPXStoredGame game;
  game.id = id;
  game.name = read.record.end.name;
  game.score = read.record.end.score;
  game.ticks = read.record.end.ticks;
  game.gameVersion = read.record.gameVersion;
  game.submittedMicroseconds = nowMicroseconds();
  const VPXStoreAdded added = store->add(game, bytes);
  response.status = added.added ? 201 : 200;
  response.set_content(dumped(entryJSON(added.entry)), "application/json");
}

void VPXServer::State::getTop(const httplib::Request& request, httplib::Response& response) {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
  if (!queryNumber(request, "limit", 1, VPX_SERVER_MAX_LIMIT, PAGE_ENTRIES, limit) ||
      !queryNumber(request, "offset", 0, INT64_MAX / 2, 0, offset)) {
    sayText(response, 400, "limit and offset are whole numbers");
    return;
  }
  json entries = json::array();
  for (const VPXRankedGame& entry : store->top(limit, offset)) entries.push_back(entryJSON(entry));
  response.set_content(dumped(json{{"total", store->count()}, {"offset", offset}, {"entries", entries}}),
                       "application/json");
}

void VPXServer::State::getGame(const httplib::Request& request, httplib::Response& response) {
  const std::string id = request.matches[1];
  std::optional<std::vector<std::uint8_t>> bytes = isFingerprint(id) ? store->file(id) : std::nullopt;
  if (!bytes) {
    sayText(response, 404, "no such game");
    return;
  }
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

VPXServer::VPXServer(const VPXServerOptions& options) : mState(std::make_unique<State>()) {
  State& state = *mState;
  state.options = options;
  if (state.options.workers == 0) state.options.workers = std::max(1u, std::thread::hardware_concurrency());
  if (state.options.queue == 0) state.options.queue = 4 * state.options.workers;
  if (state.options.workFolder.empty()) state.options.workFolder = std::filesystem::temp_directory_path().string();
  state.store = openGameStore(options.database);
  const std::string verifier = state.options.verifier;
  const VPXVerifyLimits limits = state.options.limits;
  state.pool = std::make_unique<VPXVerifierPool>(
      [verifier, limits](const std::string& file) { return verifyApart(verifier, file, limits); },
      state.options.workers, state.options.queue);

  httplib::Server& http = state.http;
  http.new_task_queue = [] { return new httplib::ThreadPool(REQUEST_THREADS); };
  http.set_payload_max_length(VPX_SERVER_MAX_BODY);
  http.Post("/api/games", [&state](const httplib::Request& q, httplib::Response& r) { state.postGame(q, r); });
  http.Get("/api/top", [&state](const httplib::Request& q, httplib::Response& r) { state.getTop(q, r); });
  http.Get(R"(/api/games/([^/]+))", [&state](const httplib::Request& q, httplib::Response& r) { state.getGame(q, r); });
  http.Get("/", [&state](const httplib::Request&, httplib::Response& r) { state.getPage(r); });
  http.Get("/health", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok\n", "text/plain"); });
  http.Get("/metrics", [&state](const httplib::Request&, httplib::Response& r) { state.getMetrics(r); });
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
    if (r.status == 413) {
      state.countRefusal("too_large");
      sayText(r, 413, "the game file is larger than 8 MiB");
    } else if (r.body.empty()) {
      sayText(r, r.status, r.status == 404 ? "no such page" : "the request was refused");
    }
  });
  http.set_logger([&state](const httplib::Request& q, const httplib::Response& r) {
    std::lock_guard lock(state.metricsMutex);
    ++state.requests[{routeOf(q), r.status}];
  });
}

VPXServer::~VPXServer() {
  mState->http.stop();
}

int VPXServer::bind() {
  State& state = *mState;
  if (state.options.port == 0) return state.http.bind_to_any_port(state.options.host);
  return state.http.bind_to_port(state.options.host, state.options.port) ? state.options.port : -1;
}

void VPXServer::run() {
  mState->http.listen_after_bind();
}

void VPXServer::stop() {
  mState->http.stop();
}
