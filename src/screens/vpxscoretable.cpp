// The hall of fame in memory and on screen: its rows' labels, the title and the plate behind
// them, a new entry saved, and the test for a new high score.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "net/vpxworld.h"
#include "platform/datafiles.h"
#include "screens/vpxscore.h"
#include "game/vpxgamerecord.h"
#include "vpxscoreimp.h"

DBG_SOURCE("vpxscore");

using namespace vpxscore;

namespace {

constexpr EGLColor ROW_COLOR = 0xFFFF0000;
constexpr EGLColor TITLE_COLOR = 0xFF00FF00;
// Under the table when the last entry could not be saved, for good or for now.
constexpr const char* UNSAVED_TEXT = "This entry could not be saved.";
constexpr const char* NOT_YET_SAVED_TEXT = "This entry could not be saved yet.";
// How long an entry waits for another game's lock before the table says it is not saved yet,
// and how often it asks again (a look at a lock, never a wait for it).
constexpr std::chrono::milliseconds LOCK_PATIENCE{3000};
constexpr std::chrono::milliseconds RETRY_PERIOD{200};

// Proves kept games on a thread of its own, one at a time, with the prover the program set (a
// proof plays a whole game, far longer than a frame). Results are collected each frame.
class ProofWorker {
 public:
  ~ProofWorker() { stop(); }
  void setProver(std::function<bool(const std::string&)> prover) {
    stop();
    std::lock_guard<std::mutex> lock(mMutex);
    mProver = std::move(prover);
  }
  // Asks once for each game (by fingerprint); false when there is no prover.
  bool ask(const VPXKeptGameFile& game) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mProver) return false;
    if (!mAsked.insert(game.fingerprint).second) return true;
    mQueue.push_back(game);
    if (!mThread.joinable()) mThread = std::thread([this] { work(); });
    mWake.notify_one();
    return true;
  }
  // Moves the proofs done since into holds; true when there were any.
  bool collect(std::map<std::string, bool>& holds) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDone.empty()) return false;
    for (const auto& [fingerprint, proven] : mDone) holds[fingerprint] = proven;
    mDone.clear();
    return true;
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopping = true;
      mQueue.clear();
    }
    mWake.notify_one();
    if (mThread.joinable()) mThread.join();
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = false;
    mAsked.clear();
    mDone.clear();
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
      if (mStopping) return;
      const VPXKeptGameFile game = mQueue.front();
      mQueue.pop_front();
      const std::function<bool(const std::string&)> prover = mProver;
      lock.unlock();
      const bool proven = prover(game.path);
      lock.lock();
      mDone[game.fingerprint] = proven;
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake;
  std::function<bool(const std::string&)> mProver;
  std::deque<VPXKeptGameFile> mQueue;
  std::set<std::string> mAsked;
  std::map<std::string, bool> mDone;
  bool mStopping = false;
  std::thread mThread;
};

ProofWorker& proofWorker() {
  static ProofWorker worker;
  return worker;
}

// The sender to the shared hall of fame, for the program's run (none: nothing is sent).
std::unique_ptr<VPXGameSender>& worldSender() {
  static std::unique_ptr<VPXGameSender> sender;
  return sender;
}

// Takes in the shared hall of fame's answers; the line shows the answer to the last game sent
// only, never an older game's answer come in late.
void collectWorldAnswers() {
  if (!worldSender()) return;
  const std::vector<VPXWorldAnswer> answers = worldSender()->poll();
  if (answers.empty()) return;
  fModule.fWorldAnswered += answers.size();
  if (fModule.fWorldAnswered == fModule.fWorldSent && fModule.fWorldLabel) {
    fModule.fWorldLabel->setText(worldLine(answers.back()));
    fModule.fWorldShown = true;
  }
}

// The rank column at minus half the table's width, the name 100 to its right, the points 600
// further.
constexpr float TABLE_WIDTH = 900.0f;
constexpr float RANK_X = -TABLE_WIDTH / 2.0f;
constexpr float NAME_X = RANK_X + 100.0f;
constexpr float POINTS_X = NAME_X + 600.0f;
// The mark of a row with a kept game: its size, and its colours (the picked row's brighter).
constexpr float MARK_SIZE = 30.0f;
constexpr EGLColor MARK_TIP = 0xFF40C040;
constexpr EGLColor MARK_BASE = 0xFF206020;
constexpr EGLColor SELECTED_MARK_TIP = 0xFFFFFF60;
constexpr EGLColor SELECTED_MARK_BASE = 0xFF60FF60;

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

