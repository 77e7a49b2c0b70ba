// Sprite types and sprites on the headless back end.
#include "egl/eglsprite.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/headlessfixture.h"

namespace {

EGLImage picture(std::int32_t columns, std::int32_t rows) {
  EGLImage image;
  image.resize(columns, rows);
  return image;
}

class SpriteTypeTest : public HeadlessTest {
 protected:
  EGLSpriteType* grid(std::int32_t columns, std::int32_t rows, float width = 1.0f, float height = 1.0f,
                      float hotSpotX = 0.5f, float hotSpotY = 0.5f) {
    // Each call opens a fresh 64 x 64 texture and keeps only the latest in texture, so a test that
    // builds several grids has to close each texture itself.
    texture = egl->openTexture(picture(64, 64));
    return openSpriteType(egl, egl->blender(ALPHA_BLENDING), texture, columns, rows, width, height, hotSpotX,
                          hotSpotY);
  }

  // Every frame owns four consecutive vertices, so frame f starts at vertex 4f; frame 9, for
  // example, reads vertices 36 to 39.
  std::vector<EGLVector> positions(const EGLSpriteType* type, std::int32_t frame) {
    std::vector<EGLVector> out;
    type->stream()->positions(EGLRange{4 * frame, 4}, out);
    return out;
  }

