// Near-coincident points merged before the sweep, so that no later step sees
// two points, or two heights, as one in one place and as two in another.
//
// Every step compares coordinates with ApproxEqual (Tolerance,
// SweepNumeric.hpp), which is no equivalence where values chain: of three
// heights a rounding apart, the edge order took neighbours for one height and
// the outer two for two, was no order, and a band was filled with the wrong
// winding. The run of sorted values each ApproxEqual to the one before is one
// coordinate to the sweep; where its ends are ApproxEqual too, every step
// already reads it alike and it stays as it is (glyph outlines have such
// runs, values an ulp apart, and their triangles stay bit for bit); a run
// whose ends are not is snapped to one value. Afterwards ApproxEqual is an
// equivalence on each axis's coordinates; crossings keep it so
// (TScanlineSet::AddCrossingHeight).
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <optional>
#include <vector>

namespace kelp::sweep {

struct TSnappedInput {
  // The contours with the coordinates of every run whose ends are not
  // ApproxEqual moved to the run's median, x and y apart; nothing when no
  // coordinate moves (the common case, which then costs no copy).
  std::optional<TKelpTriangulationPolygons> contours;
  // The distinct finite heights of all points in increasing order, as the
  // scanline set orders them (TScanlineSet::Heights); empty when a height
  // moved, or when the two could differ (both signs of zero).
  std::vector<double> heights;
};

// Near-linear: a sort of each axis.
TSnappedInput SnapNearPoints(const TKelpTriangulationPolygons& input);

}  // namespace kelp::sweep
