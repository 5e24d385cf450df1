// The peer and the Delaunay-clip triangulator over the program's character
// set. The other triangulators register their benchmarks in their own files
// of this program.
#include "bench/CharacterSetBench.hpp"
#include "checking/GluTessellator.hpp"
#include "triangulation/delaunay_clip/DelaunayClipInternal.hpp"

namespace {

using kelp::bench::TriangulateCharacterSet;
using kelp::delaunay_clip::TClipStrategy;

void BM_GluTessellator(benchmark::State& state) {
  kelp::checking::TGluTessellator glu;
  TriangulateCharacterSet(
      state, "GLU", [&](auto& out, const auto& in) { return glu.Triangulate(out, in); }, 1e-9);
}

void BM_DelaunayClip(benchmark::State& state) {
  TriangulateCharacterSet(
      state, "delaunay-clip", [](auto& out, const auto& in) { return TriangulateDelaunayClip(out, 0, in); }, 1e-6);
}

// Every Delaunay triangle through Clipper: what the winding-test fast path saves.
void BM_DelaunayClipEveryTriangleClipped(benchmark::State& state) {
  TriangulateCharacterSet(
      state, "delaunay-clip (all clipped)",
      [](auto& out, const auto& in) {
        return kelp::delaunay_clip::TriangulateDelaunayClipWith(TClipStrategy::ClipperForEveryTriangle, out, 0, in);
      },
      1e-6);
}

}  // namespace

BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayClipEveryTriangleClipped)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