  EGLTexture* texture = nullptr;
};

// With 4 x 4 frames the stream holds 16 x 4 = 64 vertices, one model per frame, and frame (column,
// row) is model row * 4 + column, so (1, 2) is 2 * 4 + 1 = 9.
TEST_F(SpriteTypeTest, GridOfSixteenFramesAddressesEachFrameByItsModel) {
  EGLSpriteType* type = grid(4, 4);
  EXPECT_EQ(type->frameCount(), 16);
  EXPECT_EQ(type->stream()->vertexCount(), 64);
  EXPECT_FALSE(type->stream()->isIndexed());
  EXPECT_EQ(egl->models().size(), 16u);
  // Frame (1, 2) is model 9 and uses vertices 36 to 39.
  EXPECT_EQ(type->model(9)->range(), (EGLRange{36, 4}));
  EXPECT_EQ(type->model(9)->interpretation()->kind(), TRIANGLE_STRIP);
  EXPECT_EQ(type->model(9)->shading()->kind(), FLAT_SHADING);
  EXPECT_EQ(type->model(9)->texture(), texture);

  std::vector<EGLVector> adresses;
  type->stream()->adresses(EGLRange{0, 4}, adresses);
  // Frame 0 covers texels 0 to 15 each way, and addresses land on texel centres: (0 + 0.5) / 64 =
  // 0.0078125 and (15 + 0.5) / 64 = 0.2421875, in strip order top-left, bottom-left, top-right,
  // bottom-right.
  EXPECT_EQ(adresses, (std::vector<EGLVector>{{0.0078125f, 0.0078125f},
                                              {0.0078125f, 0.2421875f},
                                              {0.2421875f, 0.0078125f},
                                              {0.2421875f, 0.2421875f}}));
  // Frame 9 starts at texel (16, 32): column 1 of row 2, row 0 being the top of the image.
  type->stream()->adresses(EGLRange{36, 4}, adresses);
  EXPECT_EQ(adresses.front(), texture->adress(16, 32));
  // The strip's last vertex is the frame's bottom-right texel, 15 texels past its first.
  EXPECT_EQ(adresses.back(), texture->adress(31, 47));

  std::vector<EGLColor> colors;
  type->stream()->colors(EGLRange{0, 64}, colors);
  // Every vertex colour is opaque white.
  EXPECT_EQ(colors, std::vector<EGLColor>(64, EGLColor(0xFFFFFFFF)));

  // Drawing needs an open device and a scene, so the window opens only after the stream has been
  // checked.
  openWindowed();
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  egl->beginScene(space);
  // Drawing by column and row picks the same model 9, so the recorded call starts at vertex 36 and
  // draws the strip's two triangles.
  type->draw(1, 2);
  egl->endScene();
  ASSERT_EQ(recording->draws.size(), 1u);
  EXPECT_EQ(recording->draws[0].first, 36);
  EXPECT_EQ(recording->draws[0].primitiveType, TRIANGLE_STRIP);
  EXPECT_EQ(recording->draws[0].primitiveCount, 2);
  closeSpriteType(type);
}

TEST_F(SpriteTypeTest, AllFramesShareTheRectangleAroundTheHotSpot) {
  struct Case {
    float width, height, hotSpotX, hotSpotY;
    float left, right, bottom, top;
  };
  // The hot spot sits at the world origin: for 1200 x 600 with hot spot (0.5, 1.0), x runs from
  // -0.5 * 1200 to 0.5 * 1200 and y from -1.0 * 600 up to 0.
  for (const Case& c :
       {Case{1200, 600, 0.5f, 1.0f, -600, 600, -600, 0}, Case{512, 512, 0.5f, 0.0f, -256, 256, 0, 512},
        Case{1, 1, 0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}}) {
    SCOPED_TRACE(c.width);
    EGLSpriteType* type = grid(2, 2, c.width, c.height, c.hotSpotX, c.hotSpotY);
    // Strip order: top-left, bottom-left, top-right, bottom-right.
    const std::vector<EGLVector> expected{
        {c.left, c.top}, {c.left, c.bottom}, {c.right, c.top}, {c.right, c.bottom}};
    EXPECT_EQ(positions(type, 0), expected);
    EXPECT_EQ(positions(type, 3), expected);
    closeSpriteType(type);
    // Closed every round because grid opened a new texture for this case.
    egl->closeTexture(texture);
  }
}

TEST_F(SpriteTypeTest, BadGridsAndSizesStopWithTheirChecks) {
  EGLTexture* square = egl->openTexture(picture(64, 64));
  EGLBlender* blender = egl->blender(ALPHA_BLENDING);
  struct Case {
    std::function<void()> open;
    const char* text;
    const char* file;
  };
  // The checks run in the order listed, and each case breaks exactly one of them, so each expected
  // text names that single failed check.
  const std::vector<Case> cases{
      {[&] { openSpriteType(nullptr, blender, square, 4, 4, 1, 1, 0.5f, 0.5f); }, "mEGL", "eglsprite"},
      {[&] { openSpriteType(egl, nullptr, square, 4, 4, 1, 1, 0.5f, 0.5f); }, "mBlender", "eglsprite"},
      {[&] { openSpriteType(egl, blender, nullptr, 4, 4, 1, 1, 0.5f, 0.5f); }, "mTexture", "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 0, 4, 1, 1, 0.5f, 0.5f); }, "0 < mFrameColumnCount",
       "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 4, -1, 1, 1, 0.5f, 0.5f); }, "0 < mFrameRowCount",
       "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 4, 4, 0, 1, 0.5f, 0.5f); }, "0.0f < mWidth", "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 4, 4, 1, -2, 0.5f, 0.5f); }, "0.0f < mHeight", "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 3, 1, 1, 1, 0.5f, 0.5f); },
       "0 == (TEXTURE_COLUMN_COUNT % mFrameColumnCount)", "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 1, 3, 1, 1, 0.5f, 0.5f); },
       "0 == (TEXTURE_ROW_COUNT % mFrameRowCount)", "eglsprite"},
      {[&] { openSpriteType(egl, blender, square, 4, 4, 1, 1, 1.5f, 0.5f); }, "invariant()", "egltypes"},
      {[&] { openSpriteType(egl, blender, square, 4, 4, 1, 1, 0.5f, -0.1f); }, "invariant()", "egltypes"},
  };
  for (const Case& c : cases) {
    // caughtException runs the opener and hands back the assertion it stopped with, for its text,
    // file and title to be compared.
    const DBGException failure = caughtException(c.open);
    EXPECT_STREQ(failure.description(), c.text);
    EXPECT_STREQ(failure.file(), c.file) << c.text;
    EXPECT_STREQ(failure.title(), "Assertion failure");
  }
  // Even a grid refused after its checks began leaves no stream open.
  EXPECT_TRUE(egl->streams().empty()) << "nothing is left behind by a refused grid";
}

