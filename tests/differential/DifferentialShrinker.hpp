// Reduces a failing contour set while the same check keeps failing, and
// prints the result as a fixture ready to paste into a test.
//
// Steps, repeated while one of them makes progress and the budget lasts:
// drop whole contours; drop runs of points (halves down to single points,
// keeping every contour at 3 points or more); round all coordinates, then
// each point, to fewer significant digits; move the set towards the origin
// and scale it by powers of two towards unit size (exact, so a fault that
// depends on the size simply refuses the step).
#pragma once

#include "tests/differential/DifferentialOracle.hpp"
#include "triangulation/KelpTriangulation.hpp"

#include <string>

namespace kelp::differential {

struct TShrunk {
  TKelpTriangulationPolygons contours;
  TVerdict verdict;
  int runs = 0;  // triangulator runs spent
};

// `check` is the failure to keep (one TCheck bit, usually the original
// verdict's Primary()); `budget` bounds the triangulator runs;
// cpuLimitSeconds as for RunAndCheck.
TShrunk Shrink(const TTriangulatorRun& run, const TKelpTriangulationPolygons& contours, TCheck check, int budget,
               int cpuLimitSeconds = 0);

// A C++ fixture: a comment naming the triangulator, mode, rule, the failed
// check, the verdict and where the case came from (`origin`), then the
// contours (each coordinate in the shortest form that reads back exactly,
// at most %.17g's 17 digits) and the call.
std::string Fixture(const TTriangulatorRun& run, const TKelpTriangulationPolygons& contours, const TVerdict& verdict,
                    TCheck check, const std::string& origin);

}  // namespace kelp::differential
