// The trapezoidal triangulator over the program's character set, beside the
// GLU peer and the Delaunay-clip triangulator registered in
// TriangulationBench.cpp.
#include "bench/CharacterSetBench.hpp"

namespace {

// Output x carries the 10^-10 shear (at most about 1e-7 here), far below
// the tolerance.
void BM_Trapezoidal(benchmark::State& state) {
  kelp::bench::TriangulateCharacterSet(
      state, "trapezoidal", [](auto& out, const auto& in) { return TriangulateTrapezoidal(out, in); }, 1e-6);
}

}  // namespace

BENCHMARK(BM_Trapezoidal)->Unit(benchmark::kMillisecond);
