// Triangulates the program's whole character set (FreeSans, 5 Bezier steps)
// with each triangulator and with the GLU tessellator as the peer. Every
// result is checked against the even-odd region before anything is timed.
#include "bench/GluTessellator.hpp"
#include "tests/support/GlyphOutlines.hpp"
#include "tests/support/TriangulationChecker.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using TTriangulator = std::function<bool(TKelpTriangulationTriangles&, const TKelpTriangulationPolygons&)>;

const std::vector<kelp::testing::TGlyphContours>& CharacterSet() {
  static const auto glyphs = kelp::testing::LoadCharacterSetOutlines(kelp::testing::FreeSansPath());
  return glyphs;
}

// Refuses to time a triangulator whose output is wrong.
void VerifyOrDie(const char* name, const TTriangulator& triangulate, double tolerance) {
  TKelpTriangulationTriangles out;
  for (const auto& glyph : CharacterSet()) {
    if (glyph.contours.empty()) continue;
    triangulate(out, glyph.contours);
    const auto check = kelp::testing::CheckTriangulation(glyph.contours, ClipperLib::pftEvenOdd, out);
    if (check.WorstRelativeError() > tolerance || check.clockwiseTriangles > 0) {
      std::fprintf(stderr, "%s is wrong on U+%04X: %s\n", name, glyph.code, check.Describe().c_str());
      std::exit(1);
    }
  }
}

void TriangulateCharacterSet(benchmark::State& state, const char* name, const TTriangulator& triangulate,
                             double tolerance) {
  VerifyOrDie(name, triangulate, tolerance);
  TKelpTriangulationTriangles out;
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& glyph : CharacterSet()) {
      triangulate(out, glyph.contours);
      triangles += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(CharacterSet().size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_GluTessellator(benchmark::State& state) {
  kelp::bench::TGluTessellator glu;
  TriangulateCharacterSet(
      state, "GLU", [&](auto& out, const auto& in) { return glu.Triangulate(out, in); }, 1e-9);
}

void BM_DelaunayClip(benchmark::State& state) {
  TriangulateCharacterSet(
      state, "DelaunayClip", [](auto& out, const auto& in) { return TriangulateDelaunayClip(out, 0, in); }, 1e-6);
}

}  // namespace

BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayClip)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
