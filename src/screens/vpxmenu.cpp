/*
 * Builds the options menu as a state machine: twelve items on four pages, with one state per item
 * plus a closed and an ended state. openMenu creates the items and pages first, then the actions
 * that point at them, then a machine type whose key transitions are read from the MOVES table;
 * closeMenu destroys all of it in reverse. Entering an item state activates its item, and each
 * transition out deactivates it. In every item state a process eases all items towards their
 * target scales, and a frame event draws the page of the current item. Every object lives in
 * module arrays indexed by item or page id, with index 0 left empty.
 */
#include "screens/vpxmenu.h"

#include <array>

#include "dbg/dbg.h"
#include "eca/eca.h"
#include "egl/egl.h"
#include "egl/egltext.h"
#include "events/vpxevent.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "sound/vpxsound.h"

DBG_SOURCE("vpxmenu");

namespace {

EGL* egl() {
  return graphicsEGL();
}

// Gives the graphics page label for one of the three device ids.
std::string resolutionText(std::int32_t deviceID) {
  switch (deviceID) {
    case VPXDevices::LOW_RESOLUTION_ID:
      return "LOW RESOLUTION";
    case VPXDevices::MEDIUM_RESOLUTION_ID:
      return "MEDIUM RESOLUTION";
    case VPXDevices::HIGH_RESOLUTION_ID:
      return "HIGH RESOLUTION";
    default:
      // "Unknoen" is spelt as the game has always reported it; keep it so.
      DBG_ERROR("Unknoen device ID.");
  }
}

// Gives the input page label for one of the three mouse velocities.
std::string velocityText(std::int32_t velocityID) {
  switch (velocityID) {
    case VPXMouseVelocities::LOW_VELOCITY:
      return "LOW SENSITIVITY";
    case VPXMouseVelocities::MEDIUM_VELOCITY:
      return "MEDIUM SENSITIVITY";
    case VPXMouseVelocities::HIGH_VELOCITY:
      return "HIGH SENSITIVITY";
    default:
      // "Unknoen" is spelt as the game has always reported it; keep it so.
      DBG_ERROR("Unknoen velocity.");
  }
}

// The sound items swap between these pairs, using the state that switchSamples or switchMusic
// returns.
constexpr const char* SAMPLES_ON_TEXT = "SOUND EFFECTS (ON)";
constexpr const char* SAMPLES_OFF_TEXT = "SOUND EFFECTS (OFF)";
constexpr const char* MUSIC_ON_TEXT = "MUSIC (ON)";
constexpr const char* MUSIC_OFF_TEXT = "MUSIC (OFF)";

}  // namespace

// ---- Items --------------------------------------------------------------------------------------

VPXMenuItem::VPXMenuItem(const std::string& text)
    : mScaleTransform(openScaling(egl(), EGLVector{NORMAL_SCALE, NORMAL_SCALE})),
      mTranslationTransform(openTranslation(egl(), EGLVector{0.0f, 0.0f})),
      mLabel(openLabel(egl(), font(LARGE_FONT), egl()->blender(ALPHA_BLENDING), text, 0.5f, 1.0f,
                       NORMAL_COLOR)) {
  // Both transforms start neutral. The draw action sets them again every frame, so these starting
  // values only matter until the first draw.
  DBG_ASSERT(invariant());
}

// Closes the label and transforms in the reverse of the order the constructor opened them.
VPXMenuItem::~VPXMenuItem() {
  closeLabel(mLabel);
  egl()->closeTransform(mTranslationTransform);
  egl()->closeTransform(mScaleTransform);
}

// Main-page items change nothing when selected; they also get no select action (their selectName
// is null).
void VPXMenuItem::select() {}

// A repeated call while the item is active does nothing, so the colour change and the sound happen
// only once per activation.
void VPXMenuItem::activate() {
  if (mActivated) return;
  setColor(ACTIVE_COLOR);
  mTargetScale = ACTIVE_SCALE;
  mActivated = true;
  playSound(ACTIVATE_MENU_ITEM_SAMPLE);
}

// Plays no sound. Lowering the target makes animate shrink the item back over the ticks that
// follow.
void VPXMenuItem::deactivate() {
  setColor(NORMAL_COLOR);
  mActivated = false;
  mTargetScale = NORMAL_SCALE;
}

