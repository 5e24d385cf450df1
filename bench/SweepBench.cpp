// The sweep triangulator (slab sweep) over the program's character set, one
// benchmark per mode, beside the GLU peer and the Delaunay-clip triangulator
// of this program; and on stars that cross each other, where the slabs
// multiply, beside GLU.
#include "bench/CharacterSetBench.hpp"
#include "checking/GluTessellator.hpp"
#include "checking/TriangulationChecker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kelp::bench::CharacterSet;
using kelp::bench::ClockwiseBeyondRounding;
using kelp::bench::TriangulateCharacterSet;

// Crossing points are computed in double; the region check allows rounding.
constexpr double SweepTolerance = 1e-9;

template <std::int32_t Mode>
bool Sweep(TKelpTriangulationTriangles& out, const TKelpTriangulationPolygons& in) {
  return TriangulateSweep(out, 0, Mode, in);
}

template <std::int32_t Mode>
void BM_Sweep(benchmark::State& state) {
  static const std::string name = "sweep mode " + std::to_string(Mode);
  TriangulateCharacterSet(state, name.c_str(), Sweep<Mode>, SweepTolerance);
}

// The ring modes, checked allowing slivers clockwise by rounding
// (ClockwiseBeyondRounding), then timed like the others.
template <std::int32_t Mode>
void BM_SweepRings(benchmark::State& state) {
  TKelpTriangulationTriangles out;
  for (const auto& glyph : CharacterSet()) {
    if (glyph.contours.empty()) continue;
    Sweep<Mode>(out, glyph.contours);
    const auto check = kelp::checking::CheckTriangulation(glyph.contours, ClipperLib::pftEvenOdd, out);
    if (check.WorstRelativeError() > SweepTolerance || ClockwiseBeyondRounding(glyph.contours, out) > 0) {
      std::fprintf(stderr, "sweep mode %d is wrong on U+%04X: %s\n", Mode, glyph.code, check.Describe().c_str());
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

// Stars of 24 points on a grid of integers, each edge crossing most of the
// others and those of the other stars: n stars give some 10^3 n^3 crossings
// and slabs, the kind of input that makes the sweep's output explode.
TKelpTriangulationPolygons CrossingStars(int stars) {
  constexpr int Points = 24, Step = 11;
  TKelpTriangulationPolygons contours(static_cast<std::size_t>(stars));
  for (int k = 0; k < stars; ++k)
    for (int i = 0; i < Points; ++i) {
      const double angle = 2 * M_PI * ((i * Step) % Points) / Points + k * 0.37;
      contours[k].push_back({std::round(99 * std::cos(angle) + k * 3), std::round(99 * std::sin(angle) - k * 2)});
    }
  return contours;
}

template <typename TTriangulate>
void TriangulateStars(benchmark::State& state, TTriangulate&& triangulate) {
  const TKelpTriangulationPolygons stars = CrossingStars(static_cast<int>(state.range(0)));
  TKelpTriangulationTriangles out;
  for (auto _ : state) {
    triangulate(out, stars);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["triangles"] = static_cast<double>(out.size());
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(out.size()), benchmark::Counter::kIsIterationInvariantRate);
}

template <std::int32_t Mode>
void BM_SweepCrossingStars(benchmark::State& state) {
  TriangulateStars(state, Sweep<Mode>);
}

void BM_GluCrossingStars(benchmark::State& state) {
  kelp::checking::TGluTessellator glu;
  TriangulateStars(state, [&](auto& out, const auto& in) { return glu.Triangulate(out, in); });
}

}  // namespace

BENCHMARK(BM_Sweep<0>)->Name("BM_SweepSplitTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<1>)->Name("BM_SweepMergedTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<2>)->Name("BM_SweepMergedTrianglesFused")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepRings<3>)->Name("BM_SweepRingPolygons")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepRings<4>)->Name("BM_SweepRingPolygonsTrianglesFused")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepCrossingStars<0>)->Name("BM_SweepCrossingStarsSplit")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepCrossingStars<4>)->Name("BM_SweepCrossingStarsRings")->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GluCrossingStars)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
