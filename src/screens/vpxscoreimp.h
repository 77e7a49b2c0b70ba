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
