// Triangulator C, between the edges and the map: real glyphs have crossing
// and overlapping contours (a contour that runs out and back over another,
// a loop that crosses itself), and the map needs edges that meet only at
// shared endpoints. So the edges are cut at every crossing and at every
// point that lies on another edge, and equal edges cancel in pairs, which
// keeps the even-odd region as it was.
//
// Everything works on sheared points with the map's own Orientation, so
// that the map sees no crossing by its own predicate. Crossing points are
// rounded to double, which can make new contacts; the cutting repeats until
// none is left or a pass bound is reached (then the map takes what is left
// and ends as it does for any crossing input).
#pragma once

#include "triangulation/trapezoidal/TrapezoidalMap.hpp"

#include <vector>

namespace kelp::trapezoidal {

// The edges cut and cancelled as above, in input order (an edge's pieces
// take its place). Unchanged, and cheap, when no two edges touch.
std::vector<TEdge*> NodeEdges(TPool& pool, std::vector<TEdge*> edges);

}  // namespace kelp::trapezoidal
