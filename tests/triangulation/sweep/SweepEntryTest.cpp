// The entry of the sweep triangulator: shortcut, mode clamping, failure
// results and the size of the output array.
#include "triangulation/KelpTriangulation.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;

// Its points occur in no input of this file, so a slot the call failed to overwrite or trim cannot
// pass for a result.
const TKelpTriangulationTriangle Marker{{{7, 7}, {8, 8}, {9, 9}}};
const Polygons Square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
const Polygons TwoSquares{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}};

// Compares corner by corner without tolerance, so the same triangle starting at another corner or
// wound the other way counts as different.
bool Equal(const TKelpTriangulationTriangle& a, const TKelpTriangulationTriangle& b) {
  for (int i = 0; i < 3; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// The order of the triangles matters too: equal sets in a different sequence do not match.
bool Equal(const Triangles& a, const Triangles& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Equal(a[i], b[i])) return false;
  return true;
}

TEST(SweepEntry, SingleTriangleIsReturnedAsGivenForEveryModeAndRule) {
  for (std::int32_t mode : {-3, 0, 1, 2, 3, 4, 99}) {
    for (TFillRule rule : {0, 1, 2, 3, 200}) {
      // Starting with five slots shows that the shortcut shrinks the array as well as filling it.
      Triangles out(5, Marker);
      ASSERT_TRUE(TriangulateSweep(out, rule, mode, {{{0, 0}, {0, 1}, {1, 0}}}));
      ASSERT_EQ(out.size(), 1u);
      // The corners come back in reverse: (0,0), (0,1), (1,0) is returned as (1,0), (0,1), (0,0).
      EXPECT_TRUE(Equal(out[0], {{{1, 0}, {0, 1}, {0, 0}}})) << "mode " << mode << " rule " << int(rule);
    }
  }
}

// Zero area does not make the call fail here, unlike the collapsed four-point contour further
// down.
TEST(SweepEntry, CollinearTriangleIsKeptReversed) {
  Triangles out;
  ASSERT_TRUE(TriangulateSweep(out, 0, 0, {{{0, 0}, {1, 1}, {2, 2}}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(Equal(out[0], {{{2, 2}, {1, 1}, {0, 0}}}));
}

TEST(SweepEntry, InvalidInputLeavesTheArrayAsPassed) {
  // No contour at all, a contour of two points, and a good square followed by a one-point contour:
  // one short contour rejects the whole input.
  for (const Polygons& input : {Polygons{}, Polygons{{{0, 0}, {1, 0}}}, Polygons{Square[0], {{5, 5}}}}) {
    for (std::int32_t mode = 0; mode <= 4; ++mode) {
      Triangles out{Marker, Marker};
      EXPECT_FALSE(TriangulateSweep(out, 0, mode, input));
      ASSERT_EQ(out.size(), 2u);
      EXPECT_TRUE(Equal(out[1], Marker));
    }
  }
}

TEST(SweepEntry, ModesAreClampedToTheTable) {
  Triangles below, zero, above, four;
  // Two contours, the first with a notch at (2, 1), keep the input away from both the
  // lone-triangle and the simple-contour shortcut.
  const Polygons shape{{{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, {{6, 2}, {7, 1}, {7, 3}}};
  ASSERT_TRUE(TriangulateSweep(below, 0, -7, shape));
  ASSERT_TRUE(TriangulateSweep(zero, 0, 0, shape));
  EXPECT_TRUE(Equal(below, zero));
  const bool aboveResult = TriangulateSweep(above, 0, std::numeric_limits<std::int32_t>::max(), shape);
  const bool fourResult = TriangulateSweep(four, 0, 4, shape);
  EXPECT_EQ(aboveResult, fourResult);
  EXPECT_TRUE(Equal(above, four));
}

TEST(SweepEntry, OutputIsTrimmedToThisCallsTriangles) {
  for (std::int32_t mode = 0; mode <= 4; ++mode) {
    Triangles out(100, Marker);
    ASSERT_TRUE(TriangulateSweep(out, 0, mode, TwoSquares));
    // Two triangles for each of the two separate squares; the other 96 markers must be gone.
    EXPECT_EQ(out.size(), 4u) << "mode " << mode;
  }
}

TEST(SweepEntry, NothingFilledGivesAnEmptyArrayAndFalse) {
  // Mode 4 is left out because it takes a lone simple contour whatever the rule.
  for (std::int32_t mode = 0; mode <= 3; ++mode) {
    Triangles out(3, Marker);
    // Rule 200 selects only regions of winding two, and the square winds once. False comes with an
    // emptied array here, whereas rejected input leaves the array untouched.
    EXPECT_FALSE(TriangulateSweep(out, 200, mode, Square)) << "mode " << mode;
    EXPECT_TRUE(out.empty());
    Triangles collapsed(3, Marker);
    EXPECT_FALSE(TriangulateSweep(collapsed, 0, mode, {{{1, 1}, {1, 1}, {1, 1}, {1, 1}}}));
    EXPECT_TRUE(collapsed.empty());
  }
}

TEST(SweepEntry, SimpleContourShortcutOfModeFourIgnoresTheRule) {
  Triangles out;
  ASSERT_TRUE(TriangulateSweep(out, 200, 4, Square));
  EXPECT_EQ(out.size(), 2u);
  const auto check = kelp::checking::CheckTriangulation(Square, ClipperLib::pftNonZero, out);
  EXPECT_TRUE(check.Holds(1e-12)) << check.Describe();
  // Two contours take the sweep, where the rule selects nothing.
  Triangles two(3, Marker);
  EXPECT_FALSE(TriangulateSweep(two, 200, 4, TwoSquares));
  EXPECT_TRUE(two.empty());
}

TEST(SweepEntry, EitherOrientationGivesTheSameRegionUnderEvenOddAndNonZero) {
  // The same square as Square, walked the other way from the same corner.
  const Polygons clockwise{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
  for (TFillRule rule : {0, 1}) {
    for (std::int32_t mode = 0; mode <= 4; ++mode) {
      Triangles a, b;
      ASSERT_TRUE(TriangulateSweep(a, rule, mode, Square));
      ASSERT_TRUE(TriangulateSweep(b, rule, mode, clockwise));
      const auto checkA = kelp::checking::CheckTriangulation(Square, ClipperLib::pftNonZero, a);
      // Checked against Square as well, so both results must cover one region though their
      // triangles may differ.
      const auto checkB = kelp::checking::CheckTriangulation(Square, ClipperLib::pftNonZero, b);
      EXPECT_TRUE(checkA.Holds(1e-12)) << checkA.Describe();
      EXPECT_TRUE(checkB.Holds(1e-12)) << checkB.Describe();
    }
  }
}

}  // namespace
