// The game's own numbers, colours, orders and tables, written out here so that a change to any
// of them in the code shows: every expected value below is typed in, never read from the game.
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "gamefixture.h"

namespace {

// Kept in double so the angle ranges handed to the twin match the game's own double draws exactly,
// as EXPECT_DOUBLE_EQ in expectBlobLooks needs.
constexpr double PI = std::numbers::pi;

class RulesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Every rules test starts in a begun game, so the fixture's field, clip, shield and labels
    // exist before any helper is called.
    beginGame();
    // Drains the samples played by the begin, so a test's next samplesPlayed call returns only
    // what its own actions played.
    samplesPlayed();
  }

  void deliver(std::int32_t eventID) {
    // One posted event and one tick, so the machine has handled the event before the next
    // assertion reads the game.
    post(eventID);
    eca::tick(FRAME);
  }
  // A copy of the game's random tool as it is now: drawing from it in the order the rules fix
  // must give what the game drew.
  std::unique_ptr<RNDTool> twin() {
    // Seeding the game's own tool first puts game and copy in one known state, whatever setup or
    // earlier helpers drew; a twin must be made before the action whose draws it predicts.
    randomTool()->setSeed(4711.0);
    // The test owns the copy through the unique_ptr and frees it when the test ends.
    return std::unique_ptr<RNDTool>(randomTool()->clone());
  }
  static void expectNothingElseDrawn(RNDTool& expected) {
    // One more draw from each side: if the game drew an extra or a missing number, the two
    // sequences are out of step and the values differ.
    EXPECT_EQ(randomTool()->uniform(0.0, 1.0), expected.uniform(0.0, 1.0)) << "the game drew more or less";
  }
  // The six draws of a new blob, in their order: rotation, phase 1, phase 2, speed 1, speed 2,
  // look (the column of its frame; the row is its colour less one).
  static void expectBlobLooks(const VPXBlob& blob, RNDTool& expected) {
    // Each line draws the twin's next number, so these statements must keep the game's order;
    // swapping two of them compares against the wrong draw.
    EXPECT_DOUBLE_EQ(blob.rotation(), expected.uniform(-PI / 4.0, PI / 4.0)) << "rotation";
    EXPECT_DOUBLE_EQ(blob.phase(0), expected.uniform(0.0, 2.0 * PI)) << "phase 1";
    EXPECT_DOUBLE_EQ(blob.phase(1), expected.uniform(0.0, 2.0 * PI)) << "phase 2";
    EXPECT_DOUBLE_EQ(blob.speed(0), expected.uniform(1.0, 3.0)) << "speed 1";
    EXPECT_DOUBLE_EQ(blob.speed(1), expected.uniform(1.0, 3.0)) << "speed 2";
    EXPECT_EQ(blob.sprite()->frameColumn(), expected.uniformInteger(0, 3)) << "look";
    // The row is not drawn: it follows the colour, so a colour ID of 3 gives frame row 2.
    EXPECT_EQ(blob.sprite()->frameRow(), blob.color - 1);
  }
  // Where findFreeSpot lands with the twin's angles: d grows by 10 while a body is closer than
  // the square root of the sum of the squared radii.
  struct Body {
    // A body already on the field that a new spot must keep clear of; the tower is listed as
    // radius 200 at the origin.
    SPLVector position;
    double radius;
  };
  // Each attempt costs one angle draw, so a crowded spot shifts every later expected draw.
  // Example: the first large blob at d 1080, r 80, with only the tower: 1080² is 1166400, far
  // above 200² + 80² = 46400, so the first angle is kept.
  static SPLVector expectedSpot(RNDTool& expected, double d, double r, const std::vector<Body>& bodies) {
    for (;;) {
      const double a = expected.uniform(0.0, 2.0 * PI);
      const SPLVector p(d * std::cos(a), d * std::sin(a));
      bool crowded = false;
      for (const Body& body : bodies) {
        // Compared squared, so no square root is taken: crowded when the squared distance is below
        // the sum of the squared radii.
        if ((p - body.position).squaredLength() < body.radius * body.radius + r * r) crowded = true;
      }
      if (!crowded) return p;
      // d is not reset between attempts, so each crowded try moves the next one 10 further out.
      d += 10.0;
    }
  }
  // The turn is read as atan2 of the first row's two entries of the rotation matrix.
  static double angleOf(const EGLMatrix& rotation) { return std::atan2(rotation.m[0][1], rotation.m[0][0]); }
  // std::remainder maps the difference into [-π, π], so 0.1 and 2π + 0.1 count as the same turn
  // and compare near zero.
  static double sameTurn(double a, double b) { return std::remainder(a - b, 2.0 * PI); }
};

