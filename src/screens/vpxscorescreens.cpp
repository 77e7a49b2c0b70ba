// The hall of fame's screens: the stars behind them, the name entry, and the score machine that
// shows the table or the name entry as the coordinator asks.
#include <cmath>
#include <string>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "screens/vpxscore.h"
#include "screens/vpxscroll.h"
#include "vpxangles.h"
#include "vpxscoreimp.h"
#include "vpxtimedmachine.h"

DBG_SOURCE("vpxscore");

using namespace vpxscore;

namespace {

constexpr EGLColor SCORE_BACKGROUND = 0xFF202040;
constexpr EGLColor INPUT_COLOR = 0xFF00FF00;
// openScore makes this many stars; every frame they are ticked by the score process and drawn
// behind the table or the name entry.
constexpr std::size_t STAR_COUNT = 40;

}  // namespace

namespace vpxscore {

// A star of the background: grows from nothing to its size and shrinks back over half a sine
// period while it turns, then starts again elsewhere.
class VPXStar {
 public:
  // The scale starts at zero, so a star is invisible until it ticks; restart then sets its place,
  // speeds, size and frame, so egl() and the star sprite type must be ready before any star is
  // made.
  VPXStar() {
    mSprite = openSprite(spriteType(STAR_SPRITE), 0, 0);
    mTranslation = openTranslation(egl(), EGLVector{0.0f, 0.0f});
    mRotation = openRotation(egl(), 0.0f);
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

  // The phase starts at 0, where the sine is 0, so a restarted star never pops in. With a phase
  // speed from 0.01 to 0.05, a life from 0 to pi lasts about 63 ticks (pi / 0.05) to 314 ticks (pi
  // / 0.01). The frame's column and row run up to the sheet's counts minus one.
  void restart() {
    RNDTool* tool = randomTool();
    mPhase = 0.0;
    mPhaseSpeed = tool->uniform(0.01, 0.05);
    mAngle = tool->uniform(0.0, TWO_PI);
    mAngularSpeed = tool->uniform(-0.01, 0.01);
    mSize = tool->uniform(200.0, 500.0);
    const double x = tool->uniform(-800.0, 800.0);
    const double y = tool->uniform(-600.0, 600.0);
    changeTranslation(egl(), mTranslation, EGLVector{static_cast<float>(x), static_cast<float>(y)});
    EGLSpriteType* type = spriteType(STAR_SPRITE);
    const std::int32_t column = tool->uniformInteger(0, type->frameColumnCount() - 1);
    const std::int32_t row = tool->uniformInteger(0, type->frameRowCount() - 1);
    mSprite->setFrame(column, row);
  }

  // Restart comes before the scale is computed, so the phase used is never above pi and the scale
  // never turns negative. For example, size 400 at phase pi/2 gives a scale of 400. The angular
  // speed is at most 0.01, so one wrap per tick keeps the angle within 0 to two pi.
  void tick() {
    mPhase += mPhaseSpeed;
    if (mPhase > PI) restart();
    const float s = static_cast<float>(std::sin(mPhase) * mSize);
    changeScaling(egl(), mScale, EGLVector{s, s});
    mAngle += mAngularSpeed;
    if (mAngle < 0.0) mAngle += TWO_PI;
    if (mAngle > TWO_PI) mAngle -= TWO_PI;
    changeRotation(egl(), mRotation, static_cast<float>(mAngle));
  }

  // Three pushes and three pops leave the transform stack as it was found for the next star.
  void draw() {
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

}  // namespace vpxscore

namespace {

// The plate is drawn first so the prompt and the name lie over it; the name label's text is kept
// current by the score process.
void drawScoreInput() {
  DBG_ASSERT(scoreInputInvariant());
  fModule.fInputPlate->draw();
  drawPart(fModule.fPromptTranslation, fModule.fPrompt);
  drawPart(fModule.fNameTranslation, fModule.fNameLabel);
}

// The machines run here come from the VPXTimedMachine prototype that openScore starts, which is
// what the downcast relies on; the assertion checks its timers in debug builds.
VPXTimedMachine& scoreMachine(ECAMachine& machine) {
  VPXTimedMachine& score = static_cast<VPXTimedMachine&>(machine);
  DBG_ASSERT(score.invariant());
  return score;
}

class VPXDrawScore : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDrawScore;
    DBG_ASSERT(clone);
    return clone;
  }
  // The draw timer brackets the whole scene. Both transitions that run this action loop on their
  // own state, so the current state is the table or the input either way, and only one of the two
  // is drawn over the stars and scroll texts.
  void execute(ECAMachine& machine) override {
    VPXTimedMachine& score = scoreMachine(machine);
    start(score.drawTimer());
    egl()->beginScene(space());
    clearScreen(SCORE_BACKGROUND);
    for (VPXStar* star : fModule.fStars) star->draw();
    drawScrollTexts();
    if (machine.currentState() == fModule.fTable) drawScoreTable();
    if (machine.currentState() == fModule.fInput) drawScoreInput();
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
  // Runs on the return key in the name entry: the typed characters and the game's score go to the
  // table, and the machine then moves to the table state so the new entry shows.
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
  // Pending stores are retried before anything else, every tick, in both states. The name label is
  // reset only when the typed text differs, so unchanged frames leave it as it is. The assertion
  // means the name entry must already be open when the machine runs.
  void run(ECAMachine& machine) override {
    VPXTimedMachine& score = scoreMachine(machine);
    start(score.tickTimer());
    retryPendingStores();
    tickScrollTexts();
    for (VPXStar* star : fModule.fStars) star->tick();
    DBG_ASSERT(scoreInputInvariant());
    const std::string text = scoreInputText();
    if (fModule.fNameLabel->text() != text) fModule.fNameLabel->setText(text);
    stop(score.tickTimer());
  }
};

// Between the screens (the intro, a game): an entry waiting for the table's lock is stored as
// soon as the lock is free, and a kept game's proof is taken in.
class VPXPendingProcess : public ECAProcess {
 public:
  ECAProcess* clone() const override {
    ECAProcess* clone = new VPXPendingProcess;
    DBG_ASSERT(clone);
    return clone;
  }
  void run(ECAMachine&) override { retryPendingStores(); }
};

// The actions and processes are made first because the states and transitions take them. Idle runs
// the pending process, the table and the input run the score process, and Ended runs nothing.
void buildScoreMachineType() {
  fModule.fDrawScore = new VPXDrawScore;
  DBG_ASSERT(fModule.fDrawScore);
  fModule.fUpdateScoreTable = new VPXUpdateScoreTable;
  DBG_ASSERT(fModule.fUpdateScoreTable);
  fModule.fClearCharacterBuffer = new VPXClearCharacterBuffer;
  DBG_ASSERT(fModule.fClearCharacterBuffer);
  fModule.fScoreProcess = new VPXScoreProcess;
  DBG_ASSERT(fModule.fScoreProcess);
  fModule.fPendingProcess = new VPXPendingProcess;
  DBG_ASSERT(fModule.fPendingProcess);

  // Idle still runs retryPendingStores, so a waiting entry can be stored while the intro or a game
  // shows.
  fModule.fIdle = eca::createState(eca::nullAction(), eca::nullAction(), fModule.fPendingProcess, 0.0);
  fModule.fTable = eca::createState(eca::nullAction(), eca::nullAction(), fModule.fScoreProcess, 0.0);
  fModule.fInput = eca::createState(eca::nullAction(), eca::nullAction(), fModule.fScoreProcess, 0.0);
  fModule.fEnded = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);

  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  ECAEvent* tableBegin = eventForID(VPXEventIDs::SCORE_TABLE_BEGIN);
  ECAEvent* tableEnd = eventForID(VPXEventIDs::SCORE_TABLE_END);
  ECAEvent* inputBegin = eventForID(VPXEventIDs::SCORE_INPUT_BEGIN);
  ECAEvent* inputEnd = eventForID(VPXEventIDs::SCORE_INPUT_END);
  ECAEvent* frame = eventForID(VPXEventIDs::SCORE_FRAME);
  ECAEvent* returnKey = eventForID(VPXEventIDs::RETURN_KEY_DOWN);
  fModule.fScoreMachineType = eca::createMachineType(
      {fModule.fIdle, fModule.fTable, fModule.fInput, fModule.fEnded}, {quit, tableBegin, tableEnd, inputBegin, inputEnd, frame, returnKey},
      {eca::tautology()}, {eca::nullAction(), fModule.fDrawScore, fModule.fUpdateScoreTable, fModule.fClearCharacterBuffer}, fModule.fIdle,
      fModule.fEnded);
  ECACondition* always = eca::tautology();
  ECAAction* nothing = eca::nullAction();
  // Idle leaves only for the table, for the name entry (emptying the character buffer on the way),
  // or on quit.
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fIdle, tableBegin, always, nothing, fModule.fTable));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fIdle, inputBegin, always, fModule.fClearCharacterBuffer, fModule.fInput));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fIdle, quit, always, nothing, fModule.fEnded));
  // Frame events loop on the table and draw it; the table's end event takes the machine back to
  // Idle.
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fTable, frame, always, fModule.fDrawScore, fModule.fTable));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fTable, tableEnd, always, nothing, fModule.fIdle));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fTable, quit, always, nothing, fModule.fEnded));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fInput, frame, always, fModule.fDrawScore, fModule.fInput));
  // Besides quit, return is the only way out of the name entry: it enters the name and shows the
  // table.
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fInput, returnKey, always, fModule.fUpdateScoreTable, fModule.fTable));
  fModule.fScoreMachineType->addTransition(ECATransition(fModule.fInput, quit, always, nothing, fModule.fEnded));
}

}  // namespace

