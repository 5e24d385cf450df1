/*
 * Checks how a contour of on-curve and control points is flattened into on-curve points alone.
 * Contours are built by hand and the result is compared point by point, so the starting point and
 * the order count as well as the shape. A contour is read as a ring: a control point at its end
 * curves back to the first point, which is not repeated in the result.
 */
#include "glyph/zv_3d_Font.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TXY = std::pair<double, double>;

TGlyph_polygon Contour(std::initializer_list<TPolygon_punkt> points) {
  TGlyph_polygon contour;
  contour.Points = points;
  return contour;
}

// The last two values are Control and Position; 2 is the Position that flattened points carry.
TPolygon_punkt OnCurve(double x, double y) { return {x, y, 0, 2}; }
TPolygon_punkt Control(double x, double y) { return {x, y, 1, 2}; }

// The quadratic Bezier formula written out, so that expected samples do not come from the code
// under test.
TXY Quadratic(const TXY& a, const TXY& c, const TXY& b, double t) {
  const double u = 1 - t;
  return {u * u * a.first + 2 * u * t * c.first + t * t * b.first,
          u * u * a.second + 2 * u * t * c.second + t * t * b.second};
}

void ExpectPoints(const TGlyph_polygon& polygon, const std::vector<TXY>& expected) {
  ASSERT_EQ(polygon.Points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(polygon.Points[i].X, expected[i].first, 1e-12) << "point " << i;
    EXPECT_NEAR(polygon.Points[i].Y, expected[i].second, 1e-12) << "point " << i;
  }
}

TEST(Flatten, QuadraticArcIsSampledBetweenItsEnds) {
  const TGlyph_polygon arc = Contour({OnCurve(0, 0), Control(10, 20), OnCurve(20, 0)});
  ExpectPoints(arc.Flatten(5), {{0, 0}, {4, 6.4}, {8, 9.6}, {12, 9.6}, {16, 6.4}, {20, 0}});
}

TEST(Flatten, ResultHoldsOnlyInnerOnCurvePointsAndNoTag) {
  // The end points carry Positions 0 and 1 and the contour a Tag, none of which may reach the
  // result.
  TGlyph_polygon arc = Contour({{0, 0, 0, 0}, Control(10, 20), {20, 0, 0, 1}});
  arc.Tag = 9;
  const TGlyph_polygon flat = arc.Flatten(5);
  for (const TPolygon_punkt& p : flat.Points) {
    EXPECT_EQ(p.Control, 0);
    EXPECT_EQ(p.Position, 2);
  }
  EXPECT_EQ(flat.Tag, 0);
  EXPECT_EQ(arc.Points.size(), 3u);  // the contour itself stays as it was
  EXPECT_EQ(arc.Points[0].Position, 0);
  EXPECT_EQ(arc.Points[1].Control, 1);
}

TEST(Flatten, OnCurveContourComesBackUnchanged) {
  const TGlyph_polygon square = Contour({OnCurve(0, 0), OnCurve(0, 5), OnCurve(5, 5), OnCurve(5, 0), OnCurve(0, 0)});
  ExpectPoints(square.Flatten(5), {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}});  // the repeated point stays
}

// The midpoint of (100, 0) and (100, 100) is (100, 50), which splits the outline into two arcs.
// With five steps that makes a, four samples, the midpoint and four samples, ten points in all.
TEST(Flatten, NeighbouringControlPointsShareTheirImpliedMidpoint) {
  const TXY a{0, 0}, c1{100, 0}, c2{100, 100}, mid{100, 50};
  const TGlyph_polygon contour = Contour({OnCurve(0, 0), Control(100, 0), Control(100, 100)});
  std::vector<TXY> expected{a};
  for (int s = 1; s < 5; ++s) expected.push_back(Quadratic(a, c1, mid, s / 5.0));
  expected.push_back(mid);
  for (int s = 1; s < 5; ++s) expected.push_back(Quadratic(mid, c2, a, s / 5.0));
  ExpectPoints(contour.Flatten(5), expected);
}

// One step has no inner samples, so a control point leaves no trace of its own. The pair in the
// middle still yields (100, 50), while the single one at the end vanishes and leaves a straight
// closing edge.
TEST(Flatten, OneStepDropsControlPointsAndKeepsImpliedMidpoints) {
  const TGlyph_polygon contour =
      Contour({OnCurve(0, 0), Control(100, 0), Control(100, 100), OnCurve(0, 100), Control(-50, 50)});
  ExpectPoints(contour.Flatten(1), {{0, 0}, {100, 50}, {0, 100}});
}

// An implied midpoint counts like an on-curve point, and a control point adds steps - 1 samples: 5
// points for one step, 5 + 4 * 4 = 21 for five.
TEST(Flatten, PointCountIsOnCurveEntriesPlusInnerSamplesPerControlPoint) {
  const TGlyph_polygon contour = Contour({OnCurve(0, 0), Control(1, 0), Control(2, 1), Control(2, 2), OnCurve(0, 3),
                                          OnCurve(-1, 1), Control(-1, 0)});
  // 3 on-curve points, 2 implied midpoints, 4 control points.
  for (const std::int32_t steps : {1, 2, 5, 8}) EXPECT_EQ(contour.Flatten(steps).Points.size(), 5u + 4u * (steps - 1));
}

TEST(Flatten, SinglePointContourStaysOnePoint) {
  ExpectPoints(Contour({OnCurve(3, 4)}).Flatten(5), {{3, 4}});
  EXPECT_TRUE(TGlyph_polygon().Flatten(5).Points.empty());
}

// A hand-built contour may start with a control point; it is read as the
// rotation that starts on the curve instead of looking before its start.
TEST(Flatten, ContourStartingWithAControlPointIsReadFromItsLastOnCurvePoint) {
  // Reading from (0, 0) puts the control point between the two on-curve points; starting at (20,
  // 0) would give the same ring in another order and fail here.
  TGlyph_polygon rotated = Contour({Control(10, 20), OnCurve(20, 0), OnCurve(0, 0)});
  ExpectPoints(rotated.Flatten(5), {{0, 0}, {4, 6.4}, {8, 9.6}, {12, 9.6}, {16, 6.4}, {20, 0}});
}

// Without any on-curve point (or with a stray flag value) the contour would
// never find a start; it is read with its implied midpoints instead.
TEST(Flatten, ContourWithoutOnCurvePointIsReadThroughItsImpliedMidpoints) {
  for (const std::int32_t flag : {1, 7}) {
    const TGlyph_polygon contour =
        Contour({{0, 0, flag, 2}, {20, 0, flag, 2}, {20, 20, flag, 2}, {0, 20, flag, 2}});
    // The first midpoint, (0, 10), lies between the last control point and the first, so the
    // search for midpoints has to wrap around.
    ExpectPoints(contour.Flatten(1), {{0, 10}, {10, 0}, {20, 10}, {10, 20}});
  }
}

}  // namespace