// Eases the scale by the fraction SCALE_RATE of the remaining gap on each tick, so it approaches
// the target without reaching it exactly. For example, with a rate of 0.25 and a gap of 1.0, the
// gap becomes 0.75, then 0.5625, and so on.
void VPXMenuItem::animate() {
  mCurrentScale += (mTargetScale - mCurrentScale) * SCALE_RATE;
}

// Skips the label call when the colour is unchanged, which is the usual case for an already
// inactive item.
void VPXMenuItem::setColor(EGLColor color) {
  if (color == mColor) return;
  mLabel->setColor(color);
  mColor = color;
}

void VPXMenuItem::setText(const std::string& text) {
  mLabel->setText(text);
}

// Easing between two positive scales stays positive, so this holds as long as the scale constants
// are positive.
bool VPXMenuItem::invariant() const {
  return mScaleTransform && mTranslationTransform && mLabel && (mCurrentScale > 0.0f) &&
         (mTargetScale > 0.0f);
}

// The label text is fixed here from the id and never changes after.
VPXResolutionMenuItem::VPXResolutionMenuItem(std::int32_t deviceID)
    : VPXMenuItem(resolutionText(deviceID)), mDeviceID(deviceID) {}

// Re-creates the device even when it is the one in use: the player asked for it.
void VPXResolutionMenuItem::select() {
  changeDevice(mDeviceID);
}

VPXVelocityMenuItem::VPXVelocityMenuItem(std::int32_t velocityID)
    : VPXMenuItem(velocityText(velocityID)), mVelocityID(velocityID) {}

// Applies the velocity this item was built for.
void VPXVelocityMenuItem::select() {
  setMouseVelocity(mVelocityID);
}

// Built showing "on", as every program starts with the sound effects and the music on.
VPXSamplesMenuItem::VPXSamplesMenuItem() : VPXMenuItem(SAMPLES_ON_TEXT) {}

// The label follows the state that switchSamples returns, so it stays right even if the state
// changes somewhere else.
void VPXSamplesMenuItem::select() {
  setText(switchSamples() ? SAMPLES_ON_TEXT : SAMPLES_OFF_TEXT);
}

VPXMusicMenuItem::VPXMusicMenuItem() : VPXMenuItem(MUSIC_ON_TEXT) {}

void VPXMusicMenuItem::select() {
  setText(switchMusic() ? MUSIC_ON_TEXT : MUSIC_OFF_TEXT);
}

// The page keeps only the pointer. Items are deleted through fMenuItems, after the pages.
void VPXMenuPage::add(VPXMenuItem* menuItem) {
  DBG_ASSERT(menuItem);
  mItems.push_back(menuItem);
}

// ---- The machine's actions ----------------------------------------------------------------------

namespace {

// Ids run from 1 to MAX - 1, so arrays of COUNT + 1 can be indexed by id directly.
constexpr std::size_t ITEM_COUNT = VPXMenuItemIDs::MAX_MENU_ITEM_ID - 1;
constexpr std::size_t PAGE_COUNT = VPXMenuPageIDs::MAX_MENU_PAGE_ID - 1;

// The module's items and pages, by id (index 0 unused); these own them.
std::array<VPXMenuItem*, ITEM_COUNT + 1> fMenuItems{};
std::array<VPXMenuPage*, PAGE_COUNT + 1> fMenuPages{};

// Draws the items of one page. A clone shares the same page pointer.
class VPXDrawMenuPageAction : public ECAAction {
 public:
  explicit VPXDrawMenuPageAction(VPXMenuPage* page) : mPage(page) {}
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDrawMenuPageAction(mPage);
    DBG_ASSERT(clone);
    return clone;
  }
  // A column centred on the screen, each item hanging below the one before; a growing item
  // pushes the items below it down.
  void execute(ECAMachine&) override {
    // The height of the whole column at the items' current scales, measured before anything is
    // drawn.
    float total = 0.0f;
    for (VPXMenuItem* item : mPage->items()) total += item->label()->height() * item->currentScale();
    egl()->beginScene(space());
    // Starts half the column above the centre. For example, three items of height 40 at scale 1
    // give a total of 120, so the items are placed at y = 60, 20 and -20, and the column ends at
    // -60.
    float y = total * 0.5f;
    for (VPXMenuItem* item : mPage->items()) {
      const float scale = item->currentScale();
      changeScaling(egl(), item->scaleTransform(), EGLVector{scale, scale});
      changeTranslation(egl(), item->translationTransform(), EGLVector{0.0f, y});
      // Scaled about its own anchor first, then moved.
      egl()->pushTransform(item->scaleTransform());
      egl()->pushTransform(item->translationTransform());
      item->label()->draw();
      egl()->popTransform();
      egl()->popTransform();
      // Steps down by this item's scaled height, so a growing item pushes the later ones down.
      y -= item->label()->height() * scale;
    }
    egl()->endScene();
  }

