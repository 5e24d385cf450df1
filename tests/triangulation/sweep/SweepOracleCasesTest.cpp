// Cases found by the differential run whose faults lie below the hostile
// input checker's reach (far from the origin, or a few 1e-9 of the region):
// each run of the sweep is checked by the differential oracle, which keeps
// its tolerances relative to the shape wherever it lies.
#include "tests/differential/DifferentialOracle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using kelp::differential::RunAndCheck;
using kelp::differential::TVerdict;

struct OracleCase {
  const char* name;
  TKelpTriangulationPolygons input;
  TFillRule rule;
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class SweepOracleCases : public testing::TestWithParam<std::tuple<OracleCase, std::int32_t>> {};

TEST_P(SweepOracleCases, EveryModeFillsExactlyTheRegion) {
  const auto& [c, mode] = GetParam();
  const auto* sweep = kelp::checking::FindTriangulator("sweep");
  ASSERT_NE(sweep, nullptr);
  const TVerdict verdict = RunAndCheck({sweep, mode, c.rule}, c.input);
  EXPECT_FALSE(verdict.Failed()) << verdict.Describe();
}

const OracleCase Cases[] = {
    // A self-crossing star moved far: two edges cross within the tolerance
    // of one's end while the other passes that end's height 1e-9 off it;
    // left crossing, they filled a band in the wrong order.
    {"SelfCrossingStarNearAnEndFarFromTheOrigin",
     {{{-468010.47250569076, 4131.885946660332}, {-467947.1984747478, 4108.505631239343},
       {-467994.277662148, 4125.901808387796}, {-468000, 4100}, {-467950, 4142}, {-468000, 4080}, {-467980, 4157.1},
       {-467960, 4077.4}}},
     1},
    // Points 1e-10 apart curl round once more at one corner, every corner
    // turning left: taken as convex, the fan covered the curl twice
    // (1.3e-5 of 1625, past the oracle's 3.6e-7).
    {"CornerCurlingRoundTwice",
     {{{0, 100}, {0, 0}, {32.493019, 1.5351507}, {32.493018858, 1.5351507279}, {32.493018858, 1.5351507278},
       {32.493018865, 1.5351507273}}},
     0},
    // Grid contours with points 1.6e-8 off the grid fuse in long chains: each
    // union kept its parts' area to 1e-9, but the losses added up to 1.4e-9
    // of the region (4.1e-6 missed in modes 3 and 4).
    {"FusedChainKeepsTheAreaOfItsTrapezoids",
     {{{64, 32}, {64.000000016, 0}, {1.6e-08, 64}},
      {{1.6e-08, 0}, {32.000000016, 0}, {1.6040039e-08, 30.517578}, {1.60400390625e-08, 0}, {2e-08, 4e-08},
       {0, 8e-08}, {32.000000016, 0}, {32.0000000161, 32}},
      {{1.6040039e-08, 0}, {64.000000016, 0}, {58, 5.8}, {64, 1.1e-10}, {60, 60}, {1.604e-08, 64.087}}},
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SweepOracleCases, testing::Combine(testing::ValuesIn(Cases), testing::Range(0, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_Mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
