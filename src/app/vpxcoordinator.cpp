#include "app/vpxcoordinator.h"

#include "console/vpxconsole.h"
#include "app/vpxframestats.h"
#include "app/vpxlibrarylogs.h"
#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/egl.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "screens/vpxscore.h"
#include "screens/vpxwatch.h"
#include "sil/sil.h"
#include "sound/vpxsound.h"
#include "tme/tme.h"

DBG_SOURCE("vpxcoordinator");

namespace {
// The left button as the last frame saw it, for the whole life of the process.
bool fLastLeftButtonDown = false;

// Times whole frames; lives as long as the process.
VPXTimer* fTotalTimer = nullptr;

constexpr std::int32_t MINIMIZED_WINDOW = 1;
constexpr std::int32_t DEFAULT_RATE = 60;
constexpr double POLL_INTERVAL = 0.1;
// How long the intro and the hall of fame each show while nobody plays.
constexpr double SCREEN_DURATION = 20.0;

// The frame's events, in the order the screens draw.
constexpr std::int32_t FRAME_EVENTS[] = {
    VPXEventIDs::UPDATE,      VPXEventIDs::POLL,          VPXEventIDs::GAME_FRAME, VPXEventIDs::SCORE_FRAME,
    VPXEventIDs::INTRO_FRAME, VPXEventIDs::CONSOLE_FRAME, VPXEventIDs::MENU_FRAME};

void broadcast(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}

// Shows what has been typed so far among the trace lines; it never takes a message for itself.
class VPXCoordinatorHandler : public EGCDefaultMessageHandler {
 public:
  bool onCharacter(EGCWindow*, std::int32_t) override {
    addTraceLine("Character buffer: " + characterBuffer());
    return false;
  }
};

VPXCoordinatorHandler* fCoordinatorHandler = nullptr;

// The begin and end events of the screens, posted as the coordinator enters and leaves them.
enum : std::size_t {
  INTRO_BEGIN_ACTION,
  INTRO_END_ACTION,
  SCORE_TABLE_BEGIN_ACTION,
  SCORE_TABLE_END_ACTION,
  SCORE_INPUT_BEGIN_ACTION,
  SCORE_INPUT_END_ACTION,
  GAME_BEGIN_ACTION,
  GAME_END_ACTION,
  MESSAGE_ACTION_COUNT
};
constexpr std::int32_t MESSAGE_ACTION_EVENTS[MESSAGE_ACTION_COUNT] = {
    VPXEventIDs::INTRO_BEGIN,     VPXEventIDs::INTRO_END,         VPXEventIDs::SCORE_TABLE_BEGIN,
    VPXEventIDs::SCORE_TABLE_END, VPXEventIDs::SCORE_INPUT_BEGIN, VPXEventIDs::SCORE_INPUT_END,
    VPXEventIDs::GAME_BEGIN,      VPXEventIDs::GAME_END};
ECAMessageAction* fMessageActions[MESSAGE_ACTION_COUNT] = {};

// Entering the watching: the game asked for is played back from the GAME_BEGIN posted here.
// Asked for and shown are one step, so that a frame is either a watch or a game: a request that
// a click in the same frame overtook lapsed with the hall of fame, and nothing is left to show;
// then the watching ends at once, without a game.
class VPXBeginWatchAction : public ECAAction {
 public:
  ECAAction* clone() const override {
    ECAAction* clone = new VPXBeginWatchAction;
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override {
    broadcast(beginRequestedWatch() ? VPXEventIDs::GAME_BEGIN : VPXEventIDs::WATCH_STOP);
  }
};
VPXBeginWatchAction* fBeginWatchAction = nullptr;

ECAState* fIntroState = nullptr;
ECAState* fScoreTableState = nullptr;
ECAState* fNameEntryState = nullptr;
ECAState* fGameState = nullptr;
// A kept game shown from the hall of fame: the game plays it back (game/vpxgamerecord.h).
ECAState* fWatchState = nullptr;
ECAState* fFinalState = nullptr;
ECACondition* fIsHighscore = nullptr;
ECANegation* fIsNoHighscore = nullptr;
ECAMachineType* fCoordinatorType = nullptr;
// A close request from the desktop (or any other QUIT) waiting to be delivered. While the loop
// cannot draw it must not hold the program hostage: a minimised game is closed from the task bar.
bool quitIsQueued() {
  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  for (const ECAMessage& message : eca::queuedMessages()) {
    if (message.event() == quit) return true;
  }
  return false;
}
}  // namespace

void openCoordinator() {
  DBG_ASSERT(!isInitialized());
  // Every run of the loop starts with the button up, as a new input library reads it: a run
  // that ended with it held (a replay cut there) must not leave the next one a release.
  fLastLeftButtonDown = false;
  fCoordinatorHandler = new VPXCoordinatorHandler;
  DBG_ASSERT(fCoordinatorHandler);
  window()->addMessageHandler(fCoordinatorHandler);

  for (std::size_t i = 0; i < MESSAGE_ACTION_COUNT; ++i) {
    fMessageActions[i] = eca::createMessageAction(ECAMessage(eventForID(MESSAGE_ACTION_EVENTS[i])));
  }
  ECAMessageAction* const* a = fMessageActions;
  fIntroState =
      eca::createState(a[INTRO_BEGIN_ACTION], a[INTRO_END_ACTION], eca::nullProcess(), SCREEN_DURATION);
  fScoreTableState = eca::createState(a[SCORE_TABLE_BEGIN_ACTION], a[SCORE_TABLE_END_ACTION],
                                      eca::nullProcess(), SCREEN_DURATION);
  fNameEntryState =
      eca::createState(a[SCORE_INPUT_BEGIN_ACTION], a[SCORE_INPUT_END_ACTION], eca::nullProcess(), 0.0);
  fGameState = eca::createState(a[GAME_BEGIN_ACTION], a[GAME_END_ACTION], eca::nullProcess(), 0.0);
  // The watched game begins and ends as a game does; its GAME_END also stops one left early.
  fBeginWatchAction = new VPXBeginWatchAction;
  DBG_ASSERT(fBeginWatchAction);
  fWatchState = eca::createState(fBeginWatchAction, a[GAME_END_ACTION], eca::nullProcess(), 0.0);
  fFinalState = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);

