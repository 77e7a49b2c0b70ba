// The front end's own numbers, colours, texts and orders, written out here and checked on what
// the screens actually draw (the headless graphics back end records every draw call), so that a
// change to any of them in the code shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "eca/eca.h"
#include "egl/eglboot.h"
#include "egl/eglheadless.h"
#include "egl/eglsprite.h"
#include "egl/egltext.h"
#include "events/vpxevent.h"
#include "game/vpxgame.h"
#include "graphics/vpxgraphics.h"
#include "input/vpxinput.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "screens/vpxintro.h"
#include "screens/vpxmenu.h"
#include "screens/vpxscore.h"
#include "screens/vpxscroll.h"
#include "sil/silheadless.h"
#include "sound/vpxsound.h"
#include "ssl/ssl.h"
#include "support/files.h"
#include "support/headlessplatform.h"

namespace {

// One frame at sixty frames a second: each deliver advances the machines by this time, and the
// star test runs 400 such ticks.
constexpr double FRAME = 1.0 / 60.0;

// The screens on the headless graphics and input and the recording sound library, with the
// player's data folder in a fresh temporary folder.
class FrontEndTest : public ::testing::Test {
 protected:
  // The variable is set before the platform opens, so the player's data folder resolves inside
  // this test's temporary folder.
  void SetUp() override {
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    openHeadlessPlatform("Vorplex front end test");
  }
  // If any machine still runs, QUIT followed by a zero-length tick ends them, and clearing the
  // messages keeps leftovers out of the next test. Each screen is closed only when open, since the
  // tests open different screens. The platform closes last, after the screens that draw on it.
  void TearDown() override {
    if (!eca::runningMachines().empty()) {
      post(VPXEventIDs::QUIT);
      eca::tick(0.0);
    }
    eca::clearMessages();
    if (scoreIsOpen()) closeScore();
    if (menuIsOpen()) closeMenu();
    if (introIsOpen()) closeIntro();
    closeHeadlessPlatform();
  }

  // Wraps the id in an event message and queues it; deliver also ticks one frame, so the message
  // is handled within that call.
  static void post(std::int32_t eventID) { eca::postMessage(ECAMessage(eventForID(eventID))); }
  static void deliver(std::int32_t eventID) {
    post(eventID);
    eca::tick(FRAME);
  }
  // Reached through the graphics library's headless recording, so it holds the draws and calls
  // made since its last clear.
  static EGLHeadlessRecording& recording() { return *headlessRecording(graphicsLibrary()); }
  // The draw calls of one frame that shows the screen: the event, then its tick.
  static std::vector<EGLDrawCall> drawFrame(std::int32_t frameEventID) {
    // Clearing first leaves only this frame's draws in the result.
    recording().clear();
    deliver(frameEventID);
    return recording().draws;
  }
  // Gathers the colour of every CLEAR call in the recording, in order; read after drawFrame, it
  // gives the clears of that one frame.
  static std::vector<EGLColor> clearColors() {
    std::vector<EGLColor> colors;
    for (const EGLRecordedCall& call : recording().calls) {
      if (call.call == EGLCall::CLEAR) colors.push_back(call.color);
    }
    return colors;
  }
  // The fourth row of the view matrix holds the translation, so its x and y are where the draw
  // sits.
  static EGLVector place(const EGLDrawCall& draw) { return EGLVector{draw.view.m[3][0], draw.view.m[3][1]}; }
  // Seeds the shared random tool and clones it, so the clone gives the same sequence as any later
  // draws from the shared tool. Call it before anything else draws from that tool.
  static std::unique_ptr<RNDTool> twin() {
    randomTool()->setSeed(4711.0);
    return std::unique_ptr<RNDTool>(randomTool()->clone());
  }

