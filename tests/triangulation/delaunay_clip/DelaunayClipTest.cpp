/*
 * Runs TriangulateDelaunayClip on small hand-made shapes, random tangles and unusable coordinates,
 * and judges the triangles it returns. A call takes an output list, a numeric fill-rule code and
 * contours, and its bool result tells whether it produced a triangulation. CoversRegion hands the
 * same contours and rule to CheckTriangulation, so those tests pin the covered region and leave
 * the choice of triangles free. Separate tests fix what coverage cannot show: the diagonal, the
 * triangle count, grid rounding and a repeatable order. Tests share only constant shapes, so they
 * can run in any order.
 */
#include "triangulation/KelpTriangulation.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;
using kelp::checking::CheckTriangulation;
using kelp::checking::ClipperFillForCode;

// Grid rounding to 1/10000 moves each corner by at most 5e-5.
constexpr double GridTolerance = 1e-6;

// Translates the rule code with ClipperFillForCode so that the checker and the triangulator select
// the same region, and turns the verdict into a gtest result. On failure the message is the
// checker's own description, which callers can extend with the rule or the round.
testing::AssertionResult CoversRegion(const Polygons& input, TFillRule rule, const Triangles& out,
                                      double tolerance = GridTolerance) {
  const auto check = CheckTriangulation(input, ClipperFillForCode(rule), out);
  if (check.Holds(tolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << check.Describe();
}

const Polygons Square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

TEST(DelaunayClip, SquareGivesTwoTrianglesOnTheDiagonal) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, Square));
  ASSERT_EQ(out.size(), 2u);
  for (const auto& t : out) {
    EXPECT_GT(kelp::checking::TriangleArea(t), 0);
    int onDiagonal = 0;
    // Exact comparison works here because 0 and 1 lie on the grid and survive rounding. The four
    // corners share one circle, so either diagonal would be Delaunay; requiring both (0,0) and
    // (1,1) in a triangle pins the choice to one of them.
    for (const auto& p : t) onDiagonal += (p.x == 0 && p.y == 0) || (p.x == 1 && p.y == 1);
    EXPECT_EQ(onDiagonal, 2);
  }
  EXPECT_TRUE(CoversRegion(Square, 0, out));
}

struct RegionCase {
  const char* name;
  Polygons input;
  TFillRule rule;
  double expectedArea;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// RegionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

class DelaunayClipRegion : public testing::TestWithParam<RegionCase> {};

TEST_P(DelaunayClipRegion, CoversExactlyTheSelectedRegion) {
  const RegionCase& c = GetParam();
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, c.rule, c.input));
  const auto check = CheckTriangulation(c.input, ClipperFillForCode(c.rule), out);
  EXPECT_TRUE(check.Holds(GridTolerance)) << check.Describe();
  // The expected area is worked out by hand, so this catches an error that the triangulator and
  // the checker might share. The margin is relative: for an area of 84 it is 8.4e-5.
  EXPECT_NEAR(check.coveredArea, c.expectedArea, 1e-6 * c.expectedArea);
}

// Both contours run counter-clockwise, so the winding number inside the inner square is 2.
// Even-odd leaves it out, 100 - 16 = 84, while non-zero fills it, giving 100.
const Polygons SquareWithHoleSameDirection{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}};
// The inner square runs clockwise, so the winding there is 1 - 1 = 0 and both even-odd and
// non-zero leave 84.
const Polygons SquareWithHoleOpposite{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
// The squares share a 2 by 2 patch with winding 2. Non-zero and positive count it once, 16 + 16 -
// 4 = 28; even-odd drops it, leaving 24.
const Polygons OverlappingSquares{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}};
// The contour crosses itself at (2,2). The left lobe has winding 1 and the right lobe -1, each of
// area 4, so the negative rule keeps only the right one and even-odd keeps both.
const Polygons FigureEight{{{0, 0}, {4, 4}, {4, 0}, {0, 4}}};
// The hole's lowest corner is 0.001 above the bottom edge, ten grid steps, so a very thin strip
// must survive below it. The hole measures 20 * 9.999 / 2 = 99.99, taken from an outer area of
// 5000.
const Polygons TriangleWithHole{{{0, 0}, {200, 0}, {100, 50}}, {{100, 0.001}, {90, 10}, {110, 10}}};
const Polygons Clockwise{{{0, 0}, {0, 4}, {4, 4}, {4, 0}}};