 private:
  VPXMenuPage* mPage;
};

// Entry action of an item's state.
class VPXActivateMenuItemAction : public ECAAction {
 public:
  explicit VPXActivateMenuItemAction(VPXMenuItem* item) : mItem(item) {}
  ECAAction* clone() const override {
    ECAAction* clone = new VPXActivateMenuItemAction(mItem);
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override { mItem->activate(); }

 private:
  VPXMenuItem* mItem;
};

// Run on every transition that leaves an item's state, never as a state action.
class VPXDeactivateMenuItemAction : public ECAAction {
 public:
  explicit VPXDeactivateMenuItemAction(VPXMenuItem* item) : mItem(item) {}
  ECAAction* clone() const override {
    ECAAction* clone = new VPXDeactivateMenuItemAction(mItem);
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override { mItem->deactivate(); }

 private:
  VPXMenuItem* mItem;
};

// The select sound goes through the effects switch, so turning the effects off is silent and
// turning them on is heard.
class VPXSelectMenuItemAction : public ECAAction {
 public:
  explicit VPXSelectMenuItemAction(VPXMenuItem* item) : mItem(item) {}
  ECAAction* clone() const override {
    ECAAction* clone = new VPXSelectMenuItemAction(mItem);
    DBG_ASSERT(clone);
    return clone;
  }
  void execute(ECAMachine&) override {
    // The item is selected before the sound is played; that order gives the behaviour described
    // above.
    mItem->select();
    playSound(SELECT_MENU_ITEM_SAMPLE);
  }

