// Cases found by the differential run where the noding did not settle:
// edges that run out and back within 1e-8 of each other, whose rounded
// crossing points each lie a hair off the lines they were cut into. The
// map then refused the crossing edges left over. Each is checked at the
// noding (it settles, into the pieces of the region's outline) and end to
// end by the differential oracle, whose tolerances hold for regions as
// small as these slivers.
#include "tests/differential/DifferentialOracle.hpp"
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelp::differential::RunAndCheck;
using kelp::differential::TVerdict;

struct OracleCase {
  const char* name;
  TKelpTriangulationPolygons input;
  std::size_t edges;  // after the noding
};

void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

const OracleCase Cases[] = {
    // A spike from the lowest corner up and back along the first edge, the
    // corner repeated and then 3e-8 off (region 1470).
    {"ContourDoublingBackAlongItsFirstEdge",
     {{{21.1770529852152, 35.64333790319088},
       {20.20733067546137, -35.64333790319088},
       {20.822443565872742, 9.575125941590969},
       {20.20733067546137, -35.64333790319088},
       {20.519866623072183, -12.668050492480365},
       {20.207330704858432, -35.643337968404495},
       {-20, 40}}},
     4},
    // Two corners repeated 1e-9 and 1e-7 off themselves, a spike between
    // (region 4.5e-6).
    {"CornersRepeated1e9And1e7Off",
     {{{2.0499095722833474, -59.68362658647943},
       {52.56151854902792, 36.41748521698209},
       {40.99546848185874, 14.412439384029177},
       {51.16403688709916, 33.75869956043856},
       {40.995468483317964, 14.412439385038791},
       {52.5615184284403, 36.41748521618648}}},
     8},
    // A sliver along the side of a triangle, one of its corners 6e-11 off
    // the triangle's: snapped, it cancels (region 544).
    {"SliverAlongTheSideOfATriangle",
     {{{63.999999993, 31.9999999912}, {30, 100}, {64, 64}}, {{63.99999999994, 64.00000000003}, {64, 32}, {64, 64}}},
     3},
    // Five edges within 2e-6 of one vertical line, 73 long (region 2.7e-5).
    {"NeedleOfNearlyVerticalEdges",
     {{{134.31762901243573, -149.4014564110842},
       {134.31762791709474, -76.15139983786952},
       {134.317626838, -76.1513997112},
       {134.31762865383087, -125.42004128733754},
       {134.31762793235862, -76.15139984851865}}},
     6},
    // A spike out and back along an edge, its tip repeated 4e-10 off
    // (region 1643).
    {"SpikeBackAlongAnEdge",
     {{{-44.92946291452236, 5.645308441217007},
       {4.746365403182396, -44.846174265823514},
       {-19.956900292292055, -19.73729224188897},
       {-17.054444490211235, -22.687405041245796},
       {-19.9569002919, -19.7372922423},
       {-100, -70}}},
     6},
};

class TrapezoidalOracleCases : public testing::TestWithParam<OracleCase> {};

TEST_P(TrapezoidalOracleCases, NodingSettles) {
  kelp::trapezoidal::TPool pool;
  const kelp::trapezoidal::TNodedEdges noded = kelp::trapezoidal::MakeNodedEdges(pool, GetParam().input);
  EXPECT_TRUE(noded.Settled);
  EXPECT_EQ(noded.Edges.size(), GetParam().edges);
}

TEST_P(TrapezoidalOracleCases, FillsExactlyTheRegion) {
  const auto* trapezoidal = kelp::checking::FindTriangulator("trapezoidal");
  ASSERT_NE(trapezoidal, nullptr);
  const TVerdict verdict = RunAndCheck({trapezoidal, 0, TFillRule{}}, GetParam().input);
  EXPECT_FALSE(verdict.Failed()) << verdict.Describe();
}

INSTANTIATE_TEST_SUITE_P(Found, TrapezoidalOracleCases, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