Polygons RegularPolygon(int corners, double radius) {
  Polygons polygon(1);
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * std::numbers::pi * i / corners;
    polygon[0].push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  return polygon;
}

// The cases use code 0 for even-odd, 1 for non-zero, 2 for positive and 3 for negative; 7 must
// behave like 0. Case names become test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DelaunayClipRegion,
    testing::Values(RegionCase{"HoleSameDirectionEvenOdd", SquareWithHoleSameDirection, 0, 84},
                    RegionCase{"HoleOppositeEvenOdd", SquareWithHoleOpposite, 0, 84},
                    RegionCase{"HoleOppositeNonZero", SquareWithHoleOpposite, 1, 84},
                    RegionCase{"HoleSameDirectionNonZero", SquareWithHoleSameDirection, 1, 100},
                    RegionCase{"OverlapEvenOddLeavesOverlapEmpty", OverlappingSquares, 0, 24},
                    RegionCase{"OverlapNonZeroCoversIt", OverlappingSquares, 1, 28},
                    RegionCase{"OverlapPositive", OverlappingSquares, 2, 28},
                    RegionCase{"FigureEightNegativeKeepsOneLobe", FigureEight, 3, 4},
                    RegionCase{"FigureEightEvenOdd", FigureEight, 0, 8},
                    RegionCase{"ClockwiseNegative", Clockwise, 3, 16},
                    RegionCase{"UnknownCodeMeansEvenOdd", OverlappingSquares, 7, 24},
                    RegionCase{"TriangleWithHoleKeepsTheSliverUnderTheHole", TriangleWithHole, 0, 5000 - 99.99},
                    RegionCase{"RegularPolygon32", RegularPolygon(32, 100), 0,
                               0.5 * 32 * 100 * 100 * std::sin(2 * std::numbers::pi / 32)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DelaunayClip, PositiveAndNegativeSelectByOrientation) {
  Triangles out;
  // This square runs counter-clockwise and has winding 1, so the negative rule selects nothing. An
  // empty selection is reported as false with no triangles, just like unusable input.
  EXPECT_FALSE(TriangulateDelaunayClip(out, 3, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(TriangulateDelaunayClip(out, 2, Clockwise));
}

TEST(DelaunayClip, RegularPolygonGivesThirtyTriangles) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, RegularPolygon(32, 100)));
  // A simple polygon with n corners splits into n - 2 triangles when no points are added, so 32
  // corners give 30.
  EXPECT_EQ(out.size(), 30u);
}

TEST(DelaunayClip, OutputLiesOnTheTenThousandthGrid) {
  Triangles out;
  // 0.000025 is a quarter of a grid step and must become 0, while 1.23456789 scales to 12345.6789
  // and must become 1.2346.
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0.000025, 0}, {1.23456789, 0}, {1, 1}, {0, 1}}}));
  bool sawRoundedCorner = false;
  for (const auto& t : out)
    for (const auto& p : t) {
      // Holds only if the coordinate is exactly the double obtained by dividing a whole number by
      // 10000; a value merely close to the grid fails.
      EXPECT_EQ(std::nearbyint(p.x * 10000) / 10000, p.x);
      sawRoundedCorner |= p.x == 1.2346;
      EXPECT_NE(p.x, 0.000025);
    }
  // Guards against the loop passing simply because the corner that needed rounding is absent from
  // the output.
  EXPECT_TRUE(sawRoundedCorner);
}

TEST(DelaunayClip, SameInputSameTrianglesInSameOrder) {
  Triangles first, second;
  ASSERT_TRUE(TriangulateDelaunayClip(first, 0, SquareWithHoleOpposite));
  ASSERT_TRUE(TriangulateDelaunayClip(second, 0, SquareWithHoleOpposite));
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      // Compared without tolerance, and corner by corner, so a change in triangle order, starting
      // corner or last bit fails.
      EXPECT_EQ(first[i][k].x, second[i][k].x);
      EXPECT_EQ(first[i][k].y, second[i][k].y);
    }
}

