// Rings for the face stages' tests: counter-clockwise shapes with integer
// corners, as ring points are, in the triangulators' point type and as
// Clipper paths.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelp::testing {

using TRing = std::vector<TKelpTriangulationPoint>;

inline TRing Rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// n corners round (cx, cy), the first `turn` radians round from the x axis.
inline TRing Circle(double cx, double cy, double r, int n, double turn = 0) {
  TRing ring;
  for (int i = 0; i < n; ++i) {
    const double a = turn + 2 * std::numbers::pi * i / n;
    ring.push_back({std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a))});
  }
  return ring;
}

template <class TPath>
TPath Reversed(TPath ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

inline ClipperLib::Path AsPath(const TRing& ring) {
  ClipperLib::Path path;
  for (const TKelpTriangulationPoint& p : ring)
    path.push_back({static_cast<ClipperLib::cInt>(p.x), static_cast<ClipperLib::cInt>(p.y)});
  return path;
}

}  // namespace kelp::testing
