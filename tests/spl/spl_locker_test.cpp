/*
 * Checks that SPLObjectLocker holds a component, both components or neither of a body's position,
 * velocity and force at their earlier values whenever a setter is called. Each lock is given per
 * quantity when the locker is built. The locker keeps its own copy of the wrapped shape and passes
 * every other call to that copy. Its edges name the locker, not the copy, as their owner, and a
 * clone keeps the locks. In a running system, a fully locked body stays where it is while the
 * bodies that hit it are pushed away.
 */
#include "spltest.h"

namespace {

using spltest::sphere;

// Short aliases for the locker's four lock values, so that the case tables stay readable.
constexpr int UNLOCKED = SPLObjectLocker::UNLOCKED;
constexpr int X_LOCKED = SPLObjectLocker::X_LOCKED;
constexpr int Y_LOCKED = SPLObjectLocker::Y_LOCKED;
constexpr int LOCKED = SPLObjectLocker::LOCKED;

TEST(SPLObjectLocker, XLockedPositionKeepsXAndNamesTheLockerInItsEdges) {
  // The sphere is centred at (1, 2) with radius 1, so keeping x at 1 and taking y = 7 gives bounds
  // 0..2 across and 6..8 up.
  SPLObjectLocker locker(sphere(SPLVector(1.0, 2.0), 1.0), X_LOCKED, UNLOCKED, UNLOCKED);
  locker.setPosition(SPLVector(5.0, 7.0));
  EXPECT_EQ(locker.position(), SPLVector(1.0, 7.0));
  EXPECT_EQ(locker.bounds(), SPLRectangle(SPLInterval(0.0, 2.0), SPLInterval(6.0, 8.0)));
  // Edge values in the order left, right, top, bottom, read by number - 1; the loop below runs
  // from LEFT_EDGE to BOTTOM_EDGE.
  const double values[] = {0.0, 2.0, 8.0, 6.0};
  for (int number = SPLShape::LEFT_EDGE; number <= SPLShape::BOTTOM_EDGE; ++number) {
    // The edges must name the locker, not the inner copy, so that whatever reads an edge reaches
    // the shape that applies the locks.
    EXPECT_EQ(locker.edge(number).owner(), &locker);
    EXPECT_EQ(locker.edge(number).value(), values[number - 1]);
    // The edge kind is taken unchanged from the inner shape.
    EXPECT_EQ(locker.edge(number).kind(), locker.innerShape().edge(number).kind());
  }
}

TEST(SPLObjectLocker, EachLockOnEachVectorQuantity) {
  // One lock value and what the locked quantity must read after a set; the set target and the
  // start are the same in every case.
  struct Case {
    int lock;
    SPLVector expected;  // from (1, 2) asked to become (5, 7)
  };
  const Case cases[] = {{UNLOCKED, SPLVector(5.0, 7.0)},
                        {X_LOCKED, SPLVector(1.0, 7.0)},
                        {Y_LOCKED, SPLVector(5.0, 2.0)},
                        {LOCKED, SPLVector(1.0, 2.0)}};
  const SPLVector start(1.0, 2.0);
  const SPLVector wanted(5.0, 7.0);
  // Position, velocity and force all start at (1, 2) and the mass is 1, so acceleration reads the
  // same as force.
  const SPLSphere inner(1.0, 1.0, SPLShape::SOLID, 0.0, start, start, start, 0.0, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock);
    // Each locker locks only one quantity, so these three also show that the lock on one quantity
    // leaves the setters of the other two free.
    SPLObjectLocker position(inner, c.lock, UNLOCKED, UNLOCKED);
    SPLObjectLocker velocity(inner, UNLOCKED, c.lock, UNLOCKED);
    SPLObjectLocker force(inner, UNLOCKED, UNLOCKED, c.lock);
    position.setPosition(wanted);
    velocity.setVelocity(wanted);
    force.setForce(wanted);
    EXPECT_EQ(position.position(), c.expected);
    // The edges follow the locked position: with X_LOCKED, x stays 1, so the left edge is 1 - 1 =
    // 0.
    EXPECT_EQ(position.edge(SPLShape::LEFT_EDGE).value(), c.expected.x() - 1.0);
    EXPECT_EQ(velocity.velocity(), c.expected);
    EXPECT_EQ(force.force(), c.expected);
    // With mass 1, the acceleration must match the locked force exactly.
    EXPECT_EQ(force.acceleration(), c.expected);
    // The other two quantities are free in each locker.
    EXPECT_EQ(position.velocity(), start);
    EXPECT_EQ(velocity.position(), start);
  }
}

TEST(SPLObjectLocker, UnknownLockIsRefusedWhenAChangeIsMade) {
  // Neither 0 nor 5 is one of the four lock values.
  for (const int lock : {0, 5}) {
    SCOPED_TRACE(lock);
    // The constructor does not check the locks; each setter does, so each of the three calls below
    // fails on its own.
    SPLObjectLocker locker(sphere(SPLVector()), lock, lock, lock);  // building it is fine
    EXPECT_STREQ(caughtException([&] { locker.setPosition(SPLVector(1.0, 1.0)); }).description(),
                 "Unknown lock.");
    EXPECT_STREQ(caughtException([&] { locker.setVelocity(SPLVector(1.0, 1.0)); }).description(),
                 "Unknown lock.");
    EXPECT_STREQ(caughtException([&] { locker.setForce(SPLVector(1.0, 1.0)); }).description(),
                 "Unknown lock.");
  }
}