  // A text as the graphics library lays it out: font, blender, anchor and colour.
  struct Text {
    std::int32_t fontID;
    std::int32_t blenderKind;
    std::string text;
    float anchorX;
    float anchorY;
    std::uint32_t argb;
  };
  // Whether the draw call drew exactly that text: the same glyphs at the same places in the same
  // colour, with the same blender.
  static ::testing::AssertionResult drawsText(const EGLDrawCall& draw, const Text& want) {
    // Lays out a label from the wanted parameters and compares its vertex stream with the drawn
    // one. The checks run in order: vertex count, then addresses (the glyphs), positions (font and
    // anchor), colours, and finally the blender kind. The first mismatch decides the message.
    EGL* egl = graphicsEGL();
    EGLLabel* label = openLabel(egl, font(want.fontID), egl->blender(want.blenderKind), want.text,
                                want.anchorX, want.anchorY, EGLColor(want.argb));
    EGLStream* expected = label->stream();
    EGLStream* got = draw.parts.stream;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // A draw without a stream, such as one that drew nothing textual, fails here instead of being
    // read.
    if (!got || got->vertexCount() != expected->vertexCount()) {
      result = ::testing::AssertionFailure() << "not \"" << want.text << "\": another number of glyphs";
    } else {
      // Both streams have the same count at this point, so a single range spanning every vertex
      // serves both.
      const EGLRange all{0, expected->vertexCount()};
      std::vector<EGLVector> p1, p2, a1, a2;
      std::vector<EGLColor> c1, c2;
      expected->positions(all, p1);
      got->positions(all, p2);
      expected->adresses(all, a1);
      got->adresses(all, a2);
      expected->colors(all, c1);
      got->colors(all, c2);
      if (a1 != a2)
        result = ::testing::AssertionFailure() << "not the glyphs of \"" << want.text << "\"";
      else if (p1 != p2)
        result = ::testing::AssertionFailure() << "\"" << want.text << "\" in another font or anchor";
      else if (c1 != c2)
        result = ::testing::AssertionFailure() << "\"" << want.text << "\" in another colour";
      else if (draw.parts.blender->kind() != want.blenderKind)
        result = ::testing::AssertionFailure() << "\"" << want.text << "\" with another blender";
    }
    // The expected label is closed on every path before the result is returned.
    closeLabel(label);
    return result;
  }
  // Compared by pointer: a draw of a sprite type uses that type's one stream.
  static bool drawsSprite(const EGLDrawCall& draw, std::int32_t spriteTypeID) {
    return draw.parts.stream == spriteType(spriteTypeID)->stream();
  }

