#include "splbroadphase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dbg/dbg.h"

DBG_SOURCE("spl");

namespace {

// An integer that sorts as the value does: -0 as 0, NaN (which has no place in an order)
// after everything else.
std::uint64_t sortKey(double value) {
  if (std::isnan(value)) value = std::numeric_limits<double>::infinity();
  value += 0.0;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Stable by key: insertion for a few, otherwise a byte-wise radix sort, which costs a fixed
// number of passes where a comparison sort would grow with the logarithm of the count.
template <typename Item>
void stableSort(std::vector<Item>& items, std::vector<Item>& spare) {
  const std::size_t n = items.size();
  if (n < 64) {
    for (std::size_t i = 1; i < n; ++i) {
      const Item item = items[i];
      std::size_t j = i;
      for (; j > 0 && item.key < items[j - 1].key; --j) items[j] = items[j - 1];
      items[j] = item;
    }
    return;
  }
  std::uint32_t counts[8][256] = {};
  for (const Item& item : items) {
    for (int byte = 0; byte < 8; ++byte) ++counts[byte][(item.key >> (8 * byte)) & 0xFF];
  }
  spare.resize(n);
  for (int byte = 0; byte < 8; ++byte) {
    std::uint32_t* count = counts[byte];
    const int shift = 8 * byte;
    if (count[(items[0].key >> shift) & 0xFF] == n) continue;  // every key shares this byte
    std::uint32_t sum = 0;
    for (int digit = 0; digit < 256; ++digit) {
      const std::uint32_t c = count[digit];
      count[digit] = sum;
      sum += c;
    }
    for (const Item& item : items) spare[count[(item.key >> shift) & 0xFF]++] = item;
    items.swap(spare);
  }
}

// Below this size a cluster is cheaper to test pair by pair than to lay out on a grid.
constexpr std::size_t GRID_CLUSTER_SIZE = 32;

}  // namespace

void SPLBroadPhase::testAll(const std::vector<SPLShape*>& shapes) {
  mClusterMembers.clear();
  mClusterEnds.clear();
  findClusters(shapes.data(), nullptr, shapes.size(), SPLSystem::X_AXIS, 0);
  std::size_t start = 0;
  for (const std::size_t end : mClusterEnds) {
    testCluster(mClusterMembers.data() + start, end - start);
    start = end;
  }
}

std::vector<std::vector<SPLShape*>> SPLBroadPhase::clusters(const std::vector<SPLShape*>& shapes, int axis) {
  mClusterMembers.clear();
  mClusterEnds.clear();
  findClusters(shapes.data(), nullptr, shapes.size(), axis, 0);
  std::vector<std::vector<SPLShape*>> result;
  std::size_t start = 0;
  for (const std::size_t end : mClusterEnds) {
    result.emplace_back(mClusterMembers.begin() + static_cast<std::ptrdiff_t>(start),
                        mClusterMembers.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return result;
}

void SPLBroadPhase::findClusters(SPLShape* const* shapes, const std::uint32_t* labels, std::size_t count,
                                 int axis, std::size_t depth) {
  if (count < 2) return;
  int lowEdge = SPLShape::LEFT_EDGE;
  int highEdge = SPLShape::RIGHT_EDGE;
  switch (axis) {
    case SPLSystem::X_AXIS:
      break;
    case SPLSystem::Y_AXIS:
      lowEdge = SPLShape::BOTTOM_EDGE;
      highEdge = SPLShape::TOP_EDGE;
      break;
    default:
      DBG_ERROR("Unknown axis.");
  }

  // A deque keeps this level in place while deeper levels are added below it.
  if (mLevels.size() <= depth) mLevels.emplace_back();
  Level& level = mLevels[depth];
  level.edges.clear();
  level.spare.clear();
  level.owners.clear();
  level.upperOwners.clear();
  level.members.clear();
  level.memberLabels.clear();
  level.groupEnds.clear();

  if (!labels) {
    mShapeEdges.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      ShapeEdges& copy = mShapeEdges[i];
      copy.shape = shapes[i];
      for (int number = SPLShape::LEFT_EDGE; number <= SPLShape::BOTTOM_EDGE; ++number) {
        const SPLEdge& edge = shapes[i]->edge(number);
        const int kind = edge.kind();
        if (edge.owner() != shapes[i] || kind < std::numeric_limits<std::int8_t>::min() ||
            kind > std::numeric_limits<std::int8_t>::max()) {
          copy.shape = nullptr;
        }
        copy.values[number - SPLShape::LEFT_EDGE] = edge.value();
        copy.kinds[number - SPLShape::LEFT_EDGE] = static_cast<std::int8_t>(kind);
      }
    }
  }

  // Lower ends get the first places, then upper ends, each in the order of the list: sorting
  // by value and then place puts a lower end before an upper end of the same value, so shapes
  // that just touch share a group and a shape of no extent cannot drive the depth below zero,
  // and ends still equal keep the order of the list, so a cluster's order does not hang on how
  // ties are broken.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t shapeLabel = labels ? labels[i] : static_cast<std::uint32_t>(i);
    for (const int number : {lowEdge, highEdge}) {
      const SPLEdge edge = edgeOf(shapes[i], shapeLabel, number);
      const std::uint32_t label = 2 * shapeLabel + (number == highEdge ? 1 : 0);
      if (edge.kind() == SPLEdge::MIN_EDGE) {
        level.edges.push_back(
            {sortKey(edge.value()), label, static_cast<std::uint32_t>(level.owners.size())});
        level.owners.push_back(edge.owner());
      } else if (edge.kind() == SPLEdge::MAX_EDGE) {
        level.spare.push_back(
            {sortKey(edge.value()), label, static_cast<std::uint32_t>(level.upperOwners.size())});
        level.upperOwners.push_back(edge.owner());
      } else {
        // Nothing has changed yet, so failing here is the same as failing when the sweep
        // reaches it.
        // "Unknoen" is how this report has always read; kept on purpose, do not correct it.
        DBG_ERROR("Unknoen edge type.");
      }
    }
  }
  const auto lowerCount = static_cast<std::uint32_t>(level.owners.size());
  for (const SweepEdge& upper : level.spare)
    level.edges.push_back({upper.key, upper.label, upper.place + lowerCount});
  level.owners.insert(level.owners.end(), level.upperOwners.begin(), level.upperOwners.end());
  sortEdges(level);

  int open = 0;
  for (const SweepEdge& edge : level.edges) {
    if (edge.place < lowerCount) {
      level.members.push_back(level.owners[edge.place]);
      level.memberLabels.push_back(edge.label / 2);
      ++open;
    } else {
      --open;
      if (open == 0) level.groupEnds.push_back(level.members.size());
    }
  }
  // Only a shape with its ends reversed (a negative radius) can leave the sweep unbalanced.
  if (level.groupEnds.empty() || level.groupEnds.back() != level.members.size()) {
    level.groupEnds.push_back(level.members.size());
  }

  if (level.groupEnds.size() == 1 && axis == SPLSystem::Y_AXIS) {
    mClusterMembers.insert(mClusterMembers.end(), level.members.begin(), level.members.end());
    mClusterEnds.push_back(mClusterMembers.size());
    return;
  }
  const int otherAxis = axis == SPLSystem::X_AXIS ? SPLSystem::Y_AXIS : SPLSystem::X_AXIS;
  std::size_t start = 0;
  for (std::size_t g = 0; g < level.groupEnds.size(); ++g) {
    const std::size_t end = level.groupEnds[g];
    if (end - start >= 2) {
      findClusters(level.members.data() + start, level.memberLabels.data() + start, end - start, otherAxis,
                   depth + 1);
    }
    start = end;
  }
}

SPLEdge SPLBroadPhase::edgeOf(SPLShape* shape, std::uint32_t shapeLabel, int number) const {
  // A member is the owner of a lower edge, which is the shape itself for every shape there is;
  // any other is asked directly.
  if (shapeLabel < mShapeEdges.size() && mShapeEdges[shapeLabel].shape == shape) {
    const ShapeEdges& copy = mShapeEdges[shapeLabel];
    const int at = number - SPLShape::LEFT_EDGE;
    return SPLEdge(copy.kinds[at], shape, copy.values[at]);
  }
  return shape->edge(number);
}

// Sorts the level's edges by key, then place. When as many edges were swept at this depth in
// the last step, each is put back where its label ended then, and the insertion sort that
// follows costs little more than a pass while bodies move a little per step; it falls back on
// the full sort when two edges claim one place or once the insertion has done as much work as
// that would. Putting each edge in its place (rather than fetching, for each place, its edge)
// keeps the reads in the order of the edges: the sweep before left them far from sorted on
// this axis. Whatever the start, the result is the one order of key and place.
void SPLBroadPhase::sortEdges(Level& level) {
  std::vector<SweepEdge>& edges = level.edges;
  const std::size_t n = edges.size();
  const auto before = [](const SweepEdge& a, const SweepEdge& b) {
    return a.key < b.key || (a.key == b.key && a.place < b.place);
  };
  bool sorted = false;
  if (n >= 64 && level.lastCount == n) {
    if (level.pass == std::numeric_limits<std::uint32_t>::max()) {
      std::fill(level.filled.begin(), level.filled.end(), 0);
      level.pass = 0;
    }
    ++level.pass;
    if (level.filled.size() < n) level.filled.resize(n, 0);
    level.spare.resize(n);
    // A label unknown last time, or two edges on one place: start from scratch. Otherwise every
    // edge has a place of its own, so the spare holds each edge once.
    sorted = true;
    for (std::size_t k = 0; k < n && sorted; ++k) {
      const std::uint32_t label = edges[k].label;
      const std::uint32_t place = label < level.lastPlaces.size() ? level.lastPlaces[label] : n;
      sorted = place < n && level.filled[place] != level.pass;
      if (!sorted) break;
      level.filled[place] = level.pass;
      level.spare[place] = edges[k];
    }
    std::size_t budget = 8 * n;
    for (std::size_t i = 1; i < n && sorted; ++i) {
      const SweepEdge item = level.spare[i];
      std::size_t j = i;
      for (; j > 0 && before(item, level.spare[j - 1]); --j) {
        if (--budget == 0) {
          sorted = false;
          break;
        }
        level.spare[j] = level.spare[j - 1];
      }
      level.spare[j] = item;
    }
    if (sorted) edges.swap(level.spare);
  }
  if (!sorted) stableSort(edges, level.spare);
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t label = edges[k].label;
    if (label >= level.lastPlaces.size()) level.lastPlaces.resize(label + 1, 0);
    level.lastPlaces[label] = static_cast<std::uint32_t>(k);
  }
  level.lastCount = n;
}

