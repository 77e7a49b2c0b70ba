/*
 * Tests the SIL input layer against SDL's view of the devices: the fixed table from key ids to SDL
 * scancodes, the range check on SILKey, the SDL-backed implementation SILImp driven through a fake
 * device source, the checks openSIL and closeSIL make, and the headless implementation fed through
 * a global. Devices report only what the last update() copied from the source, so each test opens
 * its devices, sets the source, calls update() and then reads. The first update after a mouse is
 * acquired counts no motion, and losing focus reads every key and button as up.
 */
#include "sil/sil.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sil/silheadless.h"
#include "silimp.h"
#include "support/testplatform.h"

namespace {

// Stands in for SDL: the test sets what the next update reads.
struct FakeSource : SILDeviceSource {
  // Read by each update: when false, the keyboard reads no key down and an exclusive mouse lets go
  // of the pointer.
  bool focus = true;
  // Indexed by SDL scancode, as SDL's own keyboard state array is; nonzero means down.
  std::uint8_t keys[SDL_NUM_SCANCODES] = {};
  // Relative motion handed to the next update only, then cleared by relativeMouseState.
  int dx = 0, dy = 0;
  // SDL button mask, such as SDL_BUTTON_LMASK; unlike the motion, it stays until the test changes
  // it.
  std::uint32_t buttons = 0;
  // Every value SILImp passed to setRelativeMouseMode, in order, so the tests can count
  // acquisitions and releases.
  std::vector<bool> relativeModeCalls;

