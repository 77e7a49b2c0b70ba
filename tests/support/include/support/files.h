// Files for tests: a fresh temporary folder that goes with its owner, a file read whole, and a
// process of its own holding a folder's lock.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// A folder of its own under the system's temporary folder, named vorplex-<what>-XXXXXX so that
// one left behind by a crash says which test made it; removed with all it holds when the owner
// goes. Tests side by side never share one.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& what) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("vorplex-" + what + "-XXXXXX")).string();
    // A test must not go on in a folder it did not get: a throw fails it where it stands.
    if (!::mkdtemp(pattern.data())) {
      throw std::runtime_error("cannot make a temporary folder " + pattern + ": " + std::strerror(errno));
    }
    mPath = pattern;
  }
  ~TemporaryFolder() {
    std::error_code code;
    std::filesystem::remove_all(mPath, code);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return mPath; }
  std::string string() const { return mPath.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }

 private:
  std::filesystem::path mPath;
};

// A temporary folder to give a program as XDG_DATA_HOME, with the game's own folder made in it.
class TemporaryDataHome : public TemporaryFolder {
 public:
  explicit TemporaryDataHome(const std::string& what) : TemporaryFolder(what) {
    std::filesystem::create_directories(gameFolder());
  }
  // Where the game keeps the hall of fame and its kept games.
  std::filesystem::path gameFolder() const { return path() / "vorplex"; }
  std::filesystem::path table() const { return gameFolder() / "highscores.txt"; }
};

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A text file's lines without their line feeds.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Another process holding the exclusive flock on a folder, as a second game stopped inside its
// store would, from construction until release() (or the owner's end). The child never holds it
// longer than its alarm, whatever the test does.
class FolderLockHolder {
 public:
  FolderLockHolder(const std::filesystem::path& folder, unsigned seconds) {
    int held[2], release[2];
    if (::pipe(held) != 0 || ::pipe(release) != 0) throw std::runtime_error("cannot make pipes");
    mPid = ::fork();
    if (mPid < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
    if (mPid == 0) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
      char c = 'x';
      if (::write(held[1], &c, 1) != 1) _exit(1);
      ::alarm(seconds);
      if (::read(release[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    ::close(held[1]);
    ::close(release[0]);
    mRelease = release[1];
    char c = 0;
    mHolding = ::read(held[0], &c, 1) == 1;
    ::close(held[0]);
  }
  ~FolderLockHolder() { release(); }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;

  // The child took the lock.
  bool holding() const { return mHolding; }
  // The child still holds it (it has not ended).
  bool stillHolding() const { return mPid > 0 && ::waitpid(mPid, nullptr, WNOHANG) == 0; }
  // Lets the lock go and waits for the child: true when it held the lock to the end and left well.
  bool release() {
    if (mPid <= 0) return false;
    const char c = 'x';
    const bool told = ::write(mRelease, &c, 1) == 1;
    ::close(mRelease);
    int status = 0;
    const bool ended = ::waitpid(mPid, &status, 0) == mPid;
    mPid = -1;
    return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t mPid = -1;
  int mRelease = -1;
  bool mHolding = false;
};
