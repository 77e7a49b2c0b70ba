/*
 * Keeps the hall of fame and shows it on the scoring screen. loadScoreTable finds the player's
 * file and reads and checks it, falling back to the starting data file; it also decides whether
 * the player's file may be written, which fSavesScores then controls for every later save. Each
 * save writes a temporary file and renames it over the table. openScore creates the stars, the
 * table rows and the name-entry widgets, then a four-state machine (idle, table, input, ended).
 * Begin events leave idle, frame events draw, and Return in the input state enters the typed name
 * with the game's score and shows the table. closeScore takes everything down in reverse.
 */
#include "screens/vpxscore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "platform/egcdatafiles.h"
#include "platform/egcplatform.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "rnd/rnd.h"
#include "screens/vpxscroll.h"
#include "vpxtimedmachine.h"

DBG_SOURCE("vpxscore");

namespace {

// The same file name is used for the player's table and for the starting table among the game's
// data files.
constexpr const char* SCORE_FILE_NAME = "highscores.txt";
// Stands in for a name left empty.
constexpr const char* ANONYMOUS = "Anonymous";
// The longest name line the reader takes, and how much of a score line's rest it skips.
constexpr std::size_t MAX_LINE_LENGTH = 255;
// Temporary files of a rewrite carry this after the file's name; stale ones from a killed
// program are removed at the next start.
constexpr const char* TEMPORARY_SUFFIX = ".tmp-";

// A star's phase runs from 0 to PI; TWO_PI bounds its angle.
constexpr double PI = 3.141592654;
constexpr double TWO_PI = 6.283185308;

constexpr EGLColor SCORE_BACKGROUND = 0xFF202040;
constexpr EGLColor ROW_COLOR = 0xFFFF0000;
constexpr EGLColor TITLE_COLOR = 0xFF00FF00;
constexpr EGLColor INPUT_COLOR = 0xFF00FF00;

// The rank column at minus half the table's width, the name 100 to its right, the points 600
// further.
constexpr float TABLE_WIDTH = 900.0f;
// The columns work out to x = -450 for the rank, -350 for the name and 250 for the points.
constexpr float RANK_X = -TABLE_WIDTH / 2.0f;
constexpr float NAME_X = RANK_X + 100.0f;
constexpr float POINTS_X = NAME_X + 600.0f;
// The plate reaches this far beyond what it backs on every side together.
constexpr float PLATE_MARGIN = 40.0f;

// The number of stars openScore creates.
constexpr std::size_t STAR_COUNT = 40;

// Flushed so the message is seen at once, even if the program ends soon after.
void say(const std::string& line) {
  std::fprintf(stderr, "Vorplex: %s\n", line.c_str());
  std::fflush(stderr);
}

std::string systemError() {
  return std::strerror(errno);
}

EGL* egl() {
  return graphicsEGL();
}

// For example, 3 gives "3." and 1200 gives "1200p.".
std::string rankText(std::int32_t rank) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.", rank);
  return text;
}

std::string pointsText(std::int32_t score) {
  char text[32];
  std::snprintf(text, sizeof text, "%dp.", score);
  return text;
}

}  // namespace

// googletest looks up a function with this name to print an entry in failure messages.
void PrintTo(const VPXScoreEntry& entry, std::ostream* out) {
  *out << '"' << entry.name << "\": " << entry.score;
}

// ---- The file ---------------------------------------------------------------------------------

std::string scoreFilePath() {
  // XDG_DATA_HOME is used only when it is absolute; otherwise HOME, or failing that the account's
  // home folder from the password database.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::filesystem::path folder;
  if (dataHome && dataHome[0] == '/') {
    folder = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      // Without HOME the account's own home folder is the player's; a relative path would put
      // the hall of fame wherever the game happened to be started.
      const struct passwd* account = getpwuid(getuid());
      home = (account && account->pw_dir && account->pw_dir[0] == '/') ? account->pw_dir : nullptr;
    }
    // No absolute folder at all gives an empty path, which loadScoreTable treats as "do not save".
    if (!home) return "";
    folder = std::filesystem::path(home) / ".local" / "share";
  }
  // For example, with HOME=/home/p and no XDG_DATA_HOME the result is
  // /home/p/.local/share/vorplex/highscores.txt.
  return (folder / "vorplex" / SCORE_FILE_NAME).string();
}

