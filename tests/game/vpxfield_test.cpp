// The field's objects: their tables, spawning, the pill schedule, free spots and the upkeep.
#include <cmath>
#include <map>
#include <set>

#include "gamefixture.h"

namespace {

// This addBlob builds the blob with createBlob and appends it to game().blobs directly, so the
// tests below call it rather than GameTest's.
class FieldTest : public GameTest {
 protected:
  // A game begun but not yet ticked: only the shield stands in the field.
  void SetUp() override {
    GameTest::SetUp();
    beginGame();
  }

  VPXBlob* addBlob(std::int32_t sizeID, std::int32_t colorID, SPLVector position, SPLVector velocity = {}) {
    game().blobs.emplace_back(createBlob(fieldServices(), sizeID, colorID, position, velocity));
    return game().blobs.back().get();
  }
};

TEST_F(FieldTest, BlobsKeepTheThreatAtGameTimePlusForty) {
  // Worked numbers: a large blob weighs 7, and at time 0 the target is 40. Six blobs make 42, the
  // first sum at or above 40. At 2.6 s one more brings the sum to 49, so a repeat call adds
  // nothing. Once the dead blobs are removed the field is empty, and seven large blobs are spawned
  // again.
  spawnBlobs(0.0);
  // Six large blobs weigh 42, the first sum to reach 40.
  ASSERT_EQ(game().blobs.size(), 6u);
  // At 2.6 s the target is 43: 42 is short of it by one large blob only once.
  spawnBlobs(2.6);
  EXPECT_EQ(game().blobs.size(), 7u);
  spawnBlobs(2.6);
  EXPECT_EQ(game().blobs.size(), 7u);
  // Dead blobs still count until the upkeep removes them.
  for (const auto& blob : game().blobs) blob->alive = false;
  spawnBlobs(2.6);
  EXPECT_EQ(game().blobs.size(), 7u);
  removeDeadBlobs();
  spawnBlobs(2.6);
  EXPECT_EQ(game().blobs.size(), 7u);
  for (const auto& blob : game().blobs) {
    EXPECT_EQ(blob->size, VPXSizeIDs::LARGE_ID);
    // Each spawn lies outside the field by at least the large radius of 80. The corner distance of
    // 1000 is √(800² + 600²).
    EXPECT_GE(blob->body->position().length(), fieldCornerDistance() + 80.0 - 1e-9);
    EXPECT_TRUE(VPXColorIDs::isShotColorID(blob->color));
  }
  EXPECT_DOUBLE_EQ(fieldCornerDistance(), 1000.0);
}

TEST_F(FieldTest, ThePillScheduleByWholeSecond) {
  std::map<std::int32_t, std::vector<int>> seconds;
  // Each call with the timer at 0 fires that second's pills and moves the timer to second + 1.
  // deleteAllPills() empties the field so the next second's pills are counted on their own.
  for (int second = 0; second <= 1000; ++second) {
    game().gameTimer->time = 0.0;
    spawnPills(second);
    EXPECT_DOUBLE_EQ(game().gameTimer->time, second + 1.0);
    for (const auto& pill : game().pills) seconds[pill->effectID()].push_back(second);
    deleteAllPills();
  }
  EXPECT_EQ(seconds[1], (std::vector<int>{20, 40}));
  EXPECT_EQ(seconds[26], (std::vector<int>{60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720, 780,
                                           840, 900, 960}));
  EXPECT_EQ(seconds[17].front(), 30);
  EXPECT_EQ(seconds[41], (std::vector<int>{20, 40}));
  EXPECT_EQ(seconds[16].front(), 900);
  EXPECT_EQ(seconds.count(3), 0u);
  EXPECT_EQ(seconds.count(43), 0u);

  // Not before the timer; the check at 20.3 counts as second 20.
  game().gameTimer->time = 21.0;
  // A timer of 21 is later than 20.3, so nothing spawns. With the timer at 20 the call spawns and
  // moves the timer to 20.3 + 1 = 21.3.
  spawnPills(20.3);
  EXPECT_TRUE(game().pills.empty());
  game().gameTimer->time = 20.0;
  spawnPills(20.3);
  EXPECT_FALSE(game().pills.empty());
  EXPECT_DOUBLE_EQ(game().gameTimer->time, 21.3);
}

TEST_F(FieldTest, PillsAndBulletsLookTheirColour) {
  struct Case {
    std::int32_t effectID;
    std::int32_t color;
    std::int32_t column;
    std::int32_t row;
  };
  // Pills 1–24 are green, 25–40 yellow and 41–64 red. Their frame is taken from effect − 1 in rows
  // of 8. For example, 40 gives 39, column 7 and row 4; 64 gives 63, column 7 and row 7.
  for (const Case& c : {Case{1, VPXColorIDs::GREEN_ID, 0, 0}, Case{24, VPXColorIDs::GREEN_ID, 7, 2},
                        Case{25, VPXColorIDs::YELLOW_ID, 0, 3}, Case{40, VPXColorIDs::YELLOW_ID, 7, 4},
                        Case{41, VPXColorIDs::RED_ID, 0, 5}, Case{64, VPXColorIDs::RED_ID, 7, 7}}) {
    SCOPED_TRACE(c.effectID);
    std::unique_ptr<VPXPill> pill(createPill(fieldServices(), c.effectID, SPLVector(0, 500), SPLVector()));
    EXPECT_EQ(pill->color, c.color);
    EXPECT_EQ(pill->sprite()->frameColumn(), c.column);
    EXPECT_EQ(pill->sprite()->frameRow(), c.row);
    EXPECT_DOUBLE_EQ(pill->body->radius(), 16.0);
    EXPECT_DOUBLE_EQ(pill->body->mass(), 1.0);
  }
  // Row 0 is padding so the table can be indexed by colour ID. Colours 1–4 map to a 2×2 grid:
  // column (ID − 1) mod 2 and row (ID − 1) / 2. Bullets and shells share the same frame.
  const std::int32_t frames[5][2] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (std::int32_t colorID = 1; colorID <= 4; ++colorID) {
    std::unique_ptr<VPXBullet> bullet(createBullet(fieldServices(), colorID, SPLVector(0, 500), SPLVector()));
    VPXShell shell(colorID);
    EXPECT_EQ(bullet->sprite()->frameColumn(), frames[colorID][0]);
    EXPECT_EQ(bullet->sprite()->frameRow(), frames[colorID][1]);
    EXPECT_EQ(shell.sprite()->frameColumn(), frames[colorID][0]);
    EXPECT_EQ(shell.sprite()->frameRow(), frames[colorID][1]);
    EXPECT_DOUBLE_EQ(bullet->body->mass(), 0.3);
  }
}

TEST_F(FieldTest, BlobsBySizeAndTheirWobble) {
  // Index 0 is padding: sizes 1–3 (small, medium, large) have radii 20, 40 and 80 and masses 4, 5
  // and 6.
  const double radius[] = {0, 20, 40, 80};
  const double mass[] = {0, 4, 5, 6};
  for (std::int32_t sizeID = 1; sizeID <= 3; ++sizeID) {
    VPXBlob* blob = addBlob(sizeID, VPXColorIDs::BLUE_ID, SPLVector(0, 500));
    EXPECT_DOUBLE_EQ(blob->body->radius(), radius[sizeID]);
    EXPECT_DOUBLE_EQ(blob->body->mass(), mass[sizeID]);
    EXPECT_EQ(blob->body->solidity(), SPLShape::SOLID);
    EXPECT_EQ(blob->sprite()->frameRow(), VPXColorIDs::BLUE_ID - 1);
    EXPECT_GE(blob->rotation(), -std::numbers::pi / 4);
    EXPECT_LT(blob->rotation(), std::numbers::pi / 4);
    // Phases stay folded into [0, 2 pi) however long the step.
    blob->advance(1000.0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_GE(blob->phase(i), 0.0);
      EXPECT_LT(blob->phase(i), 2 * std::numbers::pi);
    }
  }
  EXPECT_EQ(game().shield->body->solidity(), SPLShape::NON_SOLID);
  EXPECT_DOUBLE_EQ(game().shield->body->radius(), 200.0);
}

TEST_F(FieldTest, AFreeSpotKeepsTheSumOfTheSquaredRadiiClear) {
  // Nothing near: the spot is at the asked distance.
  EXPECT_NEAR(findFreeSpot(1016.0, 16.0).length(), 1016.0, 1e-9);
  // A body at the centre just large enough to crowd 1016 by the squared-radii rule, which lets
  // the next ring (1026) through; the square of the summed radii would push it to 1036.
  const double r = std::sqrt(1016.0 * 1016.0 - 16.0 * 16.0 + 1.0);
  SPLShape* wall = game().physics->addShape(
      SPLSphere(r, 1.0, SPLShape::NON_SOLID, 0.0, SPLVector(), SPLVector(), SPLVector(), 0.0, nullptr));
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(findFreeSpot(1016.0, 16.0).length(), 1026.0, 1e-9);
  game().physics->removeShape(wall);
  // A body of radius 80 at distance 100 leaves room for a pill (100^2 >= 80^2 + 16^2).
  SPLShape* near = game().physics->addShape(
      SPLSphere(80.0, 1.0, SPLShape::SOLID, 0.0, SPLVector(1116, 0), SPLVector(), SPLVector(), 0.0, nullptr));
  // The spot at (1016,0) is 100 from this body's centre, and 100² = 10000 ≥ 80² + 16² = 6656. That
  // leaves room, so the spot at 1016 stays valid on every one of the 50 calls.
  for (int i = 0; i < 50; ++i) EXPECT_NEAR(findFreeSpot(1016.0, 16.0).length(), 1016.0, 1e-9);
  game().physics->removeShape(near);
}

TEST_F(FieldTest, TheUpkeepRemovesTheDeadAndTheFarAndKeepsTheOrder) {
  auto bulletAt = [&](double d) {
    game().bullets.emplace_back(
        createBullet(fieldServices(), VPXColorIDs::RED_ID, SPLVector(0, d), SPLVector()));
    return game().bullets.back().get();
  };
  // Bullets are removed beyond 1600 and blobs beyond 16000. A distance of exactly 1600 or 16000 is
  // kept. Three objects go: the far bullet, the dead bullet and the far blob. The remaining
  // bullets keep their order.
  VPXBullet* keep1 = bulletAt(1600.0);
  bulletAt(1600.001);
  VPXBullet* dead = bulletAt(300.0);
  VPXBullet* keep2 = bulletAt(500.0);
  dead->alive = false;
  VPXBlob* blobFar = addBlob(1, 1, SPLVector(16000.001, 0));
  VPXBlob* blobEdge = addBlob(1, 1, SPLVector(16000, 0));
  (void)blobFar;
  const std::size_t bodies = game().physics->shapes().size();
  gameUpkeep();
  ASSERT_EQ(game().bullets.size(), 2u);
  EXPECT_EQ(game().bullets[0].get(), keep1);
  EXPECT_EQ(game().bullets[1].get(), keep2);
  ASSERT_EQ(game().blobs.size(), 1u);
  EXPECT_EQ(game().blobs[0].get(), blobEdge);
  // The bodies left the physics system with their objects.
  EXPECT_EQ(game().physics->shapes().size(), bodies - 3);
}

TEST_F(FieldTest, UnknownIdentifiersAreReported) {
  struct Case {
    std::function<void()> call;
    const char* title;
    const char* text;
  };
  // Every reported error, from an exception or a failed assertion, names "vpxgame" as its file.
  // openGame() fails its assertion because the fixture's beginGame() has already opened the game.
  const Case cases[] = {
      {[] { createBlob(fieldServices(), 4, 1, SPLVector(0, 500), SPLVector()); }, "Error",
       "Unknown size ID."},
      {[] { createBlob(fieldServices(), 0, 1, SPLVector(0, 500), SPLVector()); }, "Error",
       "Unknown size ID."},
      {[] { createBlob(fieldServices(), 1, 5, SPLVector(0, 500), SPLVector()); }, "Error",
       "Unknoen color ID."},
      {[] { createBullet(fieldServices(), 0, SPLVector(0, 500), SPLVector()); }, "Error",
       "Unknown color ID."},
      {[] { createBullet(fieldServices(), 5, SPLVector(0, 500), SPLVector()); }, "Error",
       "Unknown color ID."},
      {[] { VPXShell shell(6); }, "Error", "Unknown color ID."},
      {[] { blobWeight(4); }, "Error", "unknown size ID."},
      {[] { blobPoints(0); }, "Error", "Unknown size ID."},
      {[] { openGame(); }, "Assertion failure", "!gameInvariant()"},
      {[] { VPXExplosion(fieldServices(), nullptr, EGLVector{}, 1, 1, 4, 1, 1, 1, 1); }, "Assertion failure",
       "VPXSizeIDs::isValidID(sizeID)"},
      {[] { VPXExplosion(fieldServices(), nullptr, EGLVector{}, 1, 1, 1, 7, 1, 1, 1); }, "Assertion failure",
       "VPXColorIDs::isValidID(colorID)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DBGException e = caughtException(c.call);
    EXPECT_STREQ(e.title(), c.title);
    EXPECT_STREQ(e.description(), c.text);
    EXPECT_STREQ(e.file(), "vpxgame");
  }
}

}  // namespace
