// Triangulator A (slab sweep) over the program's character set, one
// benchmark per finished mode, beside the GLU peer and B of this program.
#include "bench/CharacterSetBench.hpp"

#include <cstdint>

namespace {

using kelp::bench::TriangulateCharacterSet;

// Crossing points are computed in double; the region check allows rounding.
constexpr double SweepTolerance = 1e-9;

template <std::int32_t Mode>
void BM_Sweep(benchmark::State& state) {
  static const std::string name = "Sweep mode " + std::to_string(Mode);
  TriangulateCharacterSet(
      state, name.c_str(), [](auto& out, const auto& in) { return TriangulateSweep(out, 0, Mode, in); },
      SweepTolerance);
}

}  // namespace

BENCHMARK(BM_Sweep<0>)->Name("BM_SweepSplitTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<1>)->Name("BM_SweepMergedTrapezoids")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep<2>)->Name("BM_SweepMergedTrianglesFused")->Unit(benchmark::kMillisecond);
