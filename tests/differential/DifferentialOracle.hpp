// The oracle of the differential test: one triangulator run (triangulator,
// mode, fill rule) on one contour set, checked against the fill region that
// Clipper computes from the contours on a fine integer grid.
//
// The grid: each contour set gets its own, the box's centre at 0 and its
// larger half-extent at 2^39..2^40 units (a power of two, so scaling is
// exact), sheared by y + k x (area and winding stay; Clipper errs on some
// edges that overlap along one line, by their direction, so a failure
// stands only where two of three shears agree on it). One unit is about 1e-12 of the shape's
// size, wherever the shape lies; coordinates stay within Clipper's 2^62
// range (triangle corners far outside are clamped, which keeps their spill
// large).
//
// The checks, each a bit of TVerdict::failures:
//   refused    false on valid input whose region is not empty within the
//              tolerance (the contract: false only without a triangle);
//   threw      an exception left the call;
//   crashed    the call ended its process by a signal (isolated runs only);
//   too slow   the call ran past its CPU-time limit (isolated runs only);
//   non-finite a triangle with a NaN or infinite coordinate;
//   clockwise  a triangle's signed area below minus the rounding bound of
//              the signed-area formula at its coordinates' magnitude;
//   overlap    the triangles' areas add up to more than their union;
//   missed     region not covered by the union of the triangles;
//   spilled    union of the triangles outside the region;
//   off-grid   delaunay-clip: a corner off the grid its header promises.
// missed + spilled is the area of the symmetric difference.
//
// The sweep's mode 4 cuts a single contour that neither crosses nor touches
// itself as one polygon, whatever the rule; the oracle expects that region
// of such a contour, and reads touching as the sweep states it: two points
// within 1e-12 of the larger magnitude of each other, repeats next to each
// other too, or a point within 1e-12 of another edge, in the sweep's frame
// (InputFrame.hpp). A contour that comes within 1e-8 of the magnitude of
// touching or crossing itself without doing either is ambiguous there (the
// crossings that decide it lie below the tolerances and below the grid
// Clipper sees), and either region counts as right.
//
// Tolerance for the areas (overlap, missed, spilled each):
//   1e-9 × region area: the sweep's fused unions may keep their parts' area
//     to 1e-9 relative (its KeptAreaTolerance); nothing else changes area in
//     proportion to it.
//   + boundary length × displacement: how far each triangulator may move
//     a point by its own documented rounding, in the frame it works in
//     (moved near the origin, scaled by a power of two; InputFrame.hpp),
//     plus one rounding of mapping back at the input's magnitude:
//     delaunay-clip 1e-4 (output on the 1/10000 grid, so up to half a
//     diagonal, 0.71e-4, per corner); the sweep 1e-11 × the largest
//     coordinate (ten times its 1e-12 relative point equality); the
//     trapezoidal 1e-11 × the largest coordinate plus 1e-10 × the largest
//     |y| (its output x is sheared by 1e-10 y).
//   + (boundary length + the triangles' perimeters) × 2 grid units: the
//     oracle's own rounding of every corner to its grid.
#pragma once

#include "checking/Triangulators.hpp"
#include "triangulation/KelpTriangulation.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::differential {

// One way of calling a triangulator.
struct TTriangulatorRun {
  const checking::TTriangulatorEntry* triangulator;
  std::int32_t mode;
  TFillRule rule;
};

std::string_view FillRuleName(TFillRule rule);  // even-odd, non-zero, positive, negative
std::string RunName(const TTriangulatorRun& run);  // "sweep mode 3 non-zero"

enum TCheck : unsigned {
  CheckRefused = 1u << 0,
  CheckThrew = 1u << 1,
  CheckCrashed = 1u << 2,
  CheckTooSlow = 1u << 3,
  CheckNonFinite = 1u << 4,
  CheckClockwise = 1u << 5,
  CheckOverlap = 1u << 6,
  CheckMissed = 1u << 7,
  CheckSpilled = 1u << 8,
  CheckOffGrid = 1u << 9,
};
inline constexpr int CheckCount = 10;

std::string_view CheckName(TCheck check);  // "refuses", "misses", ...

struct TVerdict {
  unsigned failures = 0;  // TCheck bits
  bool returned = false;
  std::size_t triangles = 0;
  int clockwise = 0;
  int nonFinite = 0;
  int offGrid = 0;
  double regionArea = 0;
  double triangleArea = 0;
  double coveredArea = 0;
  double missedArea = 0;
  double spilledArea = 0;
  double overlapArea = 0;
  double tolerance = 0;

  bool Failed() const { return failures != 0; }
  // The first failed check in the order of TCheck.
  TCheck Primary() const;
  std::string Describe() const;
};

// Runs the triangulator and checks its output. Input that is not valid (a
// contour of fewer than 3 points, a coordinate that is not finite) gives an
// empty verdict: the generators and the shrinker never make it.
// cpuLimitSeconds > 0 runs the triangulator in a child process limited to
// that much CPU time (and 2 GiB of address space), so that a crash or a run that
// takes minutes on hostile input is a verdict, not the end of a long run;
// 0 calls it in this process.
TVerdict RunAndCheck(const TTriangulatorRun& run, const TKelpTriangulationPolygons& contours,
                     int cpuLimitSeconds = 0);

// The same for several runs of one contour set; isolated, they share one
// child process (a new one after a crash or a run past its limit).
std::vector<TVerdict> RunAndCheckAll(std::span<const TTriangulatorRun> runs,
                                     const TKelpTriangulationPolygons& contours, int cpuLimitSeconds = 0);

}  // namespace kelp::differential