// Contours crossing inside a Delaunay triangle can close a loop there: the
// clipped triangle then has a hole, a ring touching itself, a spike or a
// bare edge, and clipping ring by ring filled the hole or cut across.
// Crossing points are rounded to the grid, which on the small regions of
// random crossings comes to about 1e-4 of their area.
constexpr double CrossingTolerance = 1e-3;

const Polygons TangledContours{
    {{-1, 8}, {8, -10}, {-2, -4}, {-10, 7}, {7, 4}, {1, 6}, {-8, -7}, {5, 9}, {-8, -10}, {-7, -7}, {2, -5}, {7, 9},
     {-3, -10}, {5, -7}},
    {{-8, -5}, {5, 10}, {-3, -5}, {6, 2}, {1, -8}, {-5, 6}, {-2, -1}, {-2, 0}, {3, 5}},
    {{10, -10}, {-10, 2}, {-3, 1}}};
const Polygons LoopLeavingABareEdge{{{3, 3}, {-4, 0}, {0, 6}, {7, 5}, {-8, -10}, {7, -9}, {-5, 7}, {2, -6}, {-1, 5}, {5, -1}}};

TEST(DelaunayClip, SelfCrossingContoursCoverTheRegionUnderEveryRule) {
  for (const Polygons* input : {&TangledContours, &LoopLeavingABareEdge})
    for (TFillRule rule : {0, 1, 2, 3}) {
      Triangles out;
      // The return value is left unchecked because a rule may select nothing from a tangle. The
      // coverage check then decides whether an empty output was right.
      TriangulateDelaunayClip(out, rule, *input);
      EXPECT_TRUE(CoversRegion(*input, rule, out, CrossingTolerance)) << "rule " << int(rule);
    }
}

TEST(DelaunayClip, RandomSelfCrossingContoursCoverTheRegion) {
  // The fixed seed repeats the same contours on each run with a given standard library, so a
  // reported round can be reproduced.
  std::mt19937 random(91);
  // Only 21 values per axis are possible, so repeated points, shared lines and crossings through
  // corners turn up often.
  std::uniform_int_distribution<int> coordinate(-10, 10), contourCount(1, 3), pointCount(4, 14);
  for (int round = 0; round < 200; ++round) {
    Polygons input(contourCount(random));
    for (auto& contour : input) {
      contour.resize(pointCount(random));
      for (auto& p : contour) p = {double(coordinate(random)), double(coordinate(random))};
    }
    for (TFillRule rule : {0, 1, 2, 3}) {
      Triangles out;
      TriangulateDelaunayClip(out, rule, input);
      EXPECT_TRUE(CoversRegion(input, rule, out, CrossingTolerance)) << "round " << round << ", rule " << int(rule);
    }
  }
}

TEST(DelaunayClip, BadInputEndsWithoutCrashing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Polygons refused[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {nan, 1}}},
      {{{0, 0}, {inf, 0}, {1, 1}, {0, 1}}},
      {{{0, 0}, {1e300, 0}, {1, 1}, {0, 1}}},  // beyond Clipper's range once scaled
      {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}},      // no area at all
      {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
  };
  for (const auto& input : refused) {
    Triangles out;
    // Refusal has two parts, a false result and an output left empty, so a caller never receives a
    // partial triangulation.
    EXPECT_FALSE(TriangulateDelaunayClip(out, 0, input));
    EXPECT_TRUE(out.empty());
  }
  // These are awkward but valid and must succeed. The huge square reaches 1e17 after scaling by
  // 10000, which still fits 64-bit coordinates; the tiny one is ten grid steps wide.
  const Polygons handled[] = {
      {{{0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}}},                  // repeated points
      {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}, {{1, 0}, {3, 4}, {3, 0}, {1, 4}}},  // self-crossing
      {{{0, 0}, {1e13, 0}, {1e13, 1e13}, {0, 1e13}}},                     // huge but in range
      {{{0, 0}, {1e-3, 0}, {1e-3, 1e-3}, {0, 1e-3}}},                     // tiny: a few grid cells
  };
  for (const auto& input : handled) {
    Triangles out;
    EXPECT_TRUE(TriangulateDelaunayClip(out, 0, input));
    EXPECT_TRUE(CoversRegion(input, 0, out, 1e-3));
  }
}

}  // namespace
