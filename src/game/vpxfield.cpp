// The field's population: where new blobs and pills appear, when, and how objects leave.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dbg/dbg.h"
#include "game/vpxgame.h"
#include "platform/platform.h"
#include "rnd/rnd.h"
#include "vpxgameimp.h"

// Keeps the field's population in the game module's blob, bullet and pill lists. spawnBlobs and
// spawnPills add bodies on a ring just beyond the field's corner, at spots findFreeSpot picks with
// the shared random tool, and fieldServices bundles the drawing, physics and event hooks each new
// object is created with. The remove functions erase dead objects and those that flew too far,
// destroying them through their unique_ptr, while the deleteAll functions empty a list whole.
// fieldBodyPositions reads the lists back as plain coordinates.
DBG_SOURCE("vpxgame");

// spawnPills reads each row through effectID, hasStart, hasEnd, start, end and period: a row with
// start 60, end 120 and period 20 releases one pill of its effect at rounded times 60, 80 and 100,
// and a row without an end keeps firing.
const VPXPillScheduleRow PILL_SCHEDULE[PILL_SCHEDULE_ROW_COUNT] = {
    {1, true, true, 5, 60, 20},     {2, true, true, 60, 120, 20},   {3, true, true, 120, 120, 20},
    {4, true, true, 120, 180, 20},  {5, true, true, 180, 240, 20},  {6, true, true, 240, 300, 20},
    {7, true, true, 300, 360, 20},  {8, true, true, 360, 420, 20},  {9, true, true, 480, 540, 20},
    {10, true, true, 540, 600, 20}, {11, true, true, 600, 660, 20}, {12, true, true, 660, 720, 20},
    {13, true, true, 720, 780, 20}, {14, true, true, 780, 840, 20}, {15, true, true, 840, 900, 20},
    {16, true, false, 900, 0, 20},  {17, true, false, 15, 0, 30},   {18, true, false, 20, 0, 30},
    {25, true, false, 10, 0, 30},   {26, true, false, 60, 0, 60},   {41, true, true, 15, 60, 20},
    {42, true, true, 60, 120, 20},  {43, true, true, 120, 120, 20}, {44, true, true, 120, 180, 20},
    {45, true, true, 180, 240, 20}, {46, true, true, 240, 300, 20}, {47, true, true, 300, 360, 20},
    {48, true, true, 360, 420, 20}, {49, true, true, 480, 540, 20}, {50, true, true, 540, 600, 20},
    {51, true, true, 600, 660, 20}, {52, true, true, 660, 720, 20}, {53, true, true, 720, 780, 20},
    {54, true, true, 780, 840, 20}, {55, true, true, 840, 900, 20}, {56, true, false, 900, 0, 20},
    {57, true, false, 30, 0, 30},   {58, true, false, 25, 0, 30},
};

namespace {
constexpr double FAR_BULLET_SQUARED = 2560000.0;  // 1600 from the centre
constexpr double FAR_BLOB_SQUARED = 256000000.0;  // 16000 from the centre
// How far findFreeSpot moves outward after each crowded try.
constexpr double SPOT_STEP = 10.0;
// Blob weight kept on the field at t = 0; the target grows by one per unit of t.
constexpr std::int32_t BLOB_THREAT_BASE = 40;

// Erases every object that meets condition, and its unique_ptr deletes it; captureless lambdas
// convert to the function pointer.
template <typename T>
void removeIf(std::vector<std::unique_ptr<T>>& list, bool (*condition)(const T&)) {
  std::erase_if(list, [condition](const std::unique_ptr<T>& object) { return condition(*object); });
}

bool isDead(const VPXObject& object) {
  return !object.alive;
}

// Comparing squared lengths with the squared limits avoids a square root.
bool isFarBullet(const VPXBullet& bullet) {
  return bullet.body->position().squaredLength() > FAR_BULLET_SQUARED;
}

bool isFarBlob(const VPXBlob& blob) {
  return blob.body->position().squaredLength() > FAR_BLOB_SQUARED;
}

// Pops from the back, so objects are destroyed newest first.
template <typename T>
void deleteAll(std::vector<std::unique_ptr<T>>& list) {
  while (!list.empty()) list.pop_back();
}
}  // namespace

// Built fresh on each call, so it always carries the module's current physics system.
VPXFieldServices fieldServices() {
  return VPXFieldServices{gameEGL(), gameModule().physics, &postEvent};
}