  fIsHighscore = new VPXIsHighscore;
  DBG_ASSERT(fIsHighscore);
  fIsNoHighscore = eca::createNegation(fIsHighscore);

  ECAEvent* update = eventForID(VPXEventIDs::UPDATE);
  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);
  ECAEvent* returnKey = eventForID(VPXEventIDs::RETURN_KEY_DOWN);
  ECAEvent* gameOverDone = eventForID(VPXEventIDs::GAME_OVER_DONE);
  ECAEvent* release = eventForID(VPXEventIDs::MOUSE_BUTTON_UP);
  ECAEvent* watch = eventForID(VPXEventIDs::WATCH_REQUEST);
  ECAEvent* stopWatching = eventForID(VPXEventIDs::WATCH_STOP);
  ECAEventSet events{update, quit, returnKey, gameOverDone, release, watch, stopWatching};
  for (std::int32_t id :
       {VPXEventIDs::INTRO_BEGIN, VPXEventIDs::INTRO_END, VPXEventIDs::SCORE_TABLE_BEGIN,
        VPXEventIDs::SCORE_TABLE_END, VPXEventIDs::SCORE_INPUT_BEGIN, VPXEventIDs::SCORE_INPUT_END}) {
    events.insert(eventForID(id));
  }
  ECAActionSet actions{eca::nullAction(), fBeginWatchAction};
  for (ECAMessageAction* action : fMessageActions) actions.insert(action);
  fCoordinatorType =
      eca::createMachineType({fIntroState, fScoreTableState, fNameEntryState, fGameState, fWatchState, fFinalState},
                             events, {eca::tautology(), eca::stateIsExpired(), fIsHighscore, fIsNoHighscore},
                             actions, fIntroState, fFinalState);

  ECACondition* always = eca::tautology();
  ECACondition* expired = eca::stateIsExpired();
  auto add = [](ECAState* from, ECAEvent* event, ECACondition* condition, ECAState* to) {
    fCoordinatorType->addTransition(ECATransition(from, event, condition, eca::nullAction(), to));
  };
  add(fIntroState, update, expired, fScoreTableState);
  add(fIntroState, release, always, fGameState);
  add(fIntroState, quit, always, fFinalState);
  add(fScoreTableState, update, expired, fIntroState);
  add(fScoreTableState, release, always, fGameState);
  add(fScoreTableState, quit, always, fFinalState);
  add(fNameEntryState, returnKey, always, fScoreTableState);
  add(fNameEntryState, quit, always, fFinalState);
  // Exactly one of these two fires: the conditions are each other's negation.
  add(fGameState, gameOverDone, fIsNoHighscore, fScoreTableState);
  add(fGameState, gameOverDone, fIsHighscore, fNameEntryState);
  add(fGameState, quit, always, fFinalState);
  // Watching: asked for in the hall of fame (or at start-up); over at the game's end or when the
  // player leaves it, back in the hall of fame.
  add(fScoreTableState, watch, always, fWatchState);
  add(fIntroState, watch, always, fWatchState);
  add(fWatchState, gameOverDone, always, fScoreTableState);
  add(fWatchState, stopWatching, always, fScoreTableState);
  add(fWatchState, quit, always, fFinalState);

  // Starting enters the intro, whose INTRO_BEGIN the first tick delivers.
  ECAMachine* prototype = new ECAMachine(fCoordinatorType);
  eca::startMachine(prototype);
  delete prototype;
  DBG_ASSERT(isInitialized());
}

