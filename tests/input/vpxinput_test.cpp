/*
 * Tests the game's input layer. It covers the character handler that keeps typed characters for
 * name entry, the mouse velocity table, and, on an offscreen platform window, opening and closing
 * the single mouse and keyboard. It also pushes SDL text events through to the character buffer
 * and checks that the cursor is held inside the play field. The VPXInput fixture empties the
 * buffer and opens input before each test, and afterwards closes input only if the mouse is still
 * open. Misuse is checked through the description that caughtException returns for the wrapped
 * call.
 */
#include "input/vpxinput.h"

#include <gtest/gtest.h>

#include "egc/egcsdl.h"
#include "sil/sil.h"
#include "support/testplatform.h"

namespace {

// onCharacter keeps codes 32 through 128 and returns whether it kept one. It refuses codes from 31
// down, negatives, and codes from 129 up. The handler is called directly with no window.
TEST(VPXCharacterHandler, KeepsPrintableCodesUpToTwentyCharacters) {
  struct Case {
    std::int32_t code;
    bool kept;
  };
  const Case cases[] = {{31, false},  {32, true},   {65, true}, {127, true}, {128, true},
                        {129, false}, {233, false}, {0, false}, {-5, false}};
  // A fresh handler for each case means the buffer holds one character exactly when the code was
  // kept.
  for (const Case& c : cases) {
    VPXCharacterHandler handler;
    EXPECT_EQ(handler.onCharacter(nullptr, c.code), c.kept) << c.code;
    EXPECT_EQ(handler.buffer().size(), c.kept ? 1u : 0u) << c.code;
  }

  VPXCharacterHandler handler;
  // 'a' + i for i from 0 to 19 gives a through t, which fills the twenty places.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(handler.onCharacter(nullptr, 'a' + i));
  EXPECT_FALSE(handler.onCharacter(nullptr, 'z')) << "the twenty-first is ignored";
  EXPECT_EQ(handler.buffer(), "abcdefghijklmnopqrst");
}

TEST(VPXCharacterHandler, BackspaceRemovesTheLastCharacterEvenFromNothing) {
  VPXCharacterHandler handler;
  // Backspace is reported as handled even when there is nothing to remove.
  EXPECT_TRUE(handler.onKeyDown(nullptr, EGCKeyIDs::BACKSPACE_KEY)) << "accepted on an empty buffer";
  EXPECT_EQ(handler.buffer(), "");
  handler.onCharacter(nullptr, 'H');
  handler.onCharacter(nullptr, 'i');
  EXPECT_TRUE(handler.onKeyDown(nullptr, EGCKeyIDs::BACKSPACE_KEY));
  EXPECT_EQ(handler.buffer(), "H");
  // Delete and return are not handled and leave the buffer as it was.
  EXPECT_FALSE(handler.onKeyDown(nullptr, EGCKeyIDs::DELETE_KEY));
  EXPECT_FALSE(handler.onKeyDown(nullptr, EGCKeyIDs::RETURN_KEY));
  EXPECT_EQ(handler.buffer(), "H");
}

TEST(VPXInputVelocities, TableAndUnknownIDs) {
  // The vertical component is the negated horizontal one: low, medium and high give 2, 4 and 6.
  EXPECT_EQ(mouseVelocity(VPXMouseVelocities::LOW_VELOCITY), (EGLVector{2.0f, -2.0f}));
  EXPECT_EQ(mouseVelocity(VPXMouseVelocities::MEDIUM_VELOCITY), (EGLVector{4.0f, -4.0f}));
  EXPECT_EQ(mouseVelocity(VPXMouseVelocities::HIGH_VELOCITY), (EGLVector{6.0f, -6.0f}));
  // Ids 0 and 4 are not in the table and must raise the vpxinput exception.
  for (std::int32_t id : {0, 4}) {
    DBGException e = caughtException([&] { mouseVelocity(id); });
    EXPECT_STREQ(e.description(), "Unknown mouse velocity.");
    EXPECT_STREQ(e.file(), "vpxinput");
  }
}

struct VPXInput : OffscreenPlatformTest {
  void SetUp() override {
    OffscreenPlatformTest::SetUp();
    // The buffer is emptied before opening, so characters kept by an earlier test cannot show up
    // here.
    emptyCharacterBuffer();
    openInput();
  }
  void TearDown() override {
    // A test that closed input itself leaves nothing to close; a second close raises, as the last
    // test shows.
    if (mouseIsOpen()) closeInput();
    OffscreenPlatformTest::TearDown();
  }
};

TEST_F(VPXInput, OpensOneMouseAndOneKeyboardAndCollectsTypedText) {
  ASSERT_EQ(inputLibrary()->mice().size(), 1u);
  EXPECT_EQ(inputLibrary()->keyboards().size(), 1u);
  EXPECT_EQ(mousePosition(), (EGLVector{0.0f, 0.0f}));
  EXPECT_FALSE(isMouseButtonDown(1));
  setMousePosition(EGLVector{5.0f, 6.0f});
  EXPECT_EQ(mousePosition(), (EGLVector{5.0f, 6.0f}));

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window()->handle()));
  // SDL_strlcpy bounds the copy to SDL's fixed text field.
  SDL_strlcpy(text.text.text, "Ann\xC3\xA9", sizeof text.text.text);
  ASSERT_EQ(SDL_PushEvent(&text), 1);
  // Delivers the pushed event to the window's handlers, which fill the character buffer.
  pumpMessages();
  EXPECT_EQ(characterBuffer(), "Ann") << "e-acute lies above the name entry's range";
  emptyCharacterBuffer();
  EXPECT_EQ(characterBuffer(), "");

  // Opening while already open raises, with the failed condition as its description.
  EXPECT_STREQ(caughtException([] { openInput(); }).description(), "!mouseIsOpen()");
  EXPECT_STREQ(caughtException([] { setMouseVelocity(7); }).description(), "Unknown mouse velocity.");
}

