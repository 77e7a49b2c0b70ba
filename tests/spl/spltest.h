// Helpers shared by the physics tests.
#pragma once

#include <gtest/gtest.h>

#include "dbg/dbg.h"
#include "spl/spl.h"
#include "support/caughtexception.h"

namespace spltest {

// Builds a sphere at rest by default; every call passes zero vectors for the constructor's
// remaining vector arguments, 0.0 for its two scalar ones and nullptr last.
inline SPLSphere sphere(SPLVector position, double radius = 10.0, int solidity = SPLShape::SOLID,
                        double mass = 1.0, SPLVector velocity = SPLVector()) {
  return SPLSphere(radius, mass, solidity, 0.0, position, velocity, SPLVector(), 0.0, nullptr);
}

}  // namespace spltest

// Lets gtest print vectors in failed expectations, as "(3, -4)".
inline std::ostream& operator<<(std::ostream& out, const SPLVector& v) {
  return out << "(" << v.x() << ", " << v.y() << ")";
}