// ---- Colours -------------------------------------------------------------------------------------

TEST_F(RulesTest, TheSixColoursAreTheirARGBValuesOnCrosshairAndExplosions) {
  struct Row {
    const char* holds;
    std::int32_t colorID;
    std::uint32_t argb;
  };
  const std::vector<Row> rows = {
      {"red is 0xFFFE015A", 1, 0xFFFE015A},    {"green is 0xFF90FF00", 2, 0xFF90FF00},
      {"blue is 0xFF008AFF", 3, 0xFF008AFF},   {"purple is 0xFFD200FF", 4, 0xFFD200FF},
      {"yellow is 0xFFFFFF80", 5, 0xFFFFFF80}, {"white is 0xFFFFFFFF", 6, 0xFFFFFFFF},
  };
  // Each colour is checked in three places: the colour table itself, the crosshair, and every
  // explosion model of every size.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    const EGLColor full(row.argb);
    EXPECT_EQ(VPXColorIDs::color(row.colorID), full);
    // Only IDs 1 to 4 go into the clip, as reloads draw shell colours from 1 to 4; yellow and
    // white are checked on explosions only.
    if (row.colorID <= 4) {
      // The crosshair wears the colour of the next shot.
      setClip(row.colorID, 1);
      aim();
      std::vector<EGLColor> crosshair;
      // The crosshair's eight vertices are read after aim() has recoloured them for the shell now
      // at the front.
      game().crosshairStream->colors(EGLRange{0, 8}, crosshair);
      for (EGLColor c : crosshair) EXPECT_EQ(c, full);
    }
    // Every point of an explosion lies between its colour and half of it, channel by channel.
    for (std::int32_t sizeID = 1; sizeID <= 3; ++sizeID) {
      std::vector<EGLColor> points;
      const EGLModel* model = game().explosionModelMatrix[sizeID][row.colorID];
      model->stream()->colors(EGLRange{0, model->stream()->vertexCount()}, points);
      for (EGLColor c : points) {
        // The four channels paired with the full colour's, so one loop checks each against its own
        // bound.
        const std::uint32_t channels[4][2] = {{c.alpha(), full.alpha()},
                                              {c.red(), full.red()},
                                              {c.green(), full.green()},
                                              {c.blue(), full.blue()}};
        for (const auto& [got, whole] : channels) {
          ASSERT_LE(got, whole);
          // The +1 allows one unit of rounding below half. Example: red of 0xFE is 254, half is
          // 127; a point of 126 passes (127 ≥ 127), 125 fails.
          ASSERT_GE(got + 1, whole / 2);
        }
      }
    }
  }
}

TEST_F(RulesTest, LabelsLaserAndScoreWearTheirColours) {
  addBlob(VPXSizeIDs::SMALL_ID, 1, SPLVector(300, 0));
  // A small red blob hit gives a label for points won, read before the next labels push it off the
  // back.
  hitBlob(game().blobs.back().get());
  const EGLColor gain = game().labels.back()->color();
  // A label for zero points, checked below to wear the same red as a loss.
  addPointsLabel(SPLVector(), SPLVector(), 0);
  const EGLColor nothing = game().labels.back()->color();
  addPointsLabel(SPLVector(), SPLVector(), -100);
  const EGLColor loss = game().labels.back()->color();
  std::vector<EGLColor> laser;
  // The laser's two ends are read here, before the events below, with the aim the begin left.
  game().laserStream->colors(EGLRange{0, 2}, laser);
  // Loaded first, so SHIELD_SPENT has a row and puts "Game over" at the back while "Get ready"
  // stays at the front.
  deliver(VPXEventIDs::GET_READY_DONE);
  deliver(VPXEventIDs::SHIELD_SPENT);
  ASSERT_EQ(game().labels.back()->text(), "Game over");

  struct Row {
    const char* holds;
    EGLColor got;
    std::uint32_t argb;
  };
  const std::vector<Row> rows = {
      {"\"Get ready\" is translucent green", game().labels.front()->color(), 0x8000FF00},
      {"\"Game over\" is translucent red", game().labels.back()->color(), 0x80FF0000},
      {"points won are translucent green", gain, 0x8000FF00},
      {"no points are shown red", nothing, 0x80FF0000},
      {"points lost are translucent red", loss, 0x80FF0000},
      {"the score is a pale green", game().scoreLabel->color(), 0x8080FF80},
      {"the laser's first end is translucent red", laser.at(0), 0x80FF0000},
      {"the laser's second end is translucent red", laser.at(1), 0x80FF0000},
      {"the shield's circle is translucent red", game().shield->circle().color(), 0x80FF0000},
  };
  // Guards the row built from labels.front(): had the front not been "Get ready", that row would
  // have checked some other label.
  ASSERT_EQ(game().labels.front()->text(), "Get ready");
  for (const Row& row : rows) EXPECT_EQ(row.got, EGLColor(row.argb)) << row.holds;
}

