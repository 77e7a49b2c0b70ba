// The display switch on the headless graphics library, with a real (offscreen) window to resize.
#include "app/vpxdisplayswitch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "graphics/vpxgraphics.h"
#include "support/headlessfixture.h"

namespace {

constexpr std::int32_t F11_KEY = EGCKeyIDs::F1_KEY + 10;

class DisplaySwitchTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = std::make_unique<EGCWindow>(nullptr, "Vorplex display switch test", 0,
                                         EGCRectangle{10, 10, 320, 200});
  }
  void TearDown() override {
    if (spaceIsOpen()) closeGraphics();
    window.reset();
    HeadlessTest::TearDown();
    // SDL stays up: see the graphics set-up's tests.
  }

  // The mode the set-up is in and whether the EGL really is on a window description.
  void expectMode(std::int32_t deviceID) {
    EXPECT_EQ(currentDeviceID(), deviceID);
    EXPECT_EQ(currentDevice()->target(),
              deviceID == VPXDevices::WINDOW_DEVICE_ID ? WINDOW_TARGET : SCREEN_TARGET);
    EXPECT_EQ(egl->state(), EGL::OPEN);
  }

  std::unique_ptr<EGCWindow> window;
};

TEST_F(DisplaySwitchTest, GoesToTheWindowAndBackToTheFullScreenModeItLeft) {
  openGraphics(egl, window.get());
  switchDisplayMode();
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  EXPECT_EQ(window->rectangle(), (EGCRectangle{0, 0, 800, 600}));
  switchDisplayMode();
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);

  // The menu chose another resolution: that is the one the window comes back to.
  changeDevice(VPXDevices::HIGH_RESOLUTION_ID);
  switchDisplayMode();
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  EXPECT_EQ(lastFullScreenDeviceID(), VPXDevices::HIGH_RESOLUTION_ID);
  switchDisplayMode();
  expectMode(VPXDevices::HIGH_RESOLUTION_ID);
  EXPECT_EQ(currentDevice()->width(), 1024);

  // The menu's resolution item works from the window too, and the switch follows it.
  switchDisplayMode();
  changeDevice(VPXDevices::LOW_RESOLUTION_ID);
  expectMode(VPXDevices::LOW_RESOLUTION_ID);
  switchDisplayMode();
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  switchDisplayMode();
  expectMode(VPXDevices::LOW_RESOLUTION_ID);
  EXPECT_EQ(currentDevice()->width(), 640);
}

TEST_F(DisplaySwitchTest, AGameStartedInTheWindowSwitchesToTheMediumResolution) {
  openGraphics(egl, window.get(), VPXDevices::WINDOW_DEVICE_ID);
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  EXPECT_EQ(window->rectangle(), (EGCRectangle{0, 0, 800, 600}));
  switchDisplayMode();
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);
}

TEST_F(DisplaySwitchTest, F11AndAltReturnSwitchOncePerPress) {
  openGraphics(egl, window.get());
  VPXDisplaySwitchHandler handler;
  EGCWindow* w = window.get();

  EXPECT_TRUE(handler.onKeyDown(w, F11_KEY));
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  handler.onKeyDown(w, F11_KEY);  // held: the desktop repeats it
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  handler.onKeyUp(w, F11_KEY);
  handler.onKeyDown(w, F11_KEY);
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);
  handler.onKeyUp(w, F11_KEY);

  EXPECT_FALSE(handler.onKeyDown(w, EGCKeyIDs::RETURN_KEY)) << "a plain Return is the screens'";
  handler.onKeyUp(w, EGCKeyIDs::RETURN_KEY);
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);

  handler.onKeyDown(w, EGCKeyIDs::ALT_KEY);
  EXPECT_TRUE(handler.onKeyDown(w, EGCKeyIDs::RETURN_KEY));
  expectMode(VPXDevices::WINDOW_DEVICE_ID);
  handler.onKeyUp(w, EGCKeyIDs::RETURN_KEY);
  handler.onKeyDown(w, EGCKeyIDs::RETURN_KEY);  // Alt still held: a second switch
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);
  handler.onKeyUp(w, EGCKeyIDs::RETURN_KEY);

  // Alt went down here, the focus left, and Alt came up elsewhere.
  handler.onDeactivate(w);
  EXPECT_FALSE(handler.onKeyDown(w, EGCKeyIDs::RETURN_KEY));
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);
  handler.onKeyUp(w, EGCKeyIDs::RETURN_KEY);

  // Nor does F11 stay "held" across a focus change: its release went to another window.
  handler.onKeyDown(w, F11_KEY);
  handler.onDeactivate(w);
  handler.onKeyDown(w, F11_KEY);
  expectMode(VPXDevices::MEDIUM_RESOLUTION_ID);
}

}  // namespace
