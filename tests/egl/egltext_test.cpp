// Fonts and labels on the headless back end.
#include "egl/egltext.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/headlessfixture.h"

namespace {

// Any texel that is not zero counts as ink when a glyph is measured, as the space glyph below
// shows; this default ink is opaque white.
constexpr EGLColor INK = 0xFFFFFFFF;

// A 256 x 256 glyph sheet (cells of 16 x 16 texels) with ink in the given columns of a cell.
class FontTest : public HeadlessTest {
 protected:
  // 256 x 256 texels give each of the 256 byte codes its own 16 x 16 cell, laid out 16 cells to a
  // row.
  void SetUp() override {
    HeadlessTest::SetUp();
    sheet.resize(256, 256);
  }

  // The cell is found from the code: column code % 16 and row code / 16, so 'A' (65) sits at left
  // 16, top 64. Only row 7 of the cell is inked, and one inked texel in a column is enough for the
  // measurement to count that column.
  void ink(unsigned char code, std::int32_t firstColumn, std::int32_t lastColumn, EGLColor color = INK) {
    const std::int32_t left = (code % 16) * 16;
    const std::int32_t top = (code / 16) * 16;
    for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
      sheet.texel(left + column, top + 7) = color;
    }
  }

  // The tests ink the sheet before calling this, so the texture is opened from the finished sheet.
  // Each glyph frame is 32 x 32 units, twice the 16-texel cell, with no vertical glyph space.
  EGLFont* font(std::int32_t widthMode = PROPORTIONAL_WIDTH, float glyphSpaceX = 4.0f) {
    texture = egl->openTexture(sheet);
    return openFont(texture, widthMode, glyphSpaceX, 0.0f, 32.0f, 32.0f);
  }

  EGLImage sheet;
  // Kept so the tests can turn texel columns and rows into texture addresses and check who holds
  // the texture.
  EGLTexture* texture = nullptr;
};

TEST_F(FontTest, ProportionalGlyphsAreAsWideAsTheirInk) {
  ink('A', 3, 10);
  ink('l', 15, 15);            // only in the cell's last column, which is never measured
  ink(' ', 0, 5, 0x00FFFFFF);  // transparent but not zero: counts, so that words are spaced
  ink('j', 0, 0);
  EGLFont* f = font();
  const EGLGlyph& a = f->glyph('A');
  EXPECT_FLOAT_EQ(a.width, 16.0f);  // (10 - 3 + 1) / 16 * 32
  EXPECT_FLOAT_EQ(a.height, 32.0f);
  const std::int32_t left = ('A' % 16) * 16;
  const std::int32_t top = ('A' / 16) * 16;
  // The U range runs from the first to the last inked column, while V always spans the whole cell
  // height, rows 0 to 15.
  EXPECT_FLOAT_EQ(a.firstU, texture->adressU(left + 3));
  EXPECT_FLOAT_EQ(a.lastU, texture->adressU(left + 10));
  EXPECT_FLOAT_EQ(a.topV, texture->adressV(top));
  EXPECT_FLOAT_EQ(a.bottomV, texture->adressV(top + 15));

  // An empty cell, and one inked only in its last column, are one texel column wide at that column.
  for (unsigned char code : {static_cast<unsigned char>('l'), static_cast<unsigned char>('x')}) {
    const EGLGlyph& g = f->glyph(code);
    // For 'x' (120) this is 8 * 16 + 15 = 143. One column is 1 / 16 of the cell, so the width is 1
    // / 16 * 32 = 2.
    const std::int32_t last = (code % 16) * 16 + 15;
    EXPECT_FLOAT_EQ(g.width, 2.0f) << code;
    EXPECT_FLOAT_EQ(g.firstU, texture->adressU(last));
    EXPECT_FLOAT_EQ(g.lastU, texture->adressU(last));
  }
  // Columns 0 to 5 are six columns, so the width is 6 / 16 * 32 = 12.
  EXPECT_FLOAT_EQ(f->glyph(' ').width, 12.0f);
  // 'j' is inked only in column 0, so it is one column wide and starts at the cell's left edge.
  EXPECT_FLOAT_EQ(f->glyph('j').width, 2.0f);
  EXPECT_FLOAT_EQ(f->glyph('j').firstU, texture->adressU(('j' % 16) * 16));
  // Code 255 is the bottom-right cell, which is left empty, so it gets the one-column width.
  EXPECT_FLOAT_EQ(f->glyph(255).width, 2.0f) << "every byte has a glyph";
  // The font holds its texture until closeFont releases it.
  EXPECT_TRUE(texture->isHeldBy(f));
  closeFont(f);
  EXPECT_FALSE(texture->isHeldBy(f));
}

