// The game module's open and close, the game clock, one game tick, and the game machine that
// the coordinator wakes with GAME_BEGIN.
#include <numbers>
#include <numeric>

#include "console/vpxconsole.h"
#include "dbg/dbg.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "tme/tme.h"
#include "vpxgameimp.h"
#include "vpxgamerecordimp.h"

DBG_SOURCE("vpxgame");

namespace {
// Conditions.
enum : std::int32_t {
  // Condition, action and state ids run from 1 to their COUNT, which the create loops walk;
  // TRANSITION_TABLE names them as bare numbers, so renumbering any of them changes what its rows
  // mean.
  ALWAYS_CONDITION = 1,
  BUTTON_DOWN_CONDITION = 2,
  BUTTON_UP_CONDITION = 3,
  LOADED_CONDITION = 4,
  SHIELD_SPENT_CONDITION = 5,
  CONDITION_COUNT = 5,
};

// Actions.
enum : std::int32_t {
  NOTHING_ACTION = 1,
  TICK_ACTION = 2,
  DRAW_ACTION = 3,
  RESET_ACTION = 4,
  FIRE_ACTION = 5,
  RELOAD_ACTION = 6,
  BEGIN_ACTION = 7,
  GAME_OVER_ACTION = 8,
  PAUSE_ACTION = 9,   // the menu opened: nothing but a note in the game's record
  FINISH_ACTION = 10,  // "Game over" is gone: the game's record ends
  STOP_ACTION = 11,    // stopped from outside: its banners go without their end events
  ACTION_COUNT = 11,
};

// States.
enum : std::int32_t {
  IDLE_STATE = 1,
  GET_READY_STATE = 2,
  GET_READY_PAUSED_STATE = 3,
  LOADED_STATE = 4,
  LOADED_PAUSED_STATE = 5,
  GAME_OVER_STATE = 6,
  GAME_OVER_PAUSED_STATE = 7,
  RELOADING_STATE = 8,
  RELOADING_PAUSED_STATE = 9,
  FINAL_STATE = 10,
  STATE_COUNT = 10,
};

// Both banners get this lifetime from showLabel; their end events GET_READY_DONE and
// GAME_OVER_DONE are what move the machine out of the get-ready and game-over states.
constexpr float BANNER_LIFETIME = 3.0f;
constexpr EGLColor GET_READY_COLOR = 0x8000FF00;
constexpr EGLColor GAME_OVER_COLOR = 0x80FF0000;
// Where resetGame puts the mouse cursor at the start of every game.
const EGLVector START_CURSOR{0.0f, 300.0f};

using E = VPXEventIDs;
// from state, event, condition, action, to state
// A game in play leaves on GAME_END only when it is stopped from outside (a watched game that
// the player leaves): a game played to its end is idle again before the coordinator ends it.
// Idle, GAME_END does nothing.
const std::int32_t TRANSITION_TABLE[TRANSITION_COUNT][5] = {
    {1, E::GAME_BEGIN, 1, 7, 2},  {1, E::QUIT, 1, 1, 10},  {2, E::UPDATE, 1, 2, 2},
    {2, E::GAME_FRAME, 1, 3, 2},  {2, E::MENU_OPENED, 1, 9, 3},  {2, E::GET_READY_DONE, 1, 1, 4},
    {2, E::QUIT, 1, 1, 10},  {3, E::GAME_FRAME, 1, 3, 3},  {3, E::GET_READY_DONE, 1, 1, 5},
    {3, E::MENU_CLOSED, 1, 1, 2},  {3, E::QUIT, 1, 1, 10},  {4, E::GAME_FRAME, 1, 3, 4},
    {4, E::UPDATE, 1, 2, 4},  {4, E::POLL, 2, 5, 8},  {4, E::MENU_OPENED, 1, 9, 5},
    {4, E::SHIELD_SPENT, 1, 8, 6},  {4, E::QUIT, 1, 1, 10},  {5, E::GAME_FRAME, 1, 3, 5},
    {5, E::MENU_CLOSED, 1, 1, 4},  {5, E::SHIELD_SPENT, 1, 8, 7},  {5, E::QUIT, 1, 1, 10},
    {8, E::GAME_FRAME, 1, 3, 8},  {8, E::UPDATE, 1, 2, 8},  {8, E::POLL, 4, 6, 4},
    {8, E::MENU_OPENED, 1, 9, 9},  {8, E::SHIELD_SPENT, 1, 8, 6},  {8, E::QUIT, 1, 1, 10},
    {9, E::GAME_FRAME, 1, 3, 9},  {9, E::MENU_CLOSED, 1, 1, 8},  {9, E::SHIELD_SPENT, 1, 8, 7},
    {9, E::QUIT, 1, 1, 10},  {6, E::GAME_FRAME, 1, 3, 6},  {6, E::UPDATE, 1, 2, 6},
    {6, E::MENU_OPENED, 1, 9, 7},  {6, E::GAME_OVER_DONE, 1, 10, 1},  {6, E::QUIT, 1, 1, 10},
    {7, E::GAME_FRAME, 1, 3, 7},  {7, E::MENU_CLOSED, 1, 1, 6},  {7, E::GAME_OVER_DONE, 1, 10, 1},
    {7, E::QUIT, 1, 1, 10},  {2, E::GAME_END, 1, 11, 1},  {3, E::GAME_END, 1, 11, 1},
    {4, E::GAME_END, 1, 11, 1},  {5, E::GAME_END, 1, 11, 1},  {6, E::GAME_END, 1, 11, 1},
    {7, E::GAME_END, 1, 11, 1},  {8, E::GAME_END, 1, 11, 1},  {9, E::GAME_END, 1, 11, 1},
};

// openGame inserts each of these into the event set the machine type is built with; every event a
// TRANSITION_TABLE row names is among them.
const std::int32_t MACHINE_EVENTS[] = {
    E::NULL_EVENT,
    E::UPDATE,
    E::POLL,
    E::SHIELD_SPENT,
    E::QUIT,
    E::GAME_FRAME,
    E::MENU_OPENED,
    E::MENU_CLOSED,
    E::GAME_BEGIN,
    E::GAME_END,
    E::GET_READY_SHOWN,
    E::GET_READY_DONE,
    E::GAME_OVER_SHOWN,
    E::GAME_OVER_DONE,
};

// One class serves every condition id, switching on it in evaluate; clone copies only the id, so a
// copy behaves the same.
class VPXGameCondition : public ECACondition {
 public:
  explicit VPXGameCondition(std::int32_t conditionID) : mConditionID(conditionID) {}
  ECACondition* clone() const override {
    VPXGameCondition* gameCondition = new VPXGameCondition(mConditionID);
    DBG_ASSERT(gameCondition);
    return gameCondition;
  }
  // Both button conditions go through gameReadFire, so a played-back game answers from its record
  // and a recorded one notes a press in the current tick. SHIELD_SPENT dereferences the shield,
  // which openGame builds before the machine starts.
  bool evaluate(ECAMachine&) override {
    switch (mConditionID) {
      case ALWAYS_CONDITION:
        return true;
      case BUTTON_DOWN_CONDITION:
        return gameReadFire();
      case BUTTON_UP_CONDITION:
        return !gameReadFire();
      case LOADED_CONDITION:
        return gunIsLoaded();
      case SHIELD_SPENT_CONDITION:
        return gameModule().shield->isSpent();
      default:
        DBG_ERROR("Unknown conditionID");
    }
  }

