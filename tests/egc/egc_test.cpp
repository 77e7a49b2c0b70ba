/*
 * Tests the EGC windowing layer. The first part checks logic that needs no window: a handler set
 * that fans each message out, the mapping of virtual keys and SDL keycodes to game key IDs, UTF-8
 * text turned into Latin-1 codes, and repeated delivery. The second part opens a real SDL window
 * with the offscreen driver. It checks the window's geometry and states, then pushes SDL events
 * into SDL's queue. pumpMessages turns those events into handler calls, and a Recorder logs the
 * calls in order so the translation can be compared.
 */
#include "egc/egc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "egc/egcsdl.h"
#include "sil/sil.h"
#include "support/testplatform.h"

namespace {

// Answers each message with a fixed result and records what it was given.
struct Recorder : EGCDefaultMessageHandler {
  // The answer defaults to false, so a bare Recorder reports every message as unhandled.
  explicit Recorder(bool answer = false) : answer(answer) {}
  bool answer;
  std::vector<std::string> calls;

  // Every override goes through here, so calls keeps the order in which messages arrived, and each
  // message gets the same answer.
  bool note(const std::string& call) {
    calls.push_back(call);
    return answer;
  }
  bool onActivate(EGCWindow*) override { return note("activate"); }
  bool onActivateApplication(EGCWindow*) override { return note("activateApplication"); }
  bool onDeactivate(EGCWindow*) override { return note("deactivate"); }
  bool onDeactivateApplication(EGCWindow*) override { return note("deactivateApplication"); }
  bool onCharacter(EGCWindow*, std::int32_t c) override { return note("char " + std::to_string(c)); }
  bool onKeyDown(EGCWindow*, std::int32_t k) override { return note("down " + std::to_string(k)); }
  bool onKeyUp(EGCWindow*, std::int32_t k) override { return note("up " + std::to_string(k)); }
  bool onLeftButtonDown(EGCWindow*) override { return note("left down"); }
  bool onLeftButtonUp(EGCWindow*) override { return note("left up"); }
  bool onLeftButtonDoubleClick(EGCWindow*) override { return note("left double"); }
  bool onRightButtonDown(EGCWindow*) override { return note("right down"); }
  bool onMiddleButtonUp(EGCWindow*) override { return note("middle up"); }
  bool onMouseMove(EGCWindow*, EGCPoint p) override {
    return note("move " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  bool onSize(EGCWindow*, EGCPoint s) override {
    return note("size " + std::to_string(s.x) + "x" + std::to_string(s.y));
  }
  bool onClose(EGCWindow*) override { return note("close"); }
};

// The set calls every handler even after one answers true. Both recorders log both messages, and a
// single true makes the set's answer true.
TEST(EGCMessageHandlerSet, EveryHandlerHearsEveryMessageAndAnyYesCounts) {
  Recorder yes(true), no(false);
  EGCMessageHandlerSet set;
  EXPECT_FALSE(set.onKeyDown(nullptr, 4)) << "an empty set handles nothing";

  set.addMessageHandler(&yes);
  set.addMessageHandler(&no);
  // Adding the same pointer twice keeps one entry, so yes is not called twice per message.
  set.addMessageHandler(&yes);  // held once
  EXPECT_EQ(set.handlers().size(), 2u);
  EXPECT_TRUE(set.onKeyDown(nullptr, 4));
  EXPECT_TRUE(set.onMouseMove(nullptr, EGCPoint{3, 7}));
  EXPECT_THAT(yes.calls, testing::ElementsAre("down 4", "move 3,7"));
  EXPECT_THAT(no.calls, testing::ElementsAre("down 4", "move 3,7"));

  // Only the recorder that answers false remains, so the set answers false. yes stays at 2 calls
  // and no reaches 3.
  set.removeMessageHandler(&yes);
  EXPECT_FALSE(set.onCharacter(nullptr, 65));
  EXPECT_EQ(yes.calls.size(), 2u);
  EXPECT_EQ(no.calls.size(), 3u);
}

TEST(EGCMessageHandlerSet, DefaultHandlerHandlesNothing) {
  EGCDefaultMessageHandler handler;
  EXPECT_FALSE(handler.onKeyDown(nullptr, 2));
  EXPECT_FALSE(handler.onCharacter(nullptr, 65));
  EXPECT_FALSE(handler.onPaint(nullptr));
  EXPECT_FALSE(handler.onClose(nullptr));
}

TEST(EGCKeys, VirtualKeyTableInFull) {
  // The key table row by row: a run of key ids from firstKeyID for the virtual keys from
  // firstVirtualKey on. Every virtual key not listed maps to 1.
  struct Row {
    std::int32_t firstKeyID, firstVirtualKey, count;
  };
  // Each row expands into count consecutive pairs. For example, {19, 48, 10} maps virtual keys
  // 48..57 to key IDs 19..28.
  const Row table[] = {
      {2, 8, 1},      // backspace
      {3, 9, 1},      // tab
      {4, 13, 1},     // return
      {5, 16, 1},     // shift
      {6, 17, 1},     // control
      {7, 18, 1},     // alt
      {8, 27, 1},     // escape
      {9, 32, 1},     // space
      {10, 33, 2},    // page up, page down
      {12, 35, 2},    // end, home
      {14, 37, 4},    // left, up, right, down
      {18, 46, 1},    // delete
      {19, 48, 10},   // digits 0 to 9
      {29, 65, 26},   // letters A to Z
      {55, 96, 10},   // numeric pad 0 to 9
      {65, 106, 2},   // numeric pad multiply, add
      {67, 109, 1},   // numeric pad subtract
      {68, 111, 1},   // numeric pad divide
      {69, 112, 12},  // F1 to F12
  };
  std::map<std::int32_t, std::int32_t> expected;
  std::set<std::int32_t> keyIDs;
  for (const Row& row : table) {
    for (std::int32_t i = 0; i < row.count; ++i) {
      expected[row.firstVirtualKey + i] = row.firstKeyID + i;
      keyIDs.insert(row.firstKeyID + i);
    }
  }
  // 79 distinct IDs from 2 to 80 fill that range exactly (80 − 2 + 1 = 79), so the rows neither
  // overlap nor leave a gap.
  ASSERT_EQ(keyIDs.size(), 79u);
  ASSERT_EQ(*keyIDs.begin(), 2);
  ASSERT_EQ(*keyIDs.rbegin(), 80);
  // The sweep runs from −1 to 256, beyond the table at both ends, so negative and out-of-byte
  // virtual keys must also give 1.
  for (std::int32_t virtualKey = -1; virtualKey <= 256; ++virtualKey) {
    const auto found = expected.find(virtualKey);
    EXPECT_EQ(keyIDForVirtualKey(virtualKey), found == expected.end() ? 1 : found->second)
        << "virtual key " << virtualKey;
  }
  // 0x10000 + 65 is not masked down to 65 ('A', key ID 29). The full value is looked up and maps
  // to 1.
  EXPECT_EQ(keyIDForVirtualKey(0x10000 + 65), 1) << "only the code itself counts";
}

TEST(EGCKeys, SDLKeysReachTheirKeyIDs) {
  struct Case {
    SDL_Keycode key;
    std::int32_t keyID;
  };
  // Left and right modifiers share one key ID, and keypad enter shares return's ID 4. Unmapped
  // keys reach 1, like unlisted virtual keys.
  const Case cases[] = {{SDLK_BACKSPACE, 2},
                        {SDLK_RETURN, 4},
                        {SDLK_KP_ENTER, 4},
                        {SDLK_LSHIFT, 5},
                        {SDLK_RSHIFT, 5},
                        {SDLK_LCTRL, 6},
                        {SDLK_RCTRL, 6},
                        {SDLK_LALT, 7},
                        {SDLK_RALT, 7},
                        {SDLK_ESCAPE, 8},
                        {SDLK_SPACE, 9},
                        {SDLK_PAGEUP, 10},
                        {SDLK_PAGEDOWN, 11},
                        {SDLK_UP, 15},
                        {SDLK_DOWN, 17},
                        {SDLK_DELETE, 18},
                        {SDLK_0, 19},
                        {SDLK_9, 28},
                        {SDLK_a, 29},
                        {SDLK_z, 54},
                        {SDLK_KP_0, 55},
                        {SDLK_KP_1, 56},
                        {SDLK_KP_9, 64},
                        {SDLK_KP_MULTIPLY, 65},
                        {SDLK_KP_PLUS, 66},
                        {SDLK_KP_MINUS, 67},
                        {SDLK_KP_DIVIDE, 68},
                        {SDLK_F1, 69},
                        {SDLK_F2, 70},
                        {SDLK_F12, 80},
                        // Unmapped: insert, the keypad's decimal point, F13, the Windows key, a letter of
                        // another alphabet.
                        {SDLK_INSERT, 1},
                        {SDLK_KP_PERIOD, 1},
                        {SDLK_F13, 1},
                        {SDLK_LGUI, 1},
                        {0x00E9, 1}};
  // Each keycode goes through virtualKeyForSDLKey and then the virtual-key table, so this checks
  // both steps together.
  for (const Case& c : cases) {
    EXPECT_EQ(keyIDForVirtualKey(virtualKeyForSDLKey(c.key)), c.keyID) << SDL_GetKeyName(c.key);
  }
}

TEST(EGCCharacters, TextBecomesLatin1CodesAndTheRestIsDropped) {
  using testing::ElementsAre;
  // ASCII passes through as its own codes: 'H' 72, 'i' 105, space 32, '7' 55.
  EXPECT_THAT(characterCodesOfText("Hi 7"), ElementsAre(72, 105, 32, 55));
  // é and ÿ are Latin-1; the euro sign and a tab are not characters the game can show.
  EXPECT_THAT(characterCodesOfText("\xC3\xA9\xE2\x82\xAC\t\xC3\xBF"), ElementsAre(0xE9, 0xFF));
  // U+0080..U+009F are control codes in Latin-1's upper half too, but the range is 32..255 as a
  // whole: the handlers decide what they keep.
  EXPECT_THAT(characterCodesOfText("\xC2\x80"), ElementsAre(0x80));
  // Malformed bytes are skipped, and the text after them survives.
  EXPECT_THAT(characterCodesOfText("\xFF"
                                   "A\xC3"),
              ElementsAre(65));
  // A four-byte sequence decodes above 255 and is dropped whole. The following '!' (33) is kept.
  EXPECT_THAT(characterCodesOfText("\xF0\x9F\x98\x80!"), ElementsAre(33));
}

// A count of zero never calls the function and answers false. With count 3 the answers are true,
// true, false, and the result is false. The next two calls (4 and 5) answer false, then true, so
// the result is true.
TEST(EGCMessages, RepeatCountCallsOncePerRepeatAndTheLastAnswerDecides) {
  int calls = 0;
  EXPECT_FALSE(deliverRepeated(0, [&] { return ++calls, true; }));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(deliverRepeated(3, [&] { return ++calls != 3; }));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(deliverRepeated(2, [&] { return ++calls == 5; }));
}

// ---------------------------------------------------------------------------------------------
// The application window on a real SDL window (offscreen driver), opened by the platform.

using EGCPlatform = OffscreenPlatformTest;

TEST_F(EGCPlatform, GeometryAndStates) {
  EGCWindow* w = window();
  w->setSize(EGCPoint{400, 300});
  w->setPosition(EGCPoint{30, 40});
  // Moving the window after resizing must not change the 400×300 size.
  EXPECT_EQ(w->size(), (EGCPoint{400, 300})) << "moving keeps the size";
  EXPECT_EQ(w->rectangle(), (EGCRectangle{30, 40, 400, 300}));
  EXPECT_EQ(w->clientRectangle(), (EGCRectangle{0, 0, 400, 300}));
  EXPECT_EQ(w->state(), EGCWindowStates::NORMAL);

  SDL_DisplayMode screen;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &screen), 0);
  w->setState(EGCWindowStates::FULL_SCREEN);
  // Full screen is expected to match the desktop display mode's width and height at the origin.
  EXPECT_EQ(w->rectangle(), (EGCRectangle{0, 0, screen.w, screen.h}));
  EXPECT_EQ(w->state(), EGCWindowStates::FULL_SCREEN)
      << "covering the screen is full screen, maximised or not";
  // An unknown state value is ignored, and the window stays full screen.
  w->setState(99);  // no such state: nothing happens
  EXPECT_EQ(w->state(), EGCWindowStates::FULL_SCREEN);
  // Taken off the screen, it keeps its full-screen rectangle but is not seen.
  SDL_HideWindow(static_cast<SDL_Window*>(w->handle()));
  EXPECT_EQ(w->rectangle(), (EGCRectangle{0, 0, screen.w, screen.h}));
  EXPECT_EQ(w->state(), EGCWindowStates::MINIMIZED);
  SDL_ShowWindow(static_cast<SDL_Window*>(w->handle()));
  EXPECT_EQ(w->state(), EGCWindowStates::FULL_SCREEN);
  // A screen-sized rectangle moved to (1, 2) no longer counts as full screen, so the state reads
  // NORMAL.
  w->setRectangle(EGCRectangle{1, 2, screen.w, screen.h});
  EXPECT_EQ(w->state(), EGCWindowStates::NORMAL);