  bool hasInputFocus() override { return focus; }
  const std::uint8_t* keyboardState(int* count) override {
    *count = SDL_NUM_SCANCODES;
    return keys;
  }
  std::uint32_t relativeMouseState(int* x, int* y) override {
    *x = dx;
    *y = dy;
    dx = dy = 0;  // SDL hands the motion out once
    return buttons;
  }
  void setRelativeMouseMode(bool enabled) override { relativeModeCalls.push_back(enabled); }
};

int dummyWindow;  // any non-null handle: the fake source never looks at it

struct SILImpTest : ::testing::Test {
  FakeSource source;
  // Declared after source, so source is built first and destroyed last, outliving the SILImp that
  // points at it.
  SILImp sil{&dummyWindow, &source};
};

TEST(SILKeys, TableInFull) {
  // The key table row by row, each DirectInput key as SDL names the same key: a run of key ids
  // from firstKeyID, one per scancode. Key 1 tests no key at all.
  struct Row {
    // The key id of the first scancode in the row; the next row must start where this one ends.
    std::int32_t firstKeyID;
    std::vector<SDL_Scancode> scancodes;
  };
  const Row table[] = {
      {1, {}},  // none: never down
      {2,
       {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
        SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9}},  // DIK_0, DIK_1 to DIK_9
      {12, {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E, SDL_SCANCODE_F,
            SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
            SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R,
            SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X,
            SDL_SCANCODE_Y, SDL_SCANCODE_Z}},  // DIK_A to DIK_Z
      {38,
       {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_EQUALS, SDL_SCANCODE_MINUS,
        SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_RALT,
        SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_TAB,
        SDL_SCANCODE_PERIOD}},  // DIK_BACK, DIK_CAPITAL, DIK_EQUALS, DIK_MINUS, DIK_LCONTROL, DIK_LMENU,
                                // DIK_LSHIFT, DIK_RCONTROL, DIK_RMENU, DIK_RSHIFT, DIK_RETURN, DIK_SPACE,
                                // DIK_TAB, DIK_PERIOD
      {52,
       {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5, SDL_SCANCODE_F6,
        SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11,
        SDL_SCANCODE_F12}},  // DIK_F1 to DIK_F12
      {64,
       {SDL_SCANCODE_PAUSE, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_KP_PLUS,
        SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_MULTIPLY, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_PERIOD,
        SDL_SCANCODE_NUMLOCKCLEAR}},  // DIK_PAUSE, DIK_SCROLL, DIK_SYSRQ, DIK_ADD, DIK_SUBTRACT,
                                      // DIK_MULTIPLY, DIK_DIVIDE, DIK_DECIMAL, DIK_NUMLOCK
      {73,
       {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
        SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
        SDL_SCANCODE_KP_9}},                                  // DIK_NUMPAD0 to DIK_NUMPAD9
      {83, {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_KP_EQUALS}},  // DIK_NUMPADENTER, DIK_NUMPADEQUALS
      {85,
       {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,
        SDL_SCANCODE_RIGHT}},  // DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT
      {89,
       {SDL_SCANCODE_DELETE, SDL_SCANCODE_END, SDL_SCANCODE_HOME, SDL_SCANCODE_INSERT, SDL_SCANCODE_PAGEDOWN,
        SDL_SCANCODE_PAGEUP}},      // DIK_DELETE, DIK_END, DIK_HOME, DIK_INSERT, DIK_NEXT, DIK_PRIOR
      {95, {SDL_SCANCODE_ESCAPE}},  // DIK_ESCAPE
  };
  // Key ids 2 onward are the ones with a scancode; id 1 is checked on its own just below.
  std::int32_t nextKeyID = 2;
  std::set<std::int32_t> seen;
  EXPECT_EQ(scancodeForSILKey(1), -1);
  for (const Row& row : table) {
    // Only the key-1 row is empty, and it has no key ids to walk.
    if (row.scancodes.empty()) continue;
    EXPECT_EQ(row.firstKeyID, nextKeyID) << "the rows cover every key id in turn";
    for (std::size_t i = 0; i < row.scancodes.size(); ++i) {
      const std::int32_t keyID = row.firstKeyID + static_cast<std::int32_t>(i);
      EXPECT_EQ(scancodeForSILKey(keyID), row.scancodes[i]) << "key " << keyID;
      EXPECT_LT(scancodeForSILKey(keyID), SILImpKeyboard::DI_KEY_COUNT)
          << "key " << keyID << " fits the table";
      seen.insert(scancodeForSILKey(keyID));
    }
    // For example, the row at 12 has 26 letters, so the next row must start at 38.
    nextKeyID = row.firstKeyID + static_cast<std::int32_t>(row.scancodes.size());
  }
  // The rows end at 95, one below MAX_KEY_ID, so every id from 1 up to MAX_KEY_ID - 1 is covered.
  EXPECT_EQ(nextKeyID, SILKey::MAX_KEY_ID);
  // The row lengths add up to 94 (10+26+14+12+9+10+2+4+6+1), so a smaller set means two ids map to
  // one scancode.
  EXPECT_EQ(seen.size(), 94u) << "no two keys share a scancode";
}

TEST(SILKeys, KeyOutsideItsRangeFailsItsInvariant) {
  // Ids 1 to 95 are valid; 0 and 96 sit just outside at each end, and -3 checks a negative id.
  for (std::int32_t id : {0, 96, -3}) {
    // The failed invariant is raised as a DBGException, which caughtException returns so its text
    // and file can be checked.
    DBGException e = caughtException([&] { SILKey(id).id(); });
    EXPECT_STREQ(e.description(), "invariant()");
    EXPECT_STREQ(e.file(), "sil");
  }
}

TEST_F(SILImpTest, KeyboardReadsTheKeysWhileFocused) {
  SILKeyboard* keyboard = sil.openKeyboard(SIL::SHARED_COOPERATIVE_MODE);
  source.keys[SDL_SCANCODE_ESCAPE] = 1;
  source.keys[SDL_SCANCODE_KP_1] = 1;
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::ESCAPE_KEY))) << "nothing is read before the update";
  sil.update();
  EXPECT_TRUE(keyboard->isKeyDown(SILKey(SILKey::ESCAPE_KEY)));
  // Key ids for the keypad digits run from NUMPAD_0_KEY, so +1 is the key on SDL_SCANCODE_KP_1.
  EXPECT_TRUE(keyboard->isKeyDown(SILKey(SILKey::NUMPAD_0_KEY + 1)));
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::NUMPAD_0_KEY)));
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::NO_KEY)));

  source.focus = false;
  sil.update();
  // The key is still set in the source, so only the lost focus makes it read up.
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::ESCAPE_KEY))) << "another window has the keyboard";
  sil.closeKeyboard(keyboard);
}

TEST_F(SILImpTest, MouseIntegratesItsMotionAtItsVelocity) {
  SILMouse* mouse =
      sil.openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{10.0f, 20.0f}, SILVector{4.0f, -4.0f});
  // Motion read on this update is not counted, so the moves set afterwards are the first to count.
  sil.update();  // acquires
  source.dx = 3;
  source.dy = 5;
  sil.update();
  // Each axis moves by its motion times its velocity: x is 10 + 3*4 = 22, y is 20 + 5*(-4) = 0.
  EXPECT_EQ(mouse->position(), (SILVector{22.0f, 0.0f}));
  mouse->setVelocity(SILVector{0.1f, -0.1f});
  source.dx = 1;
  source.dy = 1;
  sil.update();
  // In single precision, and the position is not rescaled by the new velocity.
  EXPECT_EQ(mouse->position().x, 22.0f + 1.0f * 0.1f);
  EXPECT_EQ(mouse->position().y, 0.0f - 0.1f);
  // The fake cleared dy after the last read, so the next update moves only x: 10 * 0.1 gives 1.0.
  mouse->setPosition(SILVector{1e6f, -1e6f});
  source.dx = 10;
  sil.update();
  EXPECT_EQ(mouse->position(), (SILVector{1e6f + 1.0f, -1e6f})) << "no bounds of its own";
  sil.closeMouse(mouse);
}

