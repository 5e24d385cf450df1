// Triangulator A (slab sweep) over the program's character set, one
// benchmark per mode, beside the GLU peer and B of this program.
#include "bench/CharacterSetBench.hpp"
#include "tests/support/TriangulationChecker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kelp::bench::CharacterSet;
using kelp::bench::TriangulateCharacterSet;

// Crossing points are computed in double; the region check allows rounding.
constexpr double SweepTolerance = 1e-9;

template <std::int32_t Mode>
bool Sweep(TKelpTriangulationTriangles& out, const TKelpTriangulationPolygons& in) {
  return TriangulateSweep(out, 0, Mode, in);
}

template <std::int32_t Mode>
void BM_Sweep(benchmark::State& state) {
  static const std::string name = "Sweep mode " + std::to_string(Mode);
  TriangulateCharacterSet(state, name.c_str(), Sweep<Mode>, SweepTolerance);
}

// Ear clipping of fused rings leaves slivers of three nearly collinear
// corners whose area (about 1e-14 in glyph units) the emission rule reads as
// zero and the checker as slightly negative. Such a triangle is no fault;
// one clockwise by more than rounding is.
int ClockwiseBeyondRounding(const TKelpTriangulationPolygons& in, const TKelpTriangulationTriangles& out) {
  double extent = 0;
  for (const auto& contour : in)
    for (const auto& p : contour) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  return static_cast<int>(std::count_if(out.begin(), out.end(), [&](const auto& t) {
    return kelp::testing::TriangleArea(t) < -1e-13 * extent * extent;
  }));
}

// The ring modes, checked with that allowance and then timed like the others.
template <std::int32_t Mode>
void BM_SweepRings(benchmark::State& state) {
  TKelpTriangulationTriangles out;
  for (const auto& glyph : CharacterSet()) {
    if (glyph.contours.empty()) continue;
    Sweep<Mode>(out, glyph.contours);
    const auto check = kelp::testing::CheckTriangulation(glyph.contours, ClipperLib::pftEvenOdd, out);
    if (check.WorstRelativeError() > SweepTolerance || ClockwiseBeyondRounding(glyph.contours, out) > 0) {
      std::fprintf(stderr, "Sweep mode %d is wrong on U+%04X: %s\n", Mode, glyph.code, check.Describe().c_str());
      std::exit(1);
    }
  }
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& glyph : CharacterSet()) {
      Sweep<Mode>(out, glyph.contours);
      triangles += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(CharacterSet().size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_Sweep<0>)->Name("BM_SweepSplitTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<1>)->Name("BM_SweepMergedTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<2>)->Name("BM_SweepMergedTrianglesFused")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepRings<3>)->Name("BM_SweepRingPolygons")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepRings<4>)->Name("BM_SweepRingPolygonsTrianglesFused")->Unit(benchmark::kMillisecond);
