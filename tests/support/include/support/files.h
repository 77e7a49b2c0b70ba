// Files for tests: a fresh temporary folder that goes with its owner, and a file read whole.
#pragma once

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
