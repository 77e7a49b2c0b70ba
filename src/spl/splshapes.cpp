// The shapes and the vortex: spheres, the object locker that holds a shape's quantities still
// on chosen axes, and the vortex's forces.
#include <new>

#include "dbg/dbg.h"
#include "spl/spl.h"

DBG_SOURCE("spl");

namespace {

// What a locked vector quantity becomes when asked to change to `wanted`; false when it keeps
// its value altogether.
bool lockedValue(int lock, const SPLVector& wanted, const SPLVector& current, SPLVector& result) {
  // The lock acts per axis: X_LOCKED keeps the current x and takes the wanted y, and Y_LOCKED does
  // the reverse. For example, current (1,2), wanted (5,6) and X_LOCKED give (1,6). LOCKED returns
  // false, so callers skip the inner setter entirely.
  switch (lock) {
    case SPLObjectLocker::UNLOCKED:
      result = wanted;
      return true;
    case SPLObjectLocker::X_LOCKED:
      result = SPLVector(current.x(), wanted.y());
      return true;
    case SPLObjectLocker::Y_LOCKED:
      result = SPLVector(wanted.x(), current.y());
      return true;
    case SPLObjectLocker::LOCKED:
      return false;
    default:
      DBG_ERROR("Unknown lock.");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sphere

SPLSphere::SPLSphere(double radius, double mass, int solidity, double friction, const SPLVector& position,
                     const SPLVector& velocity, const SPLVector& force, double creationTime, void* client)
    : mRadius(radius),
      mForce(force),
      mVelocity(velocity),
      mPosition(position),
      mMass(mass),
      mSolidity(solidity),
      mFriction(friction),
      mCreationTime(creationTime),
      mClient(client) {
  // A massless body would accelerate without bound and poison its neighbours with NaNs.
  DBG_ASSERT("Mass is positive." && (0.0 < mass));
  // Both cached values must be filled before the sphere is used: the acceleration from force and
  // mass, and the bounds and edges from position and radius.
  refreshAcceleration();
  refreshBounds();
}

void SPLSphere::refreshAcceleration() {
  // integrate reads this cached acceleration, so every setter of force or mass calls this;
  // otherwise the next step would use a stale value. For example, force (4,0) and mass 2 give
  // (2,0).
  mAcceleration = mForce / mMass;
}

void SPLSphere::refreshBounds() {
  // The bounds are the square around the sphere: centre (3,1) and radius 2 give x in [1,5] and y
  // in [-1,3]. Edges are stored at their number minus one. Left and bottom are MIN edges, right
  // and top are MAX edges, and each names this sphere as its owner.
  const double left = mPosition.x() - mRadius;
  const double bottom = mPosition.y() - mRadius;
  mBounds =
      SPLRectangle(SPLInterval(left, left + 2.0 * mRadius), SPLInterval(bottom, bottom + 2.0 * mRadius));
  mEdges[LEFT_EDGE - 1] = SPLEdge(SPLEdge::MIN_EDGE, this, left);
  mEdges[RIGHT_EDGE - 1] = SPLEdge(SPLEdge::MAX_EDGE, this, mBounds.x().high());
  mEdges[TOP_EDGE - 1] = SPLEdge(SPLEdge::MAX_EDGE, this, mBounds.y().high());
  mEdges[BOTTOM_EDGE - 1] = SPLEdge(SPLEdge::MIN_EDGE, this, bottom);
}

void SPLSphere::setClient(void* client) {
  mClient = client;
}
void SPLSphere::setCreationTime(double time) {
  mCreationTime = time;
}

void SPLSphere::setForce(const SPLVector& force) {
  mForce = force;
  refreshAcceleration();
}

void SPLSphere::setFriction(double friction) {
  mFriction = friction;
}
void SPLSphere::setHeight(double) {
  DBG_ERROR("Spheres have no height.");
}

void SPLSphere::setMass(double mass) {
  DBG_ASSERT("Mass is positive." && (0.0 < mass));
  mMass = mass;
  refreshAcceleration();
}

void SPLSphere::setPosition(const SPLVector& position) {
  mPosition = position;
  // The broad phase sorts these edges rather than the position, so without this refresh the sphere
  // would still be found at its old place.
  refreshBounds();
}

void SPLSphere::setRadius(double radius) {
  mRadius = radius;
  // A new radius changes the square in the same way a new position does.
  refreshBounds();
}

void SPLSphere::setSolidity(int solidity) {
  mSolidity = solidity;
}
void SPLSphere::setVelocity(const SPLVector& velocity) {
  mVelocity = velocity;
}
void SPLSphere::setWidth(double) {
  DBG_ERROR("Spheres have no width.");
}

void SPLSphere::integrate(double seconds) {
  // Position advances by v·t + a·t²/2 using the velocity from before the step, which is why it is
  // read first. For example, v=(1,0), a=(2,0) and t=0.5 give a new velocity (2,0) and a move of
  // 0.5·(1.5,0) = (0.75,0).
  const SPLVector a = mAcceleration;
  const SPLVector v = mVelocity;
  mVelocity = v + a * seconds;
  mPosition = mPosition + seconds * (v + 0.5 * a * seconds);
  refreshBounds();
}

const SPLVector& SPLSphere::acceleration() const {
  return mAcceleration;
}
void* SPLSphere::client() const {
  return mClient;
}

SPLShape* SPLSphere::clone() const {
  // The constructor recomputes the acceleration and bounds from the copied fields. A failed
  // nothrow allocation yields null, which the assert reports.
  SPLSphere* sphere = new (std::nothrow)
      SPLSphere(mRadius, mMass, mSolidity, mFriction, mPosition, mVelocity, mForce, mCreationTime, mClient);
  DBG_ASSERT("Sphere created successfully." && sphere);
  return sphere;
}

double SPLSphere::creationTime() const {
  return mCreationTime;
}

const SPLEdge& SPLSphere::edge(int number) const {
  // Valid numbers run from LEFT_EDGE to BOTTOM_EDGE and are stored at number − 1; any other number
  // is reported as an error.
  switch (number) {
    case LEFT_EDGE:
    case RIGHT_EDGE:
    case TOP_EDGE:
    case BOTTOM_EDGE:
      return mEdges[number - 1];
    default:
      DBG_ERROR("Unknown edge.");
  }
}

const SPLVector& SPLSphere::force() const {
  return mForce;
}
const SPLRectangle& SPLSphere::bounds() const {
  return mBounds;
}
double SPLSphere::friction() const {
  return mFriction;
}
double SPLSphere::height() const {
  DBG_ERROR("Spheres have no height.");
}
double SPLSphere::mass() const {
  return mMass;
}
const SPLVector& SPLSphere::position() const {
  return mPosition;
}
double SPLSphere::radius() const {
  return mRadius;
}
int SPLSphere::shapeClass() const {
  return SPHERE_CLASS;
}
int SPLSphere::solidity() const {
  return mSolidity;
}
const SPLVector& SPLSphere::velocity() const {
  return mVelocity;
}
double SPLSphere::width() const {
  // "Sheres" is how this report has always read (unlike its three siblings); kept on purpose,
  // do not correct it.
  DBG_ERROR("Sheres have no width.");
}

// ---------------------------------------------------------------------------------------------
// Vortex

SPLVortex::SPLVortex(const SPLVector& centre, const SPLCoefficients& radialCoefficients,
                     const SPLCoefficients& tangentialCoefficients, double minimumDistance,
                     double maximumDistance)
    : mCentre(centre),
      mRadialCoefficients(radialCoefficients),
      mTangentialCoefficients(tangentialCoefficients),
      mMinimumDistance(minimumDistance),
      mMaximumDistance(maximumDistance) {}

SPLVortex* SPLVortex::clone() const {
  SPLVortex* vortex = new (std::nothrow) SPLVortex(*this);
  DBG_ASSERT("Vortex created successfully." && vortex);
  return vortex;
}

void SPLVortex::setRadialCoefficients(const SPLCoefficients& coefficients) {
  mRadialCoefficients = coefficients;
}

bool SPLVortex::reach(const SPLVector& point, SPLVector& direction, double& distance) const {
  // The offset runs from the centre to the point. The negated lower test also rejects a distance
  // that is not a number. On success the direction has unit length: centre (0,0) and point (3,4)
  // give distance 5 and direction (0.6,0.8).
  const SPLVector d = fromTo(mCentre, point);
  const double r = d.length();
  // A point on the centre itself has no direction to be pushed in, whatever the range says.
  if (!(r >= mMinimumDistance) || r > mMaximumDistance || r == 0.0) return false;
  direction = d / r;
  distance = r;
  return true;
}

SPLVector SPLVortex::radialForce(const SPLVector& point) const {
  SPLVector direction;
  double r = 0.0;
  // Outside the range, or at the centre, the force is the zero vector.
  if (!reach(point, direction, r)) return SPLVector();
  return mRadialCoefficients.valueAt(r) * direction;
}

SPLVector SPLVortex::tangentialForce(const SPLVector& point) const {
  SPLVector direction;
  double r = 0.0;
  if (!reach(point, direction, r)) return SPLVector();
  // The direction turned a quarter counter-clockwise, exactly.
  return mTangentialCoefficients.valueAt(r) * SPLVector(-direction.y(), direction.x());
}

SPLVector SPLVortex::force(const SPLVector& point) const {
  SPLVector direction;
  double r = 0.0;
  if (!reach(point, direction, r)) return SPLVector();
  // One call to reach serves both parts. At direction (0.6,0.8), a radial value of 2 and a
  // tangential value of 1 give (1.2,1.6) + (−0.8,0.6) = (0.4,2.2).
  return mRadialCoefficients.valueAt(r) * direction +
         mTangentialCoefficients.valueAt(r) * SPLVector(-direction.y(), direction.x());
}

// ---------------------------------------------------------------------------------------------
// Object locker

SPLObjectLocker::SPLObjectLocker(const SPLShape& shape, int positionLock, int velocityLock, int forceLock)
    : mPositionLock(positionLock), mVelocityLock(velocityLock), mForceLock(forceLock), mShape(shape.clone()) {
  // The locker owns a clone, so the caller's shape is never changed through it. refresh fills the
  // bounds and edges before any query.
  refresh();
}

SPLObjectLocker::~SPLObjectLocker() {
  // The clone is owned here and freed with the locker.
  delete mShape;
}

void SPLObjectLocker::refresh() {
  // The edges are rebuilt with the locker as their owner, so the broad phase sees the locker, not
  // the hidden clone, at each edge. This must run after anything that can move or resize the inner
  // shape.
  mBounds = mShape->bounds();
  for (int number = LEFT_EDGE; number <= BOTTOM_EDGE; ++number) {
    const SPLEdge& inner = mShape->edge(number);
    mEdges[number - 1] = SPLEdge(inner.kind(), this, inner.value());
  }
}

void SPLObjectLocker::setClient(void* client) {
  mShape->setClient(client);
}
void SPLObjectLocker::setCreationTime(double time) {
  mShape->setCreationTime(time);
}

void SPLObjectLocker::setForce(const SPLVector& force) {
  SPLVector result;
  // SPLSystem::moveShapes resets a locker's force through this setter, so under LOCKED the inner
  // force keeps its old value, and on a locked axis it keeps that component.
  if (lockedValue(mForceLock, force, mShape->force(), result)) mShape->setForce(result);
}

void SPLObjectLocker::setFriction(double friction) {
  mShape->setFriction(friction);
}

void SPLObjectLocker::setHeight(double height) {
  mShape->setHeight(height);
  refresh();
}

void SPLObjectLocker::setMass(double mass) {
  mShape->setMass(mass);
}

void SPLObjectLocker::setPosition(const SPLVector& position) {
  SPLVector result;
  if (lockedValue(mPositionLock, position, mShape->position(), result)) mShape->setPosition(result);
  // refresh runs whether or not the lock let the new position through, so the edges always match
  // the inner shape.
  refresh();
}

void SPLObjectLocker::setRadius(double radius) {
  mShape->setRadius(radius);
  refresh();
}

void SPLObjectLocker::setSolidity(int solidity) {
  mShape->setSolidity(solidity);
}

void SPLObjectLocker::setVelocity(const SPLVector& velocity) {
  SPLVector result;
  // resolvePair bounces shapes through this setter, so a locked axis keeps its velocity after a
  // collision.
  if (lockedValue(mVelocityLock, velocity, mShape->velocity(), result)) mShape->setVelocity(result);
}

void SPLObjectLocker::setWidth(double width) {
  mShape->setWidth(width);
  refresh();
}

void SPLObjectLocker::integrate(double seconds) {
  // The locks act only through the setters. Integration moves the inner shape by whatever velocity
  // and acceleration it holds, and refresh then brings the edges along.
  mShape->integrate(seconds);
  refresh();
}

const SPLVector& SPLObjectLocker::acceleration() const {
  return mShape->acceleration();
}
void* SPLObjectLocker::client() const {
  return mShape->client();
}

SPLShape* SPLObjectLocker::clone() const {
  // The constructor clones the inner shape again, so each locker owns its own copy.
  SPLObjectLocker* objectLocker =
      new (std::nothrow) SPLObjectLocker(*mShape, mPositionLock, mVelocityLock, mForceLock);
  DBG_ASSERT("Object locker created successfully." && objectLocker);
  return objectLocker;
}

double SPLObjectLocker::creationTime() const {
  return mShape->creationTime();
}

const SPLEdge& SPLObjectLocker::edge(int number) const {
  // Valid numbers run from LEFT_EDGE to BOTTOM_EDGE and are stored at number − 1; any other number
  // is reported as an error.
  switch (number) {
    case LEFT_EDGE:
    case RIGHT_EDGE:
    case TOP_EDGE:
    case BOTTOM_EDGE:
      return mEdges[number - 1];
    default:
      DBG_ERROR("Unknown edge.");
  }
}

const SPLVector& SPLObjectLocker::force() const {
  return mShape->force();
}
const SPLRectangle& SPLObjectLocker::bounds() const {
  // This returns the locker's copy, which refresh brought up to date after the last change.
  return mBounds;
}
double SPLObjectLocker::friction() const {
  return mShape->friction();
}
double SPLObjectLocker::height() const {
  return mShape->height();
}
double SPLObjectLocker::mass() const {
  return mShape->mass();
}
const SPLVector& SPLObjectLocker::position() const {
  return mShape->position();
}
double SPLObjectLocker::radius() const {
  return mShape->radius();
}
int SPLObjectLocker::shapeClass() const {
  return mShape->shapeClass();
}
int SPLObjectLocker::solidity() const {
  return mShape->solidity();
}
const SPLVector& SPLObjectLocker::velocity() const {
  return mShape->velocity();
}
double SPLObjectLocker::width() const {
  return mShape->width();
}
