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
    // The fused rings of modes 3 and 4 on near-degenerate shapes (modes 0 to 2
    // were right on each): ear clipping that stopped with ground left, or a
    // ring fanned as convex though corners beside short edges bend it back.
    // Near-degenerate crossing contours, moved: ear clipping of one fused
    // ring stopped with 1.1 of 2804 bare.
    {"CrossingContoursFusedIntoARingEarClippingLeavesPartlyBare",
     {{{97203.8455687156, 2566.2156824981794}, {97215.22480595857, 2533.6083304513013},
        {97203.84556871466, 2566.2156825613347}, {97170, 2516.2}, {97200, 2500},
        {97220.88582827151, 2541.2294840084505}, {97208.31548294611, 2543.3675112432684},
        {97199.3372538, 2538.34941439}, {97208.3154829545, 2543.367511159624}, {97174.13054, 2545.095584},
        {97220, 2481.3}, {97240, 2509.95}}},
     1},
    // The same with four contours: 24 of 20654 bare.
    {"ManyCrossingContoursFusedIntoARingEarClippingLeavesPartlyBare",
     {{{-10369.550904465257, -243328.03960683383}, {-10376.585, -243363.73}, {-10349.3, -243368.8},
        {-10329.07, -243360.7}, {-10279.431, -243377.07}, {-10302.55, -243331.5}, {-10287.23, -243313.3},
        {-10298.44, -243283.4}, {-10347, -243260}, {-10385.569, -243307.96},
        {-10394.06580597593, -243332.43529277295}, {-10371.97, -243359}, {-10345.24, -243354.5},
        {-10324.08, -243388.5}, {-10290.432, -243366.37}, {-10290.32, -243335}, {-10282.95, -243312.5},
        {-10281, -243270}, {-10324.216, -243280.48}, {-10344.94011856208, -243272.2267342452},
        {-10360.898945636814, -243297.8115876047}, {-10380.766487750458, -243309.3190290602}},
      {{-10351, -243230}, {-10375.636352642905, -243304.7506114347}, {-10300, -243000}, {-10281.37, -243389},
        {-10279.839999999967, -243316.90000000037}, {-10280, -243260}, {-10337.24, -243264.8},
        {-10382.048510329449, -243303.93737051822}, {-10382.04851033003, -243303.9373705173},
        {-10286.440729000024, -243377.75533999968}, {-10261.01000000001, -243319.2999999998},
        {-10291.140000000014, -243273.59999999963}},
      {{-10344.940118100727, -243272.2267336836}, {-10369.550902974559, -243328.0396050196},
        {-10369.550904465257, -243328.03960683383}, {-10377.51000000001, -243322.7000000002},
        {-10369.550904324977, -243328.03960669413}},
      {{-10360.898945652414, -243297.81158760004}, {-10394.065806052065, -243332.4352927506},
        {-10394.06580597593, -243332.43529277295}, {-10360.898945636814, -243297.8115876047}}},
     1},
    // Near-degenerate grid contours, moved: 22 of 14799 bare.
    {"GridFarFromTheOriginFusedIntoARingEarClippingLeavesPartlyBare",
     {{{302878.59200579, 426539.21329024}, {302910.592, 426571.2133}, {302900, 426500},
        {302942.59200579, 426571.21329024}, {302910.59200543, 426539.21329024}, {302936.28586912, 426564.90715361},
        {303000, 427000}, {302878.592006, 426571.21329}},
      {{302878.59200543, 426539.21329024}, {302900, 426600}, {302878.59200579, 426539.21329024},
        {302942.59, 426539.21}, {302910, 426600}, {302878.59200579, 426571.21329024}}},
     3},
    // Near-degenerate grid contours: 4.8 of 621 bare.
    {"GridFusedIntoARingEarClippingLeavesPartlyBare",
     {{{16, 16.000002}, {16, 16}, {16.000000004, 1.6e-06}},
      {{11.2, 9.6}, {16.000000004, 16.000001572}, {20, 40}, {32.000000004, 1.6e-06}, {16.000000004, 16.0000016}},
      {{32, 1.6e-06}, {16.000000004, 32.0000016}, {16.000000004, 1.6e-06}, {4e-09, 16}, {8e-09, 1.6e-06},
        {16.000000004, 32.0000016}},
      {{-4.574239948e-10, 32.000001588}, {32, 1.6e-06}, {4e-09, 16}}},
     1},
    // A triangle and a strip 1e-8 high fused through a neck 1e-8 wide: the
    // ear clipping cut across the empty side and left as much bare.
    {"GridFusedThroughANeckEarClippingCutsAcrossTheEmptySide",
     {{{60, 60}, {64, 32.000000010202}, {32, 32.000000010202}},
      {{0, 64}, {32, 1.0202e-08}, {0, 1.0202e-08}, {0, 32.000000010202}, {32, 1.0202e-08},
        {31.9999999999, 2.098559e-13}, {32, 32.000000010202}, {0, 1.0202e-08}},
      {{0, 60}, {60, 60}, {64, 32.000000000202}, {0, 32.000000000202}},
      {{30, 60.0000000102}, {32, 56}, {30, 60}}},
     2},
    // Near-degenerate grid contours, moved and scaled: a ring bent back
    // beside short edges was fanned as convex, 52.6 of 1299 covered twice.
    {"ScaledGridFusedRingBentBackBesideShortEdgesIsNotFanned",
     {{{32.0336014798, 48.0000658355}, {32, 0}, {0, 60}},
      {{44, 30}, {0, 32}, {32.03360148022, 48.00006583507}, {14, 80}},
      {{32.0336014922, 48.00006583491}, {10, 80}, {40, 80}, {4, 0.002}}},
     2},
    // The same in place: 3.7e-6 of 880 covered twice.
    {"GridFusedRingBentBackBesideShortEdgesIsNotFanned",
     {{{8e-09, 0}, {20, 0}, {16, 32}, {8e-09, 30}},
      {{80, 60}, {80, 20}, {64, 16}},
      {{8.000000316, 15.99999989}, {0, 31.99999999}, {16, 0}}},
     0},
    // The same with three contours: 33 of 1637 covered twice.
    {"GridOfThreeContoursFusedRingBentBackIsNotFanned",
     {{{20, 2e-09}, {30, 50}, {64.0000000003, 1.6965e-09}},
      {{20, 1.7e-09}, {32.0000000015, 16.0000000025}, {64, 80}, {64, 0}, {50, 50}},
      {{0, 64}, {49.6, 26.9}, {64.0000000013, 16.0000000017}}},
     0},
    // Near-degenerate overlapping contours, moved and scaled: 0.08 of 425
    // bare.
    {"OverlappingContoursFusedIntoARingEarClippingLeavesPartlyBare",
     {{{92668, -15559.199999999255}, {92667.71075129509, -15547.286744892597},
        {92671.27719588578, -15540.635464340448}, {92669.52864573896, -15543.896442398429},
        {92671.27719590068, -15540.635464385152}, {92681.92576000094, -15539.69280000031},
        {92686.95517216623, -15542.569146424532}},
      {{92687.19999999995, -15562.399999999907}, {92710.83999999997, -15576.200000000186},
        {92687.30000000005, -15576.200000000186}},
      {{92698.40000000002, -15568}, {92695.19999999995, -15563.200000000186},
        {92697.59999999998, -15564.799999999814}},
      {{92672, -15558.399999999907}, {92675.19999999995, -15567.200000000186},
        {92682.40000000002, -15566.399999999907}},
      {{92687.53471999988, -15546.71615999937}, {92673.62025798857, -15550.972838893533},
        {92671.22926224768, -15540.64948606491}, {92680.80000000075, -15536}},
      {{92687.53495360911, -15546.71623530984}, {92687.53495362401, -15546.71623532474},
        {92680.71104000136, -15536.08063999936}}},
     1},
    // A near-degenerate star, two points 3e-7 apart: fanned as convex, 7e-5
    // of 2220 covered twice.
    {"StarFusedRingBentBackBesideShortEdgesIsNotFanned",
     {{{30, 0}, {4, 50}, {50, 40}, {100, 20}},
      {{39.084547, 21.109944}, {62.491898, 1.753056}, {39.0845473, 21.1099441}, {0, 53.431202}}},
     0},
    // Two triangles of opposite senses whose edges run within 3e-8 of each
    // other near a shared corner, negative rule: the sliver between them was
    // filled twice and beyond (9.4e-7 of 1.9e-6 spilled).
    {"OppositeTrianglesAlongNearCoincidentEdgesNegativeRule",
     {{{-50, 50}, {50, 50}, {-49.99999997517, -50.00000000003}},
      {{-8.168643887e-09, -49.9999999623}, {-50, -50}, {50, -50}}},
     3},
};

INSTANTIATE_TEST_SUITE_P(Cases, SweepOracleCases, testing::Combine(testing::ValuesIn(Cases), testing::Range(0, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_Mode" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