TEST(SPLObjectLocker, PassesTheRestToItsCopyOfTheShape) {
  SPLSphere original = sphere(SPLVector(3.0, 4.0), 2.0);
  SPLObjectLocker locker(original, LOCKED, LOCKED, LOCKED);
  // A change to the caller's sphere after construction does not reach the locker.
  original.setRadius(50.0);  // the locker holds its own copy
  EXPECT_EQ(locker.radius(), 2.0);
  EXPECT_NE(&locker.innerShape(), &original);

  int client = 0;
  locker.setClient(&client);
  locker.setCreationTime(4.0);
  locker.setFriction(0.5);
  locker.setMass(3.0);
  locker.setSolidity(SPLShape::NON_SOLID);
  // The locks cover only position, velocity and force, so the radius still changes. With radius 5
  // around (3, 4), the bounds are -2..8 and -1..9.
  locker.setRadius(5.0);
  EXPECT_EQ(locker.client(), &client);
  EXPECT_EQ(locker.creationTime(), 4.0);
  EXPECT_EQ(locker.friction(), 0.5);
  EXPECT_EQ(locker.mass(), 3.0);
  EXPECT_EQ(locker.solidity(), SPLShape::NON_SOLID);
  EXPECT_EQ(locker.shapeClass(), SPLShape::SPHERE_CLASS);
  EXPECT_EQ(locker.bounds(), SPLRectangle(SPLInterval(-2.0, 8.0), SPLInterval(-1.0, 9.0)));
  EXPECT_EQ(locker.edge(SPLShape::TOP_EDGE).value(), 9.0);

  // The sphere's own errors reach the caller through the locker unchanged.
  EXPECT_STREQ(caughtException([&] { locker.setWidth(1.0); }).description(), "Spheres have no width.");
  EXPECT_STREQ(caughtException([&] { locker.width(); }).description(), "Sheres have no width.");
  EXPECT_STREQ(caughtException([&] { locker.setHeight(1.0); }).description(), "Spheres have no height.");
  EXPECT_STREQ(caughtException([&] { locker.height(); }).description(), "Spheres have no height.");
  EXPECT_STREQ(caughtException([&] { locker.edge(0); }).description(), "Unknown edge.");
  EXPECT_STREQ(caughtException([&] { locker.edge(5); }).description(), "Unknown edge.");
}

TEST(SPLObjectLocker, CloneIsALockerWithTheSameLocksAndState) {
  // X_LOCKED on position, so the request for (9, 9) ends at (1, 9).
  SPLObjectLocker locker(sphere(SPLVector(1.0, 2.0)), X_LOCKED, Y_LOCKED, LOCKED);
  locker.setPosition(SPLVector(9.0, 9.0));
  // clone returns a new heap object that the test deletes at the end.
  SPLShape* copy = locker.clone();
  auto* copyLocker = dynamic_cast<SPLObjectLocker*>(copy);
  ASSERT_NE(copyLocker, nullptr);
  EXPECT_EQ(copyLocker->positionLock(), X_LOCKED);
  EXPECT_EQ(copyLocker->velocityLock(), Y_LOCKED);
  EXPECT_EQ(copyLocker->forceLock(), LOCKED);
  EXPECT_EQ(copy->position(), SPLVector(1.0, 9.0));
  EXPECT_EQ(copy->bounds(), locker.bounds());
  // The clone's edges name the clone, not the locker it was copied from.
  EXPECT_EQ(copy->edge(SPLShape::LEFT_EDGE).owner(), copy);
  // The clone keeps the x lock and has its own state: (7, 0) becomes (1, 0), and the original
  // locker stays at (1, 9).
  copy->setPosition(SPLVector(7.0, 0.0));
  EXPECT_EQ(copy->position(), SPLVector(1.0, 0.0));
  EXPECT_EQ(locker.position(), SPLVector(1.0, 9.0));
  delete copy;
}

TEST(SPLObjectLocker, FullyLockedNeverMovesInASystem) {
  SPLSystem* system = createSystem();
  // Radius 10, mass 1, friction 0.5, at rest at (100, 0), so its left edge is at 90.
  SPLSphere wall(10.0, 1.0, SPLShape::SOLID, 0.5, SPLVector(100.0, 0.0), SPLVector(), SPLVector(), 0.0,
                 nullptr);
  // addShape returns the system's own copy; the test then reads that copy, not the local one.
  SPLShape* locked = system->addShape(SPLObjectLocker(wall, LOCKED, LOCKED, LOCKED));
  // A body overlapping it and flying into it, and a vortex pulling at both.
  SPLShape* ball =
      system->addShape(sphere(SPLVector(85.0, 0.0), 10.0, SPLShape::SOLID, 1.0, SPLVector(50.0, 0.0)));
  // A constant pull of 15 towards the origin, with a turning term of 3, acting from distance 1 to
  // 1000000. This force reaches both bodies.
  SPLVortex* pull = system->addVortex(SPLVortex(SPLVector(), SPLCoefficients(-15.0, 0.0, 0.0, 0.0),
                                                SPLCoefficients(3.0, 0.0, 0.0, 0.0), 1.0, 1000000.0));
  // Collisions collect for the whole frame, so the check comes before endFrame, which empties the
  // list.
  system->beginFrame();
  system->stepMany(1.0, 100);
  EXPECT_FALSE(system->collisions().empty());
  system->endFrame();
  EXPECT_EQ(locked->position(), SPLVector(100.0, 0.0));
  EXPECT_EQ(locked->velocity(), SPLVector());
  EXPECT_EQ(locked->force(), SPLVector());
  // Position 100 less radius 10; the edges did not move either.
  EXPECT_EQ(locked->edge(SPLShape::LEFT_EDGE).value(), 90.0);
  EXPECT_LT(ball->position().x(), 80.0);  // the ball alone was pushed off the wall
  system->removeVortex(pull);
  system->removeShape(ball);
  system->removeShape(locked);
  destroySystem(system);
}

}  // namespace
