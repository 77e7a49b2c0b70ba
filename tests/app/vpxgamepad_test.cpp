// The whole program, headless, played with SDL's virtual game controller: the sticks move the
// crosshair, the trigger and A are the left button, Start, B, A and the d-pad drive the menu as
// its keys do, and the name entry is typed with the d-pad->
#include "app/vpxgamepad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/vpxconsole.h"
#include "support/programfixture.h"
#include "support/virtualpad.h"

namespace {

// Each test runs the whole program with the gamepad module open and one VirtualPad attached;
// TearDown removes the pad before it closes the module and the program, the reverse of SetUp.
class GamepadTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    openGamepad();
    pad = std::make_unique<VirtualPad>();
  }
  void TearDown() override {
    pad.reset();
    closeGamepad();
    ProgramTest::TearDown();
  }

  // One pass of the main loop, the left button's events included.
  void step() {
    frameWithLeftButton();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // A button pressed for a frame and let go.
  void tap(SDL_GameControllerButton button) {
    pad->button(button, true);
    step();
    pad->button(button, false);
    step();
  }

  // Drains the trace queue; a call whose result is dropped clears old lines, so later checks see
  // only new ones.
  static std::vector<std::string> traceLines() {
    std::vector<std::string> lines;
    while (hasTraceLine()) lines.push_back(takeTraceLine());
    return lines;
  }
  static bool traced(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // From the intro into the game by a tap of A, then a game over that makes the name entry.
  void reachNameEntry() {
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
    gameScore().add(scoreTableEntries().back().score + 1);
    post(VPXEventIDs::GAME_OVER_DONE);
    step();
    ASSERT_EQ(coordinatorScreen(), VPXScreens::NAME_ENTRY_SCREEN);
    step();
  }

  std::unique_ptr<VirtualPad> pad;
};

TEST_F(GamepadTest, TheRightStickAimsAtTheFieldsEdgeAndTheCrosshairStaysWhenItRests) {
  ASSERT_TRUE(pad->isAttached()) << SDL_GetError();
  step();
  EXPECT_TRUE(gameController()->isConnected());
  setMousePosition(EGLVector{10.0f, 20.0f});
  pad->rightStick(0.2f, 0.1f);
  step();
  // 0.2 and 0.1 lie in the right stick's dead zone, so the position set above stands.
  EXPECT_EQ(mousePosition(), (EGLVector{10.0f, 20.0f})) << "inside the dead zone nothing moves";

  pad->rightStick(1.0f, 0.0f);
  step();
  // The right stick places the crosshair rather than moving it: full right puts it 1000 out along
  // x.
  EXPECT_EQ(mousePosition(), (EGLVector{1000.0f, 0.0f}));
  pad->rightStick(0.0f, -0.5f);  // half way up: only the direction counts
  step();
  // Stick up, a negative y, gives a positive y on the field, and still 1000 out despite the half
  // deflection.
  EXPECT_EQ(mousePosition(), (EGLVector{0.0f, 1000.0f}));
  pad->rightStick(-0.6f, 0.8f);
  step();
  // (-0.6, 0.8) has length 1, so it scales straight to (-600, -800).
  EXPECT_NEAR(mousePosition().x, -600.0f, 0.1f);
  EXPECT_NEAR(mousePosition().y, -800.0f, 0.1f);

  pad->rightStick(0.0f, 0.0f);
  steps(3);
  EXPECT_NEAR(mousePosition().x, -600.0f, 0.1f) << "where the stick last put it";
  // Five mouse counts move x by 20 from where the stick left it: -600 + 20 = -580.
  silHeadlessDevices().dx = 5;  // and the mouse goes on from there
  step();
  EXPECT_NEAR(mousePosition().x, -580.0f, 0.1f);
}

TEST_F(GamepadTest, TheLeftStickMovesTheCrosshairAtTheMenusSensitivity) {
  step();
  setMousePosition(EGLVector{0.0f, 0.0f});
  pad->leftStick(0.15f, -0.15f);
  steps(10);
  // ±0.15 is inside the left stick's dead zone, so ten frames leave the crosshair where it was.
  EXPECT_EQ(mousePosition(), (EGLVector{0.0f, 0.0f})) << "a resting stick does not drift";

  // Full deflection: 4 mouse counts a frame at the medium velocity (4, -4).
  pad->leftStick(1.0f, 0.0f);
  step();
  // The 4 counts of full deflection make 16 field units, 4 a count, as the mouse's 5 counts made
  // 20 in the test above.
  EXPECT_NEAR(mousePosition().x, 16.0f, 1e-3);
  pad->leftStick(0.0f, 1.0f);  // down on the stick is down on the screen
  step();
  // Stick down, +1, lowers the crosshair: y goes to -16.
  EXPECT_NEAR(mousePosition().y, -16.0f, 1e-3);

  // Beyond the dead zone the speed grows from nothing: half way between its edge and the end.
  setMousePosition(EGLVector{0.0f, 0.0f});
  pad->leftStick(0.625f, 0.0f);
  step();
  // Half speed at 0.625 puts the dead zone's edge at 0.25: (0.625 - 0.25) / (1 - 0.25) = 0.5, and
  // half of 16 is 8.
  EXPECT_NEAR(mousePosition().x, 8.0f, 0.01f);

  setMouseVelocity(VPXMouseVelocities::HIGH_VELOCITY);
  setMousePosition(EGLVector{0.0f, 0.0f});
  pad->leftStick(-1.0f, 0.0f);
  step();
  // At the high velocity a full deflection moves 24 units, against 16 at the medium one.
  EXPECT_NEAR(mousePosition().x, -24.0f, 1e-3);
}

TEST_F(GamepadTest, TheTriggerIsTheLeftButtonAndItsReleaseStartsAGame) {
  step();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::INTRO_SCREEN);
  pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.2f);
  step();
  // 0.2 on the trigger is below what counts as a press.
  EXPECT_FALSE(isMouseButtonDown(SILMouse::LEFT_BUTTON)) << "a light touch is no shot";
  pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  step();
  EXPECT_TRUE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  EXPECT_EQ(coordinatorScreen(), VPXScreens::INTRO_SCREEN) << "a press alone starts nothing";
  pad->trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f);
  step();
  EXPECT_FALSE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  // As with the mouse, it is the release that starts the game.
  EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
}