// Reads exactly SCORE_RECORD_COUNT pairs of lines, a name and then a score, and ignores anything
// after them. Returns null on success, or otherwise the text of the check that failed, for use in
// messages.
const char* readScoreEntries(std::istream& file, std::vector<VPXScoreEntry>& entries) {
  entries.clear();
  while (entries.size() < SCORE_RECORD_COUNT) {
    VPXScoreEntry entry;
    std::getline(file, entry.name);
    // Every CR at the end goes, not just one: a name that kept one would lose it the next time
    // the table is saved and read.
    while (!entry.name.empty() && entry.name.back() == '\r') entry.name.pop_back();
    // Skips leading whitespace and reads a signed integer. The rest of that line is discarded
    // below.
    file >> entry.score;
    // A failure before the end of the stream means the text was not a number; at the end of the
    // stream it is a short file.
    const bool notANumber = file.fail() && !file.eof();
    // Skipping stops at the newline or after 255 characters. Reaching the end here sets eof, so
    // the last score line must end with a newline.
    file.ignore(MAX_LINE_LENGTH, '\n');
    if (file.eof()) return "!file.eof()";
    if (notANumber) return "\"Score is a number.\" && !file.fail()";
    // A name longer than 255 characters is rejected rather than cut short.
    if (entry.name.size() > MAX_LINE_LENGTH) return "\"Name fits its line.\" && (name.size() <= 255)";
    entries.push_back(entry);
  }
  return nullptr;
}

// For the starting table only. Any failure is raised as an assertion instead of being returned.
std::vector<VPXScoreEntry> readScoreFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  DBG_ASSERT("Image file open successfully." && file.is_open());
  std::vector<VPXScoreEntry> entries;
  const char* failure = readScoreEntries(file, entries);
  if (failure) dbg::raise(dbg::ASSERTION_TITLE, failure, dbgSourceName, __LINE__);
  return entries;
}

// Writes the format that readScoreEntries reads: a name line, then a score line, with no trailing
// text.
std::string scoreFileText(const std::vector<VPXScoreEntry>& entries) {
  std::string text;
  for (const VPXScoreEntry& entry : entries) text += entry.name + "\n" + std::to_string(entry.score) + "\n";
  return text;
}

namespace {
// Continues after partial writes and retries after EINTR. A write of zero bytes counts as a
// failure, so the loop cannot spin.
bool writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

// Creates the folder if needed, then writes a unique temporary file beside the target, syncs it
// and renames it over the target. A reader sees either the old table or the new one, never a
// partial one.
bool writeScoreFile(const std::string& path, const std::vector<VPXScoreEntry>& entries, std::string& error) {
  DBG_ASSERT_TEXT(SCORE_RECORD_COUNT == entries.size(), "fSCORE_RECORD_COUNT == fScoreRecordVector.size()");
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }

  // Kept in the same folder, so the rename stays within one file system. mkstemp replaces the six
  // X characters.
  std::string temporary = path + TEMPORARY_SUFFIX + "XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create a file in " + folder.string() + ": " + systemError();
    return false;
  }
  // mkstemp makes it private; the table is as readable as any other file of the player's.
  ::fchmod(fd, 0644);
  const std::string text = scoreFileText(entries);
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  // Only the first error is recorded; a later close failure does not overwrite it.
  if (!ok) error = "cannot write " + temporary + ": " + systemError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + temporary + ": " + systemError();
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = "cannot replace " + path + ": " + systemError();
  }
  // No temporary file is left beside the table after a failure.
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is only durable once the folder is on the disk.
  int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFD >= 0) {
    ::fsync(folderFD);
    ::close(folderFD);
  }
  return true;
}

// Sorts from highest to lowest. The sort is stable, so among equal scores the entry already in the
// table stays above a new one.
void sortScoreEntries(std::vector<VPXScoreEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const VPXScoreEntry& a, const VPXScoreEntry& b) { return a.score > b.score; });
}

// Adds one entry and drops the lowest, so the size stays the same. For example, with 500, 300, 100
// and a new 100, the sort gives 500, 300, 100 (old), 100 (new), and the new one is dropped.
std::vector<VPXScoreEntry> enterScore(std::vector<VPXScoreEntry> entries, const std::string& name,
                                      std::int32_t score) {
  VPXScoreEntry entry{name.empty() ? std::string(ANONYMOUS) : name, score};
  // A line break (or any control character) in a name would split its record in two.
  for (char& c : entry.name) {
    // Tabs and line breaks become spaces. Bytes of 128 and above, such as UTF-8, are kept.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  entries.push_back(entry);
  sortScoreEntries(entries);
  entries.pop_back();
  return entries;
}

namespace {
// Removes only names made of the table's own name, the suffix and exactly six more characters, the
// shape mkstemp produces.
void removeStaleTemporaries(const std::filesystem::path& target) {
  std::error_code code;
  const std::string prefix = target.filename().string() + TEMPORARY_SUFFIX;
  std::filesystem::directory_iterator it(target.parent_path(), code);
  if (code) return;
  for (const std::filesystem::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
      std::filesystem::remove(entry.path(), code);
    }
  }
}

// A damaged table is never deleted: the first free name of path.damaged, path.damaged.1, ...
std::string asideName(const std::string& path) {
  std::string aside = path + ".damaged";
  std::error_code code;
  // For example, when path.damaged and path.damaged.1 already exist, the result is path.damaged.2.
  for (int n = 1; std::filesystem::exists(aside, code); ++n) aside = path + ".damaged." + std::to_string(n);
  return aside;
}
}  // namespace

