#include "rpl/rplfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// What a file that is not a regular one is, in words.
std::string notAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a named pipe, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  return "not a regular file";
}

std::string tooLarge(std::size_t maxSize) {
  return "too large (a record is at most " + std::to_string(maxSize >> 20) + " MiB)";
}

}  // namespace

bool rplReadFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes,
                 std::string& error) {
  bytes.clear();
  // Not blocking: opening a named pipe would otherwise wait for a writer before fstat could
  // tell what it is.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = false;
  if (::fstat(fd, &status) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = notAFile(status.st_mode);
  } else if (static_cast<std::uint64_t>(status.st_size) > maxSize) {
    error = tooLarge(maxSize);
  } else {
    // Up to one byte beyond the limit, in case the file grows while it is read.
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t have = 0;
    ok = true;
    while (have < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = std::strerror(errno);
        ok = false;
        break;
      }
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
      if (have > maxSize) {
        error = tooLarge(maxSize);
        ok = false;
        break;
      }
      if (have == bytes.size()) bytes.resize(bytes.size() + 4096);
    }
    bytes.resize(ok ? have : 0);
  }
  ::close(fd);
  return ok;
}

RPLFileWriter::~RPLFileWriter() {
  if (mFD >= 0) ::close(mFD);
}

bool RPLFileWriter::open(const std::string& path, std::string& error) {
  if (mFD >= 0) {
    error = "already open";
    return false;
  }
  // Asked before opening: opening would empty a device or wait on a pipe.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    error = notAFile(status.st_mode);
    return false;
  }
  // Not blocking, in case a pipe took the file's place since: without a reader its open fails.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = ::fstat(fd, &status) != 0 ? std::strerror(errno) : notAFile(status.st_mode);
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  mFD = fd;
  mSize = 0;
  return true;
}

bool RPLFileWriter::append(std::span<const std::uint8_t> bytes, std::size_t maxSize, std::string& error) {
  if (mFD < 0) {
    error = "not open";
    return false;
  }
  if (bytes.size() > maxSize || mSize > maxSize - bytes.size()) {
    error = "the record is full (" + std::to_string(maxSize >> 20) + " MiB)";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(mFD, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? std::strerror(errno) : "nothing written";
      // Back to the end of the last whole piece, so that the file never ends inside one.
      if (::ftruncate(mFD, static_cast<off_t>(mSize)) == 0) ::lseek(mFD, static_cast<off_t>(mSize), SEEK_SET);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  mSize += bytes.size();
  return true;
}

bool RPLFileWriter::close(std::string& error) {
  if (mFD < 0) return true;
  const int fd = mFD;
  mFD = -1;
  if (::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

namespace {
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}
}  // namespace

void rplSyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool rplReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error, unsigned mode) {
  const std::string folder = folderOf(path);
  std::string temporary = path + RPL_TEMPORARY_SUFFIX + "XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp makes it private; what replaces a file is as readable as the file was meant to be.
  ::fchmod(fd, static_cast<mode_t>(mode));
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) error = "cannot write " + temporary + ": " + std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temporary + ": " + std::strerror(errno);
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + path + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself only lasts once the folder is on the disk.
  rplSyncFolder(folder);
  return true;
}

void rplRemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& ofTarget) {
  const std::size_t suffix = std::strlen(RPL_TEMPORARY_SUFFIX);
  std::error_code code;
  std::filesystem::directory_iterator it(folder, code);
  if (code) return;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    // NAME.tmp-XXXXXX: the suffix six characters before the end.
    if (name.size() < suffix + 6) continue;
    const std::size_t at = name.size() - 6 - suffix;
    if (name.compare(at, suffix, RPL_TEMPORARY_SUFFIX) != 0) continue;
    if (ofTarget(name.substr(0, at))) std::filesystem::remove(entry.path(), code);
  }
}