// The mark of a row whose game is kept: a small "play" triangle left of the rank, drawn by the
// program itself; the picked row's is larger and brighter.
EGLStream* openMarkStream(EGLColor tip, EGLColor base, float size) {
  // In the rows' own units: a transform of its own would scale the rows' places too.
  const float h = size / 2.0f;
  const std::vector<EGLVector> positions = {{-0.6f * h, 0.8f * h}, {-0.6f * h, -0.8f * h}, {0.8f * h, 0.0f}};
  EGLStream* stream = egl()->openStream(COLORED_VERTICES, 3, 0);
  egl()->beginChange(stream);
  stream->setPositions(0, EGLRange{0, 3}, positions);
  stream->setColors(0, EGLRange{0, 3}, {base, base, tip});
  egl()->endChange(stream);
  return stream;
}

EGLModel* openMarkModel(EGLStream* stream) {
  return egl()->openModel(stream, EGLRange{0, 3}, egl()->interpretation(TRIANGLE_LIST), egl()->shading(GOURAUD_SHADING),
                          egl()->blender(OPAQUE_BLENDING), egl()->nullTexture());
}

void buildMarks() {
  fModule.fMarkStream = openMarkStream(MARK_TIP, MARK_BASE, MARK_SIZE);
  fModule.fMarkModel = openMarkModel(fModule.fMarkStream);
  fModule.fSelectedMarkStream = openMarkStream(SELECTED_MARK_TIP, SELECTED_MARK_BASE, MARK_SIZE * 1.4f);
  fModule.fSelectedMarkModel = openMarkModel(fModule.fSelectedMarkStream);
  fModule.fMarkTranslation = openTranslation(egl(), EGLVector{RANK_X - MARK_SIZE, 0.0f});
}

void destroyMarks() {
  egl()->closeTransform(fModule.fMarkTranslation);
  egl()->closeModel(fModule.fSelectedMarkModel);
  egl()->closeStream(fModule.fSelectedMarkStream);
  egl()->closeModel(fModule.fMarkModel);
  egl()->closeStream(fModule.fMarkStream);
  fModule.fMarkTranslation = nullptr;
  fModule.fMarkModel = fModule.fSelectedMarkModel = nullptr;
  fModule.fMarkStream = fModule.fSelectedMarkStream = nullptr;
}

}  // namespace

void openScoreTable() {
  DBG_ASSERT(!scoreTableInvariant());
  DBG_ASSERT(fModule.fScoreRecordVector.empty());
  fModule.fScoreFilePath = scoreFilePath();
  // Only the starting table, one of the game's data files, can make this fail: name it.
  const std::string startingPath = egcFindDataFile(SCORE_FILE_NAME);
  VPXScoreMessages messages;
  fModule.fScoreEntries = egcReadDataFile(startingPath, [&] {
    return loadScoreTable(fModule.fScoreFilePath, startingPath, &fModule.fSavesScores, &messages);
  });
  say(messages);
  fModule.fStoredEntries = fModule.fScoreEntries;
  for (std::size_t i = 0; i < fModule.fScoreEntries.size(); ++i) {
    fModule.fScoreRecordVector.push_back(createRecord(static_cast<std::int32_t>(i + 1), fModule.fScoreEntries[i]));
  }
  // The kept games are matched when the hall of fame first shows: start-up reads none.
  fModule.fKeptGames.assign(fModule.fScoreEntries.size(), std::string());
  fModule.fKeptGamesKnown = false;
  fModule.fProofs = VPXKeptGameProofs{};
  fModule.fPending.clear();
  fModule.fSelectedRow = -1;
  buildMarks();
  fModule.fTitle = openLabel(egl(), font(LARGE_FONT), egl()->blender(ALPHA_BLENDING), "Hall of fame", 0.5f, 0.5f,
                     TITLE_COLOR);
  fModule.fRowTransform = openTranslation(egl(), EGLVector{0.0f, 0.0f});
  fModule.fUnsavedLabel = openLabel(egl(), font(SMALL_FONT), egl()->blender(ALPHA_BLENDING), UNSAVED_TEXT, 0.5f,
                                    0.5f, TITLE_COLOR);
  fModule.fEntryUnsaved = false;
  fModule.fWorldLabel = openLabel(egl(), font(SMALL_FONT), egl()->blender(ALPHA_BLENDING), " ", 0.5f, 0.5f,
                                  TITLE_COLOR);
  fModule.fWorldShown = false;
  float rowsHeight = 0.0f;
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) rowsHeight += record->pointsLabel->height();
  fModule.fTablePlate = new VPXPlate(EGLVector{0.0f, 0.0f}, EGLVector{std::max(fModule.fTitle->width(), TABLE_WIDTH),
                                                              fModule.fTitle->height() + rowsHeight});
  DBG_ASSERT(fModule.fTablePlate);
  DBG_ASSERT(scoreTableInvariant());
}