// Returns the entries sorted. *savesHere is set to false only when the file found at path must
// stay untouched.
std::vector<VPXScoreEntry> loadScoreTable(const std::string& path, const std::string& startingPath,
                                          bool* savesHere) {
  if (savesHere) *savesHere = true;
  // Play on the starting table and never write at path: what is there must not be lost.
  auto startingTableOnly = [&] {
    if (savesHere) *savesHere = false;
    std::vector<VPXScoreEntry> starting = readScoreFile(startingPath);
    sortScoreEntries(starting);
    return starting;
  };
  if (path.empty()) {
    say("no folder for the hall of fame (neither XDG_DATA_HOME nor a home folder); it is not saved.");
    return startingTableOnly();
  }
  // Clears leftovers of a rewrite that was interrupted, before the file itself is looked at.
  removeStaleTemporaries(path);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(path, code);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A folder, a pipe or a device: reading could wait for ever and writing would replace it.
    say("the hall of fame " + path + " is not a file; it is left as it is and the starting table is used.");
    return startingTableOnly();
  }
  if (std::filesystem::exists(status)) {
    std::ifstream file(path, std::ios::binary);
    if (file.is_open()) {
      std::vector<VPXScoreEntry> entries;
      const char* failure = readScoreEntries(file, entries);
      file.close();
      // A readable, undamaged file is used as it is, only sorted.
      if (!failure) {
        sortScoreEntries(entries);
        return entries;
      }
      // A damaged file is renamed aside, and the code then continues to write a fresh starting
      // table at path.
      const std::string aside = asideName(path);
      if (::rename(path.c_str(), aside.c_str()) == 0) {
        say("the hall of fame " + path + " is damaged (" + failure + "); it is kept as " + aside +
            " and the starting table is used.");
      } else {
        say("the hall of fame " + path + " is damaged (" + failure + ") and cannot be moved aside (" +
            systemError() + "); the starting table is used.");
        // Writing over it would lose it: play on the starting table without saving here.
        return startingTableOnly();
      }
    } else {
      say("cannot read the hall of fame " + path + " (" + systemError() + "); the starting table is used.");
      // It may only be unreadable for now; replacing it would lose it for good.
      return startingTableOnly();
    }
  }
  // Reached when no file existed or the damaged one was moved aside: the starting table becomes
  // the player's file.
  std::vector<VPXScoreEntry> entries = readScoreFile(startingPath);
  sortScoreEntries(entries);
  std::string error;
  // A failed write is only reported. savesHere stays true, so later saves try again.
  if (!writeScoreFile(path, entries, error)) say("cannot save the hall of fame: " + error);
  return entries;
}

// ---- The table ---------------------------------------------------------------------------------

namespace {

// One row of the table on screen.
struct VPXScoreRecord {
  // One-based rank, used to build the rank label.
  std::int32_t rank = 0;
  EGLTransform* rankTranslation = nullptr;
  EGLTransform* nameTranslation = nullptr;
  EGLTransform* pointsTranslation = nullptr;
  EGLLabel* rankLabel = nullptr;
  EGLLabel* nameLabel = nullptr;
  EGLLabel* pointsLabel = nullptr;

