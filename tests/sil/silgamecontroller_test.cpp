// The game controller over SDL, with SDL's virtual joysticks standing in for pads.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sil/sil.h"
#include "silimp.h"
#include "support/testplatform.h"
#include "support/virtualpad.h"

namespace {

// Stands in for SDL's keyboard and mouse; the controller reads SDL itself.
struct FocusSource : SILDeviceSource {
  // The tests set this to false to stand for another window having the focus, in which case the
  // controller must read every button as up and every axis as zero.
  bool focus = true;
  // One byte per SDL scancode, all zero, so no key ever reads as pressed; keyboardState hands out
  // this array with its length.
  std::uint8_t keys[SDL_NUM_SCANCODES] = {};
  bool hasInputFocus() override { return focus; }
  const std::uint8_t* keyboardState(int* count) override {
    *count = SDL_NUM_SCANCODES;
    return keys;
  }
  // Reports no motion and an empty button mask, so the mouse never contributes input.
  std::uint32_t relativeMouseState(int* x, int* y) override {
    *x = *y = 0;
    return 0;
  }
  void setRelativeMouseMode(bool) override {}
};

// Records the controller's name once per callback, so the vector's length counts updates and an
// empty string marks an update with nothing connected.
struct Listener : SILGameControllerListener {
  std::vector<std::string> seen;  // the name at every update
  void onGameControllerUpdate(SILGameController& controller) override { seen.push_back(controller.name()); }
};

// Only its address is used, as the window pointer handed to SILImp; its value is never read here.
int dummyWindow;

struct SILGameControllerTest : OffscreenPlatformTest {
  FocusSource source;
  SILImp* sil = nullptr;
  Listener listener;
  SILGameController* controller = nullptr;

  // The platform comes up first and must have started SDL's game controller subsystem, which both
  // the virtual pads and the controller depend on; then exactly one controller is opened with the
  // listener.
  void SetUp() override {
    OffscreenPlatformTest::SetUp();
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << "the platform starts the game controllers";
    sil = new SILImp(&dummyWindow, &source);
    controller = sil->openGameController(&listener);
  }
  // The library is deleted before the platform is torn down, the reverse of SetUp's order, so its
  // controllers are closed first.
  void TearDown() override {
    delete sil;
    OffscreenPlatformTest::TearDown();
  }
  // As the platform's pump does: SDL's events first (they update the controllers), then SIL.
  void update() {
    SDL_PumpEvents();
    sil->update();
  }
};

// With no pad attached, one update must report connection ID -1, an empty name, every button up,
// every axis at zero and a single listener call.
TEST_F(SILGameControllerTest, NoControllerReadsAsNothingConnectedAndAtRest) {
  update();
  EXPECT_FALSE(controller->isConnected());
  EXPECT_EQ(controller->connectionID(), -1);
  EXPECT_EQ(controller->name(), "");
  // Both loops run over the open range strictly between MIN and MAX, the same bounds the
  // assertions checked further down enforce.
  for (std::int32_t b = SILGameController::MIN_BUTTON + 1; b < SILGameController::MAX_BUTTON; ++b)
    EXPECT_FALSE(controller->isButtonDown(b));
  for (std::int32_t a = SILGameController::MIN_AXIS + 1; a < SILGameController::MAX_AXIS; ++a)
    EXPECT_EQ(controller->axis(a), 0.0f);
  EXPECT_EQ(listener.seen, std::vector<std::string>{""}) << "told after every update";
  // The opened controller is listed even while nothing is connected.
  EXPECT_EQ(sil->gameControllers().size(), 1u);
}

TEST_F(SILGameControllerTest, ButtonsAndAxesInSILsLayout) {
  VirtualPad pad("Test pad");
  ASSERT_TRUE(pad.isAttached()) << SDL_GetError();
  update();
  ASSERT_TRUE(controller->isConnected());
  EXPECT_EQ(controller->name(), "Test pad");
  EXPECT_GE(controller->connectionID(), 0);

  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  // Left Y is set to 0.5 and must read back as 0.5, so SIL passes SDL's Y direction through
  // unchanged.
  pad.leftStick(-1.0f, 0.5f);
  pad.rightStick(0.25f, -1.0f);
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f);
  update();
  EXPECT_TRUE(controller->isButtonDown(SILGameController::A_BUTTON));
  EXPECT_TRUE(controller->isButtonDown(SILGameController::START_BUTTON));
  EXPECT_TRUE(controller->isButtonDown(SILGameController::DPAD_RIGHT_BUTTON));
  EXPECT_FALSE(controller->isButtonDown(SILGameController::B_BUTTON));
  EXPECT_FALSE(controller->isButtonDown(SILGameController::DPAD_LEFT_BUTTON));
  // A 1e-4 tolerance allows for rounding through SDL's 16-bit axis values.
  EXPECT_NEAR(controller->axis(SILGameController::LEFT_X_AXIS), -1.0f, 1e-4);
  EXPECT_NEAR(controller->axis(SILGameController::LEFT_Y_AXIS), 0.5f, 1e-4);
  EXPECT_NEAR(controller->axis(SILGameController::RIGHT_X_AXIS), 0.25f, 1e-4);
  EXPECT_NEAR(controller->axis(SILGameController::RIGHT_Y_AXIS), -1.0f, 1e-4);
  EXPECT_NEAR(controller->axis(SILGameController::RIGHT_TRIGGER_AXIS), 1.0f, 1e-4);
  EXPECT_NEAR(controller->axis(SILGameController::LEFT_TRIGGER_AXIS), 0.0f, 1e-4);

