/*
 * Checks the sweep that cuts contours into trapezoids band by band, and the split of those
 * trapezoids into two triangles. SweptTrapezoids runs PrepareEdges and then SweepSlabs on a fresh
 * state and stops there, so its corners are still in sweep order: bottom left, bottom right, top
 * right, top left. The fill tests only count these trapezoids. The diagonal tests set up a single
 * quad by hand, and the split tests go through TriangulateSweep and look at the finished output.
 */
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/sweep/SweepTestSupport.hpp"

namespace {

using namespace kelp::sweep;
using kelp::sweep::testing::TPoint;
using kelp::sweep::testing::TPreparedState;
using kelp::sweep::testing::TTrapezoidView;
using Triangle = std::vector<TPoint>;

std::vector<TTrapezoidView> SweptTrapezoids(const TKelpTriangulationPolygons& input, TFillRule rule) {
  TPreparedState s(rule);
  s.PrepareEdges(input);
  SweepSlabs(s.state);
  return s.Trapezoids();
}

// Keeps the order of triangles and corners, so comparisons with it also pin down orientation and
// starting corner.
std::vector<Triangle> Stored(const TKelpTriangulationTriangles& triangles) {
  std::vector<Triangle> result;
  for (const auto& t : triangles) result.push_back({{t[0].x, t[0].y}, {t[1].x, t[1].y}, {t[2].x, t[2].y}});
  return result;
}

TEST(SweepSlabs, UnitSquareIsOneCounterClockwiseTrapezoid) {
  const auto trapezoids = SweptTrapezoids({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 0);
  ASSERT_EQ(trapezoids.size(), 1u);
  EXPECT_EQ(trapezoids[0], (TTrapezoidView{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(SweepSlabs, BandsComeBottomUpAndLeftToRight) {
  // Two squares side by side, the right one higher, so the bands overlap.
  const auto trapezoids = SweptTrapezoids({{{3, 1}, {4, 1}, {4, 3}, {3, 3}}, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}}, 0);
  // The heights 0, 1, 2, 3 make three bands. The middle one, from 1 to 2, crosses both squares and
  // lists the left one first, although the input names the right square first.
  const std::vector<TTrapezoidView> expected{{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                        {{0, 1}, {1, 1}, {1, 2}, {0, 2}},
                                        {{3, 1}, {4, 1}, {4, 2}, {3, 2}},
                                        {{3, 2}, {4, 2}, {4, 3}, {3, 3}}};
  EXPECT_EQ(trapezoids, expected);
}

TEST(SweepSlabs, ApexGivesTrapezoidWithCollapsedTop) {
  // Four input points (one repeated) so that the single-triangle shortcut does not apply.
  const auto trapezoids = SweptTrapezoids({{{0, 0}, {2, 0}, {1, 2}, {1, 2}}}, 0);
  ASSERT_EQ(trapezoids.size(), 1u);
  // The apex is stored twice, as top right and top left, so a trapezoid has four corners even
  // where a side has no length.
  EXPECT_EQ(trapezoids[0], (TTrapezoidView{{0, 0}, {2, 0}, {1, 2}, {1, 2}}));
}

// The left and right sides must both have height, which a horizontal edge used as a side would
// not.
TEST(SweepSlabs, HorizontalEdgesNeverBoundATrapezoid) {
  // An L shape: its inner horizontal edge at y = 1 lies between bands.
  for (const TTrapezoidView& q : SweptTrapezoids({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 0)) {
    EXPECT_NE(q[0].y, q[3].y);
    EXPECT_NE(q[1].y, q[2].y);
  }
}

// The count is taken before any merging, so a filled area that is cut into several spans counts
// once for each.
struct FillCase {
  const char* name;
  TKelpTriangulationPolygons input;
  TFillRule rule;
  std::size_t trapezoids;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

// With y pointing up, this square's left side runs upward and its inside counts as +1, which rule
// 2 selects. The counter-clockwise squares count as -1 and belong to rule 3; two of them nested
// reach -2 in the inner square, the part that rule 7 picks.
const TKelpTriangulationPolygon ClockwiseSquare{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const TKelpTriangulationPolygon CounterClockwiseSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const TKelpTriangulationPolygon OuterCCW{{0, 0}, {3, 0}, {3, 3}, {0, 3}};
const TKelpTriangulationPolygon InnerCCW{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
const TKelpTriangulationPolygon InnerCW{{1, 1}, {1, 2}, {2, 2}, {2, 1}};

class SweepFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(SweepFill, SelectsTheSpansOfTheRule) {
  EXPECT_EQ(SweptTrapezoids(GetParam().input, GetParam().rule).size(), GetParam().trapezoids);
}

// Nested squares make three bands: 1 + 2 + 1 trapezoids with the hole empty,
// 1 + 3 + 1 with it filled (the middle band is cut at the inner sides).
INSTANTIATE_TEST_SUITE_P(
    Rules, SweepFill,
    ::testing::Values(FillCase{"ClockwiseEvenOdd", {ClockwiseSquare}, 0, 1},
                      FillCase{"ClockwiseNonZero", {ClockwiseSquare}, 1, 1},
                      FillCase{"ClockwisePositive", {ClockwiseSquare}, 2, 1},
                      FillCase{"ClockwiseNegative", {ClockwiseSquare}, 3, 0},
                      FillCase{"ClockwiseWindingTwo", {ClockwiseSquare}, 200, 0},
                      FillCase{"CounterClockwiseEvenOdd", {CounterClockwiseSquare}, 0, 1},
                      FillCase{"CounterClockwiseNonZero", {CounterClockwiseSquare}, 1, 1},
                      FillCase{"CounterClockwisePositive", {CounterClockwiseSquare}, 2, 0},
                      FillCase{"CounterClockwiseNegative", {CounterClockwiseSquare}, 3, 1},
                      FillCase{"NestedEvenOddLeavesHole", {OuterCCW, InnerCCW}, 0, 4},
                      FillCase{"NestedSameWayNonZeroFillsHole", {OuterCCW, InnerCCW}, 1, 5},
                      FillCase{"NestedOppositeNonZeroLeavesHole", {OuterCCW, InnerCW}, 1, 4},
                      FillCase{"NestedSameWayWindingTwoIsTheHoleOnly", {OuterCCW, InnerCCW}, 7, 1},
                      FillCase{"NestedSameWayNegativeFillsAll", {OuterCCW, InnerCCW}, 3, 5}),
    [](const auto& info) { return std::string(info.param.name); });

struct DiagonalCase {
  const char* name;
  TTrapezoidView corners;
  TTrapezoidView ordered;
};

void PrintTo(const DiagonalCase& c, std::ostream* out) { *out << c.name; }

class TrapezoidDiagonal : public ::testing::TestWithParam<DiagonalCase> {};

// The two triangles of a quad are P0, P1, P2 and P0, P2, P3, and the exchange makes both clockwise
// where they have area. If both already are, nothing moves; if neither is, P0 and P2 change
// places. When they disagree, the turn of P0, P1, P3 settles which pair is exchanged: for (0,0),
// (0,1), (1,1), (2,3) it is clockwise, so P2 and P3 swap.
TEST_P(TrapezoidDiagonal, ExchangesCornersBySignsOfTheAreas) {
  TPreparedState s;
  // The new quad joins the state's list, which is how Trapezoids()[0] finds it after the exchange.
  TQuad* q = NewQuad(s.state);
  const TTrapezoidView& c = GetParam().corners;
  q->P0 = GetPoint(s.state, c[0].x, c[0].y);
  q->P1 = GetPoint(s.state, c[1].x, c[1].y);
  q->P2 = GetPoint(s.state, c[2].x, c[2].y);
  q->P3 = GetPoint(s.state, c[3].x, c[3].y);
  OrderQuadDiagonal(*q);
  EXPECT_EQ(s.Trapezoids()[0], GetParam().ordered);
}

// In the last case P0, P1, P2 has no area because the bottom is a point. It is treated like a
// triangle that is not clockwise, so P0 and P2 are exchanged as for the ordinary sweep trapezoid
// above it.
INSTANTIATE_TEST_SUITE_P(
    Table, TrapezoidDiagonal,
    ::testing::Values(
        DiagonalCase{"BothClockwiseNone", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        DiagonalCase{"SecondTurnsThirdClockwise", {{0, 0}, {0, 1}, {1, 1}, {2, 3}}, {{0, 0}, {0, 1}, {2, 3}, {1, 1}}},
        DiagonalCase{"SecondTurnsThirdNot", {{0, 0}, {0, 1}, {1, 1}, {-1, 0}}, {{-1, 0}, {0, 1}, {1, 1}, {0, 0}}},
        DiagonalCase{"FirstTurnsThirdClockwise", {{0, 0}, {1, 0}, {1, 1}, {1, -1}}, {{0, 0}, {1, 1}, {1, 0}, {1, -1}}},
        DiagonalCase{"FirstTurnsThirdNot", {{0, 0}, {1, 0}, {1, 1}, {1, 0.5}}, {{1, 0}, {0, 0}, {1, 1}, {1, 0.5}}},
        DiagonalCase{"CounterClockwiseSweepTrapezoid", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        DiagonalCase{"CollapsedBottomCountsAsZero", {{0, 0}, {0, 0}, {1, 1}, {0, 1}}, {{1, 1}, {0, 0}, {0, 0}, {0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Swapping P0 and P2 leaves the cut between (0,0) and (1,1), and reversing the corners on output
// makes both triangles counter-clockwise again.
TEST(SplitQuads, UnitSquareIsCutAlongTheRisingDiagonal) {
  TKelpTriangulationTriangles out;
  ASSERT_TRUE(TriangulateSweep(out, 0, 0, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}));
  // (1,1),(1,0),(0,0) and (1,1),(0,0),(0,1), both clockwise, stored reversed.
  EXPECT_EQ(Stored(out), (std::vector<Triangle>{{{0, 0}, {1, 0}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}}}));
}

// After the exchange the corners are (1,2), (2,0), (0,0), (1,2), so the second triangle is (1,2),
// (0,0), (1,2). Mode 0 still outputs it, so callers get two triangles per trapezoid, flat ones
// included.
TEST(SplitQuads, CollapsedTopGivesOneRealAndOneZeroAreaTriangle) {
  TKelpTriangulationTriangles out;
  ASSERT_TRUE(TriangulateSweep(out, 0, 0, {{{0, 0}, {2, 0}, {1, 2}, {1, 2}}}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(Stored(out)[0], (Triangle{{0, 0}, {2, 0}, {1, 2}}));
  EXPECT_EQ(kelp::checking::TriangleArea(out[1]), 0.0);
}

}  // namespace