  // All three transforms and labels must be open.
  bool invariant() const {
    return rankTranslation && nameTranslation && pointsTranslation && rankLabel && nameLabel && pointsLabel;
  }
};

// A sprite of the plate picture stretched behind what it backs.
class VPXPlate {
 public:
  // The scale is the backed size plus the margin. For example, a 900 by 500 area gets a plate
  // scaled 940 by 540.
  VPXPlate(EGLVector position, EGLVector size) {
    mSprite = openSprite(spriteType(PLATE_SPRITE), 0, 0);
    mScale = openScaling(egl(), EGLVector{size.x + PLATE_MARGIN, size.y + PLATE_MARGIN});
    mTranslation = openTranslation(egl(), position);
    DBG_ASSERT(invariant());
  }
  ~VPXPlate() {
    closeSprite(mSprite);
    egl()->closeTransform(mScale);
    egl()->closeTransform(mTranslation);
  }
  VPXPlate(const VPXPlate&) = delete;
  VPXPlate& operator=(const VPXPlate&) = delete;
  bool invariant() const { return mSprite && mScale && mTranslation; }
  void draw() {
    DBG_ASSERT(invariant());
    // Pushed in the same order as the menu items: scale first, then translation.
    egl()->pushTransform(mScale);
    egl()->pushTransform(mTranslation);
    mSprite->draw();
    egl()->popTransform();
    egl()->popTransform();
  }

 private:
  EGLSprite* mSprite = nullptr;
  EGLTransform* mScale = nullptr;
  EGLTransform* mTranslation = nullptr;
};

std::string fScoreFilePath;
bool fSavesScores = true;  // false when the file found must be left as it is
// Sorted, and parallel to fScoreRecordVector: index i is rank i + 1.
std::vector<VPXScoreEntry> fScoreEntries;
std::vector<VPXScoreRecord*> fScoreRecordVector;
EGLLabel* fTitle = nullptr;
EGLTransform* fRowTransform = nullptr;
VPXPlate* fTablePlate = nullptr;

// Each label gets a fixed x offset. The row's y comes from fRowTransform when the row is drawn.
VPXScoreRecord* createRecord(std::int32_t rank, const VPXScoreEntry& entry) {
  VPXScoreRecord* record = new VPXScoreRecord;
  DBG_ASSERT(record);
  record->rank = rank;
  record->rankTranslation = openTranslation(egl(), EGLVector{RANK_X, 0.0f});
  record->nameTranslation = openTranslation(egl(), EGLVector{NAME_X, 0.0f});
  record->pointsTranslation = openTranslation(egl(), EGLVector{POINTS_X, 0.0f});
  EGLFont* rowFont = font(SMALL_FONT);
  EGLBlender* blender = egl()->blender(ALPHA_BLENDING);
  record->rankLabel = openLabel(egl(), rowFont, blender, rankText(rank), 0.0f, 0.5f, ROW_COLOR);
  record->nameLabel = openLabel(egl(), rowFont, blender, entry.name, 0.0f, 0.5f, ROW_COLOR);
  record->pointsLabel = openLabel(egl(), rowFont, blender, pointsText(entry.score), 0.0f, 0.5f, ROW_COLOR);
  DBG_ASSERT(record->invariant());
  return record;
}

// Closes in the reverse order of createRecord.
void deleteRecord(VPXScoreRecord* record) {
  DBG_ASSERT(record);
  DBG_ASSERT(record->invariant());
  closeLabel(record->pointsLabel);
  closeLabel(record->nameLabel);
  closeLabel(record->rankLabel);
  egl()->closeTransform(record->pointsTranslation);
  egl()->closeTransform(record->nameTranslation);
  egl()->closeTransform(record->rankTranslation);
  delete record;
}

// Draws one label under its own transform, inside whatever transforms are already pushed.
void drawPart(EGLTransform* translation, EGLLabel* label) {
  egl()->pushTransform(translation);
  label->draw();
  egl()->popTransform();
}

}  // namespace

void openScoreTable() {
  DBG_ASSERT(!scoreTableInvariant());
  DBG_ASSERT(fScoreRecordVector.empty());
  fScoreFilePath = scoreFilePath();
  // Only the starting table, one of the game's data files, can make this fail: name it.
  const std::string startingPath = egcFindDataFile(SCORE_FILE_NAME);
  // The table's size decides how many rows are built below.
  fScoreEntries = egcReadDataFile(startingPath, [&] { return loadScoreTable(fScoreFilePath, startingPath, &fSavesScores); });
  // One row per entry, ranks counted from 1.
  for (std::size_t i = 0; i < fScoreEntries.size(); ++i) {
    fScoreRecordVector.push_back(createRecord(static_cast<std::int32_t>(i + 1), fScoreEntries[i]));
  }
  fTitle = openLabel(egl(), font(LARGE_FONT), egl()->blender(ALPHA_BLENDING), "Hall of fame", 0.5f, 0.5f,
                     TITLE_COLOR);
  fRowTransform = openTranslation(egl(), EGLVector{0.0f, 0.0f});
  float rowsHeight = 0.0f;
  // The plate covers the title and every row, and is at least TABLE_WIDTH wide.
  for (VPXScoreRecord* record : fScoreRecordVector) rowsHeight += record->pointsLabel->height();
  fTablePlate = new VPXPlate(EGLVector{0.0f, 0.0f}, EGLVector{std::max(fTitle->width(), TABLE_WIDTH),
                                                              fTitle->height() + rowsHeight});
  DBG_ASSERT(fTablePlate);
  DBG_ASSERT(scoreTableInvariant());
}