 private:
  VPXMenuItem* mItem;
};

// Runs in every item state: all twelve items move towards their target scales, per tick.
class VPXMenuProcess : public ECAProcess {
 public:
  ECAProcess* clone() const override {
    ECAProcess* clone = new VPXMenuProcess;
    DBG_ASSERT(clone);
    return clone;
  }
  void run(ECAMachine&) override {
    // Animates the items of every page, not only the page shown, so an item left on another page
    // still settles back to its normal scale.
    for (std::size_t id = 1; id <= ITEM_COUNT; ++id) fMenuItems[id]->animate();
  }
};

// What the machine needs per item, with the names its allocation failures report.
struct VPXMenuItemRecord {
  // The page the item is added to, and the page drawn while the item's state is current.
  std::int32_t pageID;
  const char* itemName;
  const char* activateName;
  const char* deactivateName;
  const char* selectName;  // null for the main page's items, which select nothing
};

// Rows follow item id order (index 0 is empty). A row in the wrong place would put an item on the
// wrong page or give it the wrong names.
const VPXMenuItemRecord ITEM_RECORDS[ITEM_COUNT + 1] = {
    {},
    {VPXMenuPageIDs::MAIN_PAGE, "fGraphicsMenuItem", "fActivateGraphicsAction", "fDeactivateGraphicsAction",
     nullptr},
    {VPXMenuPageIDs::MAIN_PAGE, "fSoundMenuItem", "fActivateSoundAction", "fDeactivateSoundAction", nullptr},
    {VPXMenuPageIDs::MAIN_PAGE, "fInputMenuItem", "fActivateInputAction", "fDeactivateInputAction", nullptr},
    {VPXMenuPageIDs::MAIN_PAGE, "fExitMenuItem", "fActivateExitAction", "fDeactivateExitAction", nullptr},
    {VPXMenuPageIDs::GRAPHICS_PAGE, "fLoresMenuItem", "fActivateLoresAction", "fDeactivateLoresAction",
     "fSelectLoresAction"},
    {VPXMenuPageIDs::GRAPHICS_PAGE, "fMeresMenuItem", "fActivateMeresAction", "fDeactivateMeresAction",
     "fSelectMeresAction"},
    {VPXMenuPageIDs::GRAPHICS_PAGE, "fHiresMenuItem", "fActivateHiresAction", "fDeactivateHiresAction",
     "fSelectHiresAction"},
    {VPXMenuPageIDs::SOUND_PAGE, "fSamplesMenuItem", "fActivateSamplesAction", "fDeactivateSamplesAction",
     "fSelectSamplesAction"},
    {VPXMenuPageIDs::SOUND_PAGE, "fMusicMenuItem", "fActivateMusicAction", "fDeactivateMusicAction",
     "fSelectMusicAction"},
    {VPXMenuPageIDs::INPUT_PAGE, "fLowVelocityMenuItem", "fActivateLowVelocityAction",
     "fDeactivateLowVelocityAction", "fSelectLowVelocityAction"},
    {VPXMenuPageIDs::INPUT_PAGE, "fMediumVelocityMenuItem", "fActivateMediumVelocityAction",
     "fDeactivateMediumVelocityAction", "fSelectMediumVelocityAction"},
    {VPXMenuPageIDs::INPUT_PAGE, "fHighVelocityMenuItem", "fActivateHighVelocityAction",
     "fDeactivateHighVelocityAction", "fSelectHighVelocityAction"},
};

// Indexed by page id, and used only in allocation assertions.
const char* const PAGE_NAMES[PAGE_COUNT + 1] = {"", "fMainMenuPage", "fGraphicsMenuPage", "fSoundMenuPage",
                                                "fInputMenuPage"};
const char* const DRAW_ACTION_NAMES[PAGE_COUNT + 1] = {"", "fDrawMainMenuAction", "fDrawGraphicsMenuAction",
                                                       "fDrawSoundMenuAction", "fDrawInputMenuAction"};

// Where each key leads from an item state. An item id is a move to that item's state.
enum : std::int32_t {
  IGNORED = 0,    // no transition: the key does nothing (the lists do not wrap)
  CLOSE = -1,     // to the closed state
  SELECT = -2,    // stay, and apply the item's setting
  END_MENU = -3,  // to the final state, posting QUIT
};
// One target per key, in the order escape, up, down, enter. The values are item ids or the codes
// above.
struct VPXMenuMoves {
  std::int32_t escape, up, down, enter;
};
using I = VPXMenuItemIDs;
// Rows follow item id order. For example, the SOUND row closes on escape, goes up to GRAPHICS,
// down to INPUT, and on enter to SOUND_EFFECTS, the first item of its page. On a sub-page, escape
// returns to the main item that opened it.
const VPXMenuMoves MOVES[ITEM_COUNT + 1] = {
    {},
    /* GRAPHICS */ {CLOSE, IGNORED, I::SOUND, I::LOW_RESOLUTION},
    /* SOUND */ {CLOSE, I::GRAPHICS, I::INPUT, I::SOUND_EFFECTS},
    /* INPUT */ {CLOSE, I::SOUND, I::EXIT, I::LOW_SENSITIVITY},
    /* EXIT */ {CLOSE, I::INPUT, IGNORED, END_MENU},
    /* LOW RESOLUTION */ {I::GRAPHICS, IGNORED, I::MEDIUM_RESOLUTION, SELECT},
    /* MEDIUM RESOLUTION */ {I::GRAPHICS, I::LOW_RESOLUTION, I::HIGH_RESOLUTION, SELECT},
    /* HIGH RESOLUTION */ {I::GRAPHICS, I::MEDIUM_RESOLUTION, IGNORED, SELECT},
    /* SOUND EFFECTS */ {I::SOUND, IGNORED, I::MUSIC, SELECT},
    /* MUSIC */ {I::SOUND, I::SOUND_EFFECTS, IGNORED, SELECT},
    /* LOW SENSITIVITY */ {I::INPUT, IGNORED, I::MEDIUM_SENSITIVITY, SELECT},
    /* MEDIUM SENSITIVITY */ {I::INPUT, I::LOW_SENSITIVITY, I::HIGH_SENSITIVITY, SELECT},
    /* HIGH SENSITIVITY */ {I::INPUT, I::MEDIUM_SENSITIVITY, IGNORED, SELECT},
};

// The select entries stay null for main-page items.
std::array<ECAAction*, PAGE_COUNT + 1> fDrawActions{};
std::array<ECAAction*, ITEM_COUNT + 1> fActivateActions{};
std::array<ECAAction*, ITEM_COUNT + 1> fDeactivateActions{};
std::array<ECAAction*, ITEM_COUNT + 1> fSelectActions{};
ECAMessageAction* fPostMenuOpened = nullptr;
ECAMessageAction* fPostMenuClosed = nullptr;
ECAMessageAction* fPostQuit = nullptr;
ECAProcess* fMenuProcess = nullptr;

// The closed state is the machine's start state and the ended state is its final state.
ECAState* fClosedState = nullptr;
std::array<ECAState*, ITEM_COUNT + 1> fItemStates{};
ECAState* fEndedState = nullptr;
ECAMachineType* fMenuMachineType = nullptr;

// Must run before createActions, because the actions hold pointers to these items and pages.
void createItemsAndPages() {
  using D = VPXDevices;
  using V = VPXMouseVelocities;
  fMenuItems[I::GRAPHICS] = new VPXMenuItem("GRAPHICS");
  fMenuItems[I::SOUND] = new VPXMenuItem("SOUND");
  fMenuItems[I::INPUT] = new VPXMenuItem("INPUT");
  fMenuItems[I::EXIT] = new VPXMenuItem("EXIT");
  fMenuItems[I::LOW_RESOLUTION] = new VPXResolutionMenuItem(D::LOW_RESOLUTION_ID);
  fMenuItems[I::MEDIUM_RESOLUTION] = new VPXResolutionMenuItem(D::MEDIUM_RESOLUTION_ID);
  fMenuItems[I::HIGH_RESOLUTION] = new VPXResolutionMenuItem(D::HIGH_RESOLUTION_ID);
  fMenuItems[I::SOUND_EFFECTS] = new VPXSamplesMenuItem;
  fMenuItems[I::MUSIC] = new VPXMusicMenuItem;
  fMenuItems[I::LOW_SENSITIVITY] = new VPXVelocityMenuItem(V::LOW_VELOCITY);
  fMenuItems[I::MEDIUM_SENSITIVITY] = new VPXVelocityMenuItem(V::MEDIUM_VELOCITY);
  fMenuItems[I::HIGH_SENSITIVITY] = new VPXVelocityMenuItem(V::HIGH_VELOCITY);
  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) DBG_ASSERT_TEXT(fMenuItems[id], ITEM_RECORDS[id].itemName);