TEST_F(SILImpTest, ButtonsLeftMiddleRight) {
  SILMouse* mouse = sil.openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{}, SILVector{1.0f, 1.0f});
  struct Case {
    std::uint32_t mask;
    bool left, middle, right;
  };
  const Case cases[] = {{SDL_BUTTON_LMASK, true, false, false},
                        {SDL_BUTTON_MMASK, false, true, false},
                        {SDL_BUTTON_RMASK, false, false, true},
                        {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK, true, false, true},
                        {0, false, false, false}};
  for (const Case& c : cases) {
    source.buttons = c.mask;
    sil.update();
    EXPECT_EQ(mouse->isButtonDown(1), c.left) << c.mask;
    EXPECT_EQ(mouse->isButtonDown(2), c.middle) << c.mask;
    EXPECT_EQ(mouse->isButtonDown(3), c.right) << c.mask;
  }
  // Buttons are numbered 1 to 3; 0 and 4 fall just outside that range and fail the check.
  for (std::int32_t button : {0, 4}) {
    DBGException e = caughtException([&] { mouse->isButtonDown(button); });
    EXPECT_STREQ(e.description(),
                 "\"Valid mouse button.\" && (MIN_BUTTON < button) && (button < MAX_BUTTON)");
    EXPECT_STREQ(e.file(), "silimp");
  }
  sil.closeMouse(mouse);
}

TEST_F(SILImpTest, LostFocusReleasesThePointerAndRegainingItDoesNotJump) {
  SILMouse* mouse = sil.openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{}, SILVector{1.0f, 1.0f});
  source.buttons = SDL_BUTTON_LMASK;
  sil.update();
  EXPECT_EQ(source.relativeModeCalls, std::vector<bool>{true}) << "the window holds the pointer";
  EXPECT_TRUE(mouse->isButtonDown(1));

  source.focus = false;
  source.dx = 50;
  // The 50 of motion is dropped: the position stays where it was when focus went.
  sil.update();
  EXPECT_FALSE(mouse->isButtonDown(1)) << "a lost mouse reads as up";
  EXPECT_EQ(mouse->position(), (SILVector{0.0f, 0.0f}));
  EXPECT_EQ(source.relativeModeCalls, (std::vector<bool>{true, false}));
  // Updates while focus stays lost must not call setRelativeMouseMode again.
  sil.update();
  EXPECT_EQ(source.relativeModeCalls.size(), 2u) << "released once";

  source.focus = true;
  source.dx = 70;  // travelled while the pointer was elsewhere
  sil.update();
  // Regaining focus acquires again, and as on the first acquisition the motion read then (70) is
  // not counted.
  EXPECT_EQ(mouse->position(), (SILVector{0.0f, 0.0f})) << "counted from the new acquisition";
  // The button was held all along in the source, so it reads down again as soon as focus returns.
  EXPECT_TRUE(mouse->isButtonDown(1));
  source.dx = 2;
  sil.update();
  EXPECT_EQ(mouse->position(), (SILVector{2.0f, 0.0f}));

  sil.closeMouse(mouse);
  EXPECT_EQ(source.relativeModeCalls.back(), false) << "closing frees the pointer";
}

TEST_F(SILImpTest, SharedMouseNeverHoldsThePointer) {
  SILMouse* mouse = sil.openMouse(SIL::SHARED_COOPERATIVE_MODE, SILVector{}, SILVector{1.0f, 1.0f});
  sil.update();
  source.dx = 4;
  sil.update();
  EXPECT_EQ(mouse->position(), (SILVector{4.0f, 0.0f}));
  sil.closeMouse(mouse);
  // A shared mouse reads relative motion without ever asking SDL to hold the pointer, even when it
  // closes.
  EXPECT_TRUE(source.relativeModeCalls.empty());
}

