// The Escape menu in the whole program: its keys in every state, what its settings change, and
// how it meets the game, the name entry and the end of the program.
#include "screens/vpxmenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "egl/egltext.h"
#include "support/programfixture.h"
#include "support/recordingmachine.h"
#include "vpxgameimp.h"

namespace {

using I = VPXMenuItemIDs;
using Keys = std::vector<std::int32_t>;
constexpr std::int32_t ESC = EGCKeyIDs::ESCAPE_KEY, UP = EGCKeyIDs::UP_KEY, DOWN = EGCKeyIDs::DOWN_KEY,
                       RET = EGCKeyIDs::RETURN_KEY;

class MenuTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    frame();  // delivers the start-up's messages
    samplesPlayed();
  }
  static ECAState* itemState(std::int32_t id) { return menuItemState(id); }
  // Ends every machine and starts the menu again, closed; the other screens stay ended.
  void restartMenu() {
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(FRAME);
    }
    closeMenu();
    openMenu();
    frame();
    samplesPlayed();
  }
  // The menu's draws in the last frames: those of its items' labels.
  std::vector<EGLDrawCall> menuDraws() const {
    std::vector<EGLDrawCall> draws;
    for (const EGLDrawCall& draw : recording().draws) {
      for (std::int32_t id = 1; id < I::MAX_MENU_ITEM_ID; ++id) {
        if (draw.parts.stream && draw.parts.stream == menuItem(id)->label()->stream()) draws.push_back(draw);
      }
    }
    return draws;
  }
};

// Where the menu is: the closed state, an item's state (by item id) or the end.
constexpr std::int32_t CLOSED = 0, ENDED = -1;

// The keys that lead from the closed menu to each state.
const std::map<std::int32_t, Keys> PATHS = {
    {CLOSED, {}},
    {I::GRAPHICS, {ESC}},
    {I::SOUND, {ESC, DOWN}},
    {I::INPUT, {ESC, DOWN, DOWN}},
    {I::EXIT, {ESC, DOWN, DOWN, DOWN}},
    {I::LOW_RESOLUTION, {ESC, RET}},
    {I::MEDIUM_RESOLUTION, {ESC, RET, DOWN}},
    {I::HIGH_RESOLUTION, {ESC, RET, DOWN, DOWN}},
    {I::SOUND_EFFECTS, {ESC, DOWN, RET}},
    {I::MUSIC, {ESC, DOWN, RET, DOWN}},
    {I::LOW_SENSITIVITY, {ESC, DOWN, DOWN, RET}},
    {I::MEDIUM_SENSITIVITY, {ESC, DOWN, DOWN, RET, DOWN}},
    {I::HIGH_SENSITIVITY, {ESC, DOWN, DOWN, RET, DOWN, DOWN}},
};