  w->setTitle("Renamed");
  EXPECT_EQ(w->title(), "Renamed");
  EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(w->handle())), "Renamed");
}

// SDL's events, pushed into its queue as the desktop would deliver them.
struct EGCPumping : OffscreenPlatformTest {
  // This recorder answers true, so every pumped message counts as handled.
  Recorder recorder{true};
  void SetUp() override {
    OffscreenPlatformTest::SetUp();
    // Pumping first delivers what the window's creation queued before the recorder is attached,
    // and clearing calls drops anything left. Each test then sees only its own events.
    pumpMessages();  // what the window's creation queued
    window()->addMessageHandler(&recorder);
    recorder.calls.clear();
  }
  void TearDown() override {
    // The handler is removed only while the window is still open.
    if (windowIsOpen()) window()->removeMessageHandler(&recorder);
    OffscreenPlatformTest::TearDown();
  }
  // Pushed events carry this ID so that pumping routes them to the test's window.
  Uint32 windowID() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle())); }
  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // The pressed or released state follows the event type, and repeat marks an auto-repeat.
  void pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = windowID();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    push(e);
  }
  void pushButton(Uint32 type, Uint8 button, Uint8 clicks) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = windowID();
    e.button.button = button;
    e.button.clicks = clicks;
    push(e);
  }
  void pushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowID();
    e.window.event = what;
    push(e);
  }
};