  // Declared before dataHome, so it is constructed first and dataHome can read its path.
  TemporaryFolder dataFolder{"frontend"};
  std::string dataHome = dataFolder.string();
};

// ---- Intro and scroll texts ------------------------------------------------------------------------

TEST_F(FrontEndTest, TheIntroDrawsParticlesLogosAndScrollTextsOverDarkBlue) {
  openIntro();
  deliver(VPXEventIDs::INTRO_BEGIN);
  // The frame is drawn after INTRO_BEGIN has been handled, so the intro is fully set up.
  const std::vector<EGLDrawCall> draws = drawFrame(VPXEventIDs::INTRO_FRAME);
  EXPECT_EQ(clearColors(), std::vector<EGLColor>{EGLColor(0x00303080)})
      << "dark blue, red 0x30 green 0x30 blue 0x80";

  // 50 particles, the product logo, a strip and a text for each of the two scroll texts, and the
  // maker's logo.
  ASSERT_EQ(draws.size(), 50u + 1u + 4u + 1u);
  for (std::size_t i = 0; i < 50; ++i)
    EXPECT_TRUE(drawsSprite(draws[i], 7)) << "particle " << i << " of type 7";
  struct Row {
    const char* holds;
    std::size_t draw;
    std::int32_t spriteTypeID;
    EGLVector at;
  };
  const std::vector<Row> rows = {
      {"the product logo, type 5, hangs from the top edge after the particles", 50, 5, {0, 600}},
      {"the maker's logo, type 6, stands on the bottom edge over the scroll texts", 55, 6, {0, -600}},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(drawsSprite(draws[row.draw], row.spriteTypeID)) << row.holds;
    EXPECT_EQ(place(draws[row.draw]), row.at) << row.holds;
  }
  // Between the logos each scroll text's strip, then its text, on their bands.
  std::vector<float> bands;
  // Visits draws 51 and 53, each the strip of a pair whose text follows it.
  for (std::size_t i = 51; i < 55; i += 2) {
    EXPECT_EQ(draws[i].parts.interpretation->kind(), TRIANGLE_FAN) << "the strip";
    // A text draws one quad of four vertices per glyph, so its count is a multiple of four.
    EXPECT_EQ(draws[i + 1].parts.stream->vertexCount() % 4, 0) << "the text";
    EXPECT_EQ(place(draws[i]).y, place(draws[i + 1]).y);
    bands.push_back(place(draws[i]).y);
  }
  // Sorted because the test does not fix which band is drawn first.
  std::sort(bands.begin(), bands.end());
  EXPECT_EQ(bands, (std::vector<float>{-536.0f, -472.0f}));
}

TEST_F(FrontEndTest, TheTwoScrollTextsRunOnTheirBandsAtTheirSpeedsInTheirColours) {
  openIntro();
  struct Row {
    const char* holds;
    float y;
    float speed;
    std::string text;  // empty: the welcome text, checked below
  };
  const std::vector<Row> rows = {
      {"the quick help runs at y -536, one unit a tick", -536.0f, 1.0f,
       "Quick help; [ESCAPE] - main menu; [UP/DOWN-ARROW] - menu navigation; [RETURN] - select menu item; "
       "[LEFT MOUSE BUTTON] - Start game / Fire"},
      {"the welcome text runs at y -472, two units a tick", -472.0f, 2.0f, ""},
  };
  // Exactly two scroll texts, so each row below finds its own by band.
  ASSERT_EQ(scrollTexts().size(), 2u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    VPXScrollText* found = nullptr;
    for (VPXScrollText* text : scrollTexts()) {
      // Exact float comparison works because each band is a whole number set directly.
      if (text->y() == row.y) found = text;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->speed(), row.speed);
    const std::string text = found->label()->text();
    if (!row.text.empty()) {
      EXPECT_EQ(text, row.text);
    } else {
      // An rfind at position 0 that returns 0 means the text starts with this prefix.
      EXPECT_EQ(text.rfind("Welcome to vorplex 1.0!", 0), 0u) << text;
      EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
      EXPECT_LE(text.size(), 10239u);
      for (const char* colour : {"red", "green", "blue", "purple"})
        EXPECT_NE(text.find(colour), std::string::npos);
    }
    EXPECT_EQ(found->label()->font(), font(1));
    EXPECT_EQ(found->label()->color(), EGLColor(0xFFFF8080)) << "light red text";
    EXPECT_EQ(found->label()->model()->blender()->kind(), ADDITIVE_BLENDING);
    std::vector<EGLColor> strip;
    found->rectangle()->stream()->colors(EGLRange{0, 4}, strip);
    EXPECT_EQ(strip, std::vector<EGLColor>(4, EGLColor(0x40000000))) << "black at a quarter";
    EXPECT_EQ(found->rectangle()->model()->blender()->kind(), ALPHA_BLENDING);
    // Its centre starts half its width past x 800, so it enters from the right edge; a label 400
    // wide starts at x 1000.
    EXPECT_FLOAT_EQ(found->x(), found->label()->width() / 2.0f + 800.0f) << "starts on the right bound";
    const float x = found->x();
    // One tick moves it left by its speed alone, e.g. from 1000 to 998 for the welcome text.
    found->tick();
    EXPECT_FLOAT_EQ(found->x(), x - row.speed);
  }
}

// ---- Score table and name entry ------------------------------------------------------------------

class ScoreScreensTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // The score is reset so the table shows its starting entries. twin runs before openScore so
    // the clone follows every random draw the score screens make.
    gameScore().reset();
    expected = twin();
    openScore();
  }
  std::unique_ptr<RNDTool> expected;
};