TEST_F(MenuTest, EveryKeyInEveryStateLeadsWhereTheTableSays) {
  struct Row {
    std::int32_t from, escape, up, down, enter;
  };
  // Unchanged destinations are the ignored keys at the ends of the pages (and Return on a
  // setting, which stays to apply it).
  const Row table[] = {
      {CLOSED, I::GRAPHICS, CLOSED, CLOSED, CLOSED},
      {I::GRAPHICS, CLOSED, I::GRAPHICS, I::SOUND, I::LOW_RESOLUTION},
      {I::SOUND, CLOSED, I::GRAPHICS, I::INPUT, I::SOUND_EFFECTS},
      {I::INPUT, CLOSED, I::SOUND, I::EXIT, I::LOW_SENSITIVITY},
      {I::EXIT, CLOSED, I::INPUT, I::EXIT, ENDED},
      {I::LOW_RESOLUTION, I::GRAPHICS, I::LOW_RESOLUTION, I::MEDIUM_RESOLUTION, I::LOW_RESOLUTION},
      {I::MEDIUM_RESOLUTION, I::GRAPHICS, I::LOW_RESOLUTION, I::HIGH_RESOLUTION, I::MEDIUM_RESOLUTION},
      {I::HIGH_RESOLUTION, I::GRAPHICS, I::MEDIUM_RESOLUTION, I::HIGH_RESOLUTION, I::HIGH_RESOLUTION},
      {I::SOUND_EFFECTS, I::SOUND, I::SOUND_EFFECTS, I::MUSIC, I::SOUND_EFFECTS},
      {I::MUSIC, I::SOUND, I::SOUND_EFFECTS, I::MUSIC, I::MUSIC},
      {I::LOW_SENSITIVITY, I::INPUT, I::LOW_SENSITIVITY, I::MEDIUM_SENSITIVITY, I::LOW_SENSITIVITY},
      {I::MEDIUM_SENSITIVITY, I::INPUT, I::LOW_SENSITIVITY, I::HIGH_SENSITIVITY, I::MEDIUM_SENSITIVITY},
      {I::HIGH_SENSITIVITY, I::INPUT, I::MEDIUM_SENSITIVITY, I::HIGH_SENSITIVITY, I::HIGH_SENSITIVITY},
  };
  auto stateOf = [](std::int32_t where) -> ECAState* {
    if (where == CLOSED) return menuClosedState();
    if (where == ENDED) return nullptr;  // finished machines are gone after their tick
    return menuItemState(where);
  };
  const std::int32_t QUIT_KEY = 0;  // QUIT, from the desktop
  for (const Row& row : table) {
    for (auto [key, to] : {std::pair{ESC, row.escape}, std::pair{UP, row.up}, std::pair{DOWN, row.down},
                           std::pair{RET, row.enter}, std::pair{QUIT_KEY, ENDED}}) {
      SCOPED_TRACE(testing::Message() << "from " << row.from << ", key " << key);
      restartMenu();
      keys(PATHS.at(row.from));
      ASSERT_EQ(menuState(), stateOf(row.from));
      samplesPlayed();
      if (key == QUIT_KEY) {
        post(VPXEventIDs::QUIT);
        frame();
      } else {
        keys({key});
      }
      EXPECT_EQ(menuState(), stateOf(to));
      if (to == row.from && (key != RET || row.from == CLOSED)) {
        EXPECT_THAT(samplesPlayed(), testing::IsEmpty()) << "an ignored key does nothing";
        if (row.from != CLOSED) {
          EXPECT_TRUE(menuItem(row.from)->isActivated());
        }
      }
    }
  }
}

