// Files of checked chunks on disk (rpl/rplchunks.h): read whole and written as they go, only ever
// as regular files of a sane size. A folder, a named pipe, a socket or a device is refused before
// anything is read or written, and nothing here ever waits on one (a pipe with nobody at its
// other end would keep the program waiting for ever, and /dev/zero never ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