  for (std::size_t pageID = 1; pageID <= PAGE_COUNT; ++pageID) {
    fMenuPages[pageID] = new VPXMenuPage;
    DBG_ASSERT_TEXT(fMenuPages[pageID], PAGE_NAMES[pageID]);
  }
  // Items are added in id order, so each page lists its items from top to bottom in id order.
  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) fMenuPages[ITEM_RECORDS[id].pageID]->add(fMenuItems[id]);
}

void createActions() {
  for (std::size_t pageID = 1; pageID <= PAGE_COUNT; ++pageID) {
    fDrawActions[pageID] = new VPXDrawMenuPageAction(fMenuPages[pageID]);
    DBG_ASSERT_TEXT(fDrawActions[pageID], DRAW_ACTION_NAMES[pageID]);
  }
  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) {
    const VPXMenuItemRecord& record = ITEM_RECORDS[id];
    fActivateActions[id] = new VPXActivateMenuItemAction(fMenuItems[id]);
    DBG_ASSERT_TEXT(fActivateActions[id], record.activateName);
    fDeactivateActions[id] = new VPXDeactivateMenuItemAction(fMenuItems[id]);
    DBG_ASSERT_TEXT(fDeactivateActions[id], record.deactivateName);
    // Only items with a select name get a select action. The others stay null, and deleting null
    // in closeMenu does nothing.
    if (record.selectName) {
      fSelectActions[id] = new VPXSelectMenuItemAction(fMenuItems[id]);
      DBG_ASSERT_TEXT(fSelectActions[id], record.selectName);
    }
  }
  // These message actions come from eca rather than new, so closeMenu destroys them through eca.
  fPostMenuOpened = eca::createMessageAction(ECAMessage(eventForID(VPXEventIDs::MENU_OPENED)));
  fPostMenuClosed = eca::createMessageAction(ECAMessage(eventForID(VPXEventIDs::MENU_CLOSED)));
  fPostQuit = eca::createMessageAction(ECAMessage(eventForID(VPXEventIDs::QUIT)));
  fMenuProcess = new VPXMenuProcess;
  DBG_ASSERT(fMenuProcess);
}

