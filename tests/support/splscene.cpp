/*
 * Builds a fixed, crowded scene and drives the physics system through it. makeBodies cycles the
 * three blob sizes, gives each body a random drift, then places them largest first by rejection
 * sampling inside a ring whose outer radius ringOuterRadius grows with the count. buildSystem
 * turns the bodies into solid spheres beside the gravity vortex and a locked, non-solid shield,
 * and frame advances a built system by one game tick. Drift and placement draw from one generator
 * in a fixed order, so the same count and seed always give the same bodies.
 */
#include "support/splscene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace splscene {
namespace {

struct BlobSize {
  double radius;
  double mass;
};
// Sizes cycle by index, so bodies 0, 1, 2, 3 get radii 20, 40, 80, 20.
constexpr BlobSize SIZES[] = {{20.0, 4.0}, {40.0, 5.0}, {80.0, 6.0}};
constexpr double MAX_DRIFT = 40.0;

// SplitMix64: small, and the same numbers on every platform, unlike the standard
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : mState(seed) {}
  // Returns a value in [0, 1): the top 53 bits of the mixed state, scaled by 2^-53.
  double uniform() {
    mState += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = mState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  double uniform(double low, double high) { return low + (high - low) * uniform(); }

 private:
  std::uint64_t mState;
};

// An unweighted mean of the three sizes, which matches the field when the count is a multiple of
// three.
double meanBlobArea() {
  double sum = 0.0;
  for (const BlobSize& size : SIZES) sum += std::numbers::pi * size.radius * size.radius;
  return sum / std::size(SIZES);
}

}  // namespace

double ringOuterRadius(int count) {
  const double area = count * meanBlobArea() / COVERAGE;
  // Pi cancels, so 300 blobs give sqrt(40000 + 300 * 2800 / 0.24) ≈ 1881.5; 30 blobs give about
  // 624.5, which is raised to 1100.
  return std::max(RING_OUTER, std::sqrt(RING_INNER * RING_INNER + area / std::numbers::pi));
}

std::vector<Body> makeBodies(int count, std::uint64_t seed) {
  Random random(seed);
  const double outer = ringOuterRadius(count);
  std::vector<Body> bodies;
  bodies.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const BlobSize& size = SIZES[i % std::size(SIZES)];
    // Every body's drift is drawn before any placement, so the numbers that placement uses depend
    // on the count.
    const double direction = random.uniform(0.0, 2.0 * std::numbers::pi);
    const double speed = random.uniform(0.0, MAX_DRIFT);
    bodies.push_back({size.radius, size.mass, SPLVector(), SPLVector(speed, 0.0).rotated(direction)});
  }

  // Largest first, so the big ones find room before the field fills; uniform over the ring's
  // area, rejecting spots that overlap a blob already placed.
  std::vector<std::size_t> order(bodies.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort keeps equal radii in index order, so placement and its random draws stay
  // reproducible.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bodies[a].radius > bodies[b].radius; });
  std::vector<std::size_t> placed;
  for (const std::size_t i : order) {
    Body& body = bodies[i];
    // These bounds keep the whole blob inside the ring, not just its centre.
    const double low = RING_INNER + body.radius;
    const double high = outer - body.radius;
    for (;;) {
      // Drawing r squared uniformly and taking the root spreads spots evenly over the area instead
      // of crowding the inner edge.
      const double r = std::sqrt(random.uniform(low * low, high * high));
      const SPLVector spot = SPLVector(r, 0.0).rotated(random.uniform(0.0, 2.0 * std::numbers::pi));
      const bool free = std::none_of(placed.begin(), placed.end(), [&](std::size_t j) {
        const double reach = body.radius + bodies[j].radius;
        // Blobs that exactly touch are allowed; only a strictly shorter distance rejects the spot.
        return (spot - bodies[j].position).squaredLength() < reach * reach;
      });
      if (free) {
        body.position = spot;
        placed.push_back(i);
        break;
      }
    }
  }
  return bodies;
}

SPLVortex gravity() {
  return SPLVortex(SPLVector(), SPLCoefficients(GRAVITY, 0.0, 0.0, 0.0), SPLCoefficients(), GRAVITY_MINIMUM,
                   GRAVITY_MAXIMUM);
}

SPLObjectLocker shield() {
  const SPLSphere sphere(SHIELD_RADIUS, 1.0, SPLShape::NON_SOLID, 0.0, SPLVector(), SPLVector(), SPLVector(),
                         0.0, nullptr);
  return SPLObjectLocker(sphere, SPLObjectLocker::LOCKED, SPLObjectLocker::LOCKED, SPLObjectLocker::LOCKED);
}

void* clientOf(std::size_t index) {
  // Offset by one so that index 0 still gets a non-null reference, distinct from the shield's
  // nullptr.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index + 1));
}

SPLSystem* buildSystem(const std::vector<Body>& bodies) {
  SPLSystem* system = createSystem();
  system->addVortex(gravity());
  system->addShape(shield());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const Body& body = bodies[i];
    system->addShape(SPLSphere(body.radius, body.mass, SPLShape::SOLID, 0.0, body.position, body.velocity,
                               SPLVector(), 0.0, clientOf(i)));
  }
  return system;
}

void tearDown(SPLSystem* system) {
  while (!system->shapes().empty()) system->removeShape(system->shapes().back());
  while (!system->vortices().empty()) system->removeVortex(system->vortices().back());
  destroySystem(system);
}

std::size_t frame(SPLSystem& system) {
  system.beginFrame();
  system.stepMany(FRAME_SECONDS, STEPS_PER_FRAME);
  // Contacts are read after the steps and before endFrame; collisions and overlaps are counted
  // together.
  const std::size_t contacts = system.collisions().size() + system.overlaps().size();
  system.endFrame();
  return contacts;
}

}  // namespace splscene