 private:
  std::int32_t mConditionID;
};

// A game stopped before its end takes what it showed with it. A banner's end event left to the
// next game's reset would reach that game instead: a stale GET_READY_DONE starts it under a
// "Get ready" that still shows, a stale GAME_OVER_DONE ends it in its first tick.
void removeBannersSilently() {
  for (const auto& label : gameModule().labels) label->silence();
  deleteAllLabels();
}

// As with the conditions, one class covers every action id; execute does the work of whichever
// transition fired.
class VPXGameAction : public ECAAction {
 public:
  explicit VPXGameAction(std::int32_t actionID) : mActionID(actionID) {}
  ECAAction* clone() const override {
    VPXGameAction* gameAction = new VPXGameAction(mActionID);
    DBG_ASSERT(gameAction);
    return gameAction;
  }
  void execute(ECAMachine&) override {
    VPXGameModule& game = gameModule();
    switch (mActionID) {
      case NOTHING_ACTION:
        break;
      case TICK_ACTION:
        // gameUpkeep's removals follow the whole tick, after gameTick's loops over pills, bullets
        // and blobs have finished.
        gameTick();
        gameUpkeep();
        break;
      case DRAW_ACTION:
        start(game.drawTimer);
        drawGame();
        stop(game.drawTimer);
        break;
      case RESET_ACTION:
        resetGame();
        break;
      case FIRE_ACTION:
        fire();
        break;
      case RELOAD_ACTION:
        reload();
        break;
      case BEGIN_ACTION:
        // gameRecordBegin must come before resetGame: it sets the begin read, or leaves a fresh
        // record with no ticks, so the clock read in resetGame's clock reset becomes the record's
        // begin clock; a playback also has the record's random state restored before the reset
        // runs.
        gameRecordBegin();
        resetGame();
        deleteAllBlobs();
        showLabel("Get ready", GET_READY_COLOR, BANNER_LIFETIME, E::GET_READY_SHOWN, E::GET_READY_DONE);
        break;
      case GAME_OVER_ACTION:
        // The banner's GAME_OVER_DONE later takes the machine from state 6 or 7 through
        // FINISH_ACTION back to idle.
        showLabel("Game over", GAME_OVER_COLOR, BANNER_LIFETIME, E::GAME_OVER_SHOWN, E::GAME_OVER_DONE);
        break;
      case PAUSE_ACTION:
        gameRecordPause();
        break;
      case FINISH_ACTION:
        gameRecordEnd();
        break;
      case STOP_ACTION:
        removeBannersSilently();
        break;
      default:
        DBG_ERROR("Unknown action ID.");
    }
  }

