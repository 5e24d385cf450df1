/*
 * Checks a triangulator on each outlined glyph of a character set loaded once, then times whole
 * passes over that set; a separate helper counts triangles too clockwise to be rounding.
 */
#include "bench/CharacterSetBench.hpp"

#include "checking/TriangulationChecker.hpp"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>

namespace kelp::bench {
namespace {

void VerifyOrDie(const char* name, const TTriangulator& triangulate, double tolerance) {
  TKelpTriangulationTriangles out;
  for (const auto& glyph : CharacterSet()) {
    if (glyph.contours.empty()) continue;
    // The return value is ignored and the vector is never cleared here, so the triangulator must
    // replace its contents on each call.
    triangulate(out, glyph.contours);
    const auto check = kelp::checking::CheckTriangulation(glyph.contours, ClipperLib::pftEvenOdd, out);
    if (check.WorstRelativeError() > tolerance || check.clockwiseTriangles > 0) {
      std::fprintf(stderr, "%s is wrong on U+%04X: %s\n", name, glyph.code, check.Describe().c_str());
      std::exit(1);
    }
  }
}

}  // namespace

const std::vector<kelp::checking::TGlyphContours>& CharacterSet() {
  // Loaded on the first call, which the check makes, so reading the font stays out of the timed
  // loop.
  static const auto glyphs = kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath());
  return glyphs;
}

void TriangulateCharacterSet(benchmark::State& state, const char* name, const TTriangulator& triangulate,
                             double tolerance) {
  VerifyOrDie(name, triangulate, tolerance);
  TKelpTriangulationTriangles out;
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& glyph : CharacterSet()) {
      // Glyphs without contours are not skipped here, so the triangulator must accept empty input.
      triangulate(out, glyph.contours);
      triangles += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(CharacterSet().size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = static_cast<double>(triangles);
}

int ClockwiseBeyondRounding(const TKelpTriangulationPolygons& in, const TKelpTriangulationTriangles& out) {
  double extent = 0;
  for (const auto& contour : in)
    for (const auto& p : contour) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  return static_cast<int>(std::count_if(out.begin(), out.end(), [&](const auto& t) {
    // Area grows with the square of the coordinates, so the limit does too: an extent of 1000
    // allows down to -1e-7.
    return kelp::checking::TriangleArea(t) < -1e-13 * extent * extent;
  }));
}

}  // namespace kelp::bench