TEST_F(MenuTest, EscapeOpensOnGraphicsGrowingWithTheActivateSoundAndEscapeCloses) {
  RecordingLog log;
  // Ended by NULL_EVENT before it goes, at the end of the test.
  RecordingMachine recorder(log, {VPXEventIDs::MENU_OPENED, VPXEventIDs::MENU_CLOSED},
                            VPXEventIDs::NULL_EVENT);
  VPXMenuItem* graphics = menuItem(I::GRAPHICS);
  EXPECT_EQ(graphics->color(), 0u) << "no colour given yet";

  keys({ESC});
  EXPECT_EQ(menuState(), menuItemState(I::GRAPHICS));
  EXPECT_EQ(log.events, (std::vector<std::int32_t>{VPXEventIDs::MENU_OPENED}));
  EXPECT_TRUE(graphics->isActivated());
  EXPECT_EQ(graphics->label()->color(), VPXMenuItem::ACTIVE_COLOR);
  EXPECT_EQ(graphics->targetScale(), 1.5f);
  EXPECT_EQ(samplesPlayed(), std::vector<int>{ACTIVATE_MENU_ITEM_SAMPLE});

  // Every frame runs the state's entry again; the activate sound does not repeat. The scale
  // covers a tenth of the remaining way per tick.
  frames(10);
  EXPECT_THAT(samplesPlayed(), testing::IsEmpty());
  EXPECT_NEAR(graphics->currentScale(), 1.5 - 0.5 * std::pow(0.9, 10), 1e-5);
  EXPECT_FLOAT_EQ(menuItem(I::SOUND)->currentScale(), 1.0f);

  // The main page as a column centred on the screen, each item hanging below the one before,
  // scaled about its own anchor.
  recording().clear();
  frame();
  const std::vector<EGLDrawCall> draws = menuDraws();
  ASSERT_EQ(draws.size(), 4u);
  float total = 0.0f;
  for (std::int32_t id : {I::GRAPHICS, I::SOUND, I::INPUT, I::EXIT})
    total += menuItem(id)->label()->height() * menuItem(id)->currentScale();
  float y = total / 2.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    VPXMenuItem* item = menuItem(static_cast<std::int32_t>(I::GRAPHICS + i));
    EXPECT_EQ(draws[i].parts.stream, item->label()->stream());
    const EGLVector origin = draws[i].view.transformPoint(EGLVector{0.0f, 0.0f});
    const EGLVector right = draws[i].view.transformPoint(EGLVector{100.0f, 0.0f});
    EXPECT_NEAR(origin.x, 0.0f, 1e-3) << i;
    EXPECT_NEAR(origin.y, y, 1e-3) << i;
    EXPECT_NEAR(right.x - origin.x, 100.0f * item->currentScale(), 1e-3) << i;
    y -= item->label()->height() * item->currentScale();
  }
  EXPECT_NEAR(y, -total / 2.0f, 1e-3);

  keys({ESC});
  EXPECT_EQ(menuState(), menuClosedState());
  EXPECT_EQ(log.events, (std::vector<std::int32_t>{VPXEventIDs::MENU_OPENED, VPXEventIDs::MENU_CLOSED}));
  EXPECT_FALSE(graphics->isActivated());
  EXPECT_EQ(graphics->label()->color(), VPXMenuItem::NORMAL_COLOR);
  EXPECT_EQ(graphics->targetScale(), 1.0f);
  EXPECT_THAT(samplesPlayed(), testing::IsEmpty());

  // Closed: nothing drawn, and the scale stays where it had got to.
  const float reached = graphics->currentScale();
  recording().clear();
  frames(5);
  EXPECT_TRUE(menuDraws().empty());
  EXPECT_EQ(graphics->currentScale(), reached);

  // Opened again, the item is highlighted afresh with its sound.
  keys({ESC});
  EXPECT_EQ(samplesPlayed(), std::vector<int>{ACTIVATE_MENU_ITEM_SAMPLE});
  post(VPXEventIDs::NULL_EVENT);
  frame();
}

TEST_F(MenuTest, SoundSwitchesChangeTheirTextsTheEffectsSilentlyOffAndTheMusicAtOnce) {
  keys({ESC, DOWN, RET});
  ASSERT_EQ(menuState(), menuItemState(I::SOUND_EFFECTS));
  samplesPlayed();
  VPXMenuItem* effects = menuItem(I::SOUND_EFFECTS);
  EXPECT_EQ(effects->label()->text(), "SOUND EFFECTS (ON)");

  keys({RET});
  EXPECT_FALSE(samplesAreSwitchedOn());
  EXPECT_EQ(effects->label()->text(), "SOUND EFFECTS (OFF)");
  EXPECT_THAT(samplesPlayed(), testing::IsEmpty()) << "switching the effects off is silent";
  keys({RET});
  EXPECT_TRUE(samplesAreSwitchedOn());
  EXPECT_EQ(effects->label()->text(), "SOUND EFFECTS (ON)");
  EXPECT_EQ(samplesPlayed(), std::vector<int>{SELECT_MENU_ITEM_SAMPLE});
  EXPECT_TRUE(effects->isActivated()) << "Return stays on the item";

  keys({DOWN});
  VPXMenuItem* music = menuItem(I::MUSIC);
  EXPECT_EQ(music->label()->text(), "MUSIC (ON)");
  trackCalls();
  press(RET);
  frame();
  EXPECT_EQ(trackCalls(), std::vector<std::string>{"stop track"}) << "in the frame of the Return";
  EXPECT_FALSE(musicIsSwitchedOn());
  EXPECT_EQ(music->label()->text(), "MUSIC (OFF)");
  keys({RET});
  EXPECT_EQ(trackCalls(), std::vector<std::string>{"play track"});
  EXPECT_EQ(music->label()->text(), "MUSIC (ON)");
}

