// The gun, the shield and what contacts mean: splits, repels, crashes, pills and the score.
#include <cmath>

#include "gamefixture.h"

namespace {

class ContactTest : public GameTest {
 protected:
  // beginGame() leaves the "Get ready" label and no blobs behind. The blob a test adds is
  // therefore blobs[0], and the children of a split start at index 1. Calling samplesPlayed() and
  // dropping its result clears the sounds the start played, so each test's expected sample list
  // holds only the sounds its own contacts cause.
  void SetUp() override {
    GameTest::SetUp();
    beginGame();
    samplesPlayed();
  }

  // The blobs appended after the first n.
  std::vector<VPXBlob*> blobsAfter(std::size_t n) {
    // Returns raw pointers to objects that game().blobs still owns. They stay valid only while
    // those entries remain in the vector. Splits append their children at the end, so passing the
    // count of blobs from before a contact yields exactly its children.
    std::vector<VPXBlob*> out;
    for (std::size_t i = n; i < game().blobs.size(); ++i) out.push_back(game().blobs[i].get());
    return out;
  }
  VPXShield& shield() { return *game().shield; }
};

// Worked numbers: a large blob splits into two mediums, offset 40 either side of its course. Its
// course is (0,-100), so the children sit at x 500±40. Each child keeps the speed of 100 but turns
// 45 degrees off the course, which gives (±100/√2, −100/√2) ≈ (±70.71, −70.71). The large blob is
// worth 1000 points.
TEST_F(ContactTest, ARedBulletSplitsARedBlobAcrossItsCourse) {
  VPXBlob* blob = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::RED_ID, SPLVector(500, 100), SPLVector(0, -100));
  VPXBullet* bullet = addBullet(VPXColorIDs::RED_ID, SPLVector(500, 30), SPLVector(0, 1000));
  // The bullet is passed first here. The repel test below passes the blob first, so the handler
  // must accept either order.
  collisionHandler(bullet, blob);

  EXPECT_FALSE(bullet->alive);
  EXPECT_FALSE(blob->alive);
  EXPECT_EQ(gameScore().value(), 1000);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{BULLET_EXPLOSION_SAMPLE, BLOB_EXPLOSION_SAMPLE}));
  const auto children = blobsAfter(1);
  // ASSERT stops the test here if the split made no children, so the indexing of children[0] and
  // children[1] below never runs past the end.
  ASSERT_EQ(children.size(), 2u);
  // Side by side across the course (straight down), 40 either side, 45 degrees off it.
  const double d = 100.0 / std::sqrt(2.0);
  const SPLVector positions[] = {SPLVector(540, 100), SPLVector(460, 100)};
  const SPLVector velocities[] = {SPLVector(d, -d), SPLVector(-d, -d)};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(children[i]->size, VPXSizeIDs::MEDIUM_ID);
    EXPECT_EQ(children[i]->color, VPXColorIDs::RED_ID);
    EXPECT_NEAR(children[i]->body->position().x(), positions[i].x(), 1e-9);
    EXPECT_NEAR(children[i]->body->position().y(), positions[i].y(), 1e-9);
    EXPECT_NEAR(children[i]->body->velocity().x(), velocities[i].x(), 1e-9);
    EXPECT_NEAR(children[i]->body->velocity().y(), velocities[i].y(), 1e-9);
  }
  // Two explosions (bullet, blob) and a green "1000" that drifts with the blob, spinning.
  EXPECT_EQ(game().explosions.size(), 2u);
  ASSERT_EQ(game().labels.size(), 2u);  // "Get ready" first
  const VPXLabel& label = *game().labels.back();
  EXPECT_EQ(label.text(), "1000");
  EXPECT_EQ(label.color(), EGLColor(0x8000FF00));
  // The label's velocity of -100 in y matches the blob's course (0,-100), which is how it drifts
  // with the blob.
  EXPECT_FLOAT_EQ(label.velocity().y, -100.0f);
  EXPECT_LE(std::fabs(label.spin()), 2.0f);
  // The pair once more (another physics step reporting it): nothing happens.
  collisionHandler(bullet, blob);
  // Both objects are already dead from the first report, so the second report adds nothing. There
  // are still three blobs: the parent and its two children.
  EXPECT_EQ(game().blobs.size(), 3u);
  EXPECT_TRUE(samplesPlayed().empty());
}

