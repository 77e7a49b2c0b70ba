// Any bytes as the player's hall of fame. In memory: a table the reader accepts must come back
// the same after being written out and read again. On disk, through the start-up path: whatever
// the bytes, they are never lost (the file is either kept as it was, or kept aside as
// highscores.txt.damaged with exactly these bytes) and the table played has its ten entries,
// best first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/dbg.h"
#include "hof/vpxscorefile.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One folder for the whole run, emptied for every input.
const fs::path& folder() {
  static const fs::path path = [] {
    char name[] = "/tmp/vorplex-scores-fuzz-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    return fs::path(name);
  }();
  return path;
}

const char* const STARTING_TABLE =
    "Ada\n90000\nBo\n80000\nCy\n70000\nDi\n60000\nEd\n50000\nFi\n40000\nGu\n30000\nHa\n20000\nIo\n10000\nJo\n5000\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::istringstream input(bytes);
  std::vector<VPXScoreEntry> entries;
  if (!readScoreEntries(input, entries)) {
    std::istringstream again(scoreFileText(entries));
    std::vector<VPXScoreEntry> reread;
    if (readScoreEntries(again, reread) || !(reread == entries)) std::abort();
  }

  for (const fs::directory_entry& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
  const fs::path table = folder() / "vorplex" / "highscores.txt";
  const fs::path starting = folder() / "starting.txt";
  std::ofstream(starting, std::ios::binary) << STARTING_TABLE;
  fs::create_directories(table.parent_path());
  std::ofstream(table, std::ios::binary) << bytes;

  std::vector<VPXScoreEntry> played;
  bool savesHere = false;
  try {
    played = loadScoreTable(table.string(), starting.string(), &savesHere);
  } catch (const DBGException&) {
    std::abort();  // only a damaged starting table may raise, and this one is whole
  }
  if (played.size() != 10) std::abort();
  for (std::size_t i = 1; i < played.size(); ++i) {
    if (played[i - 1].score < played[i].score) std::abort();
  }
  const fs::path aside = table.string() + ".damaged";
  if (readAll(fs::exists(aside) ? aside : table) != bytes) std::abort();
  return 0;
}