  // Another window has the focus: everything reads as released, and comes back with the focus.
  source.focus = false;
  // Losing focus hides the input but keeps the connection.
  update();
  EXPECT_TRUE(controller->isConnected());
  EXPECT_FALSE(controller->isButtonDown(SILGameController::A_BUTTON));
  EXPECT_EQ(controller->axis(SILGameController::RIGHT_TRIGGER_AXIS), 0.0f);
  source.focus = true;
  update();
  // One update with the focus back restores the held state without a new press.
  EXPECT_TRUE(controller->isButtonDown(SILGameController::A_BUTTON));

  // caughtException returns the DBGException raised by a failed assertion, whose description is
  // the asserted expression; MAX_BUTTON fails because the upper bound is strict, and axis 0 fails,
  // so 0 is not a valid axis id.
  DBGException e = caughtException([&] { controller->isButtonDown(SILGameController::MAX_BUTTON); });
  EXPECT_STREQ(e.description(),
               "\"Valid game controller button.\" && (MIN_BUTTON < button) && (button < MAX_BUTTON)");
  e = caughtException([&] { controller->axis(0); });
  EXPECT_STREQ(e.description(), "\"Valid game controller axis.\" && (MIN_AXIS < axis) && (axis < MAX_AXIS)");
}

// The second pad's pressed A must not show while the first pad holds the controller; once the
// first is unplugged, the second takes over with a new connection ID and its A already down.
TEST_F(SILGameControllerTest, TheFirstConnectedIsThePlayersUntilItIsRemoved) {
  VirtualPad first("First pad");
  update();
  const std::int32_t firstID = controller->connectionID();
  {
    VirtualPad second("Second pad");
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    update();
    EXPECT_EQ(controller->name(), "First pad") << "a second pad waits";
    EXPECT_FALSE(controller->isButtonDown(SILGameController::A_BUTTON));

    first.unplug();
    update();
    EXPECT_EQ(controller->name(), "Second pad") << "the waiting pad takes over";
    EXPECT_NE(controller->connectionID(), firstID);
    EXPECT_TRUE(controller->isButtonDown(SILGameController::A_BUTTON));
  }
  // The second pad was destroyed at the block's end, so no pad is left.
  update();
  EXPECT_FALSE(controller->isConnected());
  EXPECT_EQ(controller->name(), "");

  // A pad with the same name gets a fresh connection ID rather than the first pad's.
  VirtualPad again("First pad");
  update();
  EXPECT_TRUE(controller->isConnected());
  EXPECT_NE(controller->connectionID(), firstID) << "plugged in again is another connection";
}

TEST_F(SILGameControllerTest, ClosingIsCheckedAndTheLibraryClosesWhatIsLeft) {
  VirtualPad pad;
  update();
  // Closing removes the controller from the library's list, which leaves the pointer dangling; the
  // next two calls only test that the checks refuse it.
  sil->closeGameController(controller);
  EXPECT_TRUE(sil->gameControllers().empty());
  DBGException e = caughtException([&] { sil->closeGameController(controller); });
  EXPECT_STREQ(e.description(), "\"Open game controller.\" && isOpen(controller)");
  e = caughtException([&] { sil->closeGameController(nullptr); });
  EXPECT_STREQ(e.description(), "\"Valid game controller pointer.\" && controller");
  sil->openGameController(nullptr);  // deleted with the library, its SDL controller closed
  update();
}

}  // namespace