TEST_F(MenuTest, ResolutionItemsReCreateTheDeviceEvenWhenItIsTheCurrentOne) {
  struct Case {
    Keys keys;
    std::int32_t deviceID, width, height;
  };
  // Medium (3) is the device the program starts on.
  const Case cases[] = {
      {{ESC, RET, DOWN}, 3, 800, 600}, {{DOWN}, 4, 1024, 768}, {{UP, UP}, 2, 640, 480}, {{}, 2, 640, 480}};
  EXPECT_EQ(currentDeviceID(), 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceID);
    keys(c.keys);
    recording().clear();
    samplesPlayed();
    keys({RET});
    EXPECT_EQ(recording().count(EGLCall::CLOSE_DEVICE), 1u);
    ASSERT_EQ(recording().count(EGLCall::OPEN_DEVICE), 1u);
    for (const EGLRecordedCall& call : recording().calls) {
      if (call.call != EGLCall::OPEN_DEVICE) continue;
      EXPECT_EQ(call.value, c.width);
      EXPECT_EQ(call.value2, c.height);
    }
    EXPECT_EQ(currentDeviceID(), c.deviceID);
    EXPECT_EQ(samplesPlayed(), std::vector<int>{SELECT_MENU_ITEM_SAMPLE});
    // The page draws again on the new device without being rebuilt.
    recording().clear();
    frame();
    EXPECT_EQ(menuDraws().size(), 3u);
  }
}

TEST_F(MenuTest, SensitivityItemsSetTheMouseVelocityForTheMotionThatFollows) {
  keys({ESC, DOWN, DOWN, RET});
  struct Case {
    Keys keys;
    float velocity;
  };
  for (const Case& c : {Case{{}, 2.0f}, Case{{DOWN, DOWN}, 6.0f}, Case{{UP}, 4.0f}}) {
    keys(c.keys);
    keys({RET});
    const EGLVector before = mousePosition();
    silHeadlessDevices().dx = 10;
    silHeadlessDevices().dy = 5;
    frame();
    EXPECT_FLOAT_EQ(mousePosition().x - before.x, 10.0f * c.velocity);
    EXPECT_FLOAT_EQ(mousePosition().y - before.y, -5.0f * c.velocity);
  }
}

TEST_F(MenuTest, OpeningTheMenuPausesARunningGameAndClosingResumesIt) {
  post(VPXEventIDs::MOUSE_BUTTON_UP);  // the player starts a game
  frames(30);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  const double started = gameModule().clock.time;
  frames(10);
  EXPECT_GT(gameModule().clock.time, started) << "the game runs";

  keys({ESC});
  const double paused = gameModule().clock.time;
  frames(30);
  EXPECT_EQ(gameModule().clock.time, paused);
  keys({DOWN, RET, ESC});  // moving about in the menu keeps it paused
  EXPECT_EQ(gameModule().clock.time, paused);
  keys({ESC});
  ASSERT_EQ(menuState(), menuClosedState());
  frames(10);
  EXPECT_GT(gameModule().clock.time, paused) << "resumed";
}

TEST_F(MenuTest, AReturnThatMovesTheMenuAlsoEndsTheNameEntry) {
  post(VPXEventIDs::MOUSE_BUTTON_UP);
  frames(2);
  ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  gameScore().add(1000000000);
  post(VPXEventIDs::GAME_OVER_DONE);
  frame();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::NAME_ENTRY_SCREEN);
  for (char c : std::string("Menu")) characterHandler().onCharacter(window(), c);

  keys({ESC, RET});
  EXPECT_EQ(menuState(), menuItemState(I::LOW_RESOLUTION));
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN) << "the same Return ended the name entry";
  EXPECT_EQ(scoreTableEntries().front().name, "Menu");
}

