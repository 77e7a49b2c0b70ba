// Watching kept games from the hall of fame (screens/vpxwatch.h): a machine that follows the hall
// of fame's begin and end, moves its selection with the keys, starts a watched game and draws
// whose it is over the field.
#include "screens/vpxwatch.h"

#include "dbg/dbg.h"
#include "eca/eca.h"
#include "events/vpxevent.h"
#include "game/vpxgamerecord.h"
#include "graphics/vpxgraphics.h"
#include "screens/vpxmenu.h"
#include "screens/vpxscore.h"
#include "vpxscoreimp.h"

DBG_SOURCE("vpxwatch");

using namespace vpxscore;

namespace {

constexpr EGLColor LABEL_COLOR = 0xFFFFFF00;
// Near the top of the field, above the blobs' way in.
const EGLVector LABEL_POSITION{0.0f, 540.0f};

struct WatchModule {
  ECAMachineType* type = nullptr;
  ECAState* running = nullptr;
  ECAState* ended = nullptr;
  std::vector<ECAAction*> actions;
  bool tableShown = false;
  // Asked for (WATCH_REQUEST posted), not yet shown: the coordinator may have started a game in
  // the same frame, and then the request is dropped with the screen that made it.
  bool requested = false;
  RPLGameRecord requestedGame;
  std::string requestedLabel;
  bool watching = false;
  std::string labelText;
  EGLLabel* label = nullptr;
  EGLTransform* labelTranslation = nullptr;
};

WatchModule fWatch;
// Outside the module's state: it holds across the module's opening (allowWatching).
bool fWatchingAllowed = true;

void post(std::int32_t eventID) {
  eca::postMessage(ECAMessage(eventForID(eventID)));
}

// The menu is open: the keys are its own.
bool menuShows() {
  if (!menuIsOpen() || menuMachineType()->runningMachines().empty()) return false;
  ECAState* state = (*menuMachineType()->runningMachines().begin())->currentState();
  return state && state != menuClosedState() && state != menuFinalState();
}

// The next entry with a game from the selection on, in the direction; the selection when none.
void moveSelection(int direction) {
  const int count = static_cast<int>(SCORE_RECORD_COUNT);
  int at = fModule.fSelectedRow;
  if (at < 0) at = direction > 0 ? -1 : count;
  for (int i = at + direction; 0 <= i && i < count; i += direction) {
    if (scoreEntryHasGame(static_cast<std::size_t>(i))) {
      fModule.fSelectedRow = i;
      return;
    }
  }
}

void dropRequest() {
  fWatch.requested = false;
  fWatch.requestedGame = RPLGameRecord{};
  fWatch.requestedLabel.clear();
}

void stopWatching() {
  if (!fWatch.watching) return;
  fWatch.watching = false;
  fWatch.labelText.clear();
  stopGamePlayback();
}

enum Kind { TABLE_BEGIN, TABLE_END, INTRO_END, UP, DOWN, RETURN, LEAVE, FRAME, GAME_END };

class WatchAction : public ECAAction {
 public:
  explicit WatchAction(Kind kind) : mKind(kind) {}
  ECAAction* clone() const override {
    ECAAction* clone = new WatchAction(mKind);
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override {
    switch (mKind) {
      case TABLE_BEGIN:
        fWatch.tableShown = true;
        ensureKeptGamesMatched();
        break;
      case TABLE_END:
        fWatch.tableShown = false;
        dropRequest();
        break;
      case INTRO_END:
        dropRequest();
        break;
      case UP:
      case DOWN:
        if (fWatch.tableShown && !menuShows()) moveSelection(mKind == UP ? -1 : 1);
        break;
      case RETURN:
        if (menuShows()) break;
        if (fWatch.watching) {
          post(VPXEventIDs::WATCH_STOP);
        } else if (fWatch.tableShown) {
          if (fModule.fSelectedRow < 0) moveSelection(1);
          if (fModule.fSelectedRow >= 0) watchEntry(static_cast<std::size_t>(fModule.fSelectedRow));
        }
        break;
      case LEAVE:
        if (fWatch.watching && !menuShows()) post(VPXEventIDs::WATCH_STOP);
        break;
      case FRAME:
        if (fWatch.watching) drawLabel();
        break;
      case GAME_END:
        stopWatching();
        break;
    }
  }

 private:
  // A record that no longer holds (the game asks for more than it has) ends the watching there.
  static void drawLabel() {
    if (!gamePlayback().divergence.empty()) {
      post(VPXEventIDs::WATCH_STOP);
      return;
    }
    if (!fWatch.label) return;
    if (fWatch.label->text() != fWatch.labelText) fWatch.label->setText(fWatch.labelText);
    egl()->beginScene(space());
    drawPart(fWatch.labelTranslation, fWatch.label);
    egl()->endScene();
  }

  Kind mKind;
};

}  // namespace

void openWatch() {
  DBG_ASSERT(!watchIsOpen());
  fWatch = WatchModule{};
  fWatch.label = openLabel(egl(), font(SMALL_FONT), egl()->blender(ALPHA_BLENDING), " ", 0.5f, 0.5f, LABEL_COLOR);
  fWatch.labelTranslation = openTranslation(egl(), LABEL_POSITION);
  fWatch.running = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  fWatch.ended = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);
  const std::pair<std::int32_t, Kind> table[] = {
      {VPXEventIDs::SCORE_TABLE_BEGIN, TABLE_BEGIN}, {VPXEventIDs::SCORE_TABLE_END, TABLE_END},
      {VPXEventIDs::INTRO_END, INTRO_END},
      {VPXEventIDs::UP_KEY_DOWN, UP},                {VPXEventIDs::DOWN_KEY_DOWN, DOWN},
      {VPXEventIDs::RETURN_KEY_DOWN, RETURN},        {VPXEventIDs::KEY_DOWN_BASE + static_cast<std::int32_t>(EGCKeyIDs::BACKSPACE_KEY), LEAVE},
      {VPXEventIDs::SCORE_FRAME, FRAME},             {VPXEventIDs::GAME_END, GAME_END},
  };
  ECAEventSet events{eventForID(VPXEventIDs::QUIT)};
  ECAActionSet actions{eca::nullAction()};
  for (const auto& [eventID, kind] : table) {
    events.insert(eventForID(eventID));
    ECAAction* action = new WatchAction(kind);
    DBG_ASSERT(action);
    fWatch.actions.push_back(action);
    actions.insert(action);
  }
  fWatch.type = eca::createMachineType({fWatch.running, fWatch.ended}, events, {eca::tautology()}, actions,
                                       fWatch.running, fWatch.ended);
  for (std::size_t i = 0; i < fWatch.actions.size(); ++i) {
    fWatch.type->addTransition(ECATransition(fWatch.running, eventForID(table[i].first), eca::tautology(),
                                             fWatch.actions[i], fWatch.running));
  }
  fWatch.type->addTransition(ECATransition(fWatch.running, eventForID(VPXEventIDs::QUIT), eca::tautology(),
                                           eca::nullAction(), fWatch.ended));
  ECAMachine* prototype = new ECAMachine(fWatch.type);
  eca::startMachine(prototype);
  delete prototype;
  DBG_ASSERT(watchIsOpen());
}