TEST_F(GamepadTest, AIsTheLeftButtonInPlay) {
  step();
  pad->button(SDL_CONTROLLER_BUTTON_A, true);
  step();
  EXPECT_TRUE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  pad->button(SDL_CONTROLLER_BUTTON_A, false);
  step();
  EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
  // Outside the menu A is the left button only, not Return as well.
  EXPECT_EQ(menuState(), menuClosedState()) << "no Return reached the menu";
}

TEST_F(GamepadTest, StartBAAndTheDpadDriveTheMenuAsItsKeysDo) {
  step();
  tap(SDL_CONTROLLER_BUTTON_START);
  // Start opens the menu on GRAPHICS.
  ASSERT_EQ(menuState(), menuItemState(VPXMenuItemIDs::GRAPHICS)) << "Start is Escape";
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  // Two downs from GRAPHICS pass SOUND and reach INPUT; the up goes back to SOUND.
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::INPUT));
  tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::SOUND));
  tap(SDL_CONTROLLER_BUTTON_A);
  // A enters the SOUND page, on its first item.
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::SOUND_EFFECTS)) << "A is Return";
  EXPECT_FALSE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  EXPECT_EQ(coordinatorScreen(), VPXScreens::INTRO_SCREEN) << "A in the menu is no click";
  tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::SOUND)) << "B is Escape";
  tap(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(menuState(), menuClosedState());

  // A held d-pad repeats as a held key does.
  tap(SDL_CONTROLLER_BUTTON_START);
  // The menu opens on GRAPHICS again, and the down and up taps return there, so the held down
  // below starts from GRAPHICS.
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  steps(VPXGamepadSettings::REPEAT_DELAY);
  // Within REPEAT_DELAY frames the held button has moved only once, to SOUND.
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::SOUND));
  steps(VPXGamepadSettings::REPEAT_INTERVAL);
  // Each further REPEAT_INTERVAL frames adds one step: INPUT, then EXIT.
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::INPUT));
  steps(VPXGamepadSettings::REPEAT_INTERVAL);
  EXPECT_EQ(menuState(), menuItemState(VPXMenuItemIDs::EXIT));
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  step();

  // EXIT with A ends the program's machines.
  tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(eca::runningMachines().empty());
}

