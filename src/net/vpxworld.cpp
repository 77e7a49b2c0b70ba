// Talking to the shared hall of fame over libcurl. Every request is bounded in time and size: a
// server is anyone's, and what it answers is shown to the player only escaped and cut to a line.
#include "net/vpxworld.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include "dbg/dbg.h"

namespace {

// Long enough for any reason the server gives; a line under the table holds no more.
constexpr std::size_t MAX_REASON = 120;
// An answer to a sent game is an entry or one line: anything longer is not the server's.
constexpr std::size_t MAX_ANSWER_BYTES = 64 * 1024;

// libcurl's global set-up, once, before any thread uses it.
void initialiseCurl() {
  // A function-local static's initializer runs exactly once, even if threads race to it. The
  // VPXGameSender constructor calls this on the caller's thread, so the global set-up is done
  // before the worker starts.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// State for one request: the received body, its byte limit, and a flag telling a size refusal
// apart from other failures. It also holds the optional stop flag that progress polls.
struct Transfer {
  std::string body;
  std::size_t limit = 0;
  bool overLimit = false;
  const std::atomic<bool>* stop = nullptr;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Worked example: limit 65536, body 65000, chunk 1000 gives over limit. Returning fewer bytes
  // than offered makes libcurl fail with a write error, and the body keeps only the earlier
  // chunks.
  if (transfer.body.size() + length > transfer.limit) {
    transfer.overLimit = true;
    return 0;  // libcurl ends the transfer
  }
  transfer.body.append(data, length);
  return length;
}

// libcurl calls this periodically during a transfer. A nonzero return aborts it, so a set stop
// flag ends a request without waiting for the server.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Transfer& transfer = *static_cast<const Transfer*>(user);
  return transfer.stop && transfer.stop->load() ? 1 : 0;
}

// Owns one libcurl easy handle. A null handle means curl_easy_init failed, and each caller checks
// for it before use.
struct Easy {
  CURL* handle = nullptr;
  Easy() : handle(curl_easy_init()) {}
  ~Easy() {
    if (handle) curl_easy_cleanup(handle);
  }
  Easy(const Easy&) = delete;
  Easy& operator=(const Easy&) = delete;
};

// The common bounds of every request.
void bound(CURL* curl, Transfer& transfer, const VPXWorldTimeouts& timeouts) {
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // on a worker thread: no SIGALRM for the resolver
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeouts.totalSeconds);
  // Limits the request and any redirect to http and https.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Without this, libcurl never calls the progress callback and the stop flag would be ignored.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vorplex/1.0");
}

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string worldLine(const VPXWorldAnswer& answer) {
  switch (answer.kind) {
    case VPXWorldAnswer::ACCEPTED:
      return "world rank " + std::to_string(answer.rank);
    case VPXWorldAnswer::REFUSED: {
      // find_first_of gives npos when there is no line break, and substr then keeps the whole
      // reason.
      std::string reason = answer.reason.substr(0, answer.reason.find_first_of("\r\n"));
      reason = dbg::printable(reason);
      // Worked example: a 130-character reason becomes 117 characters plus "...", which is 120.
      if (reason.size() > MAX_REASON) reason = reason.substr(0, MAX_REASON - 3) + "...";
      // Covers a body that is empty or starts with a line break.
      if (reason.empty()) reason = "the server did not take the game";
      return reason;
    }
    case VPXWorldAnswer::UNREACHABLE:
      break;
  }
  return "the server could not be reached";
}

