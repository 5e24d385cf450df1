// Whatever the input, the triangles of every mode must not overlap and must
// cover exactly the region the fill rule selects (zero-area triangles are
// allowed). Checked independently with Clipper.
#include "triangulation/KelpTriangulation.hpp"
#include "checking/TriangulationChecker.hpp"
#include "triangulation/sweep/RingPolygon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace {

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;
using kelp::checking::CheckTriangulationByUpwardWinding;

// Coordinates of crossings are rounded once; everything else is exact.
constexpr double RegionTolerance = 1e-9;
// Random inputs: the checker's own grid rounding of crossing points alone
// moves the boundary by about 1e-11 times its length.
constexpr double RandomTolerance = 1e-8;

const std::int32_t Modes[] = {0, 1, 2, 3, 4};

bool TakesShortcut(const Polygons& input, std::int32_t mode) {
  return mode >= 4 && input.size() == 1 && kelp::sweep::IsSimpleContour(input[0]);
}

// Mode 4 takes a single contour without crossings as it is, whatever the
// rule: its region is then the contour's inside.
TFillRule RuleInEffect(const Polygons& input, TFillRule rule, std::int32_t mode) {
  return TakesShortcut(input, mode) ? TFillRule{0} : rule;
}

// Slivers at crossings may come out with an area of a few units in the last
// place, whose sign the emission rule and the checker can see differently.
int ClockwiseBeyondRounding(const Polygons& input, const Triangles& out) {
  double extent = 0;
  for (const auto& contour : input)
    for (const auto& p : contour) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  int count = 0;
  for (const auto& t : out) count += kelp::checking::TriangleArea(t) < -1e-13 * extent * extent;
  return count;
}

testing::AssertionResult CoversRegion(const Polygons& input, TFillRule rule, const Triangles& out,
                                      double tolerance = RegionTolerance) {
  const auto check = CheckTriangulationByUpwardWinding(input, rule, out);
  if (check.WorstRelativeError() <= tolerance && check.nonFiniteTriangles == 0 &&
      ClockwiseBeyondRounding(input, out) == 0)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << check.Describe();
}

struct RegionCase {
  const char* name;
  Polygons input;
  TFillRule rule;
  double area;
};

void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

const Polygons ClockwiseSquare{{{0, 0}, {0, 2}, {2, 2}, {2, 0}}};
const Polygons CounterClockwiseSquare{{{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
const Polygons NestedSameWay{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}};
const Polygons NestedOpposite{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}};
// Left lobe counter-clockwise (winding -1), right lobe clockwise (+1).
const Polygons FigureEight{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}};
const Polygons OverlappingSameWay{{{0, 0}, {3, 0}, {3, 2}, {0, 2}}, {{2, 1}, {5, 1}, {5, 3}, {2, 3}}};
const Polygons Pentagram{{{0, 10}, {5.878, -8.09}, {-9.511, 3.09}, {9.511, 3.09}, {-5.878, -8.09}}};

class SweepRegion : public testing::TestWithParam<std::tuple<RegionCase, std::int32_t>> {};

TEST_P(SweepRegion, TrianglesCoverExactlyTheSelectedRegion) {
  const auto& [c, mode] = GetParam();
  Triangles out;
  const bool result = TriangulateSweep(out, c.rule, mode, c.input);
  const TFillRule rule = RuleInEffect(c.input, c.rule, mode);
  EXPECT_TRUE(CoversRegion(c.input, rule, out));
  if (rule != c.rule) return;
  EXPECT_EQ(result, c.area > 0);
  const auto check = CheckTriangulationByUpwardWinding(c.input, c.rule, out);
  EXPECT_NEAR(check.coveredArea, c.area, 1e-9 * (1 + c.area));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SweepRegion,
    testing::Combine(
        testing::Values(RegionCase{"ClockwiseSquareEvenOdd", ClockwiseSquare, 0, 4},
                        RegionCase{"ClockwiseSquareNonZero", ClockwiseSquare, 1, 4},
                        RegionCase{"ClockwiseSquarePositive", ClockwiseSquare, 2, 4},
                        RegionCase{"ClockwiseSquareNegative", ClockwiseSquare, 3, 0},
                        RegionCase{"ClockwiseSquareWindingTwo", ClockwiseSquare, 200, 0},
                        RegionCase{"CounterClockwiseSquarePositive", CounterClockwiseSquare, 2, 0},
                        RegionCase{"CounterClockwiseSquareNegative", CounterClockwiseSquare, 3, 4},
                        RegionCase{"NestedSameWayEvenOdd", NestedSameWay, 0, 12},
                        RegionCase{"NestedSameWayNonZero", NestedSameWay, 1, 16},
                        RegionCase{"NestedSameWayPositive", NestedSameWay, 2, 0},
                        RegionCase{"NestedSameWayNegative", NestedSameWay, 3, 16},
                        RegionCase{"NestedSameWayWindingTwo", NestedSameWay, 4, 4},
                        RegionCase{"NestedOppositeNonZero", NestedOpposite, 1, 12},
                        RegionCase{"NestedOppositeNegative", NestedOpposite, 3, 12},
                        RegionCase{"NestedOppositeWindingTwo", NestedOpposite, 255, 0},
                        RegionCase{"FigureEightEvenOdd", FigureEight, 0, 2},
                        RegionCase{"FigureEightNonZero", FigureEight, 1, 2},
                        RegionCase{"FigureEightPositive", FigureEight, 2, 1},
                        RegionCase{"FigureEightNegative", FigureEight, 3, 1},
                        RegionCase{"OverlappingEvenOdd", OverlappingSameWay, 0, 10},
                        RegionCase{"OverlappingNonZero", OverlappingSameWay, 1, 11},
                        RegionCase{"OverlappingWindingTwo", OverlappingSameWay, 9, 1},
                        RegionCase{"PentagramWindingTwo", Pentagram, 200, 34.690179840647}),
        testing::ValuesIn(Modes)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_Mode" + std::to_string(std::get<1>(info.param));
    });