void SPLBroadPhase::testCluster(SPLShape* const* members, std::size_t count) {
  if (count >= GRID_CLUSTER_SIZE && testClusterOnGrid(members, count)) return;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) mSystem.resolvePair(*members[i], *members[j]);
  }
}

// A crowded field can make every shape one cluster, and testing all its pairs would cost the
// square of its size. The grid gives the same result at a cost that grows with the size: it
// visits the pairs in the same order, i < j, and only skips pairs that are too far apart to
// touch at the moment they would be tested. Since a push moves only the two shapes of its
// pair, the first shape's neighbours are looked up again after every push, and the second
// shape is moved to its new cell.
bool SPLBroadPhase::testClusterOnGrid(SPLShape* const* members, std::size_t count) {
  Grid& grid = mGrid;
  const int n = static_cast<int>(count);
  grid.xs.resize(count);
  grid.ys.resize(count);
  grid.radii.resize(count);
  double radiusSum = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // Only spheres can be laid out; anything else must fail where the plain order fails.
    if (members[i]->shapeClass() != SPLShape::SPHERE_CLASS) return false;
    const SPLVector& p = members[i]->position();
    grid.xs[i] = p.x();
    grid.ys[i] = p.y();
    grid.radii[i] = members[i]->radius();
    radiusSum += grid.radii[i];
  }
  // Spheres much larger than the average (the shield) would make every cell large; they are
  // kept aside and offered to every sphere instead.
  const double largeRadius = 2.0 * radiusSum / n;
  double reach = 0.0;
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  grid.large.clear();
  grid.cells.assign(count, -1);
  for (std::size_t i = 0; i < count; ++i) {
    if (!(grid.radii[i] <= largeRadius)) {
      grid.large.push_back(static_cast<int>(i));
      continue;
    }
    reach = std::max(reach, grid.radii[i]);
    minX = std::min(minX, grid.xs[i]);
    maxX = std::max(maxX, grid.xs[i]);
    minY = std::min(minY, grid.ys[i]);
    maxY = std::max(maxY, grid.ys[i]);
  }
  const double width = maxX - minX;
  const double height = maxY - minY;
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(reach) || !(reach > 0.0))
    return false;

  // Cells twice the largest kept radius wide, so a sphere's neighbours lie in the 3 x 3 cells
  // around it; coarser when the members are spread thinly over a large area.
  double cellSize = 2.0 * reach;
  const double cellLimit = 4.0 * n + 16.0;
  while ((std::floor(width / cellSize) + 1.0) * (std::floor(height / cellSize) + 1.0) > cellLimit)
    cellSize *= 2.0;
  grid.originX = minX;
  grid.originY = minY;
  grid.cellSize = cellSize;
  grid.cellsPerUnit = 1.0 / cellSize;
  grid.reach = reach;
  grid.columns = static_cast<int>(std::floor(width / cellSize)) + 1;
  grid.rows = static_cast<int>(std::floor(height / cellSize)) + 1;
  grid.heads.assign(static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows), -1);
  grid.next.assign(count, -1);
  grid.previous.assign(count, -1);
  for (int i = n - 1; i >= 0; --i) {
    const auto m = static_cast<std::size_t>(i);
    if (grid.radii[m] <= largeRadius) link(i, cellOf(SPLVector(grid.xs[m], grid.ys[m])));
  }

  for (int i = 0; i < n; ++i) {
    // Every pair of i with a lower member has been tested; it is no one's neighbour any more.
    if (grid.cells[static_cast<std::size_t>(i)] >= 0) unlink(i);
    SPLShape& first = *members[i];
    const double radius = grid.radii[static_cast<std::size_t>(i)];
    gatherCandidates(first.position(), radius, i);
    std::size_t c = 0;
    while (c < grid.candidates.size()) {
      const int j = grid.candidates[c];
      if (!mSystem.resolvePair(first, *members[j])) {
        ++c;
        continue;
      }
      const auto m = static_cast<std::size_t>(j);
      const SPLVector& moved = members[j]->position();
      grid.xs[m] = moved.x();
      grid.ys[m] = moved.y();
      if (grid.cells[m] >= 0) {
        const int cell = cellOf(moved);
        if (cell != grid.cells[m]) {
          unlink(j);
          link(j, cell);
        }
      }
      gatherCandidates(first.position(), radius, j);
      c = 0;
    }
  }
  return true;
}