void closeScoreTable() {
  DBG_ASSERT(scoreTableInvariant());
  // A last try; what still cannot be saved is said, not silently dropped.
  fModule.fLastTry = {};
  retryPendingStores();
  for (const VPXScoreModule::PendingEntry& entry : fModule.fPending) {
    say("the entry " + entry.name + " " + std::to_string(entry.score) + " is not saved: another game held the hall of fame " +
        fModule.fScoreFilePath + " until the end.");
  }
  fModule.fPending.clear();
  proofWorker().stop();
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) deleteRecord(record);
  fModule.fScoreRecordVector.clear();
  fModule.fScoreEntries.clear();
  fModule.fStoredEntries.clear();
  fModule.fKeptGames.clear();
  destroyMarks();
  closeLabel(fModule.fTitle);
  fModule.fTitle = nullptr;
  closeLabel(fModule.fUnsavedLabel);
  fModule.fUnsavedLabel = nullptr;
  closeLabel(fModule.fWorldLabel);
  fModule.fWorldLabel = nullptr;
  fModule.fWorldShown = false;
  egl()->closeTransform(fModule.fRowTransform);
  fModule.fRowTransform = nullptr;
  delete fModule.fTablePlate;
  fModule.fTablePlate = nullptr;
}

bool scoreTableInvariant() {
  return fModule.fScoreRecordVector.size() == SCORE_RECORD_COUNT && fModule.fTitle && fModule.fRowTransform &&
         fModule.fTablePlate && fModule.fUnsavedLabel && fModule.fWorldLabel;
}

namespace {

void showEntries() {
  for (std::size_t i = 0; i < SCORE_RECORD_COUNT; ++i) {
    VPXScoreRecord* record = fModule.fScoreRecordVector[i];
    record->rank = static_cast<std::int32_t>(i + 1);
    record->rankLabel->setText(rankText(record->rank));
    record->nameLabel->setText(fModule.fScoreEntries[i].name);
    record->pointsLabel->setText(pointsText(fModule.fScoreEntries[i].score));
  }
}

// The kept game of each row as the files and the proofs known say; games the match could not
// tell apart without a proof are handed to the prover.
void matchShownKeptGames() {
  fModule.fKeptGamesKnown = true;
  // Only games beside a table that is the player's are the entries' own.
  if (!fModule.fSavesScores) {
    fModule.fKeptGames.assign(fModule.fScoreEntries.size(), std::string());
    return;
  }
  fModule.fProofs.wanted.clear();
  fModule.fKeptGames = matchKeptGames(fModule.fScoreFilePath, fModule.fScoreEntries, VPX_GAME_VERSION, &fModule.fProofs);
  for (const VPXKeptGameFile& game : fModule.fProofs.wanted) proofWorker().ask(game);
}

// Stores the waiting entries, oldest first, while the lock can be had without waiting. True
// when none waits any more. The table shown is then the one on disk, with whatever other games
// stored meanwhile, and the entries still waiting entered into it.
bool storePending() {
  bool failed = false;
  while (!fModule.fPending.empty()) {
    VPXScoreModule::PendingEntry& entry = fModule.fPending.front();
    std::string error;
    VPXScoreMessages messages;
    std::vector<VPXScoreEntry> table;
    const VPXStoreResult result = tryStoreScore(fModule.fScoreFilePath, fModule.fStoredEntries, entry.name, entry.score,
                                                entry.hasGame ? &entry.game : nullptr, table, error, &messages);
    say(messages);
    if (result == VPXStoreResult::BUSY) break;
    if (result == VPXStoreResult::FAILED) {
      say("cannot save the hall of fame: " + error);
      failed = true;
      // The table in memory keeps the entry.
      fModule.fStoredEntries = table;
    } else {
      fModule.fStoredEntries = table;
      // The game this program just played and kept is the entry's own: no proof needed.
      if (entry.hasGame) {
        RPLGameRecord kept = entry.game;
        kept.end.name = enteredName(entry.name).substr(0, RPL_GAME_MAX_NAME);
        kept.end.score = entry.score;
        std::vector<std::uint8_t> bytes = writeGameRecord(kept);
        fModule.fProofs.holds[rplGameFingerprint(bytes)] = true;
        // The very bytes kept beside the table: the shared hall of fame names a game by them.
        if (worldSender()) {
          worldSender()->send(std::move(bytes));
          ++fModule.fWorldSent;
          fModule.fWorldShown = false;
        }
      }
    }
    fModule.fPending.erase(fModule.fPending.begin());
  }
  fModule.fScoreEntries = fModule.fStoredEntries;
  for (const VPXScoreModule::PendingEntry& entry : fModule.fPending)
    fModule.fScoreEntries = enterScore(fModule.fScoreEntries, entry.name, entry.score);
  if (failed) {
    // A player whose entry is only on the screen is told so there, not only on standard error.
    fModule.fEntryUnsaved = true;
    fModule.fUnsavedLabel->setText(UNSAVED_TEXT);
  }
  return fModule.fPending.empty();
}

}  // namespace

