// The system: its shapes and vortices, frames, steps, the motion of every shape and the pair
// test that pushes apart and bounces touching spheres. Which pairs to test is the broad phase's
// business (splbroadphase.h).
#include <algorithm>
#include <functional>
#include <new>
#include <typeinfo>

#include "dbg/dbg.h"
#include "spl/spl.h"
#include "splbroadphase.h"

DBG_SOURCE("spl");

namespace {

// The shape and vortex sets are sorted by address, so membership is found by halving.
template <typename T>
void insertSorted(std::vector<T*>& set, T* item) {
  set.insert(std::lower_bound(set.begin(), set.end(), item, std::less<T*>()), item);
}

template <typename T>
bool eraseSorted(std::vector<T*>& set, T* item) {
  const auto at = std::lower_bound(set.begin(), set.end(), item, std::less<T*>());
  if (at == set.end() || *at != item) return false;
  set.erase(at);
  return true;
}

std::vector<const SPLSystem*>& liveSystems() {
  static std::vector<const SPLSystem*> systems;
  return systems;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// System

SPLSystem* createSystem() {
  SPLSystem* system = new (std::nothrow) SPLSystem();
  DBG_ASSERT("System created successfully." && system);
  insertSorted(liveSystems(), static_cast<const SPLSystem*>(system));
  return system;
}

void destroySystem(SPLSystem* system) {
  eraseSorted(liveSystems(), static_cast<const SPLSystem*>(system));
  system->mCollisions.clear();
  system->mOverlaps.clear();
  delete system;
}

bool systemIsLive(const SPLSystem* system) {
  const auto& systems = liveSystems();
  return std::binary_search(systems.begin(), systems.end(), system, std::less<const SPLSystem*>());
}

SPLSystem::SPLSystem() : mBroadPhase(std::make_unique<SPLBroadPhase>(*this)) {}

SPLSystem::~SPLSystem() {
  // Whatever the user left behind is still ours to free.
  for (SPLShape* shape : mShapes) delete shape;
  for (SPLVortex* vortex : mVortices) delete vortex;
}

SPLShape* SPLSystem::addShape(const SPLShape& shape) {
  SPLShape* copy = shape.clone();
  copy->setCreationTime(mTime);
  insertSorted(mShapes, copy);
  return copy;
}

void SPLSystem::removeShape(SPLShape* shape) {
  const bool found = eraseSorted(mShapes, shape);
  DBG_ASSERT("Shape belongs to the system." && found);
  const auto namesShape = [shape](const SPLPair& pair) {
    return pair.first() == shape || pair.second() == shape;
  };
  std::erase_if(mCollisions, namesShape);
  std::erase_if(mOverlaps, namesShape);
  delete shape;
}

SPLVortex* SPLSystem::addVortex(const SPLVortex& vortex) {
  SPLVortex* copy = vortex.clone();
  insertSorted(mVortices, copy);
  return copy;
}

void SPLSystem::removeVortex(SPLVortex* vortex) {
  const bool found = eraseSorted(mVortices, vortex);
  DBG_ASSERT("Vortex belongs to the system." && found);
  delete vortex;
}

void SPLSystem::beginFrame() {
  ++mFrameNesting;
}

void SPLSystem::endFrame() {
  // An unmatched end would leave the count below zero and the lists growing for ever.
  DBG_ASSERT("Frame was begun." && (0 < mFrameNesting));
  if (mFrameNesting == 1) {
    mCollisions.clear();
    mOverlaps.clear();
  }
  --mFrameNesting;
}

void SPLSystem::stepMany(double seconds, int n) {
  if (n <= 0) return;
  const double each = seconds / n;
  for (int i = 0; i < n; ++i) step(each);
}

void SPLSystem::step(double seconds) {
  moveShapes(seconds);
  mBroadPhase->testAll(mShapes);
}

void SPLSystem::moveShapes(double seconds) {
  // Each shape's motion depends on nothing but itself and the vortices, so doing all of it
  // shape by shape gives the same values as doing each stage for all shapes in turn.
  for (SPLShape* shape : mShapes) {
    if (typeid(*shape) == typeid(SPLSphere)) {
      // A plain sphere keeps the force it is given as it is, so the sum can be built here and
      // handed over once: the same values, without asking the shape again at every stage.
      SPLVector force = SPLVector() - shape->friction() * shape->velocity();
      for (const SPLVortex* vortex : mVortices) force = force + vortex->force(shape->position());
      shape->setForce(force);
    } else {
      // Others (a locker) may hold some of it.
      shape->setForce(SPLVector());
      shape->setForce(shape->force() - shape->friction() * shape->velocity());
      for (const SPLVortex* vortex : mVortices)
        shape->setForce(shape->force() + vortex->force(shape->position()));
    }
    shape->integrate(seconds);
  }
  mTime += seconds;
}

std::vector<std::vector<SPLShape*>> SPLSystem::clusters(const std::vector<SPLShape*>& shapes, int axis) {
  return mBroadPhase->clusters(shapes, axis);
}

void SPLSystem::testPair(SPLShape& first, SPLShape& second) {
  resolvePair(first, second);
}

bool SPLSystem::resolvePair(SPLShape& first, SPLShape& second) {
  if (first.shapeClass() != SPLShape::SPHERE_CLASS || second.shapeClass() != SPLShape::SPHERE_CLASS) {
    DBG_ERROR("Unknown Shape.");
  }
  const SPLVector d = fromTo(first.position(), second.position());
  const double distance = d.length();
  const double reach = first.radius() + second.radius();
  // Spheres that only touch do not count (nor does a distance that is not a number).
  if (!(distance < reach)) return false;
  if (first.solidity() != SPLShape::SOLID || second.solidity() != SPLShape::SOLID) {
    mOverlaps.emplace_back(&first, &second);
    return false;
  }
  const double h = (reach - distance) * 0.5;
  // Two spheres on one centre have no direction between them; they are parted along +x.
  const bool sameCentre = distance == 0.0;
  const SPLVector u = sameCentre ? SPLVector(1.0, 0.0) : d / distance;
  const SPLVector normal = sameCentre ? u : d;
  first.setPosition(first.position() + -h * u);
  second.setPosition(second.position() + h * u);

  // A perfectly elastic exchange of the velocity components along the normal; the tangential
  // components stay, and momentum is kept.
  const SPLVector a = projection(first.velocity(), normal);
  const SPLVector b = projection(second.velocity(), normal);
  const double massA = first.mass();
  const double massB = second.mass();
  const SPLVector c = (massA * a + massB * b) / (massA + massB);
  first.setVelocity(first.velocity() + 2.0 * (c - a));
  second.setVelocity(second.velocity() + 2.0 * (c - b));
  mCollisions.emplace_back(&first, &second);
  return true;
}