TEST_F(VPXInput, TheCursorIsHeldInTheFieldAndWrittenBack) {
  // The field is a half-extent: x is held within -800 to 800 and y within -600 to 600, each axis
  // on its own.
  const EGLVector field{800.0f, 600.0f};
  struct Case {
    EGLVector from;
    EGLVector held;
  };
  const Case cases[] = {
      {{900.0f, -700.0f}, {800.0f, -600.0f}}, {{-1e9f, 1e9f}, {-800.0f, 600.0f}},
      {{800.0f, -600.0f}, {800.0f, -600.0f}}, {{-12.5f, 599.75f}, {-12.5f, 599.75f}},
      {{-0.0f, 0.0f}, {-0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.y);
    EXPECT_EQ(clampToField(c.from, field), c.held);
    setMousePosition(c.from);
    // clampMousePosition must agree with clampToField and must store the held position.
    EXPECT_EQ(clampMousePosition(field), c.held);
    EXPECT_EQ(mousePosition(), c.held) << "written back";
  }
  // Held at the edge, the way back starts there: one count left moves off the edge at once.
  setMousePosition(EGLVector{5000.0f, 0.0f});
  clampMousePosition(field);
  moveMousePosition(EGLVector{-1.0f, 0.0f});
  // 5000 is first held at 800, so one count left lands at 796 = 800 - 4 rather than somewhere near
  // 5000.
  EXPECT_EQ(mousePosition(), (EGLVector{796.0f, 0.0f}));
}

// Closing removes both devices and takes the character handler out of the window's handler set. A
// second close raises, naming the keyboardIsOpen() condition.
TEST_F(VPXInput, ClosingLeavesNoDeviceAndNoHandler) {
  closeInput();
  EXPECT_TRUE(inputLibrary()->mice().empty());
  EXPECT_TRUE(inputLibrary()->keyboards().empty());
  EXPECT_FALSE(characterHandler().onCharacter(nullptr, 1));
  auto* set = static_cast<EGCMessageHandlerSet*>(window()->messageHandlers());
  EXPECT_EQ(set->handlers().count(&characterHandler()), 0u);
  EXPECT_STREQ(caughtException([] { closeInput(); }).description(), "keyboardIsOpen()");
}

}  // namespace