void closeCoordinator() {
  DBG_ASSERT(isInitialized());
  eca::destroyMachineType(fCoordinatorType);
  fCoordinatorType = nullptr;
  eca::destroyCondition(fIsNoHighscore);
  fIsNoHighscore = nullptr;
  delete fIsHighscore;
  fIsHighscore = nullptr;
  for (ECAState* state : {fIntroState, fScoreTableState, fNameEntryState, fGameState, fWatchState, fFinalState}) {
    eca::destroyState(state);
  }
  fIntroState = fScoreTableState = fNameEntryState = fGameState = fWatchState = fFinalState = nullptr;
  delete fBeginWatchAction;
  fBeginWatchAction = nullptr;
  for (ECAMessageAction*& action : fMessageActions) {
    eca::destroyAction(action);
    action = nullptr;
  }
  window()->removeMessageHandler(fCoordinatorHandler);
  delete fCoordinatorHandler;
  fCoordinatorHandler = nullptr;
}

bool isInitialized() {
  return fCoordinatorHandler != nullptr;
}

ECAMachineType* coordinatorMachineType() {
  return fCoordinatorType;
}

ECAMachine* coordinatorMachine() {
  if (!fCoordinatorType || fCoordinatorType->runningMachines().empty()) return nullptr;
  return *fCoordinatorType->runningMachines().begin();
}

std::int32_t coordinatorScreen() {
  ECAMachine* machine = coordinatorMachine();
  ECAState* state = machine ? machine->currentState() : nullptr;
  if (!state) return VPXScreens::NO_SCREEN;
  if (state == fIntroState) return VPXScreens::INTRO_SCREEN;
  if (state == fScoreTableState) return VPXScreens::SCORE_TABLE_SCREEN;
  if (state == fNameEntryState) return VPXScreens::NAME_ENTRY_SCREEN;
  if (state == fGameState) return VPXScreens::GAME_SCREEN;
  if (state == fWatchState) return VPXScreens::WATCH_SCREEN;
  return VPXScreens::NO_SCREEN;
}