// Small inputs on which rounding once gave plainly wrong triangles: store
// points a unit in the last place apart, sides that double back, crossings
// exactly at cut heights.
class SweepRoundingFaults : public testing::TestWithParam<std::tuple<RegionCase, std::int32_t>> {};

TEST_P(SweepRoundingFaults, TrianglesCoverExactlyTheSelectedRegion) {
  const auto& [c, mode] = GetParam();
  if (TakesShortcut(c.input, mode)) GTEST_SKIP() << "a contour that doubles back has no inside for the shortcut";
  Triangles out;
  TriangulateSweep(out, c.rule, mode, c.input);
  EXPECT_TRUE(CoversRegion(c.input, c.rule, out));
  const auto check = CheckTriangulationByUpwardWinding(c.input, c.rule, out);
  EXPECT_NEAR(check.coveredArea, c.area, 1e-9 * (1 + c.area));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SweepRoundingFaults,
    testing::Combine(
        testing::Values(
            // Two cuts of one side at a crossing height a unit apart: the
            // diagonal choice used to pick two triangles over the same ground.
            RegionCase{"CollapsedSideWithTwoStorePoints", {{{1, 0}, {2, 2}, {2, 0}, {0, 3}, {2, 2}}}, 0, 2},
            // A crossing height a unit above 1: slivers used to fuse with real triangles.
            RegionCase{"SliverBandBesideRealTriangles",
                       {{{2, 3}, {1, 0}, {2, 0}, {1, 1}, {2, 3}}, {{0, 1}, {2, 0}, {3, 1}}}, 0, 1.8452380952381},
            // A zero-width trapezoid between coincident edges used to be fused.
            RegionCase{"ZeroWidthTrapezoidBesideARealOne", {{{3, 2}, {2, 3}, {0, 3}, {3, 2}, {3, 3}}}, 0, 1},
            RegionCase{"TwoZeroWidthTrapezoids", {{{1, 1}, {1, 0}, {3, 1}, {1, 0}}}, 0, 0},
            // The union ran out along a shared side and back: a spike.
            RegionCase{"UnionWithASpike", {{{0, 0}, {1, 0}, {0, 2}, {3, 1}}, {{0, 1}, {1, 0}, {0, 2}}}, 0, 2.75},
            // Corners a unit apart were taken for a T-junction.
            RegionCase{"CornersMeetingUpToRounding", {{{3, 0}, {3, 3}, {0, 2}, {3, 3}, {1, 3}}}, 0, 3},
            // A near-duplicate corner made a convex ring look reflex.
            RegionCase{"NearDuplicateCorner", {{{3, 1}, {1, 2}, {2, 2}, {0, 0}, {3, 3}}}, 0, 1.5},
            // The union came out pinched at one point.
            RegionCase{"PinchedUnion", {{{2, 0}, {2, 3}, {0, 2}, {2, 1}, {1, 2}}, {{2, 3}, {0, 1}, {0, 1}, {2, 2}}}, 1,
                       2.5}),
        testing::ValuesIn(Modes)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_Mode" + std::to_string(std::get<1>(info.param));
    });

// Random self-crossing polygons and overlapping polygon sets under every rule.
TEST(SweepRegionRandom, CrossingContoursUnderEveryRule) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-50, 50);
  for (int sample = 0; sample < 40; ++sample) {
    Polygons input(1 + sample % 3);
    for (auto& contour : input) {
      contour.resize(4 + random() % 8);  // a lone triangle would take the shortcut, which ignores the rule
      for (auto& p : contour) p = {coordinate(random), coordinate(random)};
    }
    for (TFillRule rule : {0, 1, 2, 3, 4}) {
      for (std::int32_t mode : Modes) {
        // The shortcut also admits contours that double back on themselves,
        // which have no inside to compare with; it has cases of its own.
        if (TakesShortcut(input, mode)) continue;
        Triangles out;
        TriangulateSweep(out, rule, mode, input);
        EXPECT_TRUE(CoversRegion(input, rule, out, RandomTolerance)) << "sample " << sample << " rule " << int(rule) << " mode " << mode;
      }
    }
  }
}

