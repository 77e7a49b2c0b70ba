// What a frame of the game draws, in which order and where; explosions and labels over time.
#include <cmath>

#include "gamefixture.h"

namespace {

class DrawTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    beginGame();
  }

  static float length(EGLVector v) { return std::hypot(v.x, v.y); }
  static void expectNear(EGLVector a, EGLVector b) {
    EXPECT_NEAR(a.x, b.x, 1e-2);
    EXPECT_NEAR(a.y, b.y, 1e-2);
  }
};

TEST_F(DrawTest, AFrameDrawsTheFieldBackToFrontWithEachThingInItsPlace) {
  game().pills.emplace_back(createPill(fieldServices(), 25, SPLVector(-300, 200), SPLVector()));
  game().bullets.emplace_back(
      createBullet(fieldServices(), VPXColorIDs::GREEN_ID, SPLVector(100, 100), SPLVector()));
  game().blobs.emplace_back(createBlob(fieldServices(), VPXSizeIDs::MEDIUM_ID, VPXColorIDs::BLUE_ID,
                                       SPLVector(400, -200), SPLVector()));
  explode(game().blobs.back().get());
  setMousePosition(EGLVector{300.0f, 300.0f});
  aim();
  game().shield->circle().setAngle(static_cast<float>(game().aimAngle));
  setClipRotation(static_cast<float>(game().aimAngle));
  setScoreText(-1500);

  EGLHeadlessRecording* recording = headlessRecording(graphicsLibrary());
  recording->clear();
  drawGame();
  const std::vector<EGLDrawCall>& draws = recording->draws;

  const VPXGameModule& g = game();
  const std::vector<EGLStream*> expected = {
      spriteType(SCENERY_SPRITE)->stream(),
      g.explosions.front()->model()->stream(),
      spriteType(PILL_SPRITE)->stream(),
      spriteType(BULLET_SPRITE)->stream(),
      spriteType(BLOB_SPRITE)->stream(),
      g.laserStream,
      g.crosshairStream,
      g.shield->circle().model()->stream(),
      spriteType(BULLET_SPRITE)->stream(),  // the back shell
      spriteType(BULLET_SPRITE)->stream(),  // the front shell, outermost
      spriteType(GUN_SPRITE)->stream(),
      nullptr,  // "Get ready", checked by its place below
      g.scoreLabel->stream(),
  };
  ASSERT_EQ(draws.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i]) {
      EXPECT_EQ(draws[i].parts.stream, expected[i]);
    }
  }
  EXPECT_EQ(recording->count(EGLCall::BEGIN_SCENE), 1u);
  EXPECT_EQ(recording->count(EGLCall::END_SCENE), 1u);

  const EGLVector origin{0.0f, 0.0f};
  // The scenery: 2010 across, turned about the centre.
  EXPECT_NEAR(length(draws[0].view.transformPoint(EGLVector{0.5f, 0.0f})), 1005.0f, 0.1f);
  expectNear(draws[0].view.transformPoint(origin), origin);
  // The explosion at the blob, as large as it (turned by its own angle).
  expectNear(draws[1].view.transformPoint(origin), EGLVector{400.0f, -200.0f});
  const EGLVector edge = draws[1].view.transformPoint(EGLVector{1.0f, 0.0f});
  EXPECT_NEAR(length(EGLVector{edge.x - 400.0f, edge.y + 200.0f}), 40.0f, 0.1f);
  // Pill and bullet at their bodies, twice their radius across.
  expectNear(draws[2].view.transformPoint(origin), EGLVector{-300.0f, 200.0f});
  expectNear(draws[2].view.transformPoint(EGLVector{0.5f, 0.0f}), EGLVector{-284.0f, 200.0f});
  expectNear(draws[3].view.transformPoint(EGLVector{0.5f, 0.0f}), EGLVector{110.0f, 100.0f});
  // The blob wobbles within a fifth of its radius around its body.
  expectNear(draws[4].view.transformPoint(origin), EGLVector{400.0f, -200.0f});
  const EGLVector blobSide = draws[4].view.transformPoint(EGLVector{0.5f, 0.0f});
  const float blobEdge = length(EGLVector{blobSide.x - 400.0f, blobSide.y + 200.0f});
  EXPECT_GE(blobEdge, 40.0f * 0.8f - 0.1f);
  EXPECT_LE(blobEdge, 40.0f * 1.2f + 0.1f);
  // The laser in world coordinates; the crosshair at the cursor, 20 across each arm.
  expectNear(draws[5].view.transformPoint(EGLVector{300.0f, 300.0f}), EGLVector{300.0f, 300.0f});
  expectNear(draws[6].view.transformPoint(EGLVector{1.0f, 0.0f}), EGLVector{320.0f, 300.0f});
  // The shield's circle at its radius, turned with the aim.
  EXPECT_NEAR(length(draws[7].view.transformPoint(EGLVector{1.0f, 0.0f})), 200.0f, 0.1f);
  // The shells along the aim at 20 and 40.
  const float c = std::cos(std::numbers::pi_v<float> / 4);
  expectNear(draws[8].view.transformPoint(origin), EGLVector{20 * c, 20 * c});
  expectNear(draws[9].view.transformPoint(origin), EGLVector{40 * c, 40 * c});
  EXPECT_EQ(g.clip.front()->sprite()->spriteType(), spriteType(BULLET_SPRITE));
  // The gun tower at the centre, 128 across, not turned.
  expectNear(draws[10].view.transformPoint(EGLVector{0.5f, 0.5f}), EGLVector{64.0f, 64.0f});
  expectNear(draws[11].view.transformPoint(origin), origin);
  // The score hangs from the top edge and keeps its sign.
  expectNear(draws[12].view.transformPoint(origin), EGLVector{0.0f, 600.0f});
  EXPECT_EQ(g.scoreLabel->text(), "-1500");
}