TEST_F(GamepadTest, TheNameEntryCyclesLettersAppendsRemovesAndEnds) {
  reachNameEntry();
  EXPECT_EQ(scoreInputText(), ">[A]<") << "the offered letter in brackets";
  tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  // Two ups from A offer C.
  EXPECT_EQ(scoreInputText(), ">[C]<");
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  // Right appends the offered letter, and that letter stays offered.
  EXPECT_EQ(characterBuffer(), "C");
  const std::vector<std::string> lines = traceLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Character buffer: ", 0) == 0;
  })) << "as a typed character, which the coordinator traces";
  for (int i = 0; i < 3; ++i) tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  // So the three downs from C go to B, to A and then to 9.
  EXPECT_EQ(scoreInputText(), ">C[9]<") << "down from A wraps to the digits";
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  // Nine downs go from 9 to 0, and the tenth goes to the space.
  EXPECT_EQ(scoreInputText(), ">C[ ]<") << "the space between Z and the digits";
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  // The space is appended; one down from the space offers Z, which is appended.
  EXPECT_EQ(characterBuffer(), "C Z");
  tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(characterBuffer(), "C ") << "left is Backspace";
  tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(characterBuffer(), "C") << "so is B";
  EXPECT_EQ(menuState(), menuClosedState()) << "B is no Escape in the name entry";

  // The keyboard types along.
  characterHandler().onCharacter(window(), 'x');
  EXPECT_EQ(characterBuffer(), "Cx");

  // Held right appends again and again, up to the twentieth character; then nothing is offered.
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  // The buffer holds two characters and Z is offered; the repeats outnumber the 18 places left,
  // and appending stops at twenty.
  steps(VPXGamepadSettings::REPEAT_DELAY + 30 * VPXGamepadSettings::REPEAT_INTERVAL);
  pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  step();
  EXPECT_EQ(characterBuffer(), "CxZZZZZZZZZZZZZZZZZZ");
  // With twenty characters no letter is offered, so no brackets are shown.
  EXPECT_EQ(scoreInputText(), ">CxZZZZZZZZZZZZZZZZZZ<") << "the twenty-first is never offered";
  tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  // The Backspace frees a place, and Z, the last letter offered, is offered again.
  EXPECT_EQ(scoreInputText(), ">CxZZZZZZZZZZZZZZZZZ[Z]<");

  tap(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN) << "Start is Return";
  bool stored = false;
  for (const VPXScoreEntry& entry : scoreTableEntries())
    stored = stored || entry.name == "CxZZZZZZZZZZZZZZZZZ";
  EXPECT_TRUE(stored);
}

TEST_F(GamepadTest, AEndsTheNameEntryWithoutFiringAndTheNameIsStored) {
  reachNameEntry();
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(characterBuffer(), "AA");
  pad->button(SDL_CONTROLLER_BUTTON_A, true);
  // A leaves the name entry on its press, and that press is not the left button.
  step();
  EXPECT_FALSE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN);
  pad->button(SDL_CONTROLLER_BUTTON_A, false);
  step();
  // The release that follows, now in the hall of fame, starts no game.
  EXPECT_EQ(coordinatorScreen(), VPXScreens::SCORE_TABLE_SCREEN) << "the release starts no game";
  bool stored = false;
  for (const VPXScoreEntry& entry : scoreTableEntries()) stored = stored || entry.name == "AA";
  EXPECT_TRUE(stored);
  EXPECT_EQ(characterCursor(), 0) << "no letter offered outside the name entry";
}

TEST_F(GamepadTest, ControllersComeAndGoWhileTheGameRuns) {
  pad->unplug();
  // Drops the traces from start-up, so the connection check below sees only the new pad.
  traceLines();
  step();
  // With no pad attached the tap reaches nothing, and the intro stays.
  tap(SDL_CONTROLLER_BUTTON_A);  // nobody there
  EXPECT_EQ(coordinatorScreen(), VPXScreens::INTRO_SCREEN);

  VirtualPad first("First pad");
  step();
  EXPECT_TRUE(traced(traceLines(), "Game controller connected: First pad"));
  first.button(SDL_CONTROLLER_BUTTON_A, true);
  step();
  first.button(SDL_CONTROLLER_BUTTON_A, false);
  step();
  ASSERT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);

  // Pulled out while firing: the button comes up with it.
  first.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  step();
  EXPECT_TRUE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  VirtualPad second("Second pad");
  // The second pad is plugged in while the first is still in use.
  step();
  first.unplug();
  step();
  // Unplugging the first pad releases the left button its trigger was holding.
  EXPECT_FALSE(isMouseButtonDown(SILMouse::LEFT_BUTTON));
  const std::vector<std::string> lines = traceLines();
  EXPECT_TRUE(traced(lines, "Game controller removed: First pad"));
  EXPECT_TRUE(traced(lines, "Game controller connected: Second pad")) << "the waiting pad takes over";

  second.rightStick(0.0f, -1.0f);
  step();
  EXPECT_EQ(mousePosition().x, 0.0f) << "aimed straight up";
  EXPECT_GE(mousePosition().y, 600.0f);
  second.unplug();
  step();
  EXPECT_TRUE(traced(traceLines(), "Game controller removed: Second pad"));
  // Unplugging the last pad leaves the game running.
  EXPECT_EQ(coordinatorScreen(), VPXScreens::GAME_SCREEN);
}

}  // namespace