// With both labels 20 high, h is 40, the prompt sits at y = 10 and the name at y = -10, centred
// together on 0. The plate is as wide as the prompt, the wider of the two at the start. "><" is
// what scoreInputText gives for an empty buffer with no cursor.
void openScoreInput() {
  DBG_ASSERT(!scoreInputInvariant());
  EGLBlender* blender = egl()->blender(ALPHA_BLENDING);
  fModule.fPrompt = openLabel(egl(), font(SMALL_FONT), blender,
                      "Congratulations! New highscore, please enter your name.", 0.5f, 0.5f, INPUT_COLOR);
  fModule.fNameLabel = openLabel(egl(), font(SMALL_FONT), blender, "><", 0.5f, 0.5f, INPUT_COLOR);
  const float h = fModule.fPrompt->height() + fModule.fNameLabel->height();
  fModule.fPromptTranslation = openTranslation(egl(), EGLVector{0.0f, h / 4.0f});
  fModule.fNameTranslation = openTranslation(egl(), EGLVector{0.0f, -h / 4.0f});
  fModule.fInputPlate = new VPXPlate(EGLVector{0.0f, 0.0f}, EGLVector{fModule.fPrompt->width(), h});
  DBG_ASSERT(fModule.fInputPlate);
  DBG_ASSERT(scoreInputInvariant());
}

