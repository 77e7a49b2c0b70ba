// What the hall of fame's three files share: the module's state, gathered in one place, and the
// small pieces the table and the screens both draw with. Internal to the screens.
//
//   vpxscoretable.cpp    the table in memory and on screen, its stores, its kept games' marks,
//                        and the high-score test
//   vpxscorescreens.cpp  the stars, the name entry and the score machine
//
// The files themselves are the hall of fame library's (hof/vpxscorefile.h, hof/vpxkeptgames.h).
// Both report failures as "vpxscore", the module they make up.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "egl/egl.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "hof/vpxkeptgames.h"
#include "screens/vpxscore.h"

class ECAAction;
class ECAMachineType;
class ECAProcess;
class ECAState;

namespace vpxscore {

// One line on standard error, "Vorplex: " first; what came from a file is escaped.
void say(const std::string& line);
void say(const VPXScoreMessages& lines);

// Matches the table shown with the kept games, once (the first time the hall of fame shows, so
// that start-up reads no game), and again when a proof the match asked for has come in.
void ensureKeptGamesMatched();
// Stores the entries still waiting for the table's lock, when it can be had now; then matches
// the kept games again if a proof came in. Called every frame, whatever shows.
void retryPendingStores();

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
  // The table as last read or stored (fScoreEntries without the entries still waiting).
  std::vector<VPXScoreEntry> fStoredEntries;
  std::vector<VPXScoreRecord*> fScoreRecordVector;
  EGLLabel* fTitle = nullptr;
  EGLTransform* fRowTransform = nullptr;
  VPXPlate* fTablePlate = nullptr;
  // Set when the last entry could not be saved; fUnsavedLabel says so under the table: "not
  // saved" for good, or "not saved yet" while it waits for the lock.
  bool fEntryUnsaved = false;
  EGLLabel* fUnsavedLabel = nullptr;
  // With a shared hall of fame set: the games sent to it and answered since the program began,
  // and the line under the table saying where the last one stands, once its answer is in.
  std::uint64_t fWorldSent = 0;
  std::uint64_t fWorldAnswered = 0;
  bool fWorldShown = false;
  EGLLabel* fWorldLabel = nullptr;
  // Entries made while another game held the table's lock, oldest first, stored as soon as it is
  // free; and since when the oldest has waited.
  struct PendingEntry {
    std::string name;
    std::int32_t score = 0;
    bool hasGame = false;
    RPLGameRecord game;
  };
  std::vector<PendingEntry> fPending;
  std::chrono::steady_clock::time_point fPendingSince;
  std::chrono::steady_clock::time_point fLastTry;
  // The kept game of each row (a path, or empty), as matched when the table was last stored or
  // first shown (not at start-up, which reads no game).
  std::vector<std::string> fKeptGames;
  bool fKeptGamesKnown = false;
  // What is known of the kept games' proofs, and whether the prover is at work on some.
  VPXKeptGameProofs fProofs;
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
  ECAProcess* fPendingProcess = nullptr;
  ECAMachineType* fScoreMachineType = nullptr;
};

extern VPXScoreModule fModule;

}  // namespace vpxscore