TEST_F(DrawTest, ExplosionsGrowForASecondAndLabelsForTheirLifetime) {
  game().blobs.emplace_back(
      createBlob(fieldServices(), VPXSizeIDs::LARGE_ID, VPXColorIDs::RED_ID, SPLVector(0, 700), SPLVector()));
  explode(game().blobs.back().get());
  addPointsLabel(SPLVector(0, 700), SPLVector(10, 0), 1000);
  VPXExplosion* explosion = game().explosions.back().get();
  EXPECT_EQ(explosion->radius(), 80.0);
  EXPECT_EQ(explosion->model(), game().explosionModelMatrix[VPXSizeIDs::LARGE_ID][VPXColorIDs::RED_ID]);
  EXPECT_EQ(explosion->model()->stream()->vertexCount(), 300);
  // Exactly one second old it still stands, 280 across; the upkeep after that removes it.
  advanceExplosions(1.0);
  gameUpkeep();
  ASSERT_EQ(game().explosions.size(), 1u);
  EXPECT_NEAR(explosion->radius(), 280.0, 1e-9);
  advanceExplosions(1e-6);
  gameUpkeep();
  EXPECT_TRUE(game().explosions.empty());

  VPXLabel* label = game().labels.back().get();
  EXPECT_EQ(label->text(), "1000");
  advanceLabels(1.0);
  removeExpiredLabels();
  ASSERT_EQ(game().labels.back().get(), label);
  // It expires in the tick in which its age reaches its two seconds, grown to 1.2.
  advanceLabels(1.0);
  EXPECT_NEAR(label->scale(), 1.2f, 1e-6);
  EXPECT_NEAR(label->position().x, 20.0f, 1e-4);
  EXPECT_EQ(label->color(), EGLColor(0x8000FF00));
  removeExpiredLabels();
  EXPECT_NE(game().labels.back().get(), label);
}

TEST_F(DrawTest, ExplosionModelsArePointCloudsOfTheirColourFadingToHalf) {
  for (std::int32_t s = 1; s <= 3; ++s) {
    for (std::int32_t c = 1; c <= 6; ++c) {
      EGLModel* model = game().explosionModelMatrix[s][c];
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->interpretation()->kind(), POINT_LIST);
      EXPECT_EQ(model->blender()->kind(), ALPHA_BLENDING);
      EXPECT_EQ(model->stream()->vertexCount(), 100 * s);
      std::vector<EGLVector> positions;
      std::vector<EGLColor> colors;
      model->stream()->positions(EGLRange{0, 100 * s}, positions);
      model->stream()->colors(EGLRange{0, 100 * s}, colors);
      // Red, green, blue, purple, yellow, white.
      const std::uint32_t ARGB[7] = {0, 0xFFFE015A, 0xFF90FF00, 0xFF008AFF, 0xFFD200FF, 0xFFFFFF80, 0xFFFFFFFF};
      const EGLColor full(ARGB[c]);
      for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_LE(length(positions[i]), 1.0f + 1e-6f);
        EXPECT_LE(colors[i].alpha(), full.alpha());
        EXPECT_GE(colors[i].alpha(), full.alpha() / 2);
        EXPECT_LE(colors[i].red(), full.red());
        EXPECT_GE(colors[i].red() + 1, full.red() / 2);
      }
    }
  }
  // The circle: twenty dashes of 9 degrees, each drawn twice.
  std::vector<EGLVector> circle;
  game().shield->circle().model()->stream()->positions(EGLRange{0, 80}, circle);
  EXPECT_NEAR(std::atan2(circle[0].y, circle[0].x), -std::numbers::pi / 40, 1e-6);
  EXPECT_NEAR(std::atan2(circle[1].y, circle[1].x), std::numbers::pi / 40, 1e-6);
  EXPECT_NEAR(circle[2 * 20].x, circle[0].x, 1e-5);
  EXPECT_NEAR(circle[2 * 20].y, circle[0].y, 1e-5);
}

}  // namespace