// Everything is closed in the reverse of the order it was opened. The pointers are nulled so that
// scoreInputInvariant is false again, as openScoreInput asserts.
void closeScoreInput() {
  DBG_ASSERT(scoreInputInvariant());
  delete fModule.fInputPlate;
  fModule.fInputPlate = nullptr;
  egl()->closeTransform(fModule.fNameTranslation);
  egl()->closeTransform(fModule.fPromptTranslation);
  fModule.fNameTranslation = fModule.fPromptTranslation = nullptr;
  closeLabel(fModule.fNameLabel);
  closeLabel(fModule.fPrompt);
  fModule.fNameLabel = fModule.fPrompt = nullptr;
}

// This also serves as the name entry's "is open" test.
bool scoreInputInvariant() {
  return fModule.fPrompt && fModule.fNameLabel && fModule.fPromptTranslation && fModule.fNameTranslation && fModule.fInputPlate;
}

// With a game controller the letter it offers next stands in brackets after the name.
std::string scoreInputText() {
  const char cursor = characterCursor();
  return ">" + characterBuffer() + (cursor ? std::string("[") + cursor + "]" : std::string()) + "<";
}

// The table and the name entry are opened before the machine type is built and started, because
// the score process asserts scoreInputInvariant and draws from both on every tick.
void openScore() {
  DBG_ASSERT(!scoreIsOpen());
  for (std::size_t i = 0; i < STAR_COUNT; ++i) {
    VPXStar* star = new VPXStar;
    DBG_ASSERT(star);
    fModule.fStars.push_back(star);
  }
  openScoreTable();
  openScoreInput();
  buildScoreMachineType();
  VPXTimedMachine* prototype = new VPXTimedMachine(fModule.fScoreMachineType, "Draw score timer", "Tick score timer");
  DBG_ASSERT(prototype);
  eca::startMachine(prototype);
  delete prototype;
}