// Each auto-repeat arrives as its own key-down call for 'a' (29). Insert is unmapped and reaches
// 1, and keypad enter shares return's 4.
TEST_F(EGCPumping, KeysAndAutoRepeatsArriveOneCallEach) {
  pushKey(SDL_KEYDOWN, SDLK_a);
  pushKey(SDL_KEYDOWN, SDLK_a, 1);  // auto-repeats
  pushKey(SDL_KEYDOWN, SDLK_a, 1);
  pushKey(SDL_KEYUP, SDLK_a);
  pushKey(SDL_KEYDOWN, SDLK_INSERT);
  pushKey(SDL_KEYDOWN, SDLK_KP_ENTER);
  pumpMessages();
  EXPECT_THAT(recorder.calls,
              testing::ElementsAre("down 29", "down 29", "down 29", "up 29", "down 1", "down 4"));
}

// The text yields 65 and 233, and the euro sign is dropped. A press with clicks = 2 becomes a
// double click instead of a second press. Focus gained calls activateApplication before activate,
// and focus lost calls deactivate before deactivateApplication.
TEST_F(EGCPumping, TextMouseAndWindowEvents) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = windowID();
  std::strcpy(text.text.text, "A\xC3\xA9\xE2\x82\xAC");
  push(text);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1);
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2);  // the second press of a double click
  pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1);
  pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = windowID();
  motion.motion.x = 12;
  motion.motion.y = -1;  // off the top edge: the low 16 bits, unsigned
  push(motion);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  pumpMessages();
  EXPECT_THAT(recorder.calls,
              testing::ElementsAre("char 65", "char 233", "left down", "left up", "left double", "right down",
                                   "middle up", "move 12,65535", "activateApplication", "activate",
                                   "deactivate", "deactivateApplication"));
}

// Resizing through the window queues SDL events that the pump reports to the handlers as the new
// size.
TEST_F(EGCPumping, ResizingReportsTheNewSize) {
  window()->setSize(EGCPoint{500, 400});
  pumpMessages();
  EXPECT_THAT(recorder.calls, testing::Contains("size 500x400"));
}

// A window close request and SDL's quit event both reach the handlers as close. Answering true
// leaves the window open.
TEST_F(EGCPumping, CloseRequestsAndInterruptsAskTheHandlers) {
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;  // what SDL makes of an interrupt from the terminal
  push(quit);
  pumpMessages();
  EXPECT_THAT(recorder.calls, testing::ElementsAre("close", "close"));
  EXPECT_TRUE(windowIsOpen()) << "a close request alone closes nothing";
}

}  // namespace