// The members after `after` that may touch a sphere at this position with this radius, in
// order. The test is a little wider than the exact one, so rounding never hides a neighbour;
// the pair test decides.
void SPLBroadPhase::gatherCandidates(const SPLVector& position, double radius, int after) {
  Grid& grid = mGrid;
  grid.candidates.clear();
  const double x = position.x();
  const double y = position.y();
  const double range = radius + grid.reach;
  const double margin = 1e-9 * (std::fabs(x) + std::fabs(y) + range) + 1e-9;
  const auto near = [&](int j) {
    const auto m = static_cast<std::size_t>(j);
    const double dx = grid.xs[m] - x;
    const double dy = grid.ys[m] - y;
    const double reach = radius + grid.radii[m];
    return dx * dx + dy * dy <= reach * reach * (1.0 + 1e-9) + margin * margin;
  };
  const int lowColumn = columnOf(x - range - margin);
  const int highColumn = columnOf(x + range + margin);
  const int highRow = rowOf(y + range + margin);
  for (int row = rowOf(y - range - margin); row <= highRow; ++row) {
    for (int column = lowColumn; column <= highColumn; ++column) {
      for (int j = grid.heads[static_cast<std::size_t>(row * grid.columns + column)]; j >= 0;
           j = grid.next[static_cast<std::size_t>(j)]) {
        if (j > after && near(j)) grid.candidates.push_back(j);
      }
    }
  }
  for (const int j : grid.large) {
    if (j > after && near(j)) grid.candidates.push_back(j);
  }
  // Usually none or a few, and mostly in order already.
  std::vector<int>& candidates = grid.candidates;
  for (std::size_t k = 1; k < candidates.size(); ++k) {
    const int j = candidates[k];
    std::size_t at = k;
    for (; at > 0 && candidates[at - 1] > j; --at) candidates[at] = candidates[at - 1];
    candidates[at] = j;
  }
}