// ---------------------------------------------------------------------------------------------

void VPXProgramServices::pumpMessages() {
  ::pumpMessages();
  moveLibraryLinesToTrace();
}

std::int32_t VPXProgramServices::windowState() {
  return window()->state();
}

std::int32_t VPXProgramServices::graphicsState() {
  return graphicsLibrary()->state();
}

void VPXProgramServices::stopMusic() {
  ::stopMusic();
}

void VPXProgramServices::closeDevice() {
  ::closeDevice();
}
void VPXProgramServices::reopenDevice() {
  ::reopenDevice();
}

void VPXProgramServices::playMusic(std::int32_t track) {
  ::playMusic(track);
}

bool VPXProgramServices::isLeftButtonDown() {
  return isMouseButtonDown(SILMouse::LEFT_BUTTON);
}

std::int32_t VPXProgramServices::refreshRate() {
  return currentDevice()->rate();
}

// Presenting paces the loop to the display's refresh rate.
void VPXProgramServices::present() {
  graphicsLibrary()->present();
  recordFramePresented();
}

double VPXProgramServices::now() {
  return tme::clock().now();
}

void VPXProgramServices::waitUntil(double time) {
  tme::waiter().waitUntil(time);
}

// ---------------------------------------------------------------------------------------------

void runMainLoop() {
  VPXProgramServices services;
  runMainLoop(services);
}

void runMainLoop(VPXFrameServices& services) {
  DBG_ASSERT(isInitialized());
  if (!fTotalTimer) fTotalTimer = createTimer("Total timer");
  VPXTimer* totalTimer = fTotalTimer;

  while (!eca::runningMachines().empty()) {
    start(totalTimer);

    // Nothing is posted or ticked while nothing can be drawn; key events wait in the queue.
    bool musicStopped = false;
    bool closing = false;
    for (;;) {
      services.pumpMessages();
      std::int32_t w = services.windowState();
      std::int32_t d = services.graphicsState();
      if (w != MINIMIZED_WINDOW && d == VPXFrameServices::GRAPHICS_OPEN) break;
      services.stopMusic();
      musicStopped = true;
      closing = quitIsQueued();
      if (closing) break;
      if (w != MINIMIZED_WINDOW && d == VPXFrameServices::GRAPHICS_DOWN) {
        services.closeDevice();
        services.reopenDevice();
        services.playMusic(GAME_TRACK);
        musicStopped = false;
      }
      services.waitUntil(services.now() + POLL_INTERVAL);
    }
    // Back from a minimised window: the music comes back with the picture (if it is switched on).
    if (musicStopped && !closing) services.playMusic(GAME_TRACK);

    if (closing) {
      // Deliver the queued messages, QUIT among them, so that the machines end as they would on
      // screen; no frame is posted or drawn on the way out.
      const std::int32_t closingRate = services.refreshRate();
      eca::tick(1.0 / (closingRate > 0 ? closingRate : DEFAULT_RATE));
      stop(totalTimer);
      continue;
    }

    for (std::int32_t eventID : FRAME_EVENTS) broadcast(eventID);

    bool leftButtonDown = services.isLeftButtonDown();
    if (leftButtonDown != fLastLeftButtonDown) {
      broadcast(leftButtonDown ? VPXEventIDs::MOUSE_BUTTON_DOWN : VPXEventIDs::MOUSE_BUTTON_UP);
      fLastLeftButtonDown = leftButtonDown;
    }

    std::int32_t rate = services.refreshRate();
    if (rate <= 0) rate = DEFAULT_RATE;
    eca::tick(1.0 / rate);

    services.present();
    stop(totalTimer);
  }

  eca::clearMessages();
  DBG_ASSERT(isInitialized());
}
