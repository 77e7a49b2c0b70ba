// The hall of fame in memory and on screen: its rows' labels, the title and the plate behind
// them, a new entry saved, and the test for a new high score.
#include <algorithm>
#include <cstdio>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "platform/datafiles.h"
#include "screens/vpxscore.h"
#include "game/vpxgamerecord.h"
#include "rpl/rplfile.h"
#include "rpl/rplformat.h"
#include "vpxscoreimp.h"

DBG_SOURCE("vpxscore");

using namespace vpxscore;

namespace {

constexpr EGLColor ROW_COLOR = 0xFFFF0000;
constexpr EGLColor TITLE_COLOR = 0xFF00FF00;
// Under the table when the last entry could not be saved.
constexpr const char* UNSAVED_TEXT = "This entry could not be saved.";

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
  fModule.fScoreEntries = egcReadDataFile(startingPath, [&] { return loadScoreTable(fModule.fScoreFilePath, startingPath, &fModule.fSavesScores); });
  for (std::size_t i = 0; i < fModule.fScoreEntries.size(); ++i) {
    fModule.fScoreRecordVector.push_back(createRecord(static_cast<std::int32_t>(i + 1), fModule.fScoreEntries[i]));
  }
  // The kept games are matched when the hall of fame first shows: start-up reads none.
  fModule.fKeptGames.assign(fModule.fScoreEntries.size(), std::string());
  fModule.fKeptGamesKnown = false;
  fModule.fSelectedRow = -1;
  buildMarks();
  fModule.fTitle = openLabel(egl(), font(LARGE_FONT), egl()->blender(ALPHA_BLENDING), "Hall of fame", 0.5f, 0.5f,
                     TITLE_COLOR);
  fModule.fRowTransform = openTranslation(egl(), EGLVector{0.0f, 0.0f});
  fModule.fUnsavedLabel = openLabel(egl(), font(SMALL_FONT), egl()->blender(ALPHA_BLENDING), UNSAVED_TEXT, 0.5f,
                                    0.5f, TITLE_COLOR);
  fModule.fEntryUnsaved = false;
  float rowsHeight = 0.0f;
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) rowsHeight += record->pointsLabel->height();
  fModule.fTablePlate = new VPXPlate(EGLVector{0.0f, 0.0f}, EGLVector{std::max(fModule.fTitle->width(), TABLE_WIDTH),
                                                              fModule.fTitle->height() + rowsHeight});
  DBG_ASSERT(fModule.fTablePlate);
  DBG_ASSERT(scoreTableInvariant());
}

void closeScoreTable() {
  DBG_ASSERT(scoreTableInvariant());
  for (VPXScoreRecord* record : fModule.fScoreRecordVector) deleteRecord(record);
  fModule.fScoreRecordVector.clear();
  fModule.fScoreEntries.clear();
  fModule.fKeptGames.clear();
  destroyMarks();
  closeLabel(fModule.fTitle);
  fModule.fTitle = nullptr;
  closeLabel(fModule.fUnsavedLabel);
  fModule.fUnsavedLabel = nullptr;
  egl()->closeTransform(fModule.fRowTransform);
  fModule.fRowTransform = nullptr;
  delete fModule.fTablePlate;
  fModule.fTablePlate = nullptr;
}

bool scoreTableInvariant() {
  return fModule.fScoreRecordVector.size() == SCORE_RECORD_COUNT && fModule.fTitle && fModule.fRowTransform &&
         fModule.fTablePlate && fModule.fUnsavedLabel;
}

void updateScoreTable(const std::string& name, std::int32_t score) {
  DBG_ASSERT(scoreTableInvariant());
  std::string error;
  bool saved = false;
  if (!fModule.fSavesScores) {
    fModule.fScoreEntries = enterScore(fModule.fScoreEntries, name, score);
    say("the new entry is not saved: the hall of fame " + fModule.fScoreFilePath + " was left as it was found.");
  } else {
    // The table shown is then the one on disk, with whatever other games stored meanwhile.
    // The game that made the entry is kept with it, when it recorded itself to its end.
    const RPLGameRecord& game = lastGameRecord();
    const bool keep = game.ended && game.end.score == score;
    saved = storeScore(fModule.fScoreFilePath, fModule.fScoreEntries, name, score, keep ? &game : nullptr,
                       fModule.fScoreEntries, error);
    if (!saved) say("cannot save the hall of fame: " + error);
  }
  // Only games beside a table that is the player's are the entries' own.
  fModule.fKeptGames = fModule.fSavesScores ? vpxscore::matchKeptGames(fModule.fScoreFilePath, fModule.fScoreEntries, false)
                                            : std::vector<std::string>(fModule.fScoreEntries.size());
  fModule.fKeptGamesKnown = true;
  fModule.fSelectedRow = -1;
  // A player whose entry is only on the screen is told so there, not only on standard error.
  fModule.fEntryUnsaved = !saved;
  for (std::size_t i = 0; i < SCORE_RECORD_COUNT; ++i) {
    VPXScoreRecord* record = fModule.fScoreRecordVector[i];
    record->rank = static_cast<std::int32_t>(i + 1);
    record->rankLabel->setText(rankText(record->rank));
    record->nameLabel->setText(fModule.fScoreEntries[i].name);
    record->pointsLabel->setText(pointsText(fModule.fScoreEntries[i].score));
  }
}

bool scoreEntryUnsaved() {
  return fModule.fEntryUnsaved;
}

bool scoreEntryHasGame(std::size_t rank) {
  return rank < fModule.fKeptGames.size() && !fModule.fKeptGames[rank].empty();
}

bool readKeptGame(std::size_t rank, RPLGameRecord& game) {
  if (!scoreEntryHasGame(rank) || rank >= fModule.fScoreEntries.size()) return false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!rplReadFile(fModule.fKeptGames[rank], RPL_MAX_RECORD_BYTES, bytes, error)) return false;
  RPLGameReadResult read = readGameRecord(bytes, VPX_GAME_VERSION);
  const VPXScoreEntry& entry = fModule.fScoreEntries[rank];
  if (!read.ok || !read.record.ended || read.record.end.name != entry.name || read.record.end.score != entry.score)
    return false;
  game = std::move(read.record);
  return true;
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