 private:
  std::int32_t mActionID;
};

// clone gives a new machine on the same type, checked against isValid before it is returned.
class VPXGameMachine : public ECAMachine {
 public:
  explicit VPXGameMachine(ECAMachineType* type) : ECAMachine(type) {}
  ECAMachine* clone() const override {
    VPXGameMachine* machine = new VPXGameMachine(type());
    machine->checkInvariant();
    return machine;
  }
  bool invariant() const { return isValid(); }
  void checkInvariant() const { DBG_ASSERT(invariant()); }
};

// These hold only while a set is filled and matches its id map in size; the create functions
// assert them false before and true after, and closeGame asserts the states one false once
// cleared.
bool gameConditionsInvariant() {
  const VPXGameModule& game = gameModule();
  return !game.conditions.empty() && game.conditions.size() == game.conditionMap.size();
}

bool gameActionsInvariant() {
  const VPXGameModule& game = gameModule();
  return !game.actions.empty() && game.actions.size() == game.actionMap.size();
}

bool gameStatesInvariant() {
  const VPXGameModule& game = gameModule();
  return !game.states.empty() && game.states.size() == game.stateMap.size();
}

bool gameMachineTypeInvariant() {
  return nullptr != gameModule().machineType;
}

// Each condition goes into the map by id, for buildMachineType's lookups, and into the set handed
// to eca::createMachineType.
void createConditions() {
  DBG_ASSERT(!gameConditionsInvariant());
  VPXGameModule& game = gameModule();
  for (std::int32_t id = 1; id <= CONDITION_COUNT; ++id) {
    VPXGameCondition* gameCondition = new VPXGameCondition(id);
    DBG_ASSERT(gameCondition);
    game.conditionMap[id] = gameCondition;
    game.conditions.insert(gameCondition);
  }
  DBG_ASSERT(gameConditionsInvariant());
}

void createActions() {
  DBG_ASSERT(!gameActionsInvariant());
  VPXGameModule& game = gameModule();
  for (std::int32_t id = 1; id <= ACTION_COUNT; ++id) {
    VPXGameAction* gameAction = new VPXGameAction(id);
    DBG_ASSERT(gameAction);
    game.actionMap[id] = gameAction;
    game.actions.insert(gameAction);
  }
  DBG_ASSERT(gameActionsInvariant());
}

// Every state is made alike from eca's null action and null process; the game's work lives in the
// transitions' actions.
void createStates() {
  DBG_ASSERT(!gameStatesInvariant());
  VPXGameModule& game = gameModule();
  for (std::int32_t id = 1; id <= STATE_COUNT; ++id) {
    ECAState* state = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
    game.stateMap[id] = state;
    game.states.insert(state);
  }
  DBG_ASSERT(gameStatesInvariant());
}

// Turns each table row into a transition by looking its ids up in the maps; std::map::at throws on
// an id the create loops did not make. Row {4, E::POLL, 2, 5, 8} reads: loaded, on POLL, if the
// button is down, fire and go to reloading; row {8, E::POLL, 4, 6, 4} returns once the gun is
// loaded, running reload.
void buildMachineType() {
  VPXGameModule& game = gameModule();
  for (const auto& row : TRANSITION_TABLE) {
    game.transitions.emplace_back(game.stateMap.at(row[0]), eventForID(row[1]), game.conditionMap.at(row[2]),
                                  game.actionMap.at(row[3]), game.stateMap.at(row[4]));
  }
  DBG_ASSERT(!gameMachineTypeInvariant());
  // The machine starts in IDLE_STATE and ends in FINAL_STATE, which every other state reaches on
  // QUIT.
  game.machineType = eca::createMachineType(game.states, game.events, game.conditions, game.actions,
                                            game.stateMap.at(IDLE_STATE), game.stateMap.at(FINAL_STATE));
  DBG_ASSERT(0 < TRANSITION_COUNT);
  for (const ECATransition& transition : game.transitions) game.machineType->addTransition(transition);
  DBG_ASSERT(gameMachineTypeInvariant());
}

// The prototype is handed to eca::startMachine and deleted right after, its invariant checked on
// both sides of the call.
void startGameMachine() {
  VPXGameMachine* prototype = new VPXGameMachine(gameModule().machineType);
  prototype->checkInvariant();
  eca::startMachine(prototype);
  prototype->checkInvariant();
  delete prototype;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

VPXGameModule& gameModule() {
  // A function-local static: built on first use, shared by every game file through this accessor
  // and kept for the program's life, so closeGame must undo what openGame set.
  static VPXGameModule module;
  return module;
}

// isOpen is set as the last step of openGame and cleared as the last of closeGame.
bool gameInvariant() {
  return gameModule().isOpen;
}

bool physicsIsInitialized() {
  return nullptr != gameModule().physics;
}

bool gravityIsInitialized() {
  return nullptr != gameModule().gravity;
}

bool shieldIsInitialized() {
  return nullptr != gameModule().shield;
}

// Needs the game timer as well as the pill bound, so openGame and closeGame use its falsity to
// check that the timer does not yet, or no longer, exist.
bool pillsInvariant() {
  return gameModule().gameTimer && gameModule().pills.size() <= MAX_PILLS;
}

bool bulletsInvariant() {
  return gameModule().bullets.size() <= MAX_BULLETS;
}

EGL* gameEGL() {
  return graphicsEGL();
}

// Turns an event id into its event and posts it to eca as a message.
void postEvent(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}

// Clearing the history makes the first update's dt that one frame alone.
void VPXGameClock::reset(double now) {
  lastNow = now;
  time = 0.0;
  dt = 0.0;
  history.clear();
}

// Each frame is clamped to MAX_FRAME and kept in a window of at most HISTORY_LENGTH frames; dt is
// their mean and time sums dt, not wall time. After a reset, a 0.02 s frame gives dt 0.02, time
// 0.02; a following 0.3 s stall counts as 0.1, so dt = (0.02 + 0.1) / 2 = 0.06 and time 0.08.
void VPXGameClock::update(double now) {
  double frame = now - lastNow;
  if (frame > MAX_FRAME) frame = MAX_FRAME;
  lastNow = now;
  history.push_back(frame);
  while (history.size() > HISTORY_LENGTH) history.pop_front();
  dt = std::accumulate(history.begin(), history.end(), 0.0) / static_cast<double>(history.size());
  time += dt;
}

// t and dt are read before the clock moves, so the whole tick runs on the previous update.
// gameRecordTick goes first: when recording it pushes the entry this tick's reads fill, the
// closing clock read included, and in playback it steps to the entry they answer from.
void gameTick() {
  VPXGameModule& game = gameModule();
  const double t = game.clock.time;
  const double dt = game.clock.dt;
  start(game.tickTimer);
  gameRecordTick();
  setScoreText(gameScore().value());
  aim();
  physicsCall(dt);
  advanceLabels(dt);
  removeExpiredLabels();
  setGravity();
  advanceExplosions(dt);
  // aim() has just refreshed aimAngle, so the shield and, below, the clip turn with this tick's
  // aim.
  game.shield->circle().setAngle(static_cast<float>(game.aimAngle));
  game.shield->update(static_cast<float>(dt));
  for (const auto& pill : game.pills) pill->move();
  spawnPills(t);
  for (const auto& bullet : game.bullets) bullet->move();
  setClipRotation(static_cast<float>(game.aimAngle));
  for (const auto& blob : game.blobs) blob->advance(dt);
  spawnBlobs(t);
  game.clock.update(gameReadClock());
  stop(game.tickTimer);
}

void gameUpkeep() {
  removeExpiredExplosions();
  removeDeadPills();
  removeDeadBullets();
  removeFarBullets();
  removeDeadBlobs();
  removeFarBlobs();
}

// The clock reset here is the game's first clock read, the one gameRecordBegin prepares; game time
// restarts at 0, and so does the pill schedule timer.
void resetGame() {
  VPXGameModule& game = gameModule();
  rotateScenery();
  gameScore().reset();
  setMousePosition(START_CURSOR);
  setLaser(EGLVector{0.0f, 0.0f}, EGLVector{0.0f, 0.0f});
  game.clock.reset(gameReadClock());
  deleteAllLabels();
  setGravity();
  deleteAllExplosions();
  game.shield->circle().setAngle(static_cast<float>(std::numbers::pi / 2.0));
  game.shield->reset();
  deleteAllPills();
  game.gameTimer->time = 0.0;
  deleteAllBullets();
  resetClip();
  setClipRotation(0.0f);
  deleteAllBlobs();
}

// Graphics come first, then the clock, then physics ahead of gravity and shield; events must be in
// the set before buildMachineType reads it, and the machine starts last, just before isOpen marks
// the module open.
void openGame() {
  DBG_ASSERT(!gameInvariant());
  VPXGameModule& game = gameModule();
  buildExplosionModels();
  buildScenery();
  buildScoreLabel();
  buildCrosshair();
  buildLaser();
  buildGun();

  game.clock.reset(tme::clock().now());
  game.clockIsOpen = true;

  DBG_ASSERT(!physicsIsInitialized());
  game.physics = createSystem();
  DBG_ASSERT(physicsIsInitialized());

  buildGravity();
  buildShield();

  DBG_ASSERT(!pillsInvariant());
  // The clock was just reset, so the pill timer starts at game time 0.
  VPXGameTimer* gameTimer = new VPXGameTimer{game.clock.time};
  DBG_ASSERT(gameTimer);
  game.gameTimer = gameTimer;
  DBG_ASSERT(pillsInvariant());
  DBG_ASSERT(bulletsInvariant());

  buildClipTransforms();
  resetClip();
  DBG_ASSERT(clipInvariant());

  for (std::int32_t eventID : MACHINE_EVENTS) game.events.insert(eventForID(eventID));
  game.drawTimer = createTimer("Draw game");
  game.tickTimer = createTimer("Tick game");
  game.readyTime = 0.0;

  createConditions();
  createActions();
  createStates();
  buildMachineType();
  startGameMachine();

  game.isOpen = true;
}

// Teardown roughly reverses openGame: the machine type goes before the states, actions and
// conditions its transitions point to, and physics is destroyed only after blobs, bullets, pills,
// shield and gravity are gone.
void closeGame() {
  DBG_ASSERT(gameInvariant());
  VPXGameModule& game = gameModule();
  DBG_ASSERT(gameMachineTypeInvariant());
  eca::destroyMachineType(game.machineType);
  game.machineType = nullptr;
  game.transitions.clear();

  DBG_ASSERT(gameStatesInvariant());
  for (ECAState* state : game.states) eca::destroyState(state);
  game.states.clear();
  game.stateMap.clear();
  DBG_ASSERT(!gameStatesInvariant());

  for (ECAAction* action : game.actions) eca::destroyAction(action);
  game.actions.clear();
  game.actionMap.clear();
  for (ECACondition* condition : game.conditions) eca::destroyCondition(condition);
  game.conditions.clear();
  game.conditionMap.clear();

  destroyTimer(game.drawTimer);
  destroyTimer(game.tickTimer);
  game.drawTimer = nullptr;
  game.tickTimer = nullptr;
  game.events.clear();

  deleteAllBlobs();
  DBG_ASSERT(clipInvariant());
  emptyClip();
  destroyClipTransforms();

  DBG_ASSERT(bulletsInvariant());
  deleteAllBullets();

  DBG_ASSERT(pillsInvariant());
  delete game.gameTimer;
  game.gameTimer = nullptr;
  deleteAllPills();
  DBG_ASSERT(!pillsInvariant());

  destroyShield();
  deleteAllExplosions();

  destroyGravity();
  deleteAllLabels();

  DBG_ASSERT(physicsIsInitialized());
  destroySystem(game.physics);
  game.physics = nullptr;
  game.clockIsOpen = false;

  destroyGun();
  destroyLaser();
  destroyCrosshair();
  destroyScoreLabel();
  destroyScenery();
  destroyExplosionModels();
  game.isOpen = false;
}
