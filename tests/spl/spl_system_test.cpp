/*
 * Tests SPLSystem as a whole. A system owns copies of the shapes and vortices added to it. Each
 * step resets every force, adds drag and vortex forces and integrates. It then groups shapes into
 * clusters by sweeping x and y in turn and tests the pairs inside each cluster. Overlapping solid
 * pairs are pushed apart, bounced and listed as collisions; a pair with a non-solid member is only
 * listed as an overlap. The lists grow with each step until the outermost endFrame. The fixture
 * gives each test a fresh system and removes whatever is left before destroying it.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "spltest.h"

namespace {

using spltest::sphere;

class SPLSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { system = createSystem(); }
  // Removes the last entry each time until the list is empty, shapes first, then vortices.
  void TearDown() override {
    while (!system->shapes().empty()) system->removeShape(system->shapes().back());
    while (!system->vortices().empty()) system->removeVortex(system->vortices().back());
    destroySystem(system);
  }
  // Adds a sphere built by the shared helper and returns the system's own copy of it.
  SPLShape* add(SPLVector position, int solidity = SPLShape::SOLID, double radius = 10.0) {
    return system->addShape(sphere(position, radius, solidity));
  }
  // Turns a braced list into a vector, so that it compares directly with collisions() and
  // overlaps().
  std::vector<SPLPair> pairs(std::initializer_list<SPLPair> list) { return list; }

  SPLSystem* system = nullptr;
};

// The two solid spheres of the worked example: radius 10 at (0, 0) and (15, 0), masses 1 and
// 3, the first moving at (4, 0). A step of no time leaves only the contact to act.
TEST_F(SPLSystemTest, SolidPairIsPushedApartAndBounced) {
  SPLShape* a =
      system->addShape(sphere(SPLVector(0.0, 0.0), 10.0, SPLShape::SOLID, 1.0, SPLVector(4.0, 0.0)));
  SPLShape* b = system->addShape(sphere(SPLVector(15.0, 0.0), 10.0, SPLShape::SOLID, 3.0));
  // The overlap is 20 - 15 = 5, and each body moves 2.5 whatever its mass. Along the normal, the
  // exchange is elastic: a gets ((1 - 3) × 4)/4 = -2, and b gets (2 × 1 × 4)/4 = 2.
  system->step(0.0);
  EXPECT_EQ(a->position(), SPLVector(-2.5, 0.0));
  EXPECT_EQ(b->position(), SPLVector(17.5, 0.0));
  EXPECT_EQ(a->velocity(), SPLVector(-2.0, 0.0));
  EXPECT_EQ(b->velocity(), SPLVector(2.0, 0.0));
  EXPECT_EQ(system->collisions(), pairs({{a, b}}));
  EXPECT_TRUE(system->overlaps().empty());
  // Momentum along the normal is kept: 1 x 4 before, 1 x -2 + 3 x 2 after.
  EXPECT_EQ(a->mass() * a->velocity().x() + b->mass() * b->velocity().x(), 4.0);
}

// Overlapping spheres that already move apart are still bounced: the exchange along the normal
// does not look at the direction of approach, so here it turns them towards each other again.
// The tangential components stay and momentum is kept.
TEST_F(SPLSystemTest, SeparatingPairIsBouncedAllTheSame) {
  SPLShape* a =
      system->addShape(sphere(SPLVector(0.0, 0.0), 10.0, SPLShape::SOLID, 1.0, SPLVector(-4.0, 1.0)));
  SPLShape* b =
      system->addShape(sphere(SPLVector(15.0, 0.0), 10.0, SPLShape::SOLID, 3.0, SPLVector(2.0, -1.0)));
  // Along x: a gets ((1 - 3)(-4) + 2 × 3 × 2)/4 = 5, and b gets ((3 - 1) × 2 + 2 × 1 × (-4))/4 =
  // -1. The y parts, 1 and -1, stay.
  system->step(0.0);
  EXPECT_EQ(a->position(), SPLVector(-2.5, 0.0));
  EXPECT_EQ(b->position(), SPLVector(17.5, 0.0));
  EXPECT_EQ(a->velocity(), SPLVector(5.0, 1.0));
  EXPECT_EQ(b->velocity(), SPLVector(-1.0, -1.0));
  EXPECT_EQ(system->collisions(), pairs({{a, b}}));
}

TEST_F(SPLSystemTest, PairWithANonSolidShapeIsOnlyReported) {
  const int solid = SPLShape::SOLID;
  const int ghost = SPLShape::NON_SOLID;
  // Each case has at least one non-solid member.
  const int cases[][2] = {{ghost, solid}, {solid, ghost}, {ghost, ghost}};
  for (const auto& c : cases) {
    SPLShape* a = system->addShape(sphere(SPLVector(0.0, 0.0), 10.0, c[0], 1.0, SPLVector(4.0, 0.0)));
    SPLShape* b = system->addShape(sphere(SPLVector(15.0, 0.0), 10.0, c[1], 3.0));
    system->step(0.0);
    EXPECT_EQ(a->position(), SPLVector(0.0, 0.0));
    EXPECT_EQ(b->position(), SPLVector(15.0, 0.0));
    EXPECT_EQ(a->velocity(), SPLVector(4.0, 0.0));
    EXPECT_EQ(system->overlaps(), pairs({{a, b}}));
    EXPECT_TRUE(system->collisions().empty());
    // Both shapes are removed, so the next case starts with an empty system.
    system->removeShape(a);
    system->removeShape(b);
  }
}

// Centres 20 apart with radii 10 only touch. Only a distance below the sum of the radii counts as
// a contact, so the next-lower double below makes one.
TEST_F(SPLSystemTest, TouchingIsNotAContact) {
  SPLShape* a = add(SPLVector(0.0, 0.0));
  SPLShape* b = add(SPLVector(20.0, 0.0));
  system->step(0.0);
  EXPECT_TRUE(system->collisions().empty());
  EXPECT_EQ(b->position(), SPLVector(20.0, 0.0));

  b->setPosition(SPLVector(std::nextafter(20.0, 0.0), 0.0));
  system->step(0.0);
  EXPECT_EQ(system->collisions(), pairs({{a, b}}));
}

// The shapes are added out of order. The cluster lists them by position along x, and a and c, 30
// apart, are joined only through b.
TEST_F(SPLSystemTest, ThreeInALineFormOneClusterAndOnlyNeighboursMeet) {
  SPLShape* a = add(SPLVector(0.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* c = add(SPLVector(30.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* b = add(SPLVector(15.0, 0.0), SPLShape::NON_SOLID);
  const auto found = system->clusters(system->shapes(), SPLSystem::X_AXIS);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (std::vector<SPLShape*>{a, b, c}));
  system->step(0.0);
  // Only overlapping pairs are tested inside the cluster, so a and c are not reported.
  EXPECT_EQ(system->overlaps(), pairs({{a, b}, {b, c}}));
}

// The extents overlap on x (5 apart) but are 100 apart on y, so each split leaves single shapes,
// and a single shape forms no cluster.
TEST_F(SPLSystemTest, OverlapOnOneAxisOnlyIsNeverTested) {
  add(SPLVector(0.0, 0.0));
  add(SPLVector(5.0, 100.0));
  EXPECT_TRUE(system->clusters(system->shapes(), SPLSystem::X_AXIS).empty());
  EXPECT_TRUE(system->clusters(system->shapes(), SPLSystem::Y_AXIS).empty());
  system->step(0.0);
  EXPECT_TRUE(system->collisions().empty());
}

// All the spheres have radius 10.
TEST_F(SPLSystemTest, ClustersSplitAlternatelyOnBothAxes) {
  // One column in x, which y splits into two pairs and a loner; a pair far to the right.
  SPLShape* top1 = add(SPLVector(0.0, 500.0));
  SPLShape* top2 = add(SPLVector(8.0, 515.0));
  SPLShape* bottom1 = add(SPLVector(4.0, 0.0));
  SPLShape* bottom2 = add(SPLVector(-5.0, 12.0));
  // The loner at y = 250 drops out when the column is split on y.
  add(SPLVector(2.0, 250.0));
  SPLShape* right1 = add(SPLVector(1000.0, 0.0));
  SPLShape* right2 = add(SPLVector(1000.0, 19.0));
  const auto found = system->clusters(system->shapes(), SPLSystem::X_AXIS);
  ASSERT_EQ(found.size(), 3u);
  // The order follows the sweeps: the lower pair of the column, then the upper pair, then the
  // group further along x. Within a cluster, shapes come in order of their lower y edge.
  EXPECT_EQ(found[0], (std::vector<SPLShape*>{bottom1, bottom2}));
  EXPECT_EQ(found[1], (std::vector<SPLShape*>{top1, top2}));
  EXPECT_EQ(found[2], (std::vector<SPLShape*>{right1, right2}));
}

TEST_F(SPLSystemTest, SpheresOnOneCentreArePartedAlongX) {
  SPLShape* a =
      system->addShape(sphere(SPLVector(5.0, 5.0), 10.0, SPLShape::SOLID, 1.0, SPLVector(1.0, 2.0)));
  SPLShape* b = system->addShape(sphere(SPLVector(5.0, 5.0), 10.0, SPLShape::SOLID, 1.0));
  // Equal centres give no normal, so the spheres are parted along x by 10 each, the full overlap
  // of 20 split in two.
  system->step(0.0);
  ASSERT_EQ(system->collisions().size(), 1u);
  const SPLPair& pair = system->collisions()[0];
  EXPECT_EQ(pair.first()->position(), SPLVector(-5.0, 5.0));
  EXPECT_EQ(pair.second()->position(), SPLVector(15.0, 5.0));
  // Equal masses swap their x velocities; y is across the normal and stays.
  EXPECT_EQ(a->velocity().y(), 2.0);
  // Which body gets the 1 and which the 0 is not fixed, so only their sum and product are checked.
  EXPECT_EQ(a->velocity().x() + b->velocity().x(), 1.0);
  EXPECT_EQ(a->velocity().x() * b->velocity().x(), 0.0);
}

// A sphere that claims another class, or reports edges of another kind (0: its own edges).
class OddSphere : public SPLSphere {
 public:
  // A solid sphere of radius 10 and mass 1, at rest at the given position.
  OddSphere(SPLVector position, int shapeClass, int edgeKind)
      : SPLSphere(10.0, 1.0, SOLID, 0.0, position, SPLVector(), SPLVector(), 0.0, nullptr),
        mClass(shapeClass),
        mEdgeKind(edgeKind) {}
  // Clones are OddSpheres too, so every copy keeps the odd class and edge kind.
  SPLShape* clone() const override { return new OddSphere(position(), mClass, mEdgeKind); }
  int shapeClass() const override { return mClass; }
  // Returns a reference to an edge rebuilt in the mutable member, so it outlives the call. Each
  // call overwrites it, so an earlier reference reads the latest edge.
  const SPLEdge& edge(int number) const override {
    const SPLEdge& real = SPLSphere::edge(number);
    if (mEdgeKind == 0) return real;
    mEdge = SPLEdge(mEdgeKind, real.owner(), real.value());
    return mEdge;
  }

 private:
  int mClass;
  int mEdgeKind;
  mutable SPLEdge mEdge;
};

TEST_F(SPLSystemTest, Errors) {
  add(SPLVector(0.0, 0.0));
  // A single shape forms no cluster, so the axis is never looked at.
  EXPECT_TRUE(system->clusters(system->shapes(), 3).empty());
  add(SPLVector(100.0, 0.0));
  // With two shapes the axis is read, and both 3 and 0 are refused.
  EXPECT_STREQ(caughtException([&] { system->clusters(system->shapes(), 3); }).description(),
               "Unknown axis.");
  EXPECT_STREQ(caughtException([&] { system->clusters(system->shapes(), 0); }).description(),
               "Unknown axis.");

  // An edge kind of NO_EDGE stops the step with an error.
  SPLShape* odd = system->addShape(OddSphere(SPLVector(5.0, 0.0), SPLShape::SPHERE_CLASS, SPLEdge::NO_EDGE));
  EXPECT_STREQ(caughtException([&] { system->step(0.0); }).description(), "Unknoen edge type.");
  system->removeShape(odd);

  // Another class is only refused when it meets something.
  odd = system->addShape(OddSphere(SPLVector(50.0, 300.0), SPLShape::BOX_CLASS, 0));
  EXPECT_NO_THROW(system->step(0.0));
  odd->setPosition(SPLVector(5.0, 0.0));
  EXPECT_STREQ(caughtException([&] { system->step(0.0); }).description(), "Unknown Shape.");
}

// The library is spread over several files (shapes, system, broad phase); its reports all name
// it the same way, with the title that tells an error from a broken assertion.
TEST_F(SPLSystemTest, EveryFailureReportNamesTheLibrary) {
  SPLShape* first = add(SPLVector(0.0, 0.0));
  add(SPLVector(100.0, 0.0));
  SPLSphere stranger = sphere(SPLVector());
  struct Case {
    const char* title;
    const char* text;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {"Error", "Sheres have no width.", [&] { first->width(); }},
      {"Error", "Unknown axis.", [&] { system->clusters(system->shapes(), 3); }},
      {"Assertion failure", "\"Shape belongs to the system.\" && found",
       [&] { system->removeShape(&stranger); }},
  };
  for (const Case& c : cases) {
    const DBGException e = caughtException(c.raise);
    EXPECT_STREQ(e.title(), c.title) << c.text;
    EXPECT_STREQ(e.description(), c.text);
    EXPECT_STREQ(e.file(), "spl") << c.text;
  }
}

// a and b overlap and are non-solid. The mover is far off, so it only shows how much time passed.
TEST_F(SPLSystemTest, StepManyListsAPairOncePerStepUntilTheFrameEnds) {
  SPLShape* a = add(SPLVector(0.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* b = add(SPLVector(5.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* mover =
      system->addShape(sphere(SPLVector(500.0, 0.0), 1.0, SPLShape::SOLID, 1.0, SPLVector(1.0, 0.0)));
  system->beginFrame();
  system->stepMany(0.05, 5);
  // The 0.05 s frame is split into 5 steps, and each step lists the overlapping pair again.
  EXPECT_EQ(system->overlaps(), pairs({{a, b}, {a, b}, {a, b}, {a, b}, {a, b}}));
  EXPECT_DOUBLE_EQ(system->time(), 0.05);
  // At speed 1, the mover goes 0.05 in the 0.05 s that passed.
  EXPECT_DOUBLE_EQ(mover->position().x(), 500.05);
  system->endFrame();
  EXPECT_TRUE(system->overlaps().empty());

  // Zero steps leave the time and the lists as they were.
  system->stepMany(1.0, 0);  // no steps at all
  EXPECT_DOUBLE_EQ(system->time(), 0.05);
  EXPECT_TRUE(system->overlaps().empty());
}

TEST_F(SPLSystemTest, NestedFramesEmptyTheListsOnlyAtTheOutermostEnd) {
  SPLShape* a = add(SPLVector(0.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* b = add(SPLVector(5.0, 0.0), SPLShape::NON_SOLID);
  system->beginFrame();
  system->beginFrame();
  system->step(0.01);
  // The inner end only lowers the nesting, so the pair stays listed.
  system->endFrame();
  EXPECT_EQ(system->frameNesting(), 1);
  EXPECT_EQ(system->overlaps(), pairs({{a, b}}));
  system->step(0.01);
  EXPECT_EQ(system->overlaps().size(), 2u);
  system->endFrame();
  EXPECT_EQ(system->frameNesting(), 0);
  EXPECT_TRUE(system->overlaps().empty());
  // One end too many fails the assertion and leaves the nesting at 0.
  EXPECT_STREQ(caughtException([&] { system->endFrame(); }).description(),
               "\"Frame was begun.\" && (0 < mFrameNesting)");
  EXPECT_EQ(system->frameNesting(), 0);
}

TEST_F(SPLSystemTest, StepResetsForceThenAddsDragAndVorticesThenIntegrates) {
  // Radius 1, mass 2, friction 0.5, at (10, 0), moving at (4, 0). The vortex pulls with a constant
  // 6 from distance 1 to 100, and the body sits at 10.
  SPLShape* s = system->addShape(SPLSphere(1.0, 2.0, SPLShape::SOLID, 0.5, SPLVector(10.0, 0.0),
                                           SPLVector(4.0, 0.0), SPLVector(), 0.0, nullptr));
  system->addVortex(
      SPLVortex(SPLVector(), SPLCoefficients(-6.0, 0.0, 0.0, 0.0), SPLCoefficients(), 1.0, 100.0));
  s->setForce(SPLVector(100.0, 100.0));  // wiped by the step
  system->step(0.5);
  // force = -0.5 x (4, 0) + (-6, 0); acceleration (-4, 0) over 0.5 s.
  EXPECT_EQ(s->force(), SPLVector(-8.0, 0.0));
  EXPECT_EQ(s->velocity(), SPLVector(2.0, 0.0));
  // 10 + 4 × 0.5 - 0.5 × 4 × 0.25 = 11.5.
  EXPECT_EQ(s->position(), SPLVector(11.5, 0.0));
  EXPECT_EQ(system->time(), 0.5);
}

TEST_F(SPLSystemTest, ShapesAndVorticesAreCopiesOwnedByTheSystem) {
  // The clock stands at 0.25 when the shape is added. The system's copy takes that as its creation
  // time, while the caller's sphere keeps 0.
  system->step(0.25);
  const SPLSphere mine = sphere(SPLVector(0.0, 0.0), 10.0, SPLShape::SOLID, 1.0, SPLVector(8.0, 0.0));
  SPLShape* ours = system->addShape(mine);
  EXPECT_NE(ours, &mine);
  EXPECT_EQ(ours->creationTime(), 0.25);
  EXPECT_EQ(mine.creationTime(), 0.0);
  const SPLVortex pull(SPLVector(), SPLCoefficients(-1.0, 0.0, 0.0, 0.0), SPLCoefficients(), 1.0, 100.0);
  SPLVortex* vortex = system->addVortex(pull);
  EXPECT_NE(vortex, &pull);
  system->step(1.0);
  EXPECT_EQ(mine.position(), SPLVector(0.0, 0.0));
  EXPECT_NE(ours->position(), SPLVector(0.0, 0.0));

  // const_cast only lets the call compile. A pointer the system did not return fails the ownership
  // assertion.
  EXPECT_STREQ(caughtException([&] { system->removeShape(const_cast<SPLSphere*>(&mine)); }).description(),
               "\"Shape belongs to the system.\" && found");
  EXPECT_STREQ(caughtException([&] { system->removeVortex(const_cast<SPLVortex*>(&pull)); }).description(),
               "\"Vortex belongs to the system.\" && found");
  system->removeVortex(vortex);
  EXPECT_TRUE(system->vortices().empty());
}

TEST_F(SPLSystemTest, RemovingAShapeDropsThePairsThatNameIt) {
  SPLShape* a = add(SPLVector(0.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* b = add(SPLVector(5.0, 0.0), SPLShape::NON_SOLID);
  SPLShape* c = add(SPLVector(300.0, 0.0));
  SPLShape* d = add(SPLVector(305.0, 0.0));
  system->beginFrame();
  system->step(0.0);
  EXPECT_EQ(system->overlaps().size(), 1u);
  EXPECT_EQ(system->collisions().size(), 1u);
  // Removing a shape in the middle of a frame drops at once every listed pair that names it.
  system->removeShape(b);
  system->removeShape(d);
  EXPECT_TRUE(system->overlaps().empty());
  EXPECT_TRUE(system->collisions().empty());
  system->endFrame();
  EXPECT_EQ(system->shapes().size(), 2u);
  EXPECT_NE(std::find(system->shapes().begin(), system->shapes().end(), a), system->shapes().end());
  EXPECT_NE(std::find(system->shapes().begin(), system->shapes().end(), c), system->shapes().end());
}

TEST(SPLSystemLibrary, KeepsTheSetOfLiveSystems) {
  // Each new system is registered as live and starts at time 0 with no frame open.
  SPLSystem* first = createSystem();
  SPLSystem* second = createSystem();
  EXPECT_TRUE(systemIsLive(first));
  EXPECT_TRUE(systemIsLive(second));
  EXPECT_EQ(first->time(), 0.0);
  EXPECT_EQ(first->frameNesting(), 0);
  destroySystem(first);
  EXPECT_TRUE(systemIsLive(second));
  // Shapes left behind go with their system (the leak check would notice otherwise).
  second->addShape(sphere(SPLVector()));
  second->addVortex(SPLVortex(SPLVector(), SPLCoefficients(), SPLCoefficients(), 1.0, 2.0));
  destroySystem(second);
}

}  // namespace
