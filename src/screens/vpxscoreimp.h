// What the hall of fame's three files share: the module's state, gathered in one place, and the
// small pieces the table and the screens both draw with. Internal to the screens.
//
//   vpxscorefile.cpp     the score file: reading, safe rewriting, damaged files, stale temporaries
//   vpxscoretable.cpp    the table in memory and on screen, and the high-score test
//   vpxscorescreens.cpp  the stars, the name entry and the score machine
//
// All three report failures as "vpxscore", the module they make up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "egl/egl.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "screens/vpxscore.h"

class ECAAction;
class ECAMachineType;
class ECAProcess;
class ECAState;

namespace vpxscore {

// The name of the player's table and of the game's starting table.
inline constexpr const char* SCORE_FILE_NAME = "highscores.txt";

// One line on standard error, "Vorplex: " first.
void say(const std::string& line);

// ---- The table's file and its lock (vpxscorefile.cpp) ----

// The place the table really lives: a symbolic link (to a synced folder, say) is followed, so
// that the table is replaced there and the link is kept.
std::filesystem::path realTablePath(const std::string& path);

// The table's lock: an exclusive flock on the folder the table lives in, held while a game reads
// the table to change it and until the new one (and the games kept with it) are in place, and
// while start-up removes temporaries. Games that store at once take turns, each on the table the
// one before left. The folder itself is locked so that no lock file is left beside the table.
// Without the folder nothing can be saved there anyway.
class ScoreFileLock {
 public:
  explicit ScoreFileLock(const std::filesystem::path& table);
  ~ScoreFileLock();
  ScoreFileLock(const ScoreFileLock&) = delete;
  ScoreFileLock& operator=(const ScoreFileLock&) = delete;

 private:
  int mFD = -1;
};

// ---- The games kept with the table (vpxkeptgames.cpp); all under the table's lock ----

// Writes the game, with the entry's name and score in its end, atomically into the table's
// folder (its real path) as game-FINGERPRINT.vpg. Answers the file's path, or empty with error.
std::string keepGame(const std::string& tablePath, const RPLGameRecord& game, const std::string& name,
                     std::int32_t score, std::string& error);
// The kept game of each entry of table, in rank order (a path, or empty for none): a game
// belongs to an entry when its record ended with the entry's name and score, one game to one
// entry. With prune, the kept games that belong to no entry are removed.
std::vector<std::string> matchKeptGames(const std::string& tablePath, const std::vector<VPXScoreEntry>& table,
                                        bool prune);
// Removes what a program killed while keeping a game left (game-*.vpg.tmp-XXXXXX).
void removeStaleGameTemporaries(const std::string& tablePath);
// Matches the table shown with the kept games, once (the first time the hall of fame shows, so
// that start-up reads no game).
void ensureKeptGamesMatched();

EGL* egl();

// A sprite of the plate picture stretched behind what it backs.
class VPXPlate {
 public:
  VPXPlate(EGLVector position, EGLVector size);
  ~VPXPlate();
  VPXPlate(const VPXPlate&) = delete;
  VPXPlate& operator=(const VPXPlate&) = delete;
  bool invariant() const { return mSprite && mScale && mTranslation; }
  void draw();

 private:
  EGLSprite* mSprite = nullptr;
  EGLTransform* mScale = nullptr;
  EGLTransform* mTranslation = nullptr;
};

// Draws the label at the translation.
void drawPart(EGLTransform* translation, EGLLabel* label);

// One row of the table on screen.
struct VPXScoreRecord {
  std::int32_t rank = 0;
  EGLTransform* rankTranslation = nullptr;
  EGLTransform* nameTranslation = nullptr;
  EGLTransform* pointsTranslation = nullptr;
  EGLLabel* rankLabel = nullptr;
  EGLLabel* nameLabel = nullptr;
  EGLLabel* pointsLabel = nullptr;

  bool invariant() const {
    return rankTranslation && nameTranslation && pointsTranslation && rankLabel && nameLabel && pointsLabel;
  }
};

class VPXStar;

// The module's state between openScore and closeScore (the table's and the name entry's also
// between their own open and close).
struct VPXScoreModule {
  // The table.
  std::string fScoreFilePath;
  bool fSavesScores = true;  // false when the file found must be left as it is
  std::vector<VPXScoreEntry> fScoreEntries;
  std::vector<VPXScoreRecord*> fScoreRecordVector;
  EGLLabel* fTitle = nullptr;
  EGLTransform* fRowTransform = nullptr;
  VPXPlate* fTablePlate = nullptr;
  // Set when the last entry could not be saved; fUnsavedLabel says so under the table.
  bool fEntryUnsaved = false;
  EGLLabel* fUnsavedLabel = nullptr;
  // The kept game of each row (a path, or empty), as matched when the table was last stored or
  // first shown (not at start-up, which reads no game).
  std::vector<std::string> fKeptGames;
  bool fKeptGamesKnown = false;
  // The row picked for watching (rank from 0), or -1; and the mark drawn beside rows with a game.
  std::int32_t fSelectedRow = -1;
  EGLStream* fMarkStream = nullptr;
  EGLModel* fMarkModel = nullptr;
  EGLStream* fSelectedMarkStream = nullptr;
  EGLModel* fSelectedMarkModel = nullptr;
  EGLTransform* fMarkTranslation = nullptr;

  // The name entry.
  EGLLabel* fPrompt = nullptr;
  EGLLabel* fNameLabel = nullptr;
  EGLTransform* fPromptTranslation = nullptr;
  EGLTransform* fNameTranslation = nullptr;
  VPXPlate* fInputPlate = nullptr;

  // The screens: the stars and the score machine.
  std::vector<VPXStar*> fStars;
  ECAState* fIdle = nullptr;
  ECAState* fTable = nullptr;
  ECAState* fInput = nullptr;
  ECAState* fEnded = nullptr;
  ECAAction* fDrawScore = nullptr;
  ECAAction* fUpdateScoreTable = nullptr;
  ECAAction* fClearCharacterBuffer = nullptr;
  ECAProcess* fScoreProcess = nullptr;
  ECAMachineType* fScoreMachineType = nullptr;
};

extern VPXScoreModule fModule;

}  // namespace vpxscore
