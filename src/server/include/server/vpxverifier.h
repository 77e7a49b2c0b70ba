// Verifying a sent game apart from the server: `vorplex --verify FILE` in a child process of its
// own, limited in processor time and memory and stopped after a wall-clock time, so that a
// hostile file costs one refusal and never the process that answers requests. A bounded pool of
// such verifiers with a bounded queue in front of it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct VPXVerifyLimits {
  int cpuSeconds = 30;
  // The child's address space; 0 for none (builds with AddressSanitizer never set one: its
  // shadow memory alone is far beyond any sane limit).
  std::uint64_t memoryBytes = std::uint64_t{1} << 30;
  double wallSeconds = 60.0;
};

enum class VPXVerdictKind {
  VERIFIED,   // the game holds
  DOES_NOT_HOLD,  // the verifier said why not
  TIMED_OUT,      // stopped after the wall-clock time
  OVER_LIMITS,    // ended without an answer: a limit reached, or a crash
  NOT_STARTED,    // could not be started: the server's fault, not the game's
};

struct VPXVerdict {
  VPXVerdictKind kind = VPXVerdictKind::NOT_STARTED;
  // VERIFIED: the verifier's line; otherwise why, one line without the file's name.
  std::string line;
  double seconds = 0.0;
};

// Runs `program --verify file` with the limits and waits for it.
VPXVerdict verifyApart(const std::string& program, const std::string& file, const VPXVerifyLimits& limits);

// One verifier per worker; at most queueCapacity files waiting beyond those being verified.
class VPXVerifierPool {
 public:
  using Verify = std::function<VPXVerdict(const std::string& file)>;
  VPXVerifierPool(Verify verify, std::size_t workers, std::size_t queueCapacity);
  ~VPXVerifierPool();
  VPXVerifierPool(const VPXVerifierPool&) = delete;
  VPXVerifierPool& operator=(const VPXVerifierPool&) = delete;

  // The verdict to come, or nothing when the queue is full.
  std::optional<std::future<VPXVerdict>> submit(const std::string& file);
  std::size_t waiting() const;
  std::size_t verifying() const;
  std::size_t workers() const { return mThreads.size(); }
  std::size_t queueCapacity() const { return mCapacity; }

 private:
  struct Job {
    std::string file;
    std::promise<VPXVerdict> verdict;
  };
  void work();

  Verify mVerify;
  std::size_t mCapacity;
  mutable std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<Job> mQueue;
  std::size_t mBusy = 0;
  bool mStopping = false;
  std::vector<std::thread> mThreads;
};