// In fixed mode the ink is ignored: each glyph covers columns 0 to 15 and is as wide as the
// 32-unit frame.
TEST_F(FontTest, FixedGlyphsAreWholeCells) {
  ink('A', 3, 10);
  EGLFont* f = font(FIXED_WIDTH);
  const EGLGlyph& a = f->glyph('A');
  EXPECT_FLOAT_EQ(a.width, 32.0f);
  EXPECT_FLOAT_EQ(a.firstU, texture->adressU(('A' % 16) * 16));
  EXPECT_FLOAT_EQ(a.lastU, texture->adressU(('A' % 16) * 16 + 15));
  closeFont(f);
}

TEST_F(FontTest, GlyphCornersAndTheirErrors) {
  // Fields in order: width, height, first and last U, top and bottom V.
  const EGLGlyph g{16, 32, 0.25f, 0.5f, 0.125f, 0.375f};
  // Corners 1 and 2 use firstU and corners 3 and 4 use lastU; odd corners take topV and even
  // corners take bottomV.
  const std::vector<EGLVector> adresses{{0.25f, 0.125f}, {0.25f, 0.375f}, {0.5f, 0.125f}, {0.5f, 0.375f}};
  // Corner 1 is top-left at (0, height), 2 is bottom-left at the origin, 3 is top-right and 4 is
  // bottom-right.
  const std::vector<EGLVector> offsets{{0, 32}, {0, 0}, {16, 32}, {16, 0}};
  for (std::int32_t corner = 1; corner <= 4; ++corner) {
    EXPECT_EQ(g.adress(corner), adresses[static_cast<std::size_t>(corner - 1)]);
    EXPECT_EQ(g.offset(corner), offsets[static_cast<std::size_t>(corner - 1)]);
  }
  // Corners are numbered 1 to 4, so both 0 and 5 fail the same check.
  for (std::int32_t corner : {0, 5}) {
    const DBGException adressFailure = caughtException([&] { g.adress(corner); });
    EXPECT_STREQ(adressFailure.title(), "Error");
    EXPECT_STREQ(adressFailure.description(), "unknown corner.");
    EXPECT_STREQ(caughtException([&] { g.offset(corner); }).description(), "unknown corner.");
  }
}

TEST_F(FontTest, BadSheetsAndSettingsStopWithTheirChecks) {
  EGLImage small;
  small.resize(8, 8);
  EGLTexture* eight = egl->openTexture(small);
  EGLTexture* good = egl->openTexture(sheet);
  // Each case pairs one openFont call with the text of the check it is expected to fail.
  struct Case {
    std::function<void()> open;
    const char* text;
  };
  // Argument order is texture, width mode, glyph space X and Y, then frame width and height. Modes
  // 0 and 3 both lie outside the open range between the minimum and maximum modes, and the
  // 8-column sheet is not a whole number of glyph columns.
  const std::vector<Case> cases{
      {[&] { openFont(nullptr, FIXED_WIDTH, 0, 0, 32, 32); }, "mFontTexture"},
      {[&] { openFont(good, 0, 0, 0, 32, 32); },
       "(MIN_WIDTH_MODE < mWidthMode) && (mWidthMode < MAX_WIDTH_MODE)"},
      {[&] { openFont(good, 3, 0, 0, 32, 32); },
       "(MIN_WIDTH_MODE < mWidthMode) && (mWidthMode < MAX_WIDTH_MODE)"},
      {[&] { openFont(good, FIXED_WIDTH, -1, 0, 32, 32); }, "0.0f <= mGlyphSpaceX"},
      {[&] { openFont(good, FIXED_WIDTH, 0, -1, 32, 32); }, "0.0f <= mGlyphSpaceY"},
      {[&] { openFont(good, FIXED_WIDTH, 0, 0, 0, 32); }, "0.0f < mFrameWidth"},
      {[&] { openFont(good, FIXED_WIDTH, 0, 0, 32, 0); }, "0.0f < mFrameHeight"},
      {[&] { openFont(eight, PROPORTIONAL_WIDTH, 0, 0, 32, 32); },
       "0 == (mFontTexture->image().columnCount() % GLYPH_COLUMN_COUNT)"},
  };
  for (const Case& c : cases) {
    const DBGException failure = caughtException(c.open);
    EXPECT_STREQ(failure.description(), c.text);
    EXPECT_STREQ(failure.file(), "egltext");
  }
  // None of the failed openings left a hold on the good texture.
  EXPECT_EQ(good->holderCount(), 1u);
}

class LabelTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    ink('A', 0, 7);   // 16 units wide
    ink('B', 2, 11);  // 20 units wide
    // Proportional glyphs with 4 units of space between characters.
    f = font();
    openWindowed();
    // A space 1600 x 1200 units wide, centred on the origin.
    space = egl->openSpace(-800, 800, -600, 600);
  }
  // The font is closed before the base tear-down, after the test has closed its labels.
  void TearDown() override {
    closeFont(f);
    FontTest::TearDown();
  }

  // Alpha blending and green ink; the anchor defaults to the middle of the text.
  EGLLabel* label(const std::string& text, float anchorX = 0.5f, float anchorY = 0.5f) {
    return openLabel(egl, f, egl->blender(ALPHA_BLENDING), text, anchorX, anchorY, 0xFF00FF00);
  }

  EGLFont* f = nullptr;
  EGLSpace* space = nullptr;
};

TEST_F(LabelTest, TwoCharactersAreLaidOutFromTheAnchor) {
  EGLLabel* ab = label("AB");
  EXPECT_FLOAT_EQ(ab->width(), 40.0f);  // 16 + 4 + 20
  EXPECT_FLOAT_EQ(ab->height(), 32.0f);
  ASSERT_NE(ab->stream(), nullptr);
  EXPECT_TRUE(ab->stream()->isIndexed());
  // Four vertices and six indices per character.
  EXPECT_EQ(ab->stream()->vertexCount(), 8);
  EXPECT_EQ(ab->stream()->indexCount(), 12);
  std::vector<EGLVector> positions;
  ab->stream()->positions(EGLRange{0, 8}, positions);
  // Centred, the 40 x 32 text spans -20 to 20 and -16 to 16: 'A' covers -20 to -4, the glyph space
  // takes 4 more, and 'B' covers 0 to 20. Each glyph's vertices follow corners 1 to 4.
  EXPECT_EQ(positions,
            (std::vector<EGLVector>{
                {-20, 16}, {-20, -16}, {-4, 16}, {-4, -16}, {0, 16}, {0, -16}, {20, 16}, {20, -16}}));
  std::vector<EGLVector> adresses;
  // Starting at vertex 4 and taking four vertices selects 'B'.
  ab->stream()->adresses(EGLRange{4, 4}, adresses);
  const EGLGlyph& b = f->glyph('B');
  EXPECT_EQ(adresses, (std::vector<EGLVector>{b.adress(1), b.adress(2), b.adress(3), b.adress(4)}));

  // Anchored at its bottom-left corner the text starts at the origin.
  EGLLabel* corner = label("AB", 0.0f, 0.0f);
  // Anchored at (0, 0), the first glyph's left edge starts at x 0 and spans y 0 to 32.
  corner->stream()->positions(EGLRange{0, 2}, positions);
  EXPECT_EQ(positions, (std::vector<EGLVector>{{0, 32}, {0, 0}}));

  egl->beginScene(space);
  ab->draw();
  egl->endScene();
  ASSERT_EQ(recording->draws.size(), 1u) << "one draw call for the whole text";
  EXPECT_TRUE(recording->draws[0].indexed);
  EXPECT_EQ(recording->draws[0].primitiveType, TRIANGLE_LIST);
  // Two triangles for each of the two characters.
  EXPECT_EQ(recording->draws[0].primitiveCount, 4);
  EXPECT_EQ(recording->draws[0].parts.texture, f->texture());
  closeLabel(corner);
  closeLabel(ab);
  // Closing the labels releases every stream and model they made.
  EXPECT_TRUE(egl->streams().empty());
  EXPECT_TRUE(egl->models().empty());
}