// The main loop over the headless program, with keys and close requests given to chosen frames.
struct ScriptedLoop : VPXProgramServices {
  std::map<int, std::function<void()>> onFrame;  // before the frame's events, by frame number from 1
  TMEManualClock* clock = nullptr;
  int frames = 0;
  void pumpMessages() override {
    auto step = onFrame.find(frames + 1);
    if (step != onFrame.end()) step->second();
    VPXProgramServices::pumpMessages();
  }
  std::int32_t windowState() override { return 2; }
  void present() override {
    ++frames;
    clock->advance(1.0 / 60.0);
    if (frames >= 200) throw std::runtime_error("the program should have ended");
  }
};

TEST_F(MenuTest, ExitAndTheDesktopsCloseRequestEndTheLoopWhereverTheMenuIs) {
  struct Case {
    const char* what;
    Keys keys;
    bool exit;  // Return on EXIT rather than a close request
  };
  const Case cases[] = {{"EXIT", {ESC, DOWN, DOWN, DOWN, RET}, true},
                        {"close with the menu closed", {}, false},
                        {"close on GRAPHICS", {ESC}, false},
                        {"close on MUSIC", {ESC, DOWN, RET, DOWN}, false},
                        {"close after the menu was shut again", {ESC, ESC}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every machine again, as at start-up.
    TearDown();
    SetUp();
    ScriptedLoop loop;
    loop.clock = &clock;
    int frame = 1;
    for (std::int32_t key : c.keys) loop.onFrame[frame++] = [this, key] { press(key); };
    if (!c.exit) loop.onFrame[frame++] = [] { keyHandler().onClose(window()); };
    const int lastFrame = frame - 1;
    runMainLoop(loop);
    EXPECT_EQ(loop.frames, lastFrame) << "everything ends in the tick that delivers the key or the request";
    EXPECT_TRUE(eca::runningMachines().empty());
    EXPECT_EQ(menuState(), nullptr);
  }
}

TEST_F(MenuTest, ItemsWithUnknownIdsAndPagesGivenNoItemFail) {
  DBGException device = caughtException([] { VPXResolutionMenuItem item(5); });
  EXPECT_STREQ(device.title(), "Error");
  EXPECT_STREQ(device.description(), "Unknoen device ID.");
  EXPECT_STREQ(device.file(), "vpxmenu");
  EXPECT_STREQ(
      caughtException([] { VPXResolutionMenuItem item(VPXDevices::WINDOW_DEVICE_ID); }).description(),
      "Unknoen device ID.");
  DBGException velocity = caughtException([] { VPXVelocityMenuItem item(0); });
  EXPECT_STREQ(velocity.title(), "Error");
  EXPECT_STREQ(velocity.description(), "Unknoen velocity.");
  EXPECT_STREQ(caughtException([] { VPXVelocityMenuItem item(4); }).description(), "Unknoen velocity.");
  VPXMenuPage page;
  DBGException missing = caughtException([&] { page.add(nullptr); });
  EXPECT_STREQ(missing.title(), "Assertion failure");
  EXPECT_STREQ(missing.description(), "menuItem");
  EXPECT_TRUE(page.items().empty());

  // The kinds' texts follow their ids.
  VPXResolutionMenuItem high(VPXDevices::HIGH_RESOLUTION_ID);
  VPXVelocityMenuItem low(VPXMouseVelocities::LOW_VELOCITY);
  EXPECT_EQ(high.label()->text(), "HIGH RESOLUTION");
  EXPECT_EQ(low.label()->text(), "LOW SENSITIVITY");
  EXPECT_STREQ(caughtException([] { openMenu(); }).file(), "vpxmenu");
}

}  // namespace