TEST_F(SILImpTest, DevicesAreTrackedAndMisuseIsReported) {
  SILKeyboard* keyboard = sil.openKeyboard(SIL::SHARED_COOPERATIVE_MODE);
  SILMouse* mouse = sil.openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{}, SILVector{});
  EXPECT_EQ(sil.keyboards().size(), 1u);
  EXPECT_EQ(sil.mice().size(), 1u);

  const char* modeText =
      "\"Valid cooperative mode.\" && (MIN_COOPERATIVE_MODE < cooperativeMode) && (cooperativeMode < "
      "MAX_COOPERATIVE_MODE)";
  // The modes accepted lie strictly between 0 and 3, so these two are the first refused at each
  // end.
  for (std::int32_t mode : {0, 3}) {
    EXPECT_STREQ(caughtException([&] { sil.openKeyboard(mode); }).description(), modeText);
    EXPECT_STREQ(caughtException([&] { sil.openMouse(mode, SILVector{}, SILVector{}); }).description(),
                 modeText);
  }
  sil.closeKeyboard(keyboard);
  sil.closeMouse(mouse);
  EXPECT_TRUE(sil.keyboards().empty());
  EXPECT_TRUE(sil.mice().empty());
  // The keyboard was already closed, so its pointer is no longer in the open list.
  EXPECT_STREQ(caughtException([&] { sil.closeKeyboard(keyboard); }).description(),
               "\"Open keyboard.\" && isOpen(keyboard)");
  EXPECT_STREQ(caughtException([&] { sil.closeMouse(nullptr); }).description(),
               "\"Valid mouse pointer.\" && mouse");
}

TEST(SILBoot, OpensOnlyItsImplementationOnAWindowAndClosesOnlyWhatItOpened) {
  // 4 is none of the three implementations the check lists.
  DBGException wrong = caughtException([] { openSIL(4, &dummyWindow); });
  EXPECT_STREQ(wrong.description(),
               "\"Valid implementation.\" && ((implementation == DIRECT_INPUT_IMPLEMENTATION) || "
               "(implementation == HEADLESS_INPUT_IMPLEMENTATION) || "
               "(implementation == RECORDING_INPUT_IMPLEMENTATION))");
  EXPECT_STREQ(wrong.file(), "silboot");
  // A null window handle is refused.
  EXPECT_STREQ(caughtException([] { openSIL(1, nullptr); }).description(),
               "\"Valid window handle pointer.\" && windowHandle");

  SIL* sil = openSIL(DIRECT_INPUT_IMPLEMENTATION, &dummyWindow);
  closeSIL(sil);
  // openSIL records each SIL it hands out and closeSIL removes it, so a second close of the same
  // one fails.
  EXPECT_STREQ(caughtException([&] { closeSIL(sil); }).description(),
               "\"SIL is open.\" && (mOpenSILs.find(sil) != mOpenSILs.end())");
  EXPECT_STREQ(caughtException([] { closeSIL(nullptr); }).description(), "\"Valid SIL pointer.\" && sil");
}

TEST(SILHeadless, DevicesReadWhatTheCallerSets) {
  // The headless devices are a single global, reset here and at the end so no other test starts
  // from this test's keys or motion.
  silHeadlessDevices() = SILHeadlessDevices{};
  SIL* sil = openSIL(HEADLESS_INPUT_IMPLEMENTATION, &dummyWindow);
  SILMouse* mouse =
      sil->openMouse(SIL::EXCLUSIVE_COOPERATIVE_MODE, SILVector{0.0f, 0.0f}, SILVector{4.0f, -4.0f});
  SILKeyboard* keyboard = sil->openKeyboard(SIL::SHARED_COOPERATIVE_MODE);
  // The first update acquires the mouse and, as on a desktop, counts no motion yet.
  sil->update();
  silHeadlessDevices().dx = 5;
  silHeadlessDevices().dy = -2;
  silHeadlessDevices().buttons[0] = true;
  silHeadlessDevices().keys[SILKey::RETURN_KEY] = true;
  sil->update();
  // Velocity (4, -4) times motion (5, -2) from the origin: x is 20, y is 8.
  EXPECT_EQ(mouse->position(), (SILVector{20.0f, 8.0f}));
  EXPECT_TRUE(mouse->isButtonDown(SILMouse::LEFT_BUTTON));
  EXPECT_FALSE(mouse->isButtonDown(SILMouse::RIGHT_BUTTON));
  EXPECT_TRUE(keyboard->isKeyDown(SILKey(SILKey::RETURN_KEY)));
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::ESCAPE_KEY)));
  // Motion is read once; buttons and keys stay until changed.
  sil->update();
  // The motion was taken by the previous update, so a further update leaves the position where it
  // was.
  EXPECT_EQ(mouse->position(), (SILVector{20.0f, 8.0f}));
  EXPECT_TRUE(mouse->isButtonDown(SILMouse::LEFT_BUTTON));
  // Without the focus nothing is down.
  silHeadlessDevices().hasFocus = false;
  sil->update();
  EXPECT_FALSE(mouse->isButtonDown(SILMouse::LEFT_BUTTON));
  EXPECT_FALSE(keyboard->isKeyDown(SILKey(SILKey::RETURN_KEY)));
  closeSIL(sil);
  silHeadlessDevices() = SILHeadlessDevices{};
}

}  // namespace