// Points on a coarse grid: many shared heights, vertices on other edges,
// collinear overlaps and crossings exactly at vertices.
TEST(SweepRegionRandom, GridContoursWithDegenerateContacts) {
  std::mt19937 random(11);
  for (int sample = 0; sample < 60; ++sample) {
    Polygons input(1 + sample % 4);
    for (auto& contour : input) {
      contour.resize(4 + random() % 5);
      for (auto& p : contour) p = {static_cast<double>(random() % 5), static_cast<double>(random() % 5)};
    }
    for (TFillRule rule : {0, 1, 2, 3, 7}) {
      for (std::int32_t mode : Modes) {
        // The shortcut also admits contours that double back on themselves,
        // which have no inside to compare with; it has cases of its own.
        if (TakesShortcut(input, mode)) continue;
        Triangles out;
        TriangulateSweep(out, rule, mode, input);
        EXPECT_TRUE(CoversRegion(input, rule, out, RandomTolerance)) << "sample " << sample << " rule " << int(rule) << " mode " << mode;
      }
    }
  }
}

struct BadCase {
  const char* name;
  Polygons input;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Huge = std::numeric_limits<double>::max();

class SweepBadInput : public testing::TestWithParam<BadCase> {};

// Only that the call ends and returns in every mode and rule; the sanitizers
// watch memory and undefined behaviour.
TEST_P(SweepBadInput, EndsAndReturns) {
  for (TFillRule rule : {0, 1, 2, 3, 9}) {
    for (std::int32_t mode : Modes) {
      Triangles out(2, Triangles::value_type{});
      const bool result = TriangulateSweep(out, rule, mode, GetParam().input);
      EXPECT_EQ(result, !out.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepBadInput,
    testing::Values(
        BadCase{"NaNCorner", {{{0, 0}, {NaN, 1}, {1, 1}, {1, 0}}}},
        BadCase{"AllNaN", {{{NaN, NaN}, {NaN, NaN}, {NaN, NaN}, {NaN, NaN}}}},
        BadCase{"InfiniteCorner", {{{0, 0}, {Inf, 1}, {1, 1}, {1, 0}}}},
        BadCase{"InfiniteHeights", {{{0, -Inf}, {1, Inf}, {2, -Inf}, {3, Inf}}}},
        BadCase{"InfinitiesCrossing", {{{-Inf, -Inf}, {Inf, Inf}, {Inf, -Inf}, {-Inf, Inf}}}},
        BadCase{"HugeCoordinates", {{{-Huge, -Huge}, {Huge, Huge}, {Huge, -Huge}, {-Huge, Huge}}}},
        BadCase{"TinyCoordinates", {{{0, 0}, {1e-300, 1e-300}, {1e-300, 0}, {0, 1e-300}}}},
        BadCase{"AllDuplicates", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
        BadCase{"DuplicateContours", {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}}},
        BadCase{"CollinearOverlap", {{{0, 0}, {4, 0}, {4, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, -1}, {1, -1}}}},
        BadCase{"DoublingBack", {{{0, 0}, {2, 0}, {1, 0}, {3, 0}, {3, 1}}}},
        BadCase{"ManyLinesThroughOnePoint",
                {{{-1, -1}, {1, 1}, {1, -0.9}, {-1, 0.9}, {-1, -0.8}, {1, 0.8}, {0.7, -1}, {-0.7, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines through nearly one point, whose crossings round to slightly different
// places; the repeated splitting passes must still stop.
TEST(SweepBadInputRandom, NearlyConcurrentLinesEnd) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> angle(0, std::numbers::pi);
  std::uniform_real_distribution<double> jitter(-1e-9, 1e-9);
  for (int sample = 0; sample < 20; ++sample) {
    Polygons input(1);
    for (int k = 0; k < 12; ++k) {
      const double a = angle(random);
      const double cx = jitter(random), cy = jitter(random);
      input[0].push_back({cx + 10 * std::cos(a), cy + 10 * std::sin(a)});
      input[0].push_back({cx - 10 * std::cos(a), cy - 10 * std::sin(a)});
    }
    for (std::int32_t mode : Modes) {
      Triangles out;
      TriangulateSweep(out, 0, mode, input);
      EXPECT_TRUE(CoversRegion(input, 0, out, RandomTolerance)) << "sample " << sample << " mode " << mode;
    }
  }
}

}  // namespace
