/*
 * Switches the display between the window device and the last full-screen device when F11 or
 * Alt+Return is pressed. A handler added to the window between openDisplaySwitch and
 * closeDisplaySwitch does this. It tracks Alt and the switch key itself, so a held key switches
 * only once.
 */
#include "app/vpxdisplayswitch.h"

#include "dbg/dbg.h"
#include "graphics/vpxgraphics.h"
#include "platform/platform.h"

DBG_SOURCE("vpxdisplayswitch");

namespace {
VPXDisplaySwitchHandler* fHandler = nullptr;

constexpr std::int32_t F11_KEY = EGCKeyIDs::F1_KEY + 10;
}  // namespace

void switchDisplayMode() {
  // From the window it goes back to the last full-screen device; from any other device it goes to
  // the window.
  if (VPXDevices::WINDOW_DEVICE_ID == currentDeviceID()) {
    changeDevice(lastScreenDeviceID());
  } else {
    changeDevice(VPXDevices::WINDOW_DEVICE_ID);
  }
}

std::int32_t lastFullScreenDeviceID() {
  return lastScreenDeviceID();
}

bool VPXDisplaySwitchHandler::onKeyDown(EGCWindow*, std::int32_t keyID) {
  if (EGCKeyIDs::ALT_KEY == keyID) {
    mAltDown = true;
    return false;
  }
  const bool switchKey = (F11_KEY == keyID) || (EGCKeyIDs::RETURN_KEY == keyID && mAltDown);
  if (!switchKey) return false;
  // Key repeat keeps sending key downs while the key is held; mSwitchKeyDown lets only the first
  // one switch, until onKeyUp or onDeactivate clears it.
  if (!mSwitchKeyDown) switchDisplayMode();
  mSwitchKeyDown = true;
  return true;
}

bool VPXDisplaySwitchHandler::onKeyUp(EGCWindow*, std::int32_t keyID) {
  if (EGCKeyIDs::ALT_KEY == keyID) mAltDown = false;
  if (F11_KEY == keyID || EGCKeyIDs::RETURN_KEY == keyID) mSwitchKeyDown = false;
  return false;
}

// Keys released while the window is inactive may never reach onKeyUp; without this, Alt could stay
// down and Return alone would switch.
bool VPXDisplaySwitchHandler::onDeactivate(EGCWindow*) {
  mAltDown = false;
  mSwitchKeyDown = false;
  return false;
}

void openDisplaySwitch() {
  DBG_ASSERT(!displaySwitchIsOpen());
  fHandler = new VPXDisplaySwitchHandler;
  DBG_ASSERT(fHandler);
  window()->addMessageHandler(fHandler);
}

void closeDisplaySwitch() {
  DBG_ASSERT(displaySwitchIsOpen());
  window()->removeMessageHandler(fHandler);
  delete fHandler;
  fHandler = nullptr;
}

bool displaySwitchIsOpen() {
  return nullptr != fHandler;
}