TEST_F(ScoreScreensTest, TheHallOfFameStandsInItsColumnsAndRowsOnItsPlate) {
  deliver(VPXEventIDs::SCORE_TABLE_BEGIN);
  const std::vector<EGLDrawCall> draws = drawFrame(VPXEventIDs::SCORE_FRAME);
  EXPECT_EQ(clearColors(), std::vector<EGLColor>{EGLColor(0xFF202040)}) << "the score screens' dark blue";
  // 40 stars, the plate, the title, then three labels a row.
  ASSERT_EQ(draws.size(), 40u + 1u + 1u + 30u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_TRUE(drawsSprite(draws[i], 8)) << "star " << i << " of type 8";

  const float T = font(2)->frameHeight();  // the title's line
  const float b = font(1)->frameHeight();  // a row's line
  // The rows' block is ten lines tall.
  const float S = 10 * b;
  EGLLabel* title = openLabel(graphicsEGL(), font(2), graphicsEGL()->blender(ALPHA_BLENDING), "Hall of fame",
                              0.5f, 0.5f, EGLColor(0xFF00FF00));
  // The table is 900 wide unless the title is wider.
  const float plateWidth = std::max(title->width(), 900.0f);
  closeLabel(title);

  const EGLDrawCall& plate = draws[40];
  EXPECT_TRUE(drawsSprite(plate, 9)) << "the plate is of type 9";
  EXPECT_FLOAT_EQ(plate.view.m[0][0], plateWidth + 40.0f) << "20 beyond the table on either side";
  // Height is the title line plus ten rows plus 20 above and 20 below.
  EXPECT_FLOAT_EQ(plate.view.m[1][1], T + S + 40.0f);
  EXPECT_EQ(place(plate), (EGLVector{0, 0}));

  EXPECT_TRUE(drawsText(draws[41], {2, ALPHA_BLENDING, "Hall of fame", 0.5f, 0.5f, 0xFF00FF00}));
  // The title plus rows block, T + S tall, is centred on 0, and the title is centred on its line
  // at the top. With T 60 and S 300 this gives 180 − 30 = 150.
  EXPECT_FLOAT_EQ(place(draws[41]).y, (T + S) / 2 - T / 2);
  EXPECT_FLOAT_EQ(place(draws[41]).x, 0.0f);

  const std::vector<VPXScoreEntry> entries = scoreTableEntries();
  for (std::size_t r = 0; r < 10; ++r) {
    SCOPED_TRACE(r);
    // Each row's centre sits below the title and half a line down, then one line lower per row.
    // With T 60 and b 30, row 0 is at 180 − 60 − 15 = 105 and row 1 at 75.
    const float y = (T + S) / 2 - T - b / 2 - static_cast<float>(r) * b;
    struct Column {
      const char* holds;
      float x;
      std::string text;
    };
    const Column columns[3] = {
        {"the rank at x -450", -450.0f, std::to_string(r + 1) + "."},
        {"the name at x -350", -350.0f, entries[r].name},
        {"the points at x 250", 250.0f, std::to_string(entries[r].score) + "p."},
    };
    for (std::size_t c = 0; c < 3; ++c) {
      // Draws are ordered row by row, and within a row as rank, name, points.
      const EGLDrawCall& draw = draws[42 + 3 * r + c];
      // Anchor x 0 and y 0.5 mean each label starts at its point and is centred vertically on it.
      EXPECT_TRUE(drawsText(draw, {1, ALPHA_BLENDING, columns[c].text, 0.0f, 0.5f, 0xFFFF0000}))
          << columns[c].holds;
      EXPECT_NEAR(place(draw).x, columns[c].x, 1e-3) << columns[c].holds;
      EXPECT_NEAR(place(draw).y, y, 1e-3) << columns[c].holds << ": rows one line apart below the title";
    }
  }
}

TEST_F(ScoreScreensTest, TheNameEntryShowsThePromptAndTheNameOnTheirPlate) {
  deliver(VPXEventIDs::SCORE_INPUT_BEGIN);
  const std::vector<EGLDrawCall> draws = drawFrame(VPXEventIDs::SCORE_FRAME);
  EXPECT_EQ(clearColors(), std::vector<EGLColor>{EGLColor(0xFF202040)});
  // 40 stars, the plate, the prompt and the name.
  ASSERT_EQ(draws.size(), 40u + 3u);
  const std::string prompt = "Congratulations! New highscore, please enter your name.";
  EGLLabel* label = openLabel(graphicsEGL(), font(1), graphicsEGL()->blender(ALPHA_BLENDING), prompt, 0.5f,
                              0.5f, EGLColor(0xFF00FF00));
  const float promptWidth = label->width();
  closeLabel(label);
  // The plate holds two lines, the prompt and the name.
  const float h = 2 * font(1)->frameHeight();

  const EGLDrawCall& plate = draws[40];
  EXPECT_TRUE(drawsSprite(plate, 9));
  EXPECT_FLOAT_EQ(plate.view.m[0][0], promptWidth + 40.0f);
  EXPECT_FLOAT_EQ(plate.view.m[1][1], h + 40.0f);
  EXPECT_EQ(place(plate), (EGLVector{0, 0}));
  EXPECT_TRUE(drawsText(draws[41], {1, ALPHA_BLENDING, prompt, 0.5f, 0.5f, 0xFF00FF00}));
  // Each label sits a quarter of the block's height from the centre, the middle of its own line:
  // the prompt above and the name below.
  EXPECT_EQ(place(draws[41]), (EGLVector{0, h / 4}));
  // With nothing typed yet, the name is drawn as "><".
  EXPECT_TRUE(drawsText(draws[42], {1, ALPHA_BLENDING, "><", 0.5f, 0.5f, 0xFF00FF00}));
  EXPECT_EQ(place(draws[42]), (EGLVector{0, -h / 4}));
}

TEST_F(ScoreScreensTest, StarsDrawTheirEightValuesInOrderAndStartAgainPastHalfATurn) {
  struct Star {
    double phase, phaseSpeed, angle, angularSpeed, size, x, y;
    std::int32_t column, row;
  };
  EGLSpriteType* type = spriteType(8);
  // Draws the same values, in the same order, as the screen restarts a star. Any change in order
  // or count breaks every later comparison, because both share one sequence.
  auto start = [&](Star& s) {
    s.phase = 0.0;
    s.phaseSpeed = expected->uniform(0.01, 0.05);
    s.angle = expected->uniform(0.0, 6.283185308);
    s.angularSpeed = expected->uniform(-0.01, 0.01);
    s.size = expected->uniform(200.0, 500.0);
    s.x = expected->uniform(-800.0, 800.0);
    s.y = expected->uniform(-600.0, 600.0);
    // Both bounds are inclusive, so every frame of the sheet can be picked.
    s.column = expected->uniformInteger(0, type->frameColumnCount() - 1);
    s.row = expected->uniformInteger(0, type->frameRowCount() - 1);
  };
  std::vector<Star> stars(40);
  for (Star& s : stars) start(s);
  int restarts = 0;
  auto tick = [&] {
    for (Star& s : stars) {
      s.phase += s.phaseSpeed;
      // Once a star passes π it is restarted with fresh values, which uses more of the random
      // sequence.
      if (s.phase > 3.141592654) {
        start(s);
        ++restarts;
      }
      s.angle += s.angularSpeed;
      // Keeps the angle within 0 to 2π after each step.
      if (s.angle < 0) s.angle += 6.283185308;
      if (s.angle > 6.283185308) s.angle -= 6.283185308;
    }
  };

  deliver(VPXEventIDs::SCORE_TABLE_BEGIN);
  // The slowest phase speed, 0.01, passes π after about 315 ticks, so 401 ticks restart every star
  // at least once.
  for (int i = 0; i < 400; ++i) {
    eca::tick(FRAME);
    tick();
  }
  tick();  // the frame's own tick runs before it draws
  const std::vector<EGLDrawCall> draws = drawFrame(VPXEventIDs::SCORE_FRAME);
  EXPECT_GE(restarts, 40) << "every star started again at least once";
  ASSERT_GE(draws.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const Star& s = stars[i];
    const EGLMatrix& m = draws[i].view;
    // The size swells and shrinks with sin(phase); at phase π/2 it is the full size.
    const double scale = std::sin(s.phase) * s.size;
    // The length of the matrix's first row is the scale, whatever the rotation.
    EXPECT_NEAR(std::hypot(m.m[0][0], m.m[0][1]), std::abs(scale), 1e-3 * s.size) << "sin(phase) x size";
    // The rotation read from the matrix is compared modulo a full turn.
    EXPECT_NEAR(std::remainder(std::atan2(m.m[0][1], m.m[0][0]) - s.angle, 2 * std::numbers::pi), 0.0, 1e-4);
    EXPECT_NEAR(m.m[3][0], s.x, 1e-3);
    EXPECT_NEAR(m.m[3][1], s.y, 1e-3);
    // Frames have four vertices each and are numbered row by row. With 4 columns, column 2 and row
    // 1 start at 4 × (2 + 4) = 24.
    EXPECT_EQ(draws[i].first, 4 * (s.column + s.row * type->frameColumnCount())) << "its frame";
  }
  // Equal next values mean the screen used exactly as many random numbers as the model.
  EXPECT_EQ(randomTool()->uniform(0.0, 1.0), expected->uniform(0.0, 1.0)) << "nothing else was drawn";
}

// ---- Menu ----------------------------------------------------------------------------------------

TEST_F(FrontEndTest, EveryMenuLabelInItsPageOrderFontAndColour) {
  openMenu();
  struct Row {
    const char* holds;
    std::int32_t pageID;
    std::vector<std::string> labels;
  };
  const std::vector<Row> rows = {
      {"the main page", 1, {"GRAPHICS", "SOUND", "INPUT", "EXIT"}},
      {"the graphics page", 2, {"LOW RESOLUTION", "MEDIUM RESOLUTION", "HIGH RESOLUTION"}},
      {"the sound page, both switches on at start", 3, {"SOUND EFFECTS (ON)", "MUSIC (ON)"}},
      {"the input page", 4, {"LOW SENSITIVITY", "MEDIUM SENSITIVITY", "HIGH SENSITIVITY"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    // Each page's items come in their on-screen order.
    const std::vector<VPXMenuItem*>& items = menuPage(row.pageID)->items();
    ASSERT_EQ(items.size(), row.labels.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EGLLabel* label = items[i]->label();
      EXPECT_EQ(label->text(), row.labels[i]);
      EXPECT_EQ(label->font(), font(2));
      EXPECT_EQ(label->color(), EGLColor(0xFF00C000)) << "a darker green until highlighted";
      EXPECT_EQ(label->model()->blender()->kind(), ALPHA_BLENDING);
      // Centred on its point and hanging below it.
      std::vector<EGLVector> corners;
      label->stream()->positions(EGLRange{0, label->stream()->vertexCount()}, corners);
      // The label's bounding box, found from all its vertices.
      float left = corners[0].x, right = corners[0].x, top = corners[0].y;
      for (EGLVector p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::max(top, p.y);
      }
      // Left plus right near 0 means it is centred horizontally, within one unit; a top at 0 means
      // it hangs below its point.
      EXPECT_NEAR(left + right, 0.0f, 1.0f);
      EXPECT_NEAR(top, 0.0f, 1e-3);
    }
  }
  VPXMenuItem* graphics = menuItem(VPXMenuItemIDs::GRAPHICS);
  // Activating raises the colour and the target scale; deactivating restores both.
  graphics->activate();
  EXPECT_EQ(graphics->label()->color(), EGLColor(0xFF00FF00)) << "highlighted in bright green";
  EXPECT_EQ(graphics->targetScale(), 1.5f);
  graphics->deactivate();
  EXPECT_EQ(graphics->label()->color(), EGLColor(0xFF00C000));
  EXPECT_EQ(graphics->targetScale(), 1.0f);
  // Each select flips one switch and rewrites its text.
  menuItem(VPXMenuItemIDs::SOUND_EFFECTS)->select();
  menuItem(VPXMenuItemIDs::MUSIC)->select();
  EXPECT_EQ(menuItem(VPXMenuItemIDs::SOUND_EFFECTS)->label()->text(), "SOUND EFFECTS (OFF)");
  EXPECT_EQ(menuItem(VPXMenuItemIDs::MUSIC)->label()->text(), "MUSIC (OFF)");
  // Back on, as the next test expects the switches.
  menuItem(VPXMenuItemIDs::SOUND_EFFECTS)->select();
  menuItem(VPXMenuItemIDs::MUSIC)->select();
}

}  // namespace