void closeScoreTable() {
  DBG_ASSERT(scoreTableInvariant());
  for (VPXScoreRecord* record : fScoreRecordVector) deleteRecord(record);
  fScoreRecordVector.clear();
  fScoreEntries.clear();
  closeLabel(fTitle);
  fTitle = nullptr;
  egl()->closeTransform(fRowTransform);
  fRowTransform = nullptr;
  delete fTablePlate;
  fTablePlate = nullptr;
}

bool scoreTableInvariant() {
  // The table counts as open only with a full set of rows.
  return fScoreRecordVector.size() == SCORE_RECORD_COUNT && fTitle && fRowTransform && fTablePlate;
}

// The rows are reused; only their texts change. The new list is saved unless the file found was to
// be left alone.
void updateScoreTable(const std::string& name, std::int32_t score) {
  DBG_ASSERT(scoreTableInvariant());
  fScoreEntries = enterScore(fScoreEntries, name, score);
  for (std::size_t i = 0; i < SCORE_RECORD_COUNT; ++i) {
    VPXScoreRecord* record = fScoreRecordVector[i];
    record->rank = static_cast<std::int32_t>(i + 1);
    record->rankLabel->setText(rankText(record->rank));
    record->nameLabel->setText(fScoreEntries[i].name);
    record->pointsLabel->setText(pointsText(fScoreEntries[i].score));
  }
  std::string error;
  if (!fSavesScores) {
    say("the new entry is not saved: the hall of fame " + fScoreFilePath + " was left as it was found.");
  } else if (!writeScoreFile(fScoreFilePath, fScoreEntries, error)) {
    say("cannot save the hall of fame: " + error);
  }
}

void drawScoreTable() {
  DBG_ASSERT(scoreTableInvariant());
  fTablePlate->draw();
  float rowsHeight = 0.0f;
  for (VPXScoreRecord* record : fScoreRecordVector) rowsHeight += record->pointsLabel->height();
  const float titleHeight = fTitle->height();
  // Every row is taken to be as tall as the first.
  const float rowHeight = fScoreRecordVector.front()->pointsLabel->height();
  // The title and the rows together are centred on y = 0.
  float y = (titleHeight + rowsHeight) / 2.0f - titleHeight / 2.0f;
  changeTranslation(egl(), fRowTransform, EGLVector{0.0f, y});
  drawPart(fRowTransform, fTitle);
  y -= titleHeight / 2.0f + rowHeight / 2.0f;
  for (VPXScoreRecord* record : fScoreRecordVector) {
    changeTranslation(egl(), fRowTransform, EGLVector{0.0f, y});
    egl()->pushTransform(fRowTransform);
    drawPart(record->rankTranslation, record->rankLabel);
    drawPart(record->nameTranslation, record->nameLabel);
    drawPart(record->pointsTranslation, record->pointsLabel);
    egl()->popTransform();
    y -= rowHeight;
  }
}

// Returns a copy, so callers cannot change the table.
std::vector<VPXScoreEntry> scoreTableEntries() {
  return fScoreEntries;
}

// rank is a zero-based index. The text is the three labels joined, for example "1. Ann 500p.".
std::string scoreRowText(std::size_t rank) {
  DBG_ASSERT(scoreTableInvariant());
  DBG_ASSERT(rank < fScoreRecordVector.size());
  const VPXScoreRecord* record = fScoreRecordVector[rank];
  return record->rankLabel->text() + " " + record->nameLabel->text() + " " + record->pointsLabel->text();
}

ECACondition* VPXIsHighscore::clone() const {
  ECACondition* isHighscore = new VPXIsHighscore;
  DBG_ASSERT(isHighscore);
  return isHighscore;
}

bool VPXIsHighscore::evaluate(ECAMachine&) {
  DBG_ASSERT(scoreTableInvariant());
  // The score must beat the lowest entry strictly. A tie does not qualify, which matches
  // enterScore dropping a new entry that ties for last.
  return gameScore().value() > fScoreEntries.back().score;
}

// ---- The screens -------------------------------------------------------------------------------