// ---- Shield and gravity --------------------------------------------------------------------------

TEST_F(RulesTest, ACrashShrinksTheShieldByTheBlobsSize) {
  struct Row {
    const char* holds;
    std::int32_t sizeID;
    float target;
  };
  const std::vector<Row> rows = {
      {"a small blob's crash takes 20 off the radius", 1, 180.0f},
      {"a medium blob's crash takes 40 off the radius", 2, 160.0f},
      {"a large blob's crash takes 60 off the radius", 3, 140.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    // Each row starts from a full 200, so the target tells one crash alone: a large blob's 60
    // leaves 140.
    game().shield->reset();
    VPXBlob* blob = addBlob(row.sizeID, 2, SPLVector(0, 210));
    // The handler is called directly, so the blob's placement at 210 only has to stand near the
    // shield; the step's contact search is not involved.
    overlapHandler(game().shield, blob);
    EXPECT_FALSE(blob->alive);
    EXPECT_FLOAT_EQ(game().shield->circle().targetRadius(), row.target);
    // Only the target moves at once; the drawn radius is still 200 right after the crash.
    EXPECT_FLOAT_EQ(game().shield->circle().radius(), 200.0f) << "the radius follows at its own pace";
  }
}

TEST_F(RulesTest, GravityPullsWithFifteenFromOneToAMillionUnits) {
  const SPLVortex& gravity = *game().gravity;
  EXPECT_EQ(gravity.centre(), SPLVector(0, 0));
  EXPECT_DOUBLE_EQ(gravity.minimumDistance(), 1.0);
  EXPECT_DOUBLE_EQ(gravity.maximumDistance(), 1000000.0);
  struct Row {
    const char* holds;
    SPLVector point;
    SPLVector force;
  };
  // Worked example for the far row: (-30000, 40000) is 50000 out, its unit vector toward the
  // centre is (0.6, -0.8), times 15 gives (9, -12).
  const std::vector<Row> rows = {
      {"near the tower the pull is 15", SPLVector(0, 100), SPLVector(0, -15)},
      {"far out the pull is still 15", SPLVector(-30000, 40000), SPLVector(9, -12)},
      {"at the nearest reach, 1 unit, it pulls", SPLVector(1, 0), SPLVector(-15, 0)},
      {"at the farthest reach, a million units, it pulls", SPLVector(0, -1000000), SPLVector(0, 15)},
      {"closer than 1 unit nothing pulls", SPLVector(0.5, 0), SPLVector(0, 0)},
      {"beyond a million units nothing pulls", SPLVector(1000001, 0), SPLVector(0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    const SPLVector f = gravity.force(row.point);
    EXPECT_NEAR(f.x(), row.force.x(), 1e-9);
    EXPECT_NEAR(f.y(), row.force.y(), 1e-9);
  }
  // Every tick sets the pull again.
  game().gravity->setRadialCoefficients(SPLCoefficients(0, 0, 0, 0));
  frame();
  // A radial c0 of -15 with c1 of 0 is the constant inward 15 that the rows above measured at
  // every reach.
  EXPECT_DOUBLE_EQ(game().gravity->radialCoefficients().c0(), -15.0);
  EXPECT_DOUBLE_EQ(game().gravity->radialCoefficients().c1(), 0.0);
}

// ---- The order of random draws ---------------------------------------------------------------------

TEST_F(RulesTest, ABlobDrawsItsSixLooksInOrder) {
  // The twin is made before the blob is added, so its next six draws are the blob's looks.
  auto expected = twin();
  const VPXBlob* blob = addBlob(VPXSizeIDs::MEDIUM_ID, VPXColorIDs::BLUE_ID, SPLVector(500, 0));
  expectBlobLooks(*blob, *expected);
  expectNothingElseDrawn(*expected);
}

TEST_F(RulesTest, SpawningDrawsTheColourBeforeTheSpot) {
  deleteAllBlobs();
  auto expected = twin();
  spawnBlobs(0.0);
  ASSERT_EQ(game().blobs.size(), 6u) << "weight 42 covers the 40 of game time 0";
  // The tower is the first obstacle; each blob placed is appended below so that the next spot
  // avoids it, as the game does.
  std::vector<Body> bodies = {{SPLVector(0, 0), 200.0}};
  for (const auto& blob : game().blobs) {
    // Per blob the draws run colour, then as many angles as its spot needs, then the six looks,
    // before the next blob starts.
    EXPECT_EQ(blob->color, expected->uniformInteger(0, 3) + 1) << "colour first";
    const SPLVector p = expectedSpot(*expected, 1080.0, 80.0, bodies);
    EXPECT_NEAR(blob->body->position().x(), p.x(), 1e-9) << "then the spot";
    EXPECT_NEAR(blob->body->position().y(), p.y(), 1e-9);
    expectBlobLooks(*blob, *expected);
    bodies.push_back({blob->body->position(), 80.0});
  }
  expectNothingElseDrawn(*expected);
}

TEST_F(RulesTest, AHitBlobSplitsThenExplodesThenSpinsItsLabel) {
  // The blob's own draws happen before the twin, which reseeds the tool, so only the hit's draws
  // are predicted.
  VPXBlob* blob = addBlob(VPXSizeIDs::LARGE_ID, VPXColorIDs::RED_ID, SPLVector(400, 0), SPLVector(0, 30));
  auto expected = twin();
  hitBlob(blob);
  // Three entries: the hit blob, not yet removed, and two new blobs at indices 1 and 2, whose
  // looks come first.
  ASSERT_EQ(game().blobs.size(), 3u);
  expectBlobLooks(*game().blobs[1], *expected);
  expectBlobLooks(*game().blobs[2], *expected);
  ASSERT_EQ(game().explosions.size(), 1u);
  // The explosion stores its angle as a float, so the double draw is narrowed the same way before
  // the exact compare.
  EXPECT_EQ(game().explosions.back()->angle(), static_cast<float>(expected->uniform(0.0, 2.0 * PI)));
  EXPECT_EQ(game().labels.back()->text(), "1000");
  EXPECT_EQ(game().labels.back()->spin(), static_cast<float>(expected->uniform(-2.0, 2.0)));
  expectNothingElseDrawn(*expected);
}

TEST_F(RulesTest, ReloadTakesTheNearestColourThenTossesForARandomOne) {
  auto expected = twin();
  // No blob: a random colour, then the toss.
  deleteAllBlobs();
  for (int i = 0; i < 12; ++i) {
    // Emptied each time so the new shell is the one reload just made, at the back of the clip.
    emptyClip();
    reload();
    std::int32_t c = expected->uniformInteger(0, 3) + 1;
    if (expected->chance(0.5)) c = expected->uniformInteger(0, 3) + 1;
    EXPECT_EQ(game().clip.back()->color(), c) << "reload " << i << " without blobs";
  }
  // Blobs: the nearest one's colour (the first of equals) without a draw, then the toss.
  addBlob(1, VPXColorIDs::GREEN_ID, SPLVector(0, 500));
  addBlob(1, VPXColorIDs::PURPLE_ID, SPLVector(300, 0));
  addBlob(1, VPXColorIDs::BLUE_ID, SPLVector(0, -300));
  // Adding the blobs drew their looks from the tool, so a fresh twin is needed for the reloads
  // that follow.
  expected = twin();
  for (int i = 0; i < 12; ++i) {
    emptyClip();
    reload();
    // With blobs the colour costs no draw; only the toss, and its colour draw on heads, are
    // predicted.
    std::int32_t c = VPXColorIDs::PURPLE_ID;
    if (expected->chance(0.5)) c = expected->uniformInteger(0, 3) + 1;
    EXPECT_EQ(game().clip.back()->color(), c) << "reload " << i << " with blobs";
  }
  expectNothingElseDrawn(*expected);
}

TEST_F(RulesTest, AResetTurnsTheSceneryBeforeItFillsTheClip) {
  auto expected = twin();
  resetGame();
  // The scenery angle is held in a float matrix, hence the wrap-aware compare and the looser
  // tolerance.
  EXPECT_NEAR(sameTurn(angleOf(game().sceneryRotation->matrix()), expected->uniform(0.0, 2.0 * PI)), 0.0,
              1e-5);
  ASSERT_EQ(game().clip.size(), 2u);
  // The two shells' colours are the second and third draws of the reset, in clip order.
  EXPECT_EQ(game().clip[0]->color(), expected->uniformInteger(0, 3) + 1);
  EXPECT_EQ(game().clip[1]->color(), expected->uniformInteger(0, 3) + 1);
  expectNothingElseDrawn(*expected);
}

// ---- One tick ---------------------------------------------------------------------------------------

TEST_F(RulesTest, TheTickWorksThroughItsStepsInOrder) {
  frames(3);  // past the first tick's zero step
  const double dt = game().clock.dt;
  ASSERT_GT(dt, 0.0);
  // The field is emptied before the blob count is taken, so the count below tells whether the
  // tick's dead were removed.
  deleteAllBlobs();
  gameScore().add(5);
  // One tick writes the score label from the score of 5, so the next tick's label shows what stood
  // before it.
  frame();  // the score label shows 5 from now on
  const std::size_t blobs = game().blobs.size();

  // A red bullet already on a red small blob, the cursor moved, the pull taken away.
  addBlob(VPXSizeIDs::SMALL_ID, VPXColorIDs::RED_ID, SPLVector(300, 0));
  // The bullet starts 15 short of the blob's centre, already touching it, so the contact happens
  // in the very next tick.
  addBullet(VPXColorIDs::RED_ID, SPLVector(285, 0), SPLVector(1000, 0));
  setMousePosition(EGLVector{0.0f, -300.0f});
  // The pull is zeroed here so the tick's own restoring of -15 can be seen below.
  game().gravity->setRadialCoefficients(SPLCoefficients(0, 0, 0, 0));
  frame();

  // The score label was written before the contacts of the tick added the blob's points.
  EXPECT_EQ(gameScore().value(), 105);
  // Still 5: the label was written in this tick before its contacts added the 100.
  EXPECT_EQ(game().scoreLabel->text(), "5");
  // Labels and explosions born in the contacts age in the same tick (they advance after them).
  ASSERT_FALSE(game().labels.empty());
  EXPECT_EQ(game().labels.back()->text(), "100");
  // The game reads its clock in whole microseconds (what a kept game records), so a tick of 1/60 s
  // is 16667 us.
  EXPECT_NEAR(game().labels.back()->age(), dt, 1e-6);
  ASSERT_EQ(game().explosions.size(), 2u);
  EXPECT_NEAR(game().explosions.back()->age(), dt, 1e-6);
  // The shield and the clip turn to this tick's aim.
  EXPECT_FLOAT_EQ(game().shield->circle().angle(), static_cast<float>(-PI / 2.0));
  EXPECT_NEAR(sameTurn(angleOf(game().clipRotation->matrix()), -PI / 2.0), 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(game().gravity->radialCoefficients().c0(), -15.0);
  // The upkeep after the tick removed the dead; the bullet and blob are gone in the same frame.
  EXPECT_EQ(game().blobs.size(), blobs);
  EXPECT_TRUE(game().bullets.empty());
  frame();
  // One frame later the label catches up with the score.
  EXPECT_EQ(game().scoreLabel->text(), "105");
}

TEST_F(RulesTest, ATickSpawnsPillsBeforeBlobsAtTheTimeBeforeTheClockMoves) {
  frames(3);
  // 19.4999 is second 19: no pill. The clock moves only after the spawning, so 19.4999 + dt (second
  // 20) does not count yet.
  deleteAllBlobs();
  // The second is taken to the nearest whole: 19.4999 gives 19 while 19.6 below gives 20.
  game().clock.time = 19.4999;
  // The pill timer is zeroed, as in the schedule test, before a spawn is expected.
  game().gameTimer->time = 0.0;
  frame();
  EXPECT_TRUE(game().pills.empty());

  deleteAllBlobs();
  // From the schedule, second 20 is a multiple of 20 inside 1's and 41's spans, and not a multiple
  // of 30 for rows 17, 18, 25, 57 and 58.
  game().clock.time = 19.6;  // second 20: pills 1 and 41
  game().gameTimer->time = 0.0;
  auto expected = twin();
  frame();
  std::vector<Body> bodies = {{SPLVector(0, 0), 200.0}};
  ASSERT_EQ(game().pills.size(), 2u);
  EXPECT_EQ(game().pills[0]->effectID(), 1);
  EXPECT_EQ(game().pills[1]->effectID(), 41);
  for (const auto& pill : game().pills) {
    // Pills are placed with radius 16 starting at 1016 out, each listed so the next pill and the
    // blobs avoid it.
    const SPLVector p = expectedSpot(*expected, 1016.0, 16.0, bodies);
    EXPECT_NEAR(pill->body->position().x(), p.x(), 1e-6);
    EXPECT_NEAR(pill->body->position().y(), p.y(), 1e-6);
    bodies.push_back({p, 16.0});
  }
  // Then the blobs for the threat of 60 (nine large ones), born unmoved: the wobble ran first.
  ASSERT_EQ(game().blobs.size(), 9u);
  for (const auto& blob : game().blobs) {
    // The blobs' draws follow the pills' on the same twin, which is what shows that pills spawn
    // first.
    EXPECT_EQ(blob->color, expected->uniformInteger(0, 3) + 1);
    const SPLVector p = expectedSpot(*expected, 1080.0, 80.0, bodies);
    EXPECT_NEAR(blob->body->position().x(), p.x(), 1e-6);
    expectBlobLooks(*blob, *expected);
    bodies.push_back({p, 80.0});
  }
}

TEST(GameClock, MeansTheLastSixtyFramesAndCountsAtMostATenth) {
  struct Row {
    const char* holds;
    std::vector<double> frames;  // seconds between updates
    double dt;
    double time;
  };
  // One slow frame of 0.1 followed by sixty of 0.01: sixty-one intervals in all.
  std::vector<double> slowThenSixty = {0.1};
  for (int i = 0; i < 60; ++i) slowThenSixty.push_back(0.01);
  // Sixty intervals, so the slow one is still kept: dt is (0.1 + 0.59) / 60, about 0.0115.
  std::vector<double> slowThenFiftyNine(slowThenSixty.begin(), slowThenSixty.end() - 1);
  // Time adds each update's dt: for the two-frame row the first step is 0.01 and the second is the
  // mean 0.02, so time is 0.03, not 0.04.
  const std::vector<Row> rows = {
      {"a slow frame counts 0.1", {0.5}, 0.1, 0.1},
      {"a frame of exactly 0.1 counts in full", {0.1}, 0.1, 0.1},
      {"two frames step by their mean", {0.01, 0.03}, 0.02, 0.03},
      {"sixty frames all count", slowThenFiftyNine, (0.1 + 59 * 0.01) / 60, -1},
      {"the sixty-first frame pushes out the first", slowThenSixty, 0.01, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    VPXGameClock clock;
    double now = 100.0;
    // A start of 100 rather than 0 shows that only the differences between update times count.
    clock.reset(now);
    for (double f : row.frames) clock.update(now += f);
    EXPECT_NEAR(clock.dt, row.dt, 1e-12);
    // A negative time marks a row whose running time is not checked.
    if (row.time >= 0) {
      EXPECT_NEAR(clock.time, row.time, 1e-12);
    }
    EXPECT_LE(clock.history.size(), 60u);
  }
}

// ---- The pill schedule and the pills' effects -----------------------------------------------------

TEST_F(RulesTest, EveryRowOfThePillScheduleGivesItsPillsAtItsSeconds) {
  struct Row {
    std::int32_t effectID;
    int start;
    int end;  // -1: none
    int period;
  };
  // effect, first second, end (not included), every so many seconds
  const std::vector<Row> schedule = {
      {1, 5, 60, 20},     {2, 60, 120, 20},   {3, 120, 120, 20},  {4, 120, 180, 20},  {5, 180, 240, 20},
      {6, 240, 300, 20},  {7, 300, 360, 20},  {8, 360, 420, 20},  {9, 480, 540, 20},  {10, 540, 600, 20},
      {11, 600, 660, 20}, {12, 660, 720, 20}, {13, 720, 780, 20}, {14, 780, 840, 20}, {15, 840, 900, 20},
      {16, 900, -1, 20},  {17, 15, -1, 30},   {18, 20, -1, 30},   {25, 10, -1, 30},   {26, 60, -1, 60},
      {41, 15, 60, 20},   {42, 60, 120, 20},  {43, 120, 120, 20}, {44, 120, 180, 20}, {45, 180, 240, 20},
      {46, 240, 300, 20}, {47, 300, 360, 20}, {48, 360, 420, 20}, {49, 480, 540, 20}, {50, 540, 600, 20},
      {51, 600, 660, 20}, {52, 660, 720, 20}, {53, 720, 780, 20}, {54, 780, 840, 20}, {55, 840, 900, 20},
      {56, 900, -1, 20},  {57, 30, -1, 30},   {58, 25, -1, 30},
  };
  // A guard that no row was lost or added while editing the written-out table.
  ASSERT_EQ(schedule.size(), 38u);
  // Worked example: at second 60 the due rows are 2, 17, 18, 25, 26, 42, 57 and 58 in that order;
  // 1 and 41 end at 60 and are excluded.
  for (int second = 0; second <= 1000; ++second) {
    std::vector<std::int32_t> due;
    for (const Row& row : schedule) {
      if (second < row.start) continue;
      if (row.end >= 0 && second >= row.end) continue;
      // A multiple of the period counts however far past the start, so row 17 first gives a pill
      // at 30, not at 15 + 30.
      if (second % row.period != 0) continue;
      due.push_back(row.effectID);
    }
    // The timer is zeroed before each second, as the pills of one second are expected regardless
    // of earlier spawns.
    game().gameTimer->time = 0.0;
    spawnPills(second);
    std::vector<std::int32_t> got;
    for (const auto& pill : game().pills) got.push_back(pill->effectID());
    ASSERT_EQ(got, due) << "second " << second << ": the rows' pills in the rows' order";
    // Cleared so the next second's list holds only that second's pills.
    deleteAllPills();
  }
}

TEST_F(RulesTest, EachEffectRangeEndsWhereItShould) {
  struct Row {
    const char* holds;
    std::int32_t effectID;
    std::int32_t colorID;  // the pill's colour
    std::int32_t score;
    float shieldTarget;  // from 200
    double factor;       // on blobs' and pills' velocities
    bool blobsGone;
  };
  const std::vector<Row> rows = {
      {"1 gives 100 points", 1, 2, 100, 200, 1, false},
      {"2 starts the thousands", 2, 2, 1000, 200, 1, false},
      {"16 ends them at 15000", 16, 2, 15000, 200, 1, false},
      {"17 repairs the shield by 50", 17, 2, 0, 250, 1, false},
      {"18 slows everything to a quarter", 18, 2, 0, 200, 0.25, false},
      {"19 starts the harmless greens", 19, 2, 0, 200, 1, false},
      {"24 is the last green and harmless", 24, 2, 0, 200, 1, false},
      {"25, the first yellow, turns everything back", 25, 5, 0, 200, -1, false},
      {"26 destroys every blob for its points", 26, 5, 1000 + 100, 200, 1, true},
      {"27 starts the harmless yellows", 27, 5, 0, 200, 1, false},
      {"40 is the last yellow and harmless", 40, 5, 0, 200, 1, false},
      {"41, the first red, costs 100", 41, 1, -100, 200, 1, false},
      {"42 starts the lost thousands", 42, 1, -1000, 200, 1, false},
      {"56 ends them at -15000", 56, 1, -15000, 200, 1, false},
      {"57 damages the shield by 50", 57, 1, 0, 150, 1, false},
      {"58 speeds everything up by 1.75", 58, 1, 0, 200, 1.75, false},
      {"59 starts the harmless reds", 59, 1, 0, 200, 1, false},
      {"64 is the last pill and harmless", 64, 1, 0, 200, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    // Each effect is applied to a freshly reset game, so the score starts at 0 and the shield
    // target at 200.
    resetGame();
    // A large and a small blob, another pill and a bullet, each moving, so the effect on every
    // kind of velocity can be read.
    VPXBlob* large = addBlob(3, 1, SPLVector(600, 0), SPLVector(-8, 0));
    VPXBlob* small = addBlob(1, 2, SPLVector(-600, 0), SPLVector(0, 4));
    VPXPill* other = addPill(20, SPLVector(0, -500), SPLVector(2, 0));
    VPXBullet* bullet = addBullet(3, SPLVector(0, 300), SPLVector(0, 1000));
    VPXPill* pill = addPill(row.effectID, SPLVector(0, 500), SPLVector(0, -6));
    EXPECT_EQ(pill->color, row.colorID);
    // Pills lie eight to a row in their sheet: effect 26 gives column 25 % 8 = 1 and row 25 / 8 =
    // 3.
    EXPECT_EQ(pill->sprite()->frameColumn(), (row.effectID - 1) % 8);
    EXPECT_EQ(pill->sprite()->frameRow(), (row.effectID - 1) / 8);
    pillEffect(pill);
    // For 26 the score is the two destroyed blobs' points: 1000 for the large and 100 for the
    // small one.
    EXPECT_EQ(gameScore().value(), row.score);
    EXPECT_FLOAT_EQ(game().shield->circle().targetRadius(), row.shieldTarget);
    // A factor of -1 reverses each velocity: the other pill's x of 2 becomes -2.
    EXPECT_NEAR(other->body->velocity().x(), 2 * row.factor, 1e-9);
    EXPECT_NEAR(pill->body->velocity().y(), -6 * row.factor, 1e-9);
    EXPECT_NEAR(bullet->body->velocity().y(), 1000, 1e-9) << "bullets keep their speed";
    EXPECT_EQ(!large->alive && !small->alive, row.blobsGone);
    // Destroyed blobs' velocities are not checked.
    if (!row.blobsGone) {
      EXPECT_NEAR(large->body->velocity().x(), -8 * row.factor, 1e-9);
      EXPECT_NEAR(small->body->velocity().y(), 4 * row.factor, 1e-9);
    }
  }
}

// ---- Bounces ------------------------------------------------------------------------------------------

TEST_F(RulesTest, BouncesSoundByTheKindsOfThePairAndTheAngleBetweenTheirCourses) {
  struct Row {
    const char* holds;
    std::int32_t a;  // 2 blob, 4 pill
    std::int32_t b;
    SPLVector u;
    SPLVector v;
    std::vector<int> samples;
  };
  // The cut between sounding and silent courses lies between 44 and 46 degrees apart.
  const SPLVector along(10, 0);
  const SPLVector at46(10 * std::cos(46 * PI / 180), 10 * std::sin(46 * PI / 180));
  const SPLVector at44(10 * std::cos(44 * PI / 180), 10 * std::sin(44 * PI / 180));
  const std::vector<Row> rows = {
      {"two pills play sample 1", 4, 4, along, at46, {1}},
      {"a pill and a blob play sample 2", 4, 2, along, at46, {2}},
      {"a blob and a pill play sample 2", 2, 4, along, at46, {2}},
      {"two blobs play sample 3", 2, 2, along, at46, {3}},
      {"courses 44 degrees apart are silent", 2, 2, along, at44, {}},
      {"opposite courses sound", 4, 4, along, SPLVector(-3, 0), {1}},
      {"a product of speeds of 0.00001 still sounds", 2, 2, SPLVector(0.00001, 0), SPLVector(0, 1), {3}},
      {"a product of speeds below 0.00001 is silent", 2, 2, SPLVector(0.0000099, 0), SPLVector(0, 1), {}},
      {"a pill at rest is silent", 4, 2, SPLVector(0, 0), along, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.holds);
    auto make = [&](std::int32_t kind, SPLVector p, SPLVector v) -> VPXObject* {
      // Kind 4 makes a pill; every other kind makes a small red blob.
      if (kind == VPXObjectIDs::PILL_ID) return addPill(20, p, v);
      return addBlob(1, 1, p, v);
    };
    VPXObject* a = make(row.a, SPLVector(400, 0), row.u);
    VPXObject* b = make(row.b, SPLVector(-400, 0), row.v);
    // Drained so that only the bounce's samples are compared.
    samplesPlayed();
    collisionHandler(a, b);
    EXPECT_EQ(samplesPlayed(), row.samples);
    // A bounce only sounds; both objects live on.
    EXPECT_TRUE(a->alive && b->alive);
  }
}

// ---- Reset ---------------------------------------------------------------------------------------------

TEST_F(RulesTest, AResetClearsThePillTimerTheGunsTurnAndTheLaser) {
  setMousePosition(EGLVector{-400.0f, 250.0f});
  // A few frames with the cursor moved turn the clip and lay out the laser, so the reset has
  // something to clear.
  frames(5);
  // Set to a nonzero value so the zero after the reset comes from the reset.
  game().gameTimer->time = 57.0;
  std::vector<EGLVector> laser;
  game().laserStream->positions(EGLRange{0, 2}, laser);
  ASSERT_NE(laser[1], (EGLVector{0, 0}));
  ASSERT_FALSE(game().clipRotation->matrix() == EGLMatrix::identity());
  resetGame();
  EXPECT_EQ(game().gameTimer->time, 0.0);
  EXPECT_TRUE(game().clipRotation->matrix() == EGLMatrix::rotationZ(0.0f));
  game().laserStream->positions(EGLRange{0, 2}, laser);
  EXPECT_EQ(laser, (std::vector<EGLVector>{{0, 0}, {0, 0}}));
  // The reset puts the cursor straight above the tower at (0, 300), which is why the shield faces
  // π/2.
  EXPECT_EQ(mousePosition(), (EGLVector{0.0f, 300.0f}));
  // The shield turns with that aim to π/2, while the clip's rotation is back to zero.
  EXPECT_FLOAT_EQ(game().shield->circle().angle(), static_cast<float>(PI / 2.0));
}

}  // namespace