void buildMachineType() {
  // MENU_CLOSED is posted on entry, as openMenu relies on. The second action posts MENU_OPENED.
  fClosedState = eca::createState(fPostMenuClosed, fPostMenuOpened, eca::nullProcess(), 0.0);
  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) {
    // Deactivation sits on the outgoing key transitions, not on the state, so the select and frame
    // self-transitions leave the item active.
    fItemStates[id] = eca::createState(fActivateActions[id], eca::nullAction(), fMenuProcess, 0.0);
  }
  fEndedState = eca::createState(eca::nullAction(), eca::nullAction(), eca::nullProcess(), 0.0);

  ECAEvent* escape = eventForID(VPXEventIDs::ESCAPE_KEY_DOWN);
  ECAEvent* up = eventForID(VPXEventIDs::UP_KEY_DOWN);
  ECAEvent* down = eventForID(VPXEventIDs::DOWN_KEY_DOWN);
  ECAEvent* enter = eventForID(VPXEventIDs::RETURN_KEY_DOWN);
  ECAEvent* frame = eventForID(VPXEventIDs::MENU_FRAME);
  ECAEvent* quit = eventForID(VPXEventIDs::QUIT);

  // The machine type must be given every state and action that the transitions below use.
  ECAStateSet states{fClosedState, fEndedState};
  ECAActionSet actions{eca::nullAction(), fPostMenuOpened, fPostMenuClosed, fPostQuit};
  for (std::size_t pageID = 1; pageID <= PAGE_COUNT; ++pageID) actions.insert(fDrawActions[pageID]);
  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) {
    states.insert(fItemStates[id]);
    actions.insert(fActivateActions[id]);
    actions.insert(fDeactivateActions[id]);
    if (fSelectActions[id]) actions.insert(fSelectActions[id]);
  }
  fMenuMachineType = eca::createMachineType(states, {escape, up, down, enter, frame, quit},
                                            {eca::tautology()}, actions, fClosedState, fEndedState);

  // Every condition is always true, so the event alone picks the transition.
  ECACondition* always = eca::tautology();
  auto add = [always](ECAState* from, ECAEvent* event, ECAAction* action, ECAState* to) {
    fMenuMachineType->addTransition(ECATransition(from, event, always, action, to));
  };
  // Escape opens the menu on its first main item.
  add(fClosedState, escape, eca::nullAction(), fItemStates[I::GRAPHICS]);
  // The menu ends with everything else when the desktop asks the program to close.
  add(fClosedState, quit, eca::nullAction(), fEndedState);

  for (std::size_t id = 1; id <= ITEM_COUNT; ++id) {
    ECAState* from = fItemStates[id];
    ECAAction* deactivate = fDeactivateActions[id];
    const VPXMenuMoves& moves = MOVES[id];
    // The events are paired with the fields of VPXMenuMoves in their declared order.
    for (auto [event, move] : {std::pair{escape, moves.escape}, std::pair{up, moves.up},
                               std::pair{down, moves.down}, std::pair{enter, moves.enter}}) {
      switch (move) {
        case IGNORED:
          break;
        case CLOSE:
          add(from, event, deactivate, fClosedState);
          break;
        case SELECT:
          add(from, event, fSelectActions[id], from);
          break;
        case END_MENU:
          add(from, event, fPostQuit, fEndedState);
          break;
        default:
          // A positive move is an item id: the current item is deactivated and the target's state
          // is entered, which activates it.
          add(from, event, deactivate, fItemStates[static_cast<std::size_t>(move)]);
      }
    }
    // Frames redraw the page of the current item and stay in the same state.
    add(from, frame, fDrawActions[ITEM_RECORDS[id].pageID], from);
    // Quit leaves from any item without deactivating it.
    add(from, quit, eca::nullAction(), fEndedState);
  }
}

}  // namespace