void updateScoreTable(const std::string& name, std::int32_t score) {
  DBG_ASSERT(scoreTableInvariant());
  fModule.fSelectedRow = -1;
  fModule.fEntryUnsaved = false;
  if (!fModule.fSavesScores) {
    fModule.fScoreEntries = enterScore(fModule.fScoreEntries, name, score);
    fModule.fStoredEntries = fModule.fScoreEntries;
    say("the new entry is not saved: the hall of fame " + fModule.fScoreFilePath + " was left as it was found.");
    // A player whose entry is only on the screen is told so there, not only on standard error.
    fModule.fEntryUnsaved = true;
    fModule.fUnsavedLabel->setText(UNSAVED_TEXT);
  } else {
    // The game that made the entry is kept with it, when it recorded itself to its end.
    const RPLGameRecord& game = lastGameRecord();
    VPXScoreModule::PendingEntry entry{name, score, game.ended && game.end.score == score, RPLGameRecord{}};
    if (entry.hasGame) entry.game = game;
    if (fModule.fPending.empty()) fModule.fPendingSince = std::chrono::steady_clock::now();
    fModule.fPending.push_back(std::move(entry));
    fModule.fLastTry = std::chrono::steady_clock::now();
    // While another game holds the table's lock (stopped in its own store, say) the entry shows
    // at once and is stored when the lock is free; the frames go on meanwhile.
    storePending();
  }
  matchShownKeptGames();
  showEntries();
}

namespace vpxscore {

void ensureKeptGamesMatched() {
  if (!fModule.fKeptGamesKnown) matchShownKeptGames();
}

void retryPendingStores() {
  if (!scoreTableInvariant()) return;
  bool changed = false;
  if (!fModule.fPending.empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - fModule.fLastTry >= RETRY_PERIOD) {
      fModule.fLastTry = now;
      const std::size_t waiting = fModule.fPending.size();
      if (storePending()) {
        changed = true;
        if (fModule.fUnsavedLabel->text() == NOT_YET_SAVED_TEXT) fModule.fEntryUnsaved = false;
      } else if (fModule.fPending.size() != waiting) {
        changed = true;
      }
    }
    if (!fModule.fPending.empty() && now - fModule.fPendingSince >= LOCK_PATIENCE && !fModule.fEntryUnsaved) {
      fModule.fEntryUnsaved = true;
      fModule.fUnsavedLabel->setText(NOT_YET_SAVED_TEXT);
    }
  }
  collectWorldAnswers();
  if (proofWorker().collect(fModule.fProofs.holds) && fModule.fKeptGamesKnown) changed = true;
  if (changed) {
    const std::int32_t selected = fModule.fSelectedRow;
    matchShownKeptGames();
    showEntries();
    fModule.fSelectedRow = selected >= 0 && scoreEntryHasGame(static_cast<std::size_t>(selected)) ? selected : -1;
  }
}

}  // namespace vpxscore

