// Edge preparation of the slab sweep: from the contours to a list of edges
// that never cross and each span one band (see SweepState.hpp for what holds
// after each step).
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <cstddef>
#include <vector>

namespace kelp::sweep {

// The four steps below, in order; orderedHeights, when given, are the
// input's heights as TSnappedInput has them, which saves ordering the
// scanlines once more.
void PrepareEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input,
                  std::vector<double> orderedHeights = {});
// Returns whether the scanlines it adds are the heights of every input point.
bool BuildEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input);
void SortEdges(TTriangulatorState& state);
void SplitAtIntersections(TTriangulatorState& state);
void SplitAtScanlines(TTriangulatorState& state);

// Lower height, then left to right; inline, as the re-sort and the merge sort
// spend most of their time in it.
inline int CompareEdges(const TSweepEdge& a, const TSweepEdge& b) {
  if (!ApproxEqual(a.ymin, b.ymin)) return Sign(a.ymin - b.ymin);
  if (!ApproxEqual(a.xmin, b.xmin)) return Sign(a.xmin - b.xmin);
  if (!ApproxEqual(a.xmax, b.xmax)) return Sign(a.xmax - b.xmax);
  return Sign(a.ymax - b.ymax);
}

// The pieces the steps are made of.
void AddScanline(TTriangulatorState& state, double y);
TSweepEdge* NewEdge(TTriangulatorState& state, TStorePoint* from, TStorePoint* to, bool linked);
void UpdateEdgeBounds(TSweepEdge& e);
void AppendEdge(TTriangulatorState& state, TSweepEdge* e);
void InsertEdgeNear(TTriangulatorState& state, TSweepEdge* p, TSweepEdge* e);
void ResortEdges(TTriangulatorState& state);
// How far the pass walks back one edge at a time: plainSteps in all, and
// after that walkSteps per edge, before going on through a position tree.
struct TResortWalk {
  std::size_t plainSteps;
  std::size_t walkSteps;
};
// The same pass, whatever the walk (the result does not depend on it). With
// onlyChanged, neighbours of which neither has changed since the last pass
// are taken as in order without a comparison, as that pass left them.
// Returns the plain steps left.
std::size_t ResortEdges(TTriangulatorState& state, TResortWalk walk, bool onlyChanged = false);
// The pass with onlyChanged, given the changed edges (in any order, repeats
// allowed) and a TEdgeOrder keeping the list numbered.
std::size_t ResortChanged(TTriangulatorState& state, const std::vector<TSweepEdge*>& changed, TResortWalk walk);

}  // namespace kelp::sweep