// ---- Module -------------------------------------------------------------------------------------

void openMenu() {
  // Items and pages, then actions, then the machine type: each step uses pointers made by the step
  // before.
  DBG_ASSERT(!menuIsOpen());
  createItemsAndPages();
  createActions();
  buildMachineType();
  // The module keeps only the type and its states; the prototype is deleted once the machine has
  // started.
  ECAMachine* prototype = new ECAMachine(fMenuMachineType);
  DBG_ASSERT(prototype);
  // Enters the closed state, posting MENU_CLOSED.
  eca::startMachine(prototype);
  delete prototype;
  DBG_ASSERT(menuIsOpen());
}

// Undoes openMenu in reverse. The machine type and states go first, then the actions that hold
// item and page pointers, then the pages, and the items last.
void closeMenu() {
  DBG_ASSERT(menuIsOpen());
  eca::destroyMachineType(fMenuMachineType);
  fMenuMachineType = nullptr;
  eca::destroyState(fEndedState);
  for (ECAState*& state : fItemStates) {
    if (state) eca::destroyState(state);
    state = nullptr;
  }
  eca::destroyState(fClosedState);
  fClosedState = fEndedState = nullptr;
  // Message actions go back through eca; the others were made with new and are deleted.
  for (ECAMessageAction** action : {&fPostQuit, &fPostMenuClosed, &fPostMenuOpened}) {
    eca::destroyAction(*action);
    *action = nullptr;
  }
  delete fMenuProcess;
  fMenuProcess = nullptr;
  for (auto* actions : {&fSelectActions, &fDeactivateActions, &fActivateActions}) {
    for (ECAAction*& action : *actions) {
      delete action;
      action = nullptr;
    }
  }
  for (ECAAction*& action : fDrawActions) {
    delete action;
    action = nullptr;
  }
  for (VPXMenuPage*& page : fMenuPages) {
    delete page;
    page = nullptr;
  }
  // Index 0 is null and is skipped. Each item is checked before it is deleted.
  for (VPXMenuItem*& item : fMenuItems) {
    if (!item) continue;
    DBG_ASSERT(item->invariant());
    delete item;
    item = nullptr;
  }
}

// Only the machine type marks the menu as open. closeMenu clears it first.
bool menuIsOpen() {
  return fMenuMachineType != nullptr;
}

ECAMachineType* menuMachineType() {
  return fMenuMachineType;
}

ECAState* menuClosedState() {
  return fClosedState;
}

ECAState* menuFinalState() {
  return fEndedState;
}

// The id must lie strictly between the MIN and MAX bounds, which gives the twelve real items.
ECAState* menuItemState(std::int32_t menuItemID) {
  DBG_ASSERT((VPXMenuItemIDs::MIN_MENU_ITEM_ID < menuItemID) &&
             (menuItemID < VPXMenuItemIDs::MAX_MENU_ITEM_ID));
  return fItemStates[static_cast<std::size_t>(menuItemID)];
}

VPXMenuItem* menuItem(std::int32_t menuItemID) {
  DBG_ASSERT((VPXMenuItemIDs::MIN_MENU_ITEM_ID < menuItemID) &&
             (menuItemID < VPXMenuItemIDs::MAX_MENU_ITEM_ID));
  return fMenuItems[static_cast<std::size_t>(menuItemID)];
}

VPXMenuPage* menuPage(std::int32_t menuPageID) {
  DBG_ASSERT((VPXMenuPageIDs::MIN_MENU_PAGE_ID < menuPageID) &&
             (menuPageID < VPXMenuPageIDs::MAX_MENU_PAGE_ID));
  return fMenuPages[static_cast<std::size_t>(menuPageID)];
}
