/*
 * Tests the value types and the single-body classes on their own, without a system. SPLVector
 * provides arithmetic, rotation and projection, and a zero direction gives zero. SPLCoefficients
 * is a polynomial in the inverse distance. SPLSphere keeps its bounds and edges in step with its
 * position and radius, computes acceleration as force over mass, integrates under constant
 * acceleration, refuses masses that are not positive and clones itself completely. SPLVortex gives
 * radial and tangential forces only inside a range that includes both ends. Errors are read back
 * through caughtException.
 */
#include <cmath>
#include <numbers>

#include "spltest.h"

namespace {

TEST(SPLVector, Operations) {
  const SPLVector a(3.0, 4.0);
  const SPLVector b(1.0, -2.0);
  EXPECT_EQ(a + b, SPLVector(4.0, 2.0));
  EXPECT_EQ(a - b, SPLVector(2.0, 6.0));
  EXPECT_EQ(-a, SPLVector(-3.0, -4.0));
  EXPECT_EQ(a * 2.0, SPLVector(6.0, 8.0));
  EXPECT_EQ(2.0 * a, SPLVector(6.0, 8.0));
  EXPECT_EQ(a / 2.0, SPLVector(1.5, 2.0));
  // 3 × 1 + 4 × -2 = -5.
  EXPECT_EQ(dot(a, b), -5.0);
  EXPECT_EQ(a.length(), 5.0);
  EXPECT_EQ(a.squaredLength(), 25.0);
  EXPECT_EQ(a.unit(), SPLVector(0.6, 0.8));
  // fromTo(a, b) is b - a: (1 - 3, -2 - 4).
  EXPECT_EQ(fromTo(a, b), SPLVector(-2.0, -6.0));
  // The direction need not be a unit vector.
  EXPECT_EQ(projection(a, SPLVector(0.0, 10.0)), SPLVector(0.0, 4.0));
  // The x direction keeps only the x part, 3, whatever the length of the direction vector.
  EXPECT_EQ(projection(a, SPLVector(2.0, 0.0)), SPLVector(3.0, 0.0));
  // Rotation is counterclockwise in radians. The tolerances cover the rounding in pi and in the
  // sine and cosine.
  const SPLVector turned = SPLVector(1.0, 0.0).rotated(std::numbers::pi / 2.0);
  EXPECT_NEAR(turned.x(), 0.0, 1e-15);
  EXPECT_NEAR(turned.y(), 1.0, 1e-15);
  const SPLVector half = a.rotated(std::numbers::pi);
  EXPECT_NEAR(half.x(), -3.0, 1e-15);
  EXPECT_NEAR(half.y(), -4.0, 1e-15);
}

TEST(SPLVector, ZeroDirectionsGiveZeroNotNaN) {
  // A zero vector has no direction; the unit vector and the projection onto it both come out as
  // zero.
  EXPECT_EQ(SPLVector().unit(), SPLVector());
  EXPECT_EQ(projection(SPLVector(3.0, 4.0), SPLVector()), SPLVector());
}

TEST(SPLCoefficients, PolynomialInTheInverseDistance) {
  // valueAt(d) is c0 + c1/d + c2/d² + c3/d³.
  SPLCoefficients c(1.0, 2.0, 4.0, 8.0);
  EXPECT_EQ(c.valueAt(2.0), 4.0);  // 1 + 1 + 1 + 1
  // set replaces all four coefficients, so 3 + 9/3³ is what remains.
  c.set(3.0, 0.0, 0.0, 9.0);
  EXPECT_EQ(c.valueAt(3.0), 3.0 + 9.0 / 27.0);
  // After clear, all four coefficients are 0, so any distance gives 0.
  c.clear();
  EXPECT_EQ(c.valueAt(0.5), 0.0);
}

TEST(SPLSphere, BoundsAndEdges) {
  // Centre (10, 20) and radius 5: x runs 5..15 and y runs 15..25.
  SPLSphere s = spltest::sphere(SPLVector(10.0, 20.0), 5.0);
  EXPECT_EQ(s.bounds(), SPLRectangle(SPLInterval(5.0, 15.0), SPLInterval(15.0, 25.0)));
  const double values[] = {5.0, 15.0, 25.0, 15.0};
  // Left and bottom are lower limits (MIN_EDGE); right and top are upper limits (MAX_EDGE).
  const int kinds[] = {SPLEdge::MIN_EDGE, SPLEdge::MAX_EDGE, SPLEdge::MAX_EDGE, SPLEdge::MIN_EDGE};
  for (int number = SPLShape::LEFT_EDGE; number <= SPLShape::BOTTOM_EDGE; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(s.edge(number).value(), values[number - 1]);
    EXPECT_EQ(s.edge(number).kind(), kinds[number - 1]);
    EXPECT_EQ(s.edge(number).owner(), &s);
  }
  EXPECT_EQ(s.shapeClass(), SPLShape::SPHERE_CLASS);

  // Moving and growing refresh them; a new velocity does not touch them.
  s.setPosition(SPLVector(0.0, 0.0));
  s.setRadius(2.0);
  // Only position and radius move the edges; velocity is left out of the bounds.
  s.setVelocity(SPLVector(100.0, 100.0));
  EXPECT_EQ(s.bounds(), SPLRectangle(SPLInterval(-2.0, 2.0), SPLInterval(-2.0, 2.0)));
  EXPECT_EQ(s.edge(SPLShape::TOP_EDGE).value(), 2.0);
  EXPECT_EQ(s.edge(SPLShape::LEFT_EDGE).value(), -2.0);
}

TEST(SPLSphere, IntegrateUnderConstantAcceleration) {
  // Radius 1, mass 2, force (2, 0), so acceleration is (1, 0). After 0.5 s, velocity is 1 + 1 ×
  // 0.5 = 1.5.
  SPLSphere s(1.0, 2.0, SPLShape::SOLID, 0.0, SPLVector(3.0, 4.0), SPLVector(1.0, 0.0), SPLVector(2.0, 0.0),
              0.0, nullptr);
  s.integrate(0.5);
  EXPECT_EQ(s.velocity(), SPLVector(1.5, 0.0));
  EXPECT_EQ(s.position(), SPLVector(3.625, 4.0));  // 0.5 x (1 + 0.25)
  // Integration keeps the force it was given.
  EXPECT_EQ(s.force(), SPLVector(2.0, 0.0));
  EXPECT_EQ(s.acceleration(), SPLVector(1.0, 0.0));
  // The new x, 3.625, plus radius 1 gives the right edge at 4.625.
  EXPECT_EQ(s.edge(SPLShape::RIGHT_EDGE).value(), 4.625);
}

TEST(SPLSphere, AccelerationFollowsForceAndMass) {
  // Mass 2: force (4, -2) gives acceleration (2, -1). Doubling the mass to 4 halves it to (1,
  // -0.5).
  SPLSphere s = spltest::sphere(SPLVector(), 1.0, SPLShape::SOLID, 2.0);
  s.setForce(SPLVector(4.0, -2.0));
  EXPECT_EQ(s.acceleration(), SPLVector(2.0, -1.0));
  s.setMass(4.0);
  EXPECT_EQ(s.acceleration(), SPLVector(1.0, -0.5));
  const SPLRectangle before = s.bounds();
  // A new velocity changes neither the acceleration nor the bounds.
  s.setVelocity(SPLVector(7.0, 7.0));
  EXPECT_EQ(s.acceleration(), SPLVector(1.0, -0.5));
  EXPECT_EQ(s.bounds(), before);
}

TEST(SPLSphere, Errors) {
  SPLSphere s = spltest::sphere(SPLVector());
  // Edge numbers outside LEFT_EDGE..BOTTOM_EDGE are refused.
  EXPECT_STREQ(caughtException([&] { s.edge(0); }).description(), "Unknown edge.");
  EXPECT_STREQ(caughtException([&] { s.edge(5); }).description(), "Unknown edge.");
  EXPECT_STREQ(caughtException([&] { s.setWidth(1.0); }).description(), "Spheres have no width.");
  EXPECT_STREQ(caughtException([&] { s.width(); }).description(), "Sheres have no width.");
  EXPECT_STREQ(caughtException([&] { s.setHeight(1.0); }).description(), "Spheres have no height.");
  EXPECT_STREQ(caughtException([&] { s.height(); }).description(), "Spheres have no height.");
}

TEST(SPLSphere, RefusesMassThatIsNotPositive) {
  // NaN fails 0.0 < mass as well, because every comparison with NaN is false. The description is
  // the text of the checked expression.
  for (const double mass : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(mass);
    EXPECT_STREQ(
        caughtException([&] { spltest::sphere(SPLVector(), 1.0, SPLShape::SOLID, mass); }).description(),
        "\"Mass is positive.\" && (0.0 < mass)");
    SPLSphere s = spltest::sphere(SPLVector());
    EXPECT_STREQ(caughtException([&] { s.setMass(mass); }).description(),
                 "\"Mass is positive.\" && (0.0 < mass)");
    // A refused setMass leaves the earlier mass of 1 in place.
    EXPECT_EQ(s.mass(), 1.0);
  }
}

TEST(SPLSphere, CloneCarriesEverything) {
  int client = 0;
  // Arguments in order: radius, mass, solidity, friction, position, velocity, force, creation time
  // and client.
  SPLSphere s(5.0, 2.0, SPLShape::NON_SOLID, 0.25, SPLVector(1.0, 2.0), SPLVector(3.0, 4.0),
              SPLVector(6.0, 8.0), 7.5, &client);
  s.setPosition(SPLVector(10.0, 20.0));
  const SPLShape* copy = s.clone();
  EXPECT_EQ(copy->radius(), 5.0);
  EXPECT_EQ(copy->mass(), 2.0);
  EXPECT_EQ(copy->solidity(), SPLShape::NON_SOLID);
  EXPECT_EQ(copy->friction(), 0.25);
  EXPECT_EQ(copy->position(), SPLVector(10.0, 20.0));
  EXPECT_EQ(copy->velocity(), SPLVector(3.0, 4.0));
  EXPECT_EQ(copy->force(), SPLVector(6.0, 8.0));
  // Force (6, 8) over mass 2.
  EXPECT_EQ(copy->acceleration(), SPLVector(3.0, 4.0));
  EXPECT_EQ(copy->creationTime(), 7.5);
  EXPECT_EQ(copy->client(), &client);
  EXPECT_EQ(copy->bounds(), s.bounds());
  for (int number = SPLShape::LEFT_EDGE; number <= SPLShape::BOTTOM_EDGE; ++number) {
    EXPECT_EQ(copy->edge(number).value(), s.edge(number).value());
    EXPECT_EQ(copy->edge(number).kind(), s.edge(number).kind());
    // Each edge of the clone names the clone as its owner.
    EXPECT_EQ(copy->edge(number).owner(), copy);
  }
  delete copy;
}

TEST(SPLVortex, GravityExample) {
  // The radial coefficient is a constant -15 (a pull), the tangential one a constant 1, acting
  // from distance 1 to 1000000.
  const SPLVortex v(SPLVector(), SPLCoefficients(-15.0, 0.0, 0.0, 0.0), SPLCoefficients(1.0, 0.0, 0.0, 0.0),
                    1.0, 1000000.0);
  const SPLVector radial = v.radialForce(SPLVector(3.0, 4.0));
  // (3, 4) lies at distance 5 along the unit (0.6, 0.8), so the pull is -15 × (0.6, 0.8).
  EXPECT_DOUBLE_EQ(radial.x(), -9.0);
  EXPECT_DOUBLE_EQ(radial.y(), -12.0);
  const SPLVector tangential = v.tangentialForce(SPLVector(3.0, 4.0));
  // The unit direction turned a quarter counterclockwise, (-0.8, 0.6), times 1.
  EXPECT_DOUBLE_EQ(tangential.x(), -0.8);
  EXPECT_DOUBLE_EQ(tangential.y(), 0.6);
  EXPECT_EQ(v.force(SPLVector(3.0, 4.0)), radial + tangential);
}

TEST(SPLVortex, RangeIncludesBothEnds) {
  // Range 2 to 10, a pull of 1 and a turn of 1 wherever it acts.
  const SPLVortex v(SPLVector(), SPLCoefficients(-1.0, 0.0, 0.0, 0.0), SPLCoefficients(1.0, 0.0, 0.0, 0.0),
                    2.0, 10.0);
  struct Case {
    double distance;
    bool inside;
  };
  // nextafter puts a point one step inside or outside each end. Distance 0 lies below the minimum
  // of 2.
  const Case cases[] = {{2.0, true},  {std::nextafter(2.0, 0.0), false},
                        {10.0, true}, {std::nextafter(10.0, 20.0), false},
                        {5.0, true},  {0.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const SPLVector point(0.0, c.distance);
    // At (0, d) the pull of 1 points to -y, and the turn of 1 points to -x.
    EXPECT_EQ(v.radialForce(point), c.inside ? SPLVector(0.0, -1.0) : SPLVector());
    EXPECT_EQ(v.tangentialForce(point), c.inside ? SPLVector(-1.0, 0.0) : SPLVector());
  }
}

TEST(SPLVortex, CentreItselfFeelsNoForceEvenWithNoMinimum) {
  // The minimum is 0, so the centre is inside the range. Even so, no force acts there, though the
  // c1/d term cannot be evaluated at d = 0.
  const SPLVortex v(SPLVector(2.0, 3.0), SPLCoefficients(-15.0, 1.0, 0.0, 0.0),
                    SPLCoefficients(1.0, 0.0, 0.0, 0.0), 0.0, 100.0);
  EXPECT_EQ(v.radialForce(SPLVector(2.0, 3.0)), SPLVector());
  EXPECT_EQ(v.tangentialForce(SPLVector(2.0, 3.0)), SPLVector());
}

TEST(SPLVortex, CloneAndNewRadialCoefficients) {
  // The clone is taken before the coefficients change, so it keeps the old constant pull of -15.
  SPLVortex v(SPLVector(), SPLCoefficients(-15.0, 0.0, 0.0, 0.0), SPLCoefficients(), 1.0, 100.0);
  const SPLVortex* copy = v.clone();
  v.setRadialCoefficients(SPLCoefficients(0.0, 10.0, 0.0, 0.0));
  // New coefficient 10/d at distance 5 gives 2. A positive value points away from the centre.
  EXPECT_EQ(v.radialForce(SPLVector(5.0, 0.0)), SPLVector(2.0, 0.0));
  EXPECT_EQ(copy->radialForce(SPLVector(5.0, 0.0)), SPLVector(-15.0, 0.0));
  EXPECT_EQ(copy->minimumDistance(), 1.0);
  EXPECT_EQ(copy->maximumDistance(), 100.0);
  delete copy;
}

}  // namespace