TEST_F(ContactTest, AFiredBulletMeetsABlobThroughThePhysics) {
  // The gun fires straight up at a red blob waiting above the shield.
  VPXBlob* blob = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::RED_ID, SPLVector(0, 500));
  // The first colour given is the next shot. Firing takes the red shell and leaves the blue one at
  // the front of the clip.
  setClip(VPXColorIDs::RED_ID, VPXColorIDs::BLUE_ID);
  setMousePosition(EGLVector{0.0f, 300.0f});
  aim();
  fire();
  ASSERT_EQ(game().bullets.size(), 1u);
  EXPECT_NEAR(game().bullets[0]->body->velocity().x(), 0.0, 1e-9);
  EXPECT_NEAR(game().bullets[0]->body->velocity().y(), 1000.0, 1e-9);
  EXPECT_EQ(game().clip.size(), 1u);
  EXPECT_EQ(game().clip.front()->color(), VPXColorIDs::BLUE_ID);
  // This loop runs at most 40 frames of 1/60 s. At 1000 units a second that is about 667 units,
  // more than the 420 from the centre to the blob's lower edge (500 − 80). The loop stops as soon
  // as the blob dies.
  for (int i = 0; i < 40 && blob->alive; ++i) physicsCall(FRAME);
  EXPECT_FALSE(blob->alive);
  EXPECT_EQ(gameScore().value(), 1000);
  EXPECT_EQ(samplesPlayed(),
            (std::vector<int>{FIRE_GUN_SAMPLE, BULLET_EXPLOSION_SAMPLE, BLOB_EXPLOSION_SAMPLE}));
  const auto children = blobsAfter(1);
  ASSERT_EQ(children.size(), 2u);
  // The children are 80 apart because each is 40 from the parent's course.
  EXPECT_NEAR((children[0]->body->position() - children[1]->body->position()).length(), 80.0, 1e-6);
}

// A mismatched colour destroys only the bullet, scores nothing and plays one sample. A small blob
// of the bullet's colour is destroyed without children. That is why blobs stays at 2 (blue plus
// small) and the score rises by only 100.
TEST_F(ContactTest, BulletsOfAnotherColourOnlyRepelAndSmallBlobsVanish) {
  VPXBlob* blue = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::BLUE_ID, SPLVector(0, 500));
  VPXBullet* red = addBullet(VPXColorIDs::RED_ID, SPLVector(0, 410), SPLVector(0, 1000));
  collisionHandler(blue, red);
  EXPECT_TRUE(blue->alive);
  EXPECT_FALSE(red->alive);
  EXPECT_EQ(gameScore().value(), 0);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{BULLET_EXPLOSION_SAMPLE}));

  VPXBlob* small = addBlob(VPXSizeIDs::SMALL_ID, VPXColorIDs::GREEN_ID, SPLVector(0, -500), SPLVector(0, 10));
  VPXBullet* green = addBullet(VPXColorIDs::GREEN_ID, SPLVector(0, -480), SPLVector(0, -1000));
  collisionHandler(green, small);
  EXPECT_FALSE(small->alive);
  EXPECT_EQ(game().blobs.size(), 2u);
  EXPECT_EQ(gameScore().value(), 100);

  // Two bullets: both explode, one sample.
  VPXBullet* a = addBullet(1, SPLVector(300, 0), SPLVector(1, 0));
  VPXBullet* b = addBullet(2, SPLVector(310, 0), SPLVector(-1, 0));
  // This clears the samples from the small blob, so the check below sees only the sound of the
  // bullet pair.
  samplesPlayed();
  collisionHandler(a, b);
  EXPECT_FALSE(a->alive);
  EXPECT_FALSE(b->alive);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{BULLET_EXPLOSION_SAMPLE}));
}

