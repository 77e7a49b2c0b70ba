/*
 * Checks how window messages from SDL become broadcast events with identifiers 1 to 188. Opening
 * the events registers one event per identifier; pumping messages turns key presses and the
 * window's close request into queued messages that name no machine. A key down is posted as 26
 * plus the key's id and a key up as 106 plus the key's id. Alt with Return switches the display
 * instead, and closing the events empties the queue and unregisters them all.
 */
#include "events/vpxevent.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "eca/eca.h"
#include "egc/egcsdl.h"
#include "support/testplatform.h"

namespace {

// Messages already pending are pumped before the registered events are counted, so the count taken
// before opening is the base for later checks.
struct VPXEvents : OffscreenPlatformTest {
  std::size_t eventsBefore = 0;
  void SetUp() override {
    OffscreenPlatformTest::SetUp();
    pumpMessages();
    eventsBefore = eca::registeredEvents().size();
    openEvents();
  }
  void TearDown() override {
    // One test closes the events itself, so they are closed here only if still open.
    if (eventsAreOpen()) closeEvents();
    OffscreenPlatformTest::TearDown();
  }
  // The identifiers of the queued messages, checking that each is a broadcast.
  std::vector<std::int32_t> queuedIDs() {
    std::vector<std::int32_t> ids;
    for (const ECAMessage& message : eca::queuedMessages()) {
      EXPECT_EQ(message.machine(), nullptr);
      EXPECT_EQ(message.machineType(), nullptr);
      std::int32_t id = 0;
      // Tries each identifier in turn; 0 stays if the message's event has none.
      for (std::int32_t k = 1; k <= 188; ++k) {
        if (eventForID(k) == message.event()) id = k;
      }
      ids.push_back(id);
    }
    return ids;
  }
  void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    // The event is addressed to the test window through its SDL window id.
    e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle()));
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

TEST_F(VPXEvents, OneDistinctEventPerIdentifier) {
  std::set<ECAEvent*> distinct;
  for (std::int32_t id = 1; id <= 188; ++id) {
    ASSERT_NE(eventForID(id), nullptr) << id;
    EXPECT_TRUE(eca::registeredEvents().count(eventForID(id))) << id;
    distinct.insert(eventForID(id));
  }
  // All 188 identifiers map to different events, and identifiers outside 1 to 188 map to none.
  EXPECT_EQ(distinct.size(), 188u);
  EXPECT_EQ(eca::registeredEvents().size(), eventsBefore + 188);
  EXPECT_EQ(eventForID(0), nullptr);
  EXPECT_EQ(eventForID(189), nullptr);
}

TEST_F(VPXEvents, KeysBecomeBroadcastKeyEvents) {
  pushKey(SDL_KEYDOWN, SDLK_RETURN);  // key id 4
  pushKey(SDL_KEYDOWN, SDLK_F2);      // 70
  pushKey(SDL_KEYDOWN, SDLK_F2);      // an auto-repeat: one more
  pushKey(SDL_KEYUP, SDLK_F2);
  pushKey(SDL_KEYDOWN, SDLK_INSERT);  // unmapped: key id 1
  pushKey(SDL_KEYUP, SDLK_INSERT);
  pushKey(SDL_KEYDOWN, SDLK_F4);  // with Alt, the desktop would close the window; here it is a key
  pumpMessages();
  // F2's id is 70, so its up is 106 + 70 = 176; Insert falls back to key id 1, giving 27 and 107;
  // and F4's down, 98, is 26 + 72.
  EXPECT_EQ(queuedIDs(), (std::vector<std::int32_t>{VPXEventIDs::RETURN_KEY_DOWN, VPXEventIDs::F2_KEY_DOWN,
                                                    VPXEventIDs::F2_KEY_DOWN, 176, 27, 107, 98}));
  EXPECT_EQ(VPXEventIDs::RETURN_KEY_DOWN, 30);
  EXPECT_EQ(VPXEventIDs::ESCAPE_KEY_DOWN, 34);
  EXPECT_EQ(VPXEventIDs::F2_KEY_DOWN, 96);
}

