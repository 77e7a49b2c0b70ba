// Files of checked chunks on disk (rpl/rplchunks.h): read whole and written as they go, only ever
// as regular files of a sane size. A folder, a named pipe, a socket or a device is refused before
// anything is read or written, and nothing here ever waits on one (a pipe with nobody at its
// other end would keep the program waiting for ever, and /dev/zero never ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Temporary files of a replacement carry this and six random characters after the target's
// name; those a killed program left are removed by rplRemoveStaleTemporaries.
inline constexpr const char* RPL_TEMPORARY_SUFFIX = ".tmp-";

// Replaces the file at path with bytes atomically: a temporary beside it (path +
// RPL_TEMPORARY_SUFFIX + six characters) is written, flushed to the disk, renamed over path, and
// the folder is flushed, so that a program killed at any moment leaves the old file or the new
// one, never a part. mode is the new file's permissions. false, with what went wrong in error
// (one line, naming the file), when it could not; nothing is then left behind.
bool rplReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error,
                    unsigned mode = 0644);
// Flushes the folder itself to the disk, so that renames and removals in it last.
void rplSyncFolder(const std::string& folder);
// Removes the temporaries of replacements a killed program left in folder: files named
// NAME + RPL_TEMPORARY_SUFFIX + six characters for which ofTarget(NAME) is true. Only ever called
// while nobody else may be replacing those files (under their lock).
void rplRemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& ofTarget);

// Reads the whole of the regular file at path, if it holds at most maxSize bytes. false, with
// what is wrong in error (one line, no full stop: "a folder, not a file", "too large: ..." or
// the system's own words), when it cannot.
bool rplReadFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes,
                 std::string& error);

// A file written from its start, a piece at a time, each piece going to the system at once (so
// that it survives the program being killed). A piece is written whole or not at all: when the
// system refuses part of one (a full disk), the file is cut back to where it was.
class RPLFileWriter {
 public:
  RPLFileWriter() = default;
  ~RPLFileWriter();
  RPLFileWriter(const RPLFileWriter&) = delete;
  RPLFileWriter& operator=(const RPLFileWriter&) = delete;

  // Makes path empty (or new) for writing. Refuses what is not a regular file.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return mFD >= 0; }
  // Writes bytes at the end of the file, at most maxSize in all.
  bool append(std::span<const std::uint8_t> bytes, std::size_t maxSize, std::string& error);
  // Bytes written so far.
  std::size_t size() const { return mSize; }
  bool close(std::string& error);

 private:
  int mFD = -1;
  std::size_t mSize = 0;
};
