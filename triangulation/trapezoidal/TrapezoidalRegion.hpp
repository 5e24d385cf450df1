// The trapezoidal triangulator, region selection: every bounded face
// of the edge arrangement with odd even-odd parity is inside.
#pragma once

#include "triangulation/trapezoidal/TrapezoidalMap.hpp"

#include <vector>

namespace kelp::trapezoidal {

// Labels each live trapezoid with its face (walls-only flood fill), gives
// each edge the faces on its two sides, and sets Inside on the trapezoids of
// every bounded face that an odd number of edge crossings separate from the
// unbounded face. Returns the number of faces.
std::int32_t SelectEvenOddRegion(const TTrapezoidMap& map, const std::vector<TEdge*>& edges);

}  // namespace kelp::trapezoidal
