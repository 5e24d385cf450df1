// A shortcut for the re-sort of long edge lists (ResortEdges): CompareEdges
// compares ymin, xmin and xmax with a tolerance (ApproxEqual) and ymax
// exactly, so it is no strict weak order in general, and the insertion
// pass's result depends on its walk. Where the values of each of the three
// keys fall into clusters, every two of a cluster ApproxEqual and no two of
// different clusters, CompareEdges is the lexicographic order of (cluster of
// ymin, of xmin, of xmax, ymax), a strict weak order; the insertion pass,
// which never moves an edge past one it compares equal to, then comes out as
// the stable sort by it, found in O(n log n) on a flat array, where the
// pass would walk pieces far through the list.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <cstddef>

namespace kelp::sweep {

// Lists shorter than this are left to the insertion pass, which costs less
// on them: their edges move only a few hundred places. From 640 edges on
// the sort costs the character set fewer instructions than the pass (512
// and 768 both cost more).
inline constexpr std::size_t KeySortFrom = 640;

// Puts the edge list in the insertion pass's order and returns true; or
// leaves it as it is and returns false when the keys do not cluster (or are
// not finite), or when it has fewer than `shortest` edges. Clears every
// edge's changed mark, as the pass does, and numbers the list afresh under a
// TEdgeOrder.
bool SortByKeyClusters(TTriangulatorState& state, std::size_t shortest = KeySortFrom);

}  // namespace kelp::sweep
