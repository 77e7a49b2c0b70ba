#include "server/vpxverifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// More than any verifier says: the rest is not read (and the child is not held up by a full pipe).
constexpr std::size_t MAX_OUTPUT = 64 * 1024;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The last line of the output that the verifier wrote as its answer.
std::string answerLine(const std::string& output) {
  std::string last;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    if (line.rfind("verified: ", 0) == 0 || line.rfind("vorplex: ", 0) == 0) last = line;
    at = end + 1;
  }
  return last;
}

// "vorplex: cannot verify FILE: why" and "vorplex: FILE does not hold: why" said of the game
// rather than of a temporary file the sender never saw.
std::string withoutFile(std::string line, const std::string& file) {
  if (line.rfind("vorplex: ", 0) == 0) line.erase(0, 9);
  const std::size_t at = line.find(file);
  if (at != std::string::npos) line.replace(at, file.size(), "the game");
  return line;
}

}  // namespace

VPXVerdict verifyApart(const std::string& program, const std::string& file, const VPXVerifyLimits& limits) {
  const Clock::time_point start = Clock::now();
  VPXVerdict verdict;
  // Everything the child needs is made before the fork: after it, a thread of this process may
  // hold any lock, so the child calls nothing but the system.
  const std::string option = "--verify";
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(option.c_str()),
                             const_cast<char*>(file.c_str()), nullptr};
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    verdict.line = std::string("cannot make a pipe: ") + std::strerror(errno);
    return verdict;
  }
  const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
  const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
  const rlimit noCore{0, 0};
  sigset_t none;
  sigemptyset(&none);

  const pid_t child = ::fork();
  if (child < 0) {
    verdict.line = std::string("cannot start a verifier: ") + std::strerror(errno);
    ::close(output[0]);
    ::close(output[1]);
    return verdict;
  }
  if (child == 0) {
    // A group of its own, so that a timeout stops all it may have started.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (limits.memoryBytes != 0 && !ADDRESS_SANITIZER) ::setrlimit(RLIMIT_AS, &memory);
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(output[1], 1) < 0 || ::dup2(output[1], 2) < 0) _exit(127);
    // The server's sockets and files are none of the verifier's business.
    ::close_range(3, ~0u, 0);
    ::execve(program.c_str(), arguments, environ);
    _exit(127);
  }
  ::close(output[1]);

  std::string text;
  bool timedOut = false;
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits.wallSeconds));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd wait{output[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its end: it has ended
    if (text.size() < MAX_OUTPUT) text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  if (timedOut) ::kill(-child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  verdict.seconds = since(start);

  const std::string line = answerLine(text);
  if (timedOut) {
    verdict.kind = VPXVerdictKind::TIMED_OUT;
    verdict.line = "the game took longer to verify than the server allows";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && line.rfind("verified: ", 0) == 0) {
    verdict.kind = VPXVerdictKind::VERIFIED;
    verdict.line = line;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && line.rfind("vorplex: ", 0) == 0) {
    verdict.kind = VPXVerdictKind::DOES_NOT_HOLD;
    verdict.line = withoutFile(line, file);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    verdict.kind = VPXVerdictKind::NOT_STARTED;
    verdict.line = "cannot start the verifier " + program;
  } else if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    verdict.kind = VPXVerdictKind::OVER_LIMITS;
    verdict.line = "the game took more processor time to verify than the server allows";
  } else {
    // Out of memory shows as an abort or a throw as often as anything: all the same to the sender.
    verdict.kind = VPXVerdictKind::OVER_LIMITS;
    verdict.line = "the verification stopped without an answer (beyond the server's limits)";
  }
  return verdict;
}

VPXVerifierPool::VPXVerifierPool(Verify verify, std::size_t workers, std::size_t queueCapacity)
    : mVerify(std::move(verify)), mCapacity(queueCapacity) {
  if (workers == 0) workers = 1;
  for (std::size_t i = 0; i < workers; ++i) mThreads.emplace_back([this] { work(); });
}

VPXVerifierPool::~VPXVerifierPool() {
  {
    std::lock_guard lock(mMutex);
    mStopping = true;
  }
  mWake.notify_all();
  for (std::thread& thread : mThreads) thread.join();
}

std::optional<std::future<VPXVerdict>> VPXVerifierPool::submit(const std::string& file) {
  std::lock_guard lock(mMutex);
  // A free verifier takes the job at once; beyond them, the queue holds what it may.
  if (mStopping || mQueue.size() >= mCapacity + (mThreads.size() - mBusy)) return std::nullopt;
  Job job{file, {}};
  std::future<VPXVerdict> verdict = job.verdict.get_future();
  mQueue.push_back(std::move(job));
  mWake.notify_one();
  return verdict;
}

std::size_t VPXVerifierPool::waiting() const {
  std::lock_guard lock(mMutex);
  return mQueue.size();
}

std::size_t VPXVerifierPool::verifying() const {
  std::lock_guard lock(mMutex);
  return mBusy;
}

void VPXVerifierPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mMutex);
      mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
      if (mQueue.empty()) return;
      job = std::move(mQueue.front());
      mQueue.pop_front();
      ++mBusy;
    }
    VPXVerdict verdict;
    try {
      verdict = mVerify(job.file);
    } catch (const std::exception& e) {
      verdict.kind = VPXVerdictKind::NOT_STARTED;
      verdict.line = e.what();
    }
    {
      std::lock_guard lock(mMutex);
      --mBusy;
    }
    job.verdict.set_value(std::move(verdict));
  }
}