// A crash lowers the shield's target by 60 (200 → 140) at once. The drawn radius stays 200 until
// updates move it, and a crash scores nothing. A blob with no velocity still splits, with its
// children placed 40 apart in x at its own height and at rest.
TEST_F(ContactTest, ABlobAtRestCrashingIntoTheShieldSplitsSidewaysAtRest) {
  VPXBlob* blob = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::PURPLE_ID, SPLVector(0, 250));
  overlapHandler(game().shield, blob);
  EXPECT_FALSE(blob->alive);
  EXPECT_FLOAT_EQ(shield().circle().targetRadius(), 140.0f);
  EXPECT_FLOAT_EQ(shield().circle().radius(), 200.0f);
  EXPECT_EQ(gameScore().value(), 0);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{BLOB_EXPLOSION_SAMPLE}));
  const auto children = blobsAfter(1);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_NEAR(children[0]->body->position().x(), -40.0, 1e-9);
  EXPECT_NEAR(children[1]->body->position().x(), 40.0, 1e-9);
  for (VPXBlob* child : children) {
    EXPECT_NEAR(child->body->position().y(), 250.0, 1e-9);
    EXPECT_EQ(child->body->velocity(), SPLVector());
  }
  // A blob at rest at the very centre still splits, along x.
  VPXBlob* centred = addBlob(VPXSizeIDs::MEDIUM_ID, VPXColorIDs::RED_ID, SPLVector(0, 0));
  // Here the blob is passed first and the shield second; the order of the pair does not change the
  // result.
  overlapHandler(centred, game().shield);
  // Index 4 skips the purple blob, its two children and the centred medium blob. A medium blob's
  // children are small, so their offset is 20, not 40.
  const auto grandchildren = blobsAfter(4);
  ASSERT_EQ(grandchildren.size(), 2u);
  EXPECT_NEAR(grandchildren[0]->body->position().y(), 20.0, 1e-9);
  EXPECT_NEAR(grandchildren[1]->body->position().y(), -20.0, 1e-9);
}

TEST_F(ContactTest, TheShieldPhysicsReportsACrashWhereTheShieldIsDrawn) {
  // A large blob of radius 80 at y 279 reaches down to 199, inside the shield's 200. One physics
  // step is therefore enough to report the overlap.
  VPXBlob* blob = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::PURPLE_ID, SPLVector(0, 279));
  physicsCall(FRAME);
  EXPECT_FALSE(blob->alive);
  EXPECT_FLOAT_EQ(shield().circle().targetRadius(), 140.0f);
  // Pills that drift in explode without their effect.
  VPXPill* pill = addPill(17, SPLVector(0, -210));
  // A pill of radius 16 at y -210 reaches to 194, inside the shield. Its effect (17, a +50 target
  // in the table below) must not apply, so the target stays at 140.
  samplesPlayed();
  physicsCall(FRAME);
  EXPECT_FALSE(pill->alive);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{PILL_EXPLOSION_SAMPLE}));
  EXPECT_FLOAT_EQ(shield().circle().targetRadius(), 140.0f);
}

TEST_F(ContactTest, BulletsLeavingPassTheShieldAndBulletsComingBackExplode) {
  // Whether a bullet passes depends on its motion. The out bullet moves away from the centre and
  // survives; the back bullet heads inward and explodes. The still bullet has no velocity and also
  // explodes. Two bullets explode, so there are two samples.
  VPXBullet* out = addBullet(1, SPLVector(0, 50), SPLVector(0, 1000));
  VPXBullet* back = addBullet(1, SPLVector(0, 150), SPLVector(10, -1000));
  VPXBullet* still = addBullet(1, SPLVector(-100, 0), SPLVector());
  overlapHandler(game().shield, out);
  overlapHandler(back, game().shield);
  overlapHandler(game().shield, still);
  EXPECT_TRUE(out->alive);
  EXPECT_FALSE(back->alive);
  EXPECT_FALSE(still->alive);
  EXPECT_EQ(samplesPlayed(), (std::vector<int>{BULLET_EXPLOSION_SAMPLE, BULLET_EXPLOSION_SAMPLE}));
  // A fired bullet flies out through the shield in the physics too.
  setMousePosition(EGLVector{300.0f, 0.0f});
  // After 30 frames at 1000 units a second the bullet has flown about 500 units. It must still be
  // alive past x 300, beyond the shield at 200.
  aim();
  fire();
  for (int i = 0; i < 30; ++i) physicsCall(FRAME);
  EXPECT_TRUE(game().bullets.back()->alive);
  EXPECT_GT(game().bullets.back()->body->position().x(), 300.0);
}