// The machine type goes first, before the states, actions and processes it was built from.
// closeScoreTable then makes a last try at the waiting entries and stops the proof worker before
// the stars are deleted.
void closeScore() {
  DBG_ASSERT(scoreIsOpen());
  eca::destroyMachineType(fModule.fScoreMachineType);
  fModule.fScoreMachineType = nullptr;
  eca::destroyState(fModule.fEnded);
  eca::destroyState(fModule.fInput);
  eca::destroyState(fModule.fTable);
  eca::destroyState(fModule.fIdle);
  delete fModule.fScoreProcess;
  delete fModule.fPendingProcess;
  delete fModule.fClearCharacterBuffer;
  delete fModule.fUpdateScoreTable;
  delete fModule.fDrawScore;
  closeScoreInput();
  closeScoreTable();
  for (VPXStar* star : fModule.fStars) {
    DBG_ASSERT(star->invariant());
    delete star;
  }
  fModule.fStars.clear();
}

// Only buildScoreMachineType sets this pointer and closeScore clears it, so the check is true
// exactly while the score screens are open.
bool scoreIsOpen() {
  return fModule.fScoreMachineType != nullptr;
}

ECAMachineType* scoreMachineType() {
  return fModule.fScoreMachineType;
}
ECAState* scoreIdleState() {
  return fModule.fIdle;
}
ECAState* scoreTableState() {
  return fModule.fTable;
}
ECAState* scoreInputState() {
  return fModule.fInput;
}

namespace vpxscore {

// The one instance of the module's state, shared by the table's file, the screens' file and this
// one.
VPXScoreModule fModule;

namespace {
// The plate reaches this far beyond what it backs on every side together.
constexpr float PLATE_MARGIN = 40.0f;
}  // namespace

void say(const std::string& line) {
  std::fprintf(stderr, "Vorplex: %s\n", dbg::printable(line).c_str());
  std::fflush(stderr);
}

void say(const VPXScoreMessages& lines) {
  for (const std::string& line : lines) say(line);
}

// Every drawing call in the module goes through the graphics module's EGL.
EGL* egl() {
  return graphicsEGL();
}

// The scale is the size plus the margin: a 900 by 300 table gives 940 by 340, which is 20 beyond
// on each side.
VPXPlate::VPXPlate(EGLVector position, EGLVector size) {
  mSprite = openSprite(spriteType(PLATE_SPRITE), 0, 0);
  mScale = openScaling(egl(), EGLVector{size.x + PLATE_MARGIN, size.y + PLATE_MARGIN});
  mTranslation = openTranslation(egl(), position);
  DBG_ASSERT(invariant());
}

VPXPlate::~VPXPlate() {
  closeSprite(mSprite);
  egl()->closeTransform(mScale);
  egl()->closeTransform(mTranslation);
}

void VPXPlate::draw() {
  DBG_ASSERT(invariant());
  egl()->pushTransform(mScale);
  egl()->pushTransform(mTranslation);
  mSprite->draw();
  egl()->popTransform();
  egl()->popTransform();
}

// The push and pop around the label keep the translation from reaching whatever is drawn next.
void drawPart(EGLTransform* translation, EGLLabel* label) {
  egl()->pushTransform(translation);
  label->draw();
  egl()->popTransform();
}

}  // namespace vpxscore