TEST_F(SpriteTypeTest, BuiltWhileClosedItIsUploadedAtTheNextOpen) {
  EGLSpriteType* type = grid(4, 4);
  // Built before any device is open, the sprite type uploads nothing yet.
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 0u);
  openWindowed();
  EXPECT_EQ(recording->count(EGLCall::UPLOAD_VERTEX_BUFFER), 1u);
  // 64 vertices of x, y, z, colour, u, v.
  bool found = false;
  // The recorded memory is keyed by handle; any buffer of exactly this size counts as the sprite
  // type's vertices.
  for (const auto& [handle, bytes] : recording->memory) found = found || (64u * 24u == bytes.size());
  EXPECT_TRUE(found);
  closeSpriteType(type);
}

TEST_F(SpriteTypeTest, ClosingReleasesModelsAndStreamButNotTheTexture) {
  openWindowed();
  EGLSpriteType* type = grid(2, 2);
  // The sprite type holds both its texture and its blender while it lives.
  EXPECT_TRUE(texture->isHeldBy(type));
  EXPECT_TRUE(egl->blender(ALPHA_BLENDING)->isHeldBy(type));
  closeSpriteType(type);
  EXPECT_TRUE(egl->models().empty());
  EXPECT_TRUE(egl->streams().empty());
  EXPECT_EQ(egl->textures(), std::vector<EGLTexture*>{texture});
  EXPECT_EQ(texture->holderCount(), 1u) << "only the EGL holds it now";
  // One stream means exactly one vertex buffer is released.
  EXPECT_EQ(recording->count(EGLCall::RELEASE_VERTEX_BUFFER), 1u);
}

TEST_F(SpriteTypeTest, SpriteDrawsTheFrameItShowsAndRefusesFramesOutsideTheGrid) {
  openWindowed();
  EGLSpriteType* type = grid(4, 4);
  EGLSprite* sprite = openSprite(type, 0, 0);
  EXPECT_TRUE(type->isHeldBy(sprite));
  EGLSpace* space = egl->openSpace(-800, 800, -600, 600);
  egl->beginScene(space);
  sprite->draw();
  // setFrame(3, 1) selects frame 1 * 4 + 3 = 7, so the second draw starts at vertex 28.
  sprite->setFrame(3, 1);
  sprite->draw();
  ASSERT_EQ(recording->draws.size(), 2u);
  EXPECT_EQ(recording->draws[0].first, 0);
  EXPECT_EQ(recording->draws[1].first, 4 * 7);
  EXPECT_EQ(type->frameColumnCount(), 4);
  EXPECT_EQ(positions(type, 7), positions(type, 0)) << "setFrame changes the sprite, not its type";

  // Column 4 of a 4-wide grid would otherwise show frame 0 of the next row.
  for (auto [column, row] : {std::pair{4, 0}, std::pair{-1, 1}, std::pair{0, 4}, std::pair{3, -1}}) {
    // setFrame itself accepts any column and row; the grid check fires only when draw runs.
    sprite->setFrame(column, row);
    EXPECT_STREQ(
        caughtException([&] { sprite->draw(); }).description(),
        "\"Frame within the grid.\" && (0 <= column) && (column < mFrameColumnCount) && (0 <= row) && "
        "(row < mFrameRowCount)");
  }
  // Refused draws record nothing, so only the two earlier calls remain.
  EXPECT_EQ(recording->draws.size(), 2u);
  egl->endScene();
  closeSprite(sprite);
  // Closing the sprite drops its hold on the type, which is what lets the type close next.
  EXPECT_EQ(type->holderCount(), 0u);
  closeSpriteType(type);
}

}  // namespace