TEST_F(LabelTest, OneCharacterIsOneQuadOfTwoTriangles) {
  EGLLabel* a = label("A");
  EXPECT_FLOAT_EQ(a->width(), 16.0f) << "no glyph space after the last character";
  std::vector<std::int32_t> indices;
  a->stream()->indices(EGLRange{0, 6}, indices);
  // The two triangles share the edge from vertex 1 (bottom-left) to vertex 2 (top-right).
  EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 3}));
  std::vector<EGLColor> colors;
  a->stream()->colors(EGLRange{0, 4}, colors);
  EXPECT_EQ(colors, std::vector<EGLColor>(4, EGLColor(0xFF00FF00)));
  closeLabel(a);
}

TEST_F(LabelTest, SetColorRecoloursOnlyAndReachesTheDevice) {
  EGLLabel* ab = label("AB");
  std::vector<EGLVector> positionsBefore, adressesBefore, positionsAfter, adressesAfter;
  std::vector<std::int32_t> indicesBefore, indicesAfter;
  ab->stream()->positions(EGLRange{0, 8}, positionsBefore);
  ab->stream()->adresses(EGLRange{0, 8}, adressesBefore);
  ab->stream()->indices(EGLRange{0, 12}, indicesBefore);
  // Counted before the change, so exactly one more upload can be checked.
  const std::size_t uploads = recording->count(EGLCall::UPLOAD_VERTEX_BUFFER);
  ab->setColor(0x80FF0000);
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), uploads + 1);
  std::vector<EGLColor> colors;
  ab->stream()->colors(EGLRange{0, 8}, colors);
  EXPECT_EQ(colors, std::vector<EGLColor>(8, EGLColor(0x80FF0000)));
  ab->stream()->positions(EGLRange{0, 8}, positionsAfter);
  ab->stream()->adresses(EGLRange{0, 8}, adressesAfter);
  ab->stream()->indices(EGLRange{0, 12}, indicesAfter);
  EXPECT_EQ(positionsAfter, positionsBefore);
  EXPECT_EQ(adressesAfter, adressesBefore);
  EXPECT_EQ(indicesAfter, indicesBefore);
  closeLabel(ab);
}

TEST_F(LabelTest, EmptyTextKeepsNothingAndDrawsNothing) {
  EGLLabel* empty = label("");
  EXPECT_FLOAT_EQ(empty->width(), 0.0f);
  EXPECT_FLOAT_EQ(empty->height(), 32.0f);
  // With no characters no stream or model is made, yet the height is still the frame height.
  EXPECT_EQ(empty->stream(), nullptr);
  EXPECT_EQ(empty->model(), nullptr);
  EXPECT_TRUE(egl->streams().empty());
  empty->setColor(0xFFFF0000);  // kept for the next text

  egl->beginScene(space);
  // With no stream this records no draw; of the three draws in this test only the "BA" draw is
  // recorded.
  empty->draw();
  // The new stream takes the colour set while the text was empty.
  empty->setText("BA");
  EXPECT_FLOAT_EQ(empty->width(), 40.0f);
  EXPECT_EQ(empty->text(), "BA");
  std::vector<EGLColor> colors;
  empty->stream()->colors(EGLRange{0, 8}, colors);
  EXPECT_EQ(colors.front(), EGLColor(0xFFFF0000));
  empty->draw();
  egl->endScene();
  // Emptying the text drops the stream again, so the next draw records nothing.
  empty->setText("");
  egl->beginScene(space);
  empty->draw();
  egl->endScene();

  EXPECT_EQ(recording->draws.size(), 1u);
  EXPECT_TRUE(egl->streams().empty()) << "setText closes the old stream and model";
  EXPECT_TRUE(egl->models().empty());
  closeLabel(empty);
  // Once the label is closed nothing holds the font, so TearDown can close it.
  EXPECT_EQ(f->holderCount(), 0u);
}

}  // namespace