VPXWorldAnswer sendGameTo(const std::string& server, const std::vector<std::uint8_t>& game,
                          const VPXWorldTimeouts& timeouts, const std::atomic<bool>* stop) {
  initialiseCurl();
  VPXWorldAnswer answer;
  Easy easy;
  // The answer still holds its default, UNREACHABLE.
  if (!easy.handle) return answer;
  Transfer transfer;
  transfer.limit = MAX_ANSWER_BYTES;
  transfer.stop = stop;
  const std::string address = withoutTrailingSlash(server) + "/api/games";
  curl_easy_setopt(easy.handle, CURLOPT_URL, address.c_str());
  bound(easy.handle, transfer, timeouts);
  curl_easy_setopt(easy.handle, CURLOPT_POST, 1L);
  // libcurl does not copy these bytes, so game must live until perform returns. The explicit size
  // lets bytes of zero go out whole.
  curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(game.data()));
  curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(game.size()));
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  // A game is sent whole at once: no "100 continue" round trip first.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, headers);
  const CURLcode code = curl_easy_perform(easy.handle);
  // The header list is in use during perform and can be freed only after it.
  curl_slist_free_all(headers);
  // Every transport failure gives UNREACHABLE, including an answer over the size limit and a stop
  // abort.
  if (code != CURLE_OK) return answer;
  long status = 0;
  curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status == 200 || status == 201) {
    // With exceptions off, bad JSON yields a discarded value that is_object rejects. A 200 or 201
    // without a positive integer rank stays UNREACHABLE.
    const nlohmann::json entry = nlohmann::json::parse(transfer.body, nullptr, false);
    if (entry.is_object() && entry.contains("rank") && entry["rank"].is_number_integer() &&
        entry["rank"].get<std::int64_t>() > 0) {
      answer.kind = VPXWorldAnswer::ACCEPTED;
      answer.rank = entry["rank"].get<std::int64_t>();
    }
    return answer;
  }
  // The server's refusals of the game itself (not taken, too large, busy): its line says why.
  if ((400 <= status && status < 500) || status == 503) {
    answer.kind = VPXWorldAnswer::REFUSED;
    answer.reason = transfer.body;
  }
  return answer;
}

VPXGameSender::VPXGameSender(std::string server, VPXWorldTimeouts timeouts)
    : mServer(std::move(server)), mTimeouts(timeouts) {
  initialiseCurl();
}

// Setting stopping under the lock makes the worker's wait return. A request in flight sees the
// flag through progress and aborts, so join does not wait for the server.
VPXGameSender::~VPXGameSender() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
    mQueue.clear();
  }
  mWake.notify_one();
  if (mThread.joinable()) mThread.join();
}

void VPXGameSender::send(std::vector<std::uint8_t> game) {
  std::lock_guard<std::mutex> lock(mMutex);
  mQueue.push_back(std::move(game));
  // The thread starts on the first send only. Starting it under the lock keeps it to one thread.
  if (!mThread.joinable()) mThread = std::thread([this] { work(); });
  mWake.notify_one();
}

std::vector<VPXWorldAnswer> VPXGameSender::poll() {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<VPXWorldAnswer> answers;
  // The swap hands over every answer so far and leaves mAnswers empty.
  answers.swap(mAnswers);
  return answers;
}

bool VPXGameSender::busy() {
  std::lock_guard<std::mutex> lock(mMutex);
  // mSending covers a game that has left the queue but has no answer yet.
  return mSending || !mQueue.empty();
}

void VPXGameSender::work() {
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    mWake.wait(lock, [this] { return mStopping.load() || !mQueue.empty(); });
    if (mStopping) return;
    const std::vector<std::uint8_t> game = std::move(mQueue.front());
    mQueue.pop_front();
    mSending = true;
    // The lock is released for the network call, so send, poll and busy never wait on the server.
    lock.unlock();
    const VPXWorldAnswer answer = sendGameTo(mServer, game, mTimeouts, &mStopping);
    lock.lock();
    mSending = false;
    // Once stopping, the answer is dropped, because the sender is being destroyed.
    if (!mStopping) mAnswers.push_back(answer);
  }
}

bool isWebAddress(const std::string& text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

bool fetchFrom(const std::string& address, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
               std::string& error, const VPXWorldTimeouts& timeouts) {
  initialiseCurl();
  bytes.clear();
  Easy easy;
  if (!easy.handle) {
    error = "cannot start a transfer";
    return false;
  }
  Transfer transfer;
  transfer.limit = maxBytes;
  curl_easy_setopt(easy.handle, CURLOPT_URL, address.c_str());
  bound(easy.handle, transfer, timeouts);
  // Unlike sendGameTo, a fetch follows redirects, up to five.
  curl_easy_setopt(easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_MAXREDIRS, 5L);
  const CURLcode code = curl_easy_perform(easy.handle);
  // Tested before code, because an oversize body surfaces as a write error and this message says
  // more.
  if (transfer.overLimit) {
    error = "larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  if (code != CURLE_OK) {
    error = curl_easy_strerror(code);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    error = "the server answered " + std::to_string(status);
    return false;
  }
  bytes.assign(transfer.body.begin(), transfer.body.end());
  return true;
}