namespace {

// A star of the background: grows from nothing to its size and shrinks back over half a sine
// period while it turns, then starts again elsewhere.
class VPXStar {
 public:
  VPXStar() {
    mSprite = openSprite(spriteType(STAR_SPRITE), 0, 0);
    mTranslation = openTranslation(egl(), EGLVector{0.0f, 0.0f});
    mRotation = openRotation(egl(), 0.0f);
    // The scale starts at zero, so a new star is invisible until its first tick.
    mScale = openScaling(egl(), EGLVector{0.0f, 0.0f});
    DBG_ASSERT(invariant());
    restart();
  }
  ~VPXStar() {
    closeSprite(mSprite);
    egl()->closeTransform(mScale);
    egl()->closeTransform(mRotation);
    egl()->closeTransform(mTranslation);
  }
  VPXStar(const VPXStar&) = delete;
  VPXStar& operator=(const VPXStar&) = delete;

  bool invariant() const { return mSprite && mTranslation && mRotation && mScale; }

  void restart() {
    RNDTool* tool = randomTool();
    mPhase = 0.0;
    // The phase speed sets a lifetime of PI divided by the speed, from about 63 ticks at 0.05 to
    // 314 ticks at 0.01.
    mPhaseSpeed = tool->uniform(0.01, 0.05);
    mAngle = tool->uniform(0.0, TWO_PI);
    mAngularSpeed = tool->uniform(-0.01, 0.01);
    mSize = tool->uniform(200.0, 500.0);
    // Placed anywhere within ±800 by ±600 of the centre.
    const double x = tool->uniform(-800.0, 800.0);
    const double y = tool->uniform(-600.0, 600.0);
    changeTranslation(egl(), mTranslation, EGLVector{static_cast<float>(x), static_cast<float>(y)});
    EGLSpriteType* type = spriteType(STAR_SPRITE);
    // Picks a random frame from the sprite's grid of columns and rows.
    const std::int32_t column = tool->uniformInteger(0, type->frameColumnCount() - 1);
    const std::int32_t row = tool->uniformInteger(0, type->frameRowCount() - 1);
    mSprite->setFrame(column, row);
  }

  void tick() {
    mPhase += mPhaseSpeed;
    // Past PI the sine would turn negative, so the star starts again at phase 0 and shows at scale
    // zero for that tick.
    if (mPhase > PI) restart();
    const float s = static_cast<float>(std::sin(mPhase) * mSize);
    changeScaling(egl(), mScale, EGLVector{s, s});
    mAngle += mAngularSpeed;
    // Keeps the angle within 0 to 2π, whichever way the star turns.
    if (mAngle < 0.0) mAngle += TWO_PI;
    if (mAngle > TWO_PI) mAngle -= TWO_PI;
    changeRotation(egl(), mRotation, static_cast<float>(mAngle));
  }

  void draw() {
    // Same push order as the plate and menu items, with the rotation between scale and
    // translation.
    egl()->pushTransform(mScale);
    egl()->pushTransform(mRotation);
    egl()->pushTransform(mTranslation);
    mSprite->draw();
    egl()->popTransform();
    egl()->popTransform();
    egl()->popTransform();
  }

 private:
  EGLSprite* mSprite = nullptr;
  EGLTransform* mTranslation = nullptr;
  EGLTransform* mRotation = nullptr;
  EGLTransform* mScale = nullptr;
  double mPhase = 0.0;
  double mPhaseSpeed = 0.0;
  double mAngle = 0.0;
  double mAngularSpeed = 0.0;
  double mSize = 0.0;
};

// Owned here: openScore creates them and closeScore deletes them.
std::vector<VPXStar*> fStars;

// The name entry.
EGLLabel* fPrompt = nullptr;
EGLLabel* fNameLabel = nullptr;
EGLTransform* fPromptTranslation = nullptr;
EGLTransform* fNameTranslation = nullptr;
VPXPlate* fInputPlate = nullptr;

// Draws the plate first, then the prompt and the typed name over it.
void drawScoreInput() {
  DBG_ASSERT(scoreInputInvariant());
  fInputPlate->draw();
  drawPart(fPromptTranslation, fPrompt);
  drawPart(fNameTranslation, fNameLabel);
}

VPXTimedMachine& scoreMachine(ECAMachine& machine) {
  // Machines of this type are started from a VPXTimedMachine prototype in openScore, which the
  // cast relies on.
  VPXTimedMachine& score = static_cast<VPXTimedMachine&>(machine);
  DBG_ASSERT(score.invariant());
  return score;
}

ECAState* fIdle = nullptr;
ECAState* fTable = nullptr;
ECAState* fInput = nullptr;
ECAState* fEnded = nullptr;
ECAAction* fDrawScore = nullptr;
ECAAction* fUpdateScoreTable = nullptr;
ECAAction* fClearCharacterBuffer = nullptr;
ECAProcess* fScoreProcess = nullptr;
ECAMachineType* fScoreMachineType = nullptr;

class VPXDrawScore : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDrawScore;
    DBG_ASSERT(clone);
    return clone;
  }
  // The draw is timed with the machine's own draw timer.
  void execute(ECAMachine& machine) override {
    VPXTimedMachine& score = scoreMachine(machine);
    start(score.drawTimer());
    egl()->beginScene(space());
    clearScreen(SCORE_BACKGROUND);
    for (VPXStar* star : fStars) star->draw();
    drawScrollTexts();
    // Frame transitions exist only from the table and input states, so exactly one of these two
    // parts is drawn.
    if (machine.currentState() == fTable) drawScoreTable();
    if (machine.currentState() == fInput) drawScoreInput();
    egl()->endScene();
    stop(score.drawTimer());
  }
};