namespace {
// Clamped, so shapes pushed beyond the grid's first extent still land in an edge cell, and NaN
// lands in the first one.
int clampedIndex(double t, int count) {
  if (!(t >= 0.0)) return 0;
  if (t >= count) return count - 1;
  return static_cast<int>(t);  // truncation is the floor here
}
}  // namespace

// Any mapping that never decreases as the coordinate grows finds every neighbour, since a
// sphere's cell and the cells searched around a point are found by the same one; the pair test
// alone decides what touches.
int SPLBroadPhase::columnOf(double x) const {
  return clampedIndex((x - mGrid.originX) * mGrid.cellsPerUnit, mGrid.columns);
}

int SPLBroadPhase::rowOf(double y) const {
  return clampedIndex((y - mGrid.originY) * mGrid.cellsPerUnit, mGrid.rows);
}

int SPLBroadPhase::cellOf(const SPLVector& position) const {
  return rowOf(position.y()) * mGrid.columns + columnOf(position.x());
}

void SPLBroadPhase::link(int member, int cell) {
  Grid& grid = mGrid;
  const auto m = static_cast<std::size_t>(member);
  const int head = grid.heads[static_cast<std::size_t>(cell)];
  grid.next[m] = head;
  grid.previous[m] = -1;
  if (head >= 0) grid.previous[static_cast<std::size_t>(head)] = member;
  grid.heads[static_cast<std::size_t>(cell)] = member;
  grid.cells[m] = cell;
}

void SPLBroadPhase::unlink(int member) {
  Grid& grid = mGrid;
  const auto m = static_cast<std::size_t>(member);
  const int before = grid.previous[m];
  const int after = grid.next[m];
  if (before >= 0) {
    grid.next[static_cast<std::size_t>(before)] = after;
  } else {
    grid.heads[static_cast<std::size_t>(grid.cells[m])] = after;
  }
  if (after >= 0) grid.previous[static_cast<std::size_t>(after)] = before;
  grid.cells[m] = -1;
}