TEST_F(VPXEvents, AltReturnSwitchesTheDisplayAndIsNoReturnForTheScreens) {
  pushKey(SDL_KEYDOWN, SDLK_LALT);    // 7: posted, Alt is a key like any other
  pushKey(SDL_KEYDOWN, SDLK_RETURN);  // the display switch
  pushKey(SDL_KEYDOWN, SDLK_RETURN);  // its auto-repeat
  pushKey(SDL_KEYUP, SDLK_LALT);
  pushKey(SDL_KEYDOWN, SDLK_RETURN);  // still held from the switch: repeats stay swallowed
  pushKey(SDL_KEYUP, SDLK_RETURN);
  pushKey(SDL_KEYDOWN, SDLK_RETURN);  // a plain Return again
  pushKey(SDL_KEYUP, SDLK_RETURN);
  pumpMessages();
  // Alt down (26 + 7) and up (106 + 7), then only the plain Return's down and up.
  EXPECT_EQ(queuedIDs(), (std::vector<std::int32_t>{33, 113, VPXEventIDs::RETURN_KEY_DOWN, 110}));

  // Alt released in another window is forgotten when the focus leaves.
  eca::clearMessages();
  // Losing the focus forgets the held Alt, so the next Return is posted as a plain key.
  keyHandler().onKeyDown(window(), EGCKeyIDs::ALT_KEY);
  keyHandler().onDeactivate(window());
  keyHandler().onKeyDown(window(), EGCKeyIDs::RETURN_KEY);
  EXPECT_EQ(queuedIDs(), (std::vector<std::int32_t>{33, VPXEventIDs::RETURN_KEY_DOWN}));
  keyHandler().onKeyUp(window(), EGCKeyIDs::RETURN_KEY);
}

TEST_F(VPXEvents, KeyHandlerReportsKeysHandledAndRefusesUnknownIDs) {
  // Both calls report the key as handled: F12's down is posted as 106 and the unmapped key's up as
  // 107.
  EXPECT_TRUE(keyHandler().onKeyDown(window(), EGCKeyIDs::F12_KEY));
  EXPECT_TRUE(keyHandler().onKeyUp(window(), EGCKeyIDs::UNMAPPED_KEY));
  EXPECT_EQ(queuedIDs(), (std::vector<std::int32_t>{106, 107}));
  // Key ids run from 1 to 80, so 0 and 81 are both refused.
  for (std::int32_t keyID : {0, 81}) {
    DBGException down = caughtException([&] { keyHandler().onKeyDown(window(), keyID); });
    EXPECT_STREQ(down.description(), "Unknown key ID.");
    EXPECT_STREQ(down.title(), "Error");
    EXPECT_STREQ(down.file(), "vpxevent");
    EXPECT_STREQ(caughtException([&] { keyHandler().onKeyUp(window(), keyID); }).description(),
                 "Unknown key ID.");
  }
}

TEST_F(VPXEvents, CloseRequestPostsQuit) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle()));
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  // The close request is posted as QUIT rather than closing the window.
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  pumpMessages();
  EXPECT_EQ(queuedIDs(), std::vector<std::int32_t>{VPXEventIDs::QUIT});
}

TEST_F(VPXEvents, ClosingEmptiesTheQueueAndDestroysTheEvents) {
  // A message is queued first so the test can show that closing drops it.
  keyHandler().onKeyDown(window(), EGCKeyIDs::ESCAPE_KEY);
  closeEvents();
  EXPECT_TRUE(eca::queuedMessages().empty());
  EXPECT_EQ(eca::registeredEvents().size(), eventsBefore);
  EXPECT_EQ(eventForID(1), nullptr);
  // After closing, pumping messages queues nothing for this key.
  pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
  pumpMessages();
  EXPECT_TRUE(eca::queuedMessages().empty()) << "the key handler has left the window";
}

}  // namespace