void closeWatch() {
  DBG_ASSERT(watchIsOpen());
  dropRequest();
  stopWatching();
  eca::destroyMachineType(fWatch.type);
  eca::destroyState(fWatch.ended);
  eca::destroyState(fWatch.running);
  for (ECAAction* action : fWatch.actions) delete action;
  closeLabel(fWatch.label);
  egl()->closeTransform(fWatch.labelTranslation);
  fWatch = WatchModule{};
}

bool watchIsOpen() {
  return fWatch.type != nullptr;
}

void allowWatching(bool allowed) {
  fWatchingAllowed = allowed;
}

bool watchEntry(std::size_t rank) {
  if (!fWatchingAllowed || !watchIsOpen() || fWatch.watching || fWatch.requested) return false;
  ensureKeptGamesMatched();
  RPLGameRecord game;
  if (!readKeptGame(rank, game)) return false;
  fWatch.requestedLabel = "Watching " + game.end.name + " (" + std::to_string(game.end.score) + " points)";
  fWatch.requestedGame = std::move(game);
  fWatch.requested = true;
  fModule.fSelectedRow = static_cast<std::int32_t>(rank);
  post(VPXEventIDs::WATCH_REQUEST);
  return true;
}

bool watchGame(const RPLGameRecord& game) {
  if (!fWatchingAllowed || !watchIsOpen() || fWatch.watching || fWatch.requested) return false;
  fWatch.requestedLabel = "Watching " + game.end.name + " (" + std::to_string(game.end.score) + " points)";
  fWatch.requestedGame = game;
  fWatch.requested = true;
  post(VPXEventIDs::WATCH_REQUEST);
  return true;
}

// The playback starts only here, as the coordinator enters the watching: a game started by a
// click in the frame of the Return must never read its play from the record.
bool beginRequestedWatch() {
  if (!watchIsOpen() || !fWatch.requested || fWatch.watching) return false;
  startGamePlayback(fWatch.requestedGame);
  fWatch.labelText = fWatch.requestedLabel;
  fWatch.watching = true;
  dropRequest();
  return true;
}

bool isWatching() {
  return fWatch.watching;
}

std::string watchLabelText() {
  return fWatch.labelText;
}

std::int32_t selectedEntry() {
  return fModule.fSelectedRow;
}