TEST_F(ContactTest, ShotPillsReleaseTheirEffects) {
  struct Case {
    std::int32_t effectID;
    std::int32_t score;     // added to the score
    const char* label;      // points label shown, or ""
    float shieldTarget;     // from 200 (current 200)
    double velocityFactor;  // of blobs and pills, not bullets
    bool blobsDestroyed;
    std::vector<int> sounds;
  };
  // Every case shoots the pill with a bullet of colour 3. Pill 26 destroys both blobs and scores
  // their points, 1000 for the large one plus 500 for the medium one. A velocityFactor of -1
  // reverses motion. The factor also scales the other pill's (2,0) and the blobs' (-8,0) and
  // (0,4), but never the bullet's 1000.
  const std::vector<Case> cases = {
      {1, 100, "100", 200, 1, false, {8, 4, 5}},
      {2, 1000, "1000", 200, 1, false, {8, 4, 5}},
      {16, 15000, "15000", 200, 1, false, {8, 4, 5}},
      {17, 0, "", 250, 1, false, {8, 4, 5}},
      {18, 0, "", 200, 0.25, false, {8, 4, 5}},
      {20, 0, "", 200, 1, false, {8, 4, 5}},
      {25, 0, "", 200, -1, false, {9, 4, 5}},
      {26, 1000 + 500, "", 200, 1, true, {6, 6, 9, 4, 5}},
      {30, 0, "", 200, 1, false, {9, 4, 5}},
      {41, -100, "-100", 200, 1, false, {7, 4, 5}},
      {56, -15000, "-15000", 200, 1, false, {7, 4, 5}},
      {57, 0, "", 150, 1, false, {7, 4, 5}},
      {58, 0, "", 200, 1.75, false, {7, 4, 5}},
      {64, 0, "", 200, 1, false, {7, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effectID);
    // Score, shield and objects are reset for each case, so no effect carries over into the next
    // case's expectations.
    resetGame();
    samplesPlayed();
    addBlob(VPXSizeIDs::LARGE_ID, 1, SPLVector(600, 0), SPLVector(-8, 0));
    addBlob(VPXSizeIDs::MEDIUM_ID, 2, SPLVector(-600, 0), SPLVector(0, 4));
    // This second pill, effect 20, is never shot. It shows that a velocity effect reaches pills
    // other than the one that released it.
    VPXPill* other = addPill(20, SPLVector(0, -500), SPLVector(2, 0));
    VPXPill* pill = addPill(c.effectID, SPLVector(0, 500), SPLVector(0, -6));
    VPXBullet* bullet = addBullet(3, SPLVector(0, 480), SPLVector(0, 1000));
    collisionHandler(bullet, pill);

    EXPECT_FALSE(pill->alive);
    EXPECT_FALSE(bullet->alive);
    EXPECT_EQ(gameScore().value(), c.score);
    EXPECT_FLOAT_EQ(shield().circle().targetRadius(), c.shieldTarget);
    EXPECT_NEAR(other->body->velocity().x(), 2 * c.velocityFactor, 1e-9);
    EXPECT_NEAR(bullet->body->velocity().y(), 1000, 1e-9);
    EXPECT_EQ(samplesPlayed(), c.sounds);
    // Each destroyed blob splits into two children that the effect leaves alive: 2 parents plus 4
    // children makes 6.
    if (c.blobsDestroyed) {
      EXPECT_FALSE(game().blobs[0]->alive);
      EXPECT_FALSE(game().blobs[1]->alive);
      // The children of the destroyed blobs are spared.
      ASSERT_EQ(game().blobs.size(), 6u);
      for (std::size_t i = 2; i < 6; ++i) EXPECT_TRUE(game().blobs[i]->alive);
    } else {
      EXPECT_NEAR(game().blobs[0]->body->velocity().x(), -8 * c.velocityFactor, 1e-9);
      EXPECT_NEAR(game().blobs[1]->body->velocity().y(), 4 * c.velocityFactor, 1e-9);
    }
    // Cases whose label field is empty skip the label checks. For the others, the sign of the
    // score picks the label's colour, and the label appears at the pill's height of 500.
    if (*c.label) {
      ASSERT_FALSE(game().labels.empty());
      EXPECT_EQ(game().labels.back()->text(), c.label);
      EXPECT_EQ(game().labels.back()->color(), EGLColor(c.score > 0 ? 0x8000FF00 : 0x80FF0000));
      EXPECT_FLOAT_EQ(game().labels.back()->position().y, 500.0f);
    }
  }
}

// Each pair that the shapes' solidity should never let the physics report throws an "Error"
// exception carrying its own text. Collisions of the non-solid shield are errors, and so are
// overlaps of solid pairs.
TEST_F(ContactTest, ThePairsTheSolidityRulesOutAreErrors) {
  VPXBlob* blob = addBlob(1, 1, SPLVector(0, 700));
  VPXBullet* bullet = addBullet(1, SPLVector(0, 800), SPLVector());
  VPXPill* pill = addPill(1, SPLVector(0, 900));
  VPXObject* shield = game().shield;
  struct Case {
    VPXObject* a;
    VPXObject* b;
    bool overlap;
    const char* text;
  };
  const Case cases[] = {
      {shield, shield, false, "Shield bounces against itself."},
      {shield, blob, false, "Blob bounces against non solid shield."},
      {blob, shield, false, "Blob bounces against non solid shield."},
      {bullet, shield, false, "Bullet bounces against non solid shield."},
      {shield, pill, false, "Pill bounces against non solid shield."},
      {shield, shield, true, "Shield overlaps itself."},
      {blob, blob, true, "Two blobs overlap."},
      {bullet, blob, true, "A bullet and a blob overlaps.."},
      {pill, blob, true, "Pill and blob overlap."},
      {bullet, bullet, true, "Two bullets overlap."},
      {bullet, pill, true, "Pill and bullet overlap."},
      {pill, pill, true, "Two pills overlap."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DBGException e = caughtException([&] {
      if (c.overlap) {
        overlapHandler(c.a, c.b);
      } else {
        collisionHandler(c.a, c.b);
      }
    });
    EXPECT_STREQ(e.title(), "Error");
    EXPECT_STREQ(e.description(), c.text);
  }
  // Kind 7 is not an object ID, so both handlers throw. Restoring BLOB_ID afterwards makes the
  // blob a blob again for the dead-object check below.
  blob->kind = 7;
  EXPECT_STREQ(caughtException([&] { collisionHandler(blob, pill); }).description(), "Unknown object ID.");
  EXPECT_STREQ(caughtException([&] { overlapHandler(shield, blob); }).description(), "Unknown object ID.");
  blob->kind = VPXObjectIDs::BLOB_ID;
  // A used-up object ends every contact, even an impossible one.
  blob->alive = false;
  // The blob is dead, so this shield–blob collision returns without the error it raised above.
  collisionHandler(shield, blob);
}

TEST_F(ContactTest, TheShieldFollowsItsTargetAndNeverGoesBelowOne) {
  VPXShield& s = shield();
  // Worked numbers: the target drops 60 to 140, and the radius moves toward it at 50 units a
  // second, so 60 / 50 = 1.2 s, or 72 frames. After 71 frames the radius is about 200 − 71·50/60 ≈
  // 140.83. The 72nd frame brings it to within rounding of 140, and the 73rd clamps it to exactly
  // 140. The physics body's radius follows the drawn one.
  s.change(-60.0f);
  EXPECT_FLOAT_EQ(s.circle().targetRadius(), 140.0f);
  // 50 units a second: 1.2 s, give or take the rounding of one step.
  for (int i = 0; i < 71; ++i) s.update(static_cast<float>(FRAME));
  EXPECT_GT(s.circle().radius(), 140.5f);
  s.update(static_cast<float>(FRAME));
  EXPECT_NEAR(s.circle().radius(), 140.0f, 1e-3);
  s.update(static_cast<float>(FRAME));
  EXPECT_EQ(s.circle().radius(), 140.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(s.body->radius()), 140.0f);

  // A second crash counts from the current radius, not from the target.
  s.reset();
  // After 12 frames (0.2 s) the radius is 190, so a second -60 aims at 130, not at 140 − 60 = 80.
  s.change(-60.0f);
  for (int i = 0; i < 12; ++i) s.update(static_cast<float>(FRAME));
  EXPECT_NEAR(s.circle().radius(), 190.0f, 1e-3);
  s.change(-60.0f);
  EXPECT_NEAR(s.circle().targetRadius(), 130.0f, 1e-3);

  // A repair likewise: +50 at radius 100 with target 40 aims at 150.
  s.reset();
  // With a target of 100, 120 frames (2 s) bring the radius down the 100 units to 100. A crash
  // then aims at 40, and a repair of +50 counts from the radius 100, giving 150.
  s.change(-100.0f);
  for (int i = 0; i < 120; ++i) s.update(static_cast<float>(FRAME));
  s.change(-60.0f);
  EXPECT_NEAR(s.circle().targetRadius(), 40.0f, 1e-3);
  s.change(50.0f);
  EXPECT_NEAR(s.circle().targetRadius(), 150.0f, 1e-3);

  s.reset();
  // Here -170 aims at 30, and 300 frames (5 s) are enough to reach it. Another -60 would give -30,
  // but the target is held at 1.
  s.change(-170.0f);
  for (int i = 0; i < 300; ++i) s.update(static_cast<float>(FRAME));
  s.change(-60.0f);
  EXPECT_FLOAT_EQ(s.circle().targetRadius(), 1.0f);
}

TEST_F(ContactTest, TheShieldIsSpentWhenItsRadiusNotItsTargetReaches64) {
  VPXShield& s = shield();
  // The target 50 lies below 64, so the radius crosses 64 after about (200 − 64) / (50/60) ≈ 164
  // frames. SHIELD_SPENT must be posted on the step that crosses it. By then the radius is past 64
  // by less than one step of 50/60, and never earlier. The 1000-tick cap ends the loop if the
  // message never comes.
  s.change(-150.0f);
  // Messages queued by the game's start are cleared so that spentPosted() sees only the shield's.
  eca::clearMessages();
  int ticks = 0;
  auto spentPosted = [] {
    for (const ECAMessage& m : eca::queuedMessages()) {
      if (m.event() == eventForID(VPXEventIDs::SHIELD_SPENT)) return true;
    }
    return false;
  };
  while (!spentPosted() && ticks < 1000) {
    EXPECT_GT(s.circle().radius(), 64.0f);
    s.update(static_cast<float>(FRAME));
    ++ticks;
  }
  EXPECT_LE(s.circle().radius(), 64.0f);
  EXPECT_GT(s.circle().radius(), 64.0f - 50.0f / 60.0f - 1e-3f);
  EXPECT_TRUE(s.isSpent());
  eca::clearMessages();
}

TEST_F(ContactTest, AimingKeepsTheCursorInTheFieldAndShowsTheNextShot) {
  // The first colour given, blue, is the next shot, so the crosshair shows blue. The cursor at
  // (900,-700) is clamped to the field's corner (800,-600). The aim angle and the laser from the
  // centre both use the clamped point.
  setClip(VPXColorIDs::BLUE_ID, VPXColorIDs::RED_ID);
  setMousePosition(EGLVector{900.0f, -700.0f});
  aim();
  EXPECT_EQ(mousePosition(), (EGLVector{800.0f, -600.0f}));
  EXPECT_DOUBLE_EQ(game().aimAngle, std::atan2(-600.0, 800.0));
  std::vector<EGLColor> colors;
  game().crosshairStream->colors(EGLRange{0, 8}, colors);
  for (EGLColor c : colors) EXPECT_EQ(c, EGLColor(0xFF008AFF)) << "blue";
  std::vector<EGLVector> laser;
  game().laserStream->positions(EGLRange{0, 2}, laser);
  EXPECT_EQ(laser, (std::vector<EGLVector>{{0, 0}, {800, -600}}));
}

TEST_F(ContactTest, ReloadingPrefersTheNearestBlobsColour) {
  // Purple at (300,0) and blue at (0,-300) are equally near, and green at 900 is far. Purple wins
  // the tie by being added first. Expected rate: 0.5 for the nearest colour plus 0.5 × 1/4 from
  // the uniform pick, giving 0.625. The tolerance of 0.08 is on 400 reloads.
  addBlob(1, VPXColorIDs::GREEN_ID, SPLVector(0, 900));
  addBlob(1, VPXColorIDs::PURPLE_ID, SPLVector(300, 0));
  addBlob(1, VPXColorIDs::BLUE_ID, SPLVector(0, -300));
  int purple = 0;
  const int reloads = 400;
  for (int i = 0; i < reloads; ++i) {
    emptyClip();
    reload();
    ASSERT_EQ(game().clip.size(), 1u);
    purple += game().clip.back()->color() == VPXColorIDs::PURPLE_ID ? 1 : 0;
  }
  // Half the time the nearest colour (the first on a tie), else any of the four.
  EXPECT_NEAR(purple / double(reloads), 0.5 + 0.5 / 4, 0.08);
  EXPECT_EQ(samplesPlayed().back(), RELOAD_GUN_SAMPLE);
}

}  // namespace
