// The broad phase behind SPLSystem: it sweeps the shapes' bounds axis by axis into clusters
// (groups whose bounds overlap on both axes) and tests the pairs inside each cluster, on a grid
// when the cluster is large. Its sorting and grid scratch is kept from step to step so that a
// settled scene allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "spl/spl.h"

class SPLBroadPhase {
 public:
  explicit SPLBroadPhase(SPLSystem& system) : mSystem(system) {}
  SPLBroadPhase(const SPLBroadPhase&) = delete;
  SPLBroadPhase& operator=(const SPLBroadPhase&) = delete;

  // Finds the clusters of the shapes, sweeping X first, and resolves every pair of each in
  // order, as SPLSystem::testPair would.
  void testAll(const std::vector<SPLShape*>& shapes);
  // The clusters of the shapes, sweeping the given axis first.
  std::vector<std::vector<SPLShape*>> clusters(const std::vector<SPLShape*>& shapes, int axis);

 private:
  // One end of a shape's extent on the axis being swept: its value as an integer that sorts
  // the same way; a label that follows the edge from step to step and level to level (twice
  // the shape's place in the system, plus one for the upper end); and its place among this
  // sweep's edges, lower ends first, which breaks ties.
  struct SweepEdge {
    std::uint64_t key;
    std::uint32_t label;
    std::uint32_t place;
  };
  // Scratch space for one depth of the cluster search, kept between steps so that a step
  // allocates nothing once the scene has settled.
  struct Level {
    std::vector<SweepEdge> edges;
    std::vector<SweepEdge> spare;
    std::vector<SPLShape*> owners;  // by place
    std::vector<SPLShape*> upperOwners;
    std::vector<SPLShape*> members;
    std::vector<std::uint32_t> memberLabels;  // each member's shape label
    std::vector<std::size_t> groupEnds;
    // Where each edge (by label) ended in the last sweep at this depth, and how many edges
    // that sweep had. Bodies move little between steps, so starting from those places leaves
    // little to sort.
    std::vector<std::uint32_t> lastPlaces;
    std::size_t lastCount = 0;
    // By place in the order being rebuilt: the pass that last filled it.
    std::vector<std::uint32_t> filled;
    std::uint32_t pass = 0;
  };

  // Where a large cluster keeps its spheres so that each one only looks at its neighbours.
  struct Grid {
    std::vector<int> heads;  // first member of each cell, -1 when empty
    std::vector<int> next;
    std::vector<int> previous;
    std::vector<int> cells;  // each member's cell, -1 for a large member
    std::vector<int> large;  // members too big for the cells, ascending
    std::vector<int> candidates;
    // Each member's centre and radius, kept up to date as pushes move them, so that the
    // search for neighbours reads them side by side.
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> radii;
    double originX = 0.0;
    double originY = 0.0;
    double cellSize = 0.0;
    double cellsPerUnit = 0.0;  // 1 / cellSize: finding a cell multiplies rather than divides
    double reach = 0.0;         // the largest radius kept in the cells
    int columns = 0;
    int rows = 0;
  };

  // A shape's four edges, copied when the sweep first reads the shapes in the system's order,
  // so that the deeper sweeps, which visit them in the order of the one before, read one small
  // record instead of calling into each shape again. Indexed by the shape's label.
  // Kept only for a shape that owns its four edges (every shape there is); null otherwise.
  struct ShapeEdges {
    const SPLShape* shape;
    double values[4];  // by edge number, from LEFT_EDGE
    std::int8_t kinds[4];
  };
  SPLEdge edgeOf(SPLShape* shape, std::uint32_t shapeLabel, int number) const;

  // Appends the clusters of shapes[0..count) to mClusterMembers / mClusterEnds.
  // labels: each shape's label, or null for the shapes' places in the list.
  void findClusters(SPLShape* const* shapes, const std::uint32_t* labels, std::size_t count, int axis,
                    std::size_t depth);
  void sortEdges(Level& level);
  // Every pair i < j of the cluster in order, as testPair would see them one after another.
  void testCluster(SPLShape* const* members, std::size_t count);
  bool testClusterOnGrid(SPLShape* const* members, std::size_t count);
  void gatherCandidates(const SPLVector& position, double radius, int after);
  int cellOf(const SPLVector& position) const;
  int columnOf(double x) const;
  int rowOf(double y) const;
  void link(int member, int cell);
  void unlink(int member);

  SPLSystem& mSystem;
  std::deque<Level> mLevels;
  std::vector<SPLShape*> mClusterMembers;
  std::vector<std::size_t> mClusterEnds;
  std::vector<ShapeEdges> mShapeEdges;
  Grid mGrid;
};