class VPXUpdateScoreTable : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXUpdateScoreTable;
    DBG_ASSERT(clone);
    return clone;
  }
  // Takes the typed name and the game's score. An empty name becomes "Anonymous" in enterScore.
  void execute(ECAMachine&) override { updateScoreTable(characterBuffer(), gameScore().value()); }
};

// What was typed before the name entry began is not part of the name.
class VPXClearCharacterBuffer : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXClearCharacterBuffer;
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override { emptyCharacterBuffer(); }
};

class VPXScoreProcess : public ECAProcess {
 public:
  ECAProcess* clone() const override {
    ECAProcess* clone = new VPXScoreProcess;
    DBG_ASSERT(clone);
    return clone;
  }
  // Stars and scroll texts advance in both the table and input states. The name label is set only
  // when its text changes.
  void run(ECAMachine& machine) override {
    VPXTimedMachine& score = scoreMachine(machine);
    start(score.tickTimer());
    tickScrollTexts();
    for (VPXStar* star : fStars) star->tick();
    DBG_ASSERT(scoreInputInvariant());
    const std::string text = scoreInputText();
    if (fNameLabel->text() != text) fNameLabel->setText(text);
    stop(score.tickTimer());
  }
};

// Actions and states first, because the machine type and its transitions are built from them.
void buildScoreMachineType() {
  fDrawScore = new VPXDrawScore;
  DBG_ASSERT(fDrawScore);
  fUpdateScoreTable = new VPXUpdateScoreTable;
  DBG_ASSERT(fUpdateScoreTable);
  fClearCharacterBuffer = new VPXClearCharacterBuffer;
  DBG_ASSERT(fClearCharacterBuffer);
  fScoreProcess = new VPXScoreProcess;
  DBG_ASSERT(fScoreProcess);

  // Idle and ended run no process; the table and input states share fScoreProcess.
  fIdle = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  fTable = eca::createState(eca::nullAction(), eca::nullAction(), fScoreProcess, 0.0);
  fInput = eca::createState(eca::nullAction(), eca::nullAction(), fScoreProcess, 0.0);
  fEnded = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);

  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  ECAEvent* tableBegin = eventForID(VPXEventIDs::SCORE_TABLE_BEGIN);
  ECAEvent* tableEnd = eventForID(VPXEventIDs::SCORE_TABLE_END);
  ECAEvent* inputBegin = eventForID(VPXEventIDs::SCORE_INPUT_BEGIN);
  ECAEvent* inputEnd = eventForID(VPXEventIDs::SCORE_INPUT_END);
  ECAEvent* frame = eventForID(VPXEventIDs::SCORE_FRAME);
  ECAEvent* returnKey = eventForID(VPXEventIDs::RETURN_KEY_DOWN);
  fScoreMachineType = eca::createMachineType(
      {fIdle, fTable, fInput, fEnded}, {quit, tableBegin, tableEnd, inputBegin, inputEnd, frame, returnKey},
      {eca::tautology()}, {eca::nullAction(), fDrawScore, fUpdateScoreTable, fClearCharacterBuffer}, fIdle,
      fEnded);
  ECACondition* always = eca::tautology();
  ECAAction* nothing = eca::nullAction();
  fScoreMachineType->addTransition(ECATransition(fIdle, tableBegin, always, nothing, fTable));
  // Entering the name entry clears the buffer first.
  fScoreMachineType->addTransition(ECATransition(fIdle, inputBegin, always, fClearCharacterBuffer, fInput));
  fScoreMachineType->addTransition(ECATransition(fIdle, quit, always, nothing, fEnded));
  fScoreMachineType->addTransition(ECATransition(fTable, frame, always, fDrawScore, fTable));
  fScoreMachineType->addTransition(ECATransition(fTable, tableEnd, always, nothing, fIdle));
  fScoreMachineType->addTransition(ECATransition(fTable, quit, always, nothing, fEnded));
  fScoreMachineType->addTransition(ECATransition(fInput, frame, always, fDrawScore, fInput));
  // Return records the entry and saves it, then shows the table with the new row.
  fScoreMachineType->addTransition(ECATransition(fInput, returnKey, always, fUpdateScoreTable, fTable));
  fScoreMachineType->addTransition(ECATransition(fInput, quit, always, nothing, fEnded));
}

}  // namespace

