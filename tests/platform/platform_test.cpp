/*
 * Checks the platform's lifetime on an offscreen SDL window: the fixture opens it as a 320 by 200
 * window titled "Vorplex test", and opening or closing it out of turn fails an assertion.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "support/caughtexception.h"
#include "support/testplatform.h"

// The platform on a real SDL window (offscreen driver).
using EGCPlatform = OffscreenPlatformTest;

TEST_F(EGCPlatform, OpensTheWindowAndTheLibrariesOnIt) {
  ASSERT_TRUE(windowIsOpen());
  EXPECT_EQ(window()->title(), "Vorplex test");
  EXPECT_NE(window()->handle(), nullptr);
  // The SDL handle maps back to the very window object that owns it.
  EXPECT_EQ(EGCWindow::fromHandle(window()->handle()), window());
  EXPECT_EQ(SDL_GetWindowFlags(static_cast<SDL_Window*>(window()->handle())) & SDL_WINDOW_OPENGL,
            static_cast<Uint32>(SDL_WINDOW_OPENGL));
  EXPECT_EQ(window()->size(), (EGCPoint{320, 200}));
  EXPECT_NE(inputLibrary(), nullptr);
  EXPECT_NE(randomTool(), nullptr);
  EXPECT_TRUE(soundLibraryIsOpen());
  EXPECT_NE(window()->messageHandlers(), nullptr);
}

TEST_F(EGCPlatform, OpeningTwiceAndClosingTwiceAreReported) {
  // The fixture already holds the platform open, so a second open fails its !windowIsOpen() check.
  DBGException twice = caughtException([] { openPlatform("again", 0x210); });
  EXPECT_STREQ(twice.description(), "!windowIsOpen()");
  EXPECT_STREQ(twice.file(), "egc");
  closePlatform();
  EXPECT_FALSE(windowIsOpen());
  EXPECT_EQ(inputLibrary(), nullptr);
  DBGException closed = caughtException([] { closePlatform(); });
  EXPECT_STREQ(closed.description(), "windowIsOpen()");
}