// Distance from the field's centre to its corner, computed on the first call only.
double fieldCornerDistance() {
  static const double distance =
      std::sqrt(FIELD_HALF_WIDTH * FIELD_HALF_WIDTH + FIELD_HALF_HEIGHT * FIELD_HALF_HEIGHT);
  return distance;
}

// Each try takes a random angle at the current distance; if any existing shape is too close, it
// moves SPOT_STEP further out and draws a new angle, looping until one fits, so the result is
// never nearer than the distance asked for. Shapes of radius 3 and 4 count as crowded only within
// √(9 + 16) = 5.
SPLVector findFreeSpot(double distance, double radius) {
  RNDTool* random = randomTool();
  const std::vector<SPLShape*>& bodies = gameModule().physics->shapes();
  for (;;) {
    const double a = random->uniform(0.0, 2.0 * std::numbers::pi);
    const SPLVector p(distance * std::cos(a), distance * std::sin(a));
    // Crowded by the sum of the squared radii, not the square of the sum: spots may be close.
    const bool crowded = std::any_of(bodies.begin(), bodies.end(), [&](const SPLShape* body) {
      const double r = body->radius();
      return (p - body->position()).squaredLength() < r * r + radius * radius;
    });
    if (!crowded) return p;
    distance += SPOT_STEP;
  }
}

void spawnBlobs(double t) {
  VPXGameModule& game = gameModule();
  // t rounded to nearest plus the base: t = 10.3 gives 50.8 → 50. Large blobs, each standing still
  // just outside the corner, are added until the summed weight reaches the target, with children
  // counted by their own size's weight.
  const std::int32_t target = static_cast<std::int32_t>(t + BLOB_THREAT_BASE + 0.5);
  std::int32_t weight = 0;
  for (const auto& blob : game.blobs) weight += blobWeight(blob->size);
  const double largeRadius = blobRadius(VPXSizeIDs::LARGE_ID);
  while (weight < target) {
    const std::int32_t colorID = randomShotColor();
    const SPLVector p = findFreeSpot(fieldCornerDistance() + largeRadius, largeRadius);
    game.blobs.emplace_back(createBlob(fieldServices(), VPXSizeIDs::LARGE_ID, colorID, p, SPLVector()));
    weight += blobWeight(VPXSizeIDs::LARGE_ID);
  }
}

void spawnPills(double t) {
  VPXGameModule& game = gameModule();
  // Runs at most once per gameTimer->time, and each run sets the next check one unit after this
  // one.
  if (t < game.gameTimer->time) return;
  const std::int32_t a = static_cast<std::int32_t>(t + 0.5);
  for (const VPXPillScheduleRow& row : PILL_SCHEDULE) {
    if (row.hasStart && a < row.start) continue;
    if (row.hasEnd && a >= row.end) continue;
    // A row fires when the rounded time is a multiple of its period inside its start and end.
    if (a % row.period != 0) continue;
    const SPLVector p = findFreeSpot(fieldCornerDistance() + VPXPill::RADIUS, VPXPill::RADIUS);
    game.pills.emplace_back(createPill(fieldServices(), row.effectID, p, SPLVector()));
  }
  // From the time of the check, not the whole second: the checks drift, as they always have.
  game.gameTimer->time = t + 1.0;
}

void removeDeadPills() {
  removeIf<VPXPill>(gameModule().pills, [](const VPXPill& pill) { return isDead(pill); });
}

void removeDeadBullets() {
  removeIf<VPXBullet>(gameModule().bullets, [](const VPXBullet& bullet) { return isDead(bullet); });
}

void removeFarBullets() {
  removeIf<VPXBullet>(gameModule().bullets, isFarBullet);
}

void removeDeadBlobs() {
  removeIf<VPXBlob>(gameModule().blobs, [](const VPXBlob& blob) { return isDead(blob); });
}

void removeFarBlobs() {
  removeIf<VPXBlob>(gameModule().blobs, isFarBlob);
}

void deleteAllBlobs() {
  deleteAll(gameModule().blobs);
}

void deleteAllBullets() {
  deleteAll(gameModule().bullets);
}

void deleteAllPills() {
  deleteAll(gameModule().pills);
}

// Blobs first, then bullets, then pills, each in list order; the returned sequence keeps this
// order.
std::vector<std::array<double, 2>> fieldBodyPositions() {
  std::vector<std::array<double, 2>> positions;
  const VPXGameModule& game = gameModule();
  auto add = [&](const auto& objects) {
    for (const auto& object : objects) {
      const SPLVector& p = object->body->position();
      positions.push_back({p.x(), p.y()});
    }
  };
  add(game.blobs);
  add(game.bullets);
  add(game.pills);
  return positions;
}