void openScoreInput() {
  DBG_ASSERT(!scoreInputInvariant());
  EGLBlender* blender = egl()->blender(ALPHA_BLENDING);
  fPrompt = openLabel(egl(), font(SMALL_FONT), blender,
                      "Congratulations! New highscore, please enter your name.", 0.5f, 0.5f, INPUT_COLOR);
  // "><" is what scoreInputText gives for an empty name with no cursor.
  fNameLabel = openLabel(egl(), font(SMALL_FONT), blender, "><", 0.5f, 0.5f, INPUT_COLOR);
  const float h = fPrompt->height() + fNameLabel->height();
  fPromptTranslation = openTranslation(egl(), EGLVector{0.0f, h / 4.0f});
  fNameTranslation = openTranslation(egl(), EGLVector{0.0f, -h / 4.0f});
  fInputPlate = new VPXPlate(EGLVector{0.0f, 0.0f}, EGLVector{fPrompt->width(), h});
  DBG_ASSERT(fInputPlate);
  DBG_ASSERT(scoreInputInvariant());
}

void closeScoreInput() {
  DBG_ASSERT(scoreInputInvariant());
  delete fInputPlate;
  fInputPlate = nullptr;
  egl()->closeTransform(fNameTranslation);
  egl()->closeTransform(fPromptTranslation);
  fNameTranslation = fPromptTranslation = nullptr;
  closeLabel(fNameLabel);
  closeLabel(fPrompt);
  fNameLabel = fPrompt = nullptr;
}

bool scoreInputInvariant() {
  return fPrompt && fNameLabel && fPromptTranslation && fNameTranslation && fInputPlate;
}

// With a game controller the letter it offers next stands in brackets after the name.
std::string scoreInputText() {
  const char cursor = characterCursor();
  // For example, a buffer "ANN" with cursor 'B' gives ">ANN[B]<", and a zero cursor gives ">ANN<".
  return ">" + characterBuffer() + (cursor ? std::string("[") + cursor + "]" : std::string()) + "<";
}

void openScore() {
  DBG_ASSERT(!scoreIsOpen());
  for (std::size_t i = 0; i < STAR_COUNT; ++i) {
    VPXStar* star = new VPXStar;
    DBG_ASSERT(star);
    fStars.push_back(star);
  }
  // The table and the input must exist before the machine starts, because its process and draw
  // action assert on them.
  openScoreTable();
  openScoreInput();
  buildScoreMachineType();
  VPXTimedMachine* prototype = new VPXTimedMachine(fScoreMachineType, "Draw score timer", "Tick score timer");
  DBG_ASSERT(prototype);
  // Only the type and states are kept; the prototype is deleted once the machine has started.
  eca::startMachine(prototype);
  delete prototype;
}

// The machine type and states go first, then the actions and process made with new, then the
// widgets and the stars.
void closeScore() {
  DBG_ASSERT(scoreIsOpen());
  eca::destroyMachineType(fScoreMachineType);
  fScoreMachineType = nullptr;
  eca::destroyState(fEnded);
  eca::destroyState(fInput);
  eca::destroyState(fTable);
  eca::destroyState(fIdle);
  delete fScoreProcess;
  delete fClearCharacterBuffer;
  delete fUpdateScoreTable;
  delete fDrawScore;
  closeScoreInput();
  closeScoreTable();
  for (VPXStar* star : fStars) {
    DBG_ASSERT(star->invariant());
    delete star;
  }
  fStars.clear();
}

// Only the machine type marks the screen as open.
bool scoreIsOpen() {
  return fScoreMachineType != nullptr;
}

ECAMachineType* scoreMachineType() {
  return fScoreMachineType;
}
ECAState* scoreIdleState() {
  return fIdle;
}
ECAState* scoreTableState() {
  return fTable;
}
ECAState* scoreInputState() {
  return fInput;
}