void setKeptGameProver(std::function<bool(const std::string& path)> prover) {
  proofWorker().setProver(std::move(prover));
}

void setWorldServer(const std::string& server) {
  worldSender().reset();
  fModule.fWorldAnswered = fModule.fWorldSent;
  fModule.fWorldShown = false;
  if (!server.empty()) worldSender() = std::make_unique<VPXGameSender>(server);
}

std::string scoreWorldText() {
  return fModule.fWorldShown && fModule.fWorldLabel ? fModule.fWorldLabel->text() : std::string();
}

bool scoreEntryWaits() {
  return !fModule.fPending.empty();
}

std::string scoreUnsavedText() {
  return fModule.fUnsavedLabel ? fModule.fUnsavedLabel->text() : std::string();
}

bool scoreEntryUnsaved() {
  return fModule.fEntryUnsaved;
}

bool scoreEntryHasGame(std::size_t rank) {
  return rank < fModule.fKeptGames.size() && !fModule.fKeptGames[rank].empty();
}

bool readKeptGame(std::size_t rank, RPLGameRecord& game) {
  if (!scoreEntryHasGame(rank) || rank >= fModule.fScoreEntries.size()) return false;
  return vpxscore::readKeptGame(fModule.fKeptGames[rank], fModule.fScoreEntries[rank], VPX_GAME_VERSION, game);
}

void drawScoreTable() {
  DBG_ASSERT(scoreTableInvariant());
  fModule.fTablePlate->draw();
  float rowsHeight = 0.0f;
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) rowsHeight += record->pointsLabel->height();
  const float titleHeight = fModule.fTitle->height();
  const float rowHeight = fModule.fScoreRecordVector.front()->pointsLabel->height();
  // The title and the rows together are centred on y = 0.
  float y = (titleHeight + rowsHeight) / 2.0f - titleHeight / 2.0f;
  changeTranslation(egl(), fModule.fRowTransform, EGLVector{0.0f, y});
  drawPart(fModule.fRowTransform, fModule.fTitle);
  y -= titleHeight / 2.0f + rowHeight / 2.0f;
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) {
    changeTranslation(egl(), fModule.fRowTransform, EGLVector{0.0f, y});
    egl()->pushTransform(fModule.fRowTransform);
    drawPart(record->rankTranslation, record->rankLabel);
    drawPart(record->nameTranslation, record->nameLabel);
    drawPart(record->pointsTranslation, record->pointsLabel);
    const std::size_t rank = static_cast<std::size_t>(record->rank - 1);
    if (scoreEntryHasGame(rank)) {
      egl()->pushTransform(fModule.fMarkTranslation);
      egl()->draw(static_cast<std::int32_t>(rank) == fModule.fSelectedRow ? fModule.fSelectedMarkModel
                                                                            : fModule.fMarkModel);
      egl()->popTransform();
    }
    egl()->popTransform();
    y -= rowHeight;
  }
  if (fModule.fEntryUnsaved) {
    changeTranslation(egl(), fModule.fRowTransform, EGLVector{0.0f, y - rowHeight / 2.0f});
    drawPart(fModule.fRowTransform, fModule.fUnsavedLabel);
    y -= fModule.fUnsavedLabel->height();
  }
  if (fModule.fWorldShown) {
    changeTranslation(egl(), fModule.fRowTransform, EGLVector{0.0f, y - rowHeight / 2.0f});
    drawPart(fModule.fRowTransform, fModule.fWorldLabel);
  }
}

std::vector<VPXScoreEntry> scoreTableEntries() {
  return fModule.fScoreEntries;
}

std::string scoreRowText(std::size_t rank) {
  DBG_ASSERT(scoreTableInvariant());
  DBG_ASSERT(rank < fModule.fScoreRecordVector.size());
  const VPXScoreRecord* record = fModule.fScoreRecordVector[rank];
  return record->rankLabel->text() + " " + record->nameLabel->text() + " " + record->pointsLabel->text();
}

ECACondition* VPXIsHighscore::clone() const {
  ECACondition* isHighscore = new VPXIsHighscore;
  DBG_ASSERT(isHighscore);
  return isHighscore;
}

bool VPXIsHighscore::evaluate(ECAMachine&) {
  DBG_ASSERT(scoreTableInvariant());
  return gameScore().value() > fModule.fScoreEntries.back().score;
}

