/*
 * Builds glyph solids from small hand-made outlines and checks the flattened polygons, the front
 * triangles and the closed body made from them. The mode decides how far the build goes: 0 stops
 * after flattening, 1 to 3 select a triangulator, and the other values tried give walls without
 * faces. The front lies at z = 0 and the back at z = -500, so expected volumes are area times 500.
 * The last tests take the helpers for turning corners and computing normals on their own.
 */
#include "tests/glyph/OutlineFixture.hpp"
#include "tests/glyph/SolidChecks.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kelp::testing::EnclosedVolume;
using kelp::testing::FrontAsTriangles;
using kelp::testing::Off;
using kelp::testing::SamePoint;
using kelp::testing::SolidIsExtrudedFront;
using kelp::testing::TotalPolygonPoints;
using kelp::testing::TOutlineFixture;

testing::AssertionResult IsPoint(const Vertex3& actual, const Vertex3& expected) {
  if (SamePoint(actual, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                     << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The second argument lists the index of the last point of a contour, so {2} closes one contour of
// three points.
TOutlineFixture RightTriangle() { return TOutlineFixture({{0, 0}, {0, 1000}, {1000, 0}}, {2}); }

// TrueType orientation: outer contour clockwise, hole counter-clockwise;
// the outer square has an arc along its top.
TOutlineFixture SquareWithHole() {
  // Points 0 to 4 are the outer contour and 5 to 8 the hole. The point marked Off is a control
  // point that bends the top edge.
  return TOutlineFixture({{0, 0},
                          {0, 3000},
                          {1500, 3600, Off},
                          {3000, 3000},
                          {3000, 0},
                          {1000, 1000},
                          {2000, 1000},
                          {2000, 2000},
                          {1000, 2000}},
                         {4, 8});
}

TEST(GlyphSolid, RightTriangleBecomesAClosedPrism) {
  TOutlineFixture fixture = RightTriangle();
  const T3D_Glyph glyph = fixture.Solid(1);
  ASSERT_EQ(glyph.Front_triangles.size(), 1u);
  const TDreieck& front = glyph.Front_triangles[0];
  // The outline runs clockwise, yet the front is expected counter-clockwise seen from +z, which is
  // what makes its normal (0, 0, 1).
  EXPECT_TRUE(IsPoint(front.P1, {1000, 0, 0}));
  EXPECT_TRUE(IsPoint(front.P2, {0, 1000, 0}));
  EXPECT_TRUE(IsPoint(front.P3, {0, 0, 0}));
  EXPECT_TRUE(IsPoint(front.Normal, {0, 0, 1}));

  // One front, one back and two wall triangles for each of the three edges make eight.
  ASSERT_EQ(glyph.Solid_triangles.size(), 8u);
  const TDreieck& back = glyph.Solid_triangles[1];
  // The back is the front moved to z = -500 with P1 and P2 exchanged, so that it faces away from
  // the body.
  EXPECT_TRUE(IsPoint(back.P1, {0, 1000, -500}));
  EXPECT_TRUE(IsPoint(back.P2, {1000, 0, -500}));
  EXPECT_TRUE(IsPoint(back.P3, {0, 0, -500}));
  EXPECT_TRUE(IsPoint(back.Normal, {0, 0, -1}));
  // The walls follow the faces in polygon order, so indices 2 and 3 belong to the first edge. The
  // body lies at x > 0, and the outward normal is therefore -x.
  for (int k : {2, 3}) {  // the edge from (0, 0) up to (0, 1000)
    EXPECT_EQ(glyph.Solid_triangles[k].Normal.x, -1);
    EXPECT_EQ(glyph.Solid_triangles[k].Normal.y, 0);
    EXPECT_EQ(glyph.Solid_triangles[k].Normal.z, 0);
  }
  EXPECT_TRUE(SolidIsExtrudedFront(glyph));
  EXPECT_DOUBLE_EQ(EnclosedVolume(glyph), 0.5 * 1000 * 1000 * 500);
}

TEST(GlyphSolid, SquareWithHoleIsCoveredAndClosed) {
  TOutlineFixture fixture = SquareWithHole();
  const T3D_Glyph glyph = fixture.Solid(1);
  ASSERT_EQ(glyph.Polygons.size(), 2u);
  // Four on-curve points plus four inner samples of the arc; the control point itself is gone.
  EXPECT_EQ(glyph.Polygons[0].Points.size(), 8u);
  const auto check = kelp::checking::CheckTriangulation(glyph.Build_polygon_set(), ClipperLib::pftEvenOdd,
                                                       FrontAsTriangles(glyph));
  EXPECT_TRUE(check.Holds(1e-9)) << check.Describe();
  EXPECT_TRUE(SolidIsExtrudedFront(glyph));
  // The tolerance is scaled by the volume, so it acts as a relative error; an absolute 1e-9 would
  // be far too tight for numbers of this size.
  EXPECT_NEAR(EnclosedVolume(glyph), check.regionArea * 500, 1e-9 * check.regionArea * 500);
}

TEST(GlyphSolid, PolygonSetIsThePolygonsAsTheyStand) {
  TOutlineFixture fixture = SquareWithHole();
  const T3D_Glyph glyph = fixture.Solid(0);
  // Mode 0 is enough here, since the set is derived from the flattened polygons. The comparison
  // below is exact: coordinates must pass through without rounding or scaling.
  const TKelpTriangulationPolygons set = glyph.Build_polygon_set();
  ASSERT_EQ(set.size(), glyph.Polygons.size());
  for (std::size_t i = 0; i < set.size(); ++i) {
    ASSERT_EQ(set[i].size(), glyph.Polygons[i].Points.size());
    for (std::size_t k = 0; k < set[i].size(); ++k) {
      EXPECT_EQ(set[i][k].x, glyph.Polygons[i].Points[k].X);
      EXPECT_EQ(set[i][k].y, glyph.Polygons[i].Points[k].Y);
    }
  }
}

// Found in FreeSerif and DejaVu Sans Bold: a lone point beside real contours.
TEST(GlyphSolid, StrayOneAndTwoPointContoursDoNotCostTheFace) {
  TOutlineFixture fixture({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {500, 500}, {200, 200}, {300, 300}}, {3, 4, 6});
  const T3D_Glyph glyph = fixture.Solid(1);
  // The one-point and two-point contours stay in Polygons but are left out of the set given to the
  // triangulator, so three polygons yield a set of one. The remaining square needs two triangles.
  ASSERT_EQ(glyph.Polygons.size(), 3u);
  EXPECT_EQ(glyph.Build_polygon_set().size(), 1u);
  EXPECT_EQ(glyph.Front_triangles.size(), 2u);
  const auto check = kelp::checking::CheckTriangulation(glyph.Build_polygon_set(), ClipperLib::pftEvenOdd,
                                                       FrontAsTriangles(glyph));
  EXPECT_TRUE(check.Holds(1e-9)) << check.Describe();
  EXPECT_TRUE(SolidIsExtrudedFront(glyph));
}

TEST(GlyphSolid, ModeZeroStopsAfterFlattening) {
  TOutlineFixture fixture = SquareWithHole();
  const T3D_Glyph glyph = fixture.Solid(0);
  EXPECT_EQ(glyph.Contours.size(), 2u);
  EXPECT_EQ(glyph.Polygons.size(), 2u);
  // Not even walls are built, unlike the modes without a triangulator, which still produce them.
  EXPECT_TRUE(glyph.Front_triangles.empty());
  EXPECT_TRUE(glyph.Solid_triangles.empty());
}

TEST(GlyphSolid, ModesWithoutTriangulatorBuildOnlyTheWalls) {
  for (const int mode : {4, 5, 128, 255}) {
    TOutlineFixture fixture = SquareWithHole();
    const T3D_Glyph glyph = fixture.Solid(static_cast<std::uint8_t>(mode));
    EXPECT_TRUE(glyph.Front_triangles.empty()) << "mode " << mode;
    // A closed polygon has as many edges as points, and an edge takes two triangles. Eight outer
    // points and four of the hole give 24.
    EXPECT_EQ(glyph.Solid_triangles.size(), 2 * TotalPolygonPoints(glyph)) << "mode " << mode;
    EXPECT_TRUE(SolidIsExtrudedFront(glyph)) << "mode " << mode;
  }
}

TEST(GlyphSolid, GlyphWithoutContoursIsEmpty) {
  TOutlineFixture fixture({}, {});
  const T3D_Glyph glyph = fixture.Solid(1);
  EXPECT_EQ(glyph.Contour_count, 0);
  EXPECT_TRUE(glyph.Contours.empty());
  EXPECT_TRUE(glyph.Polygons.empty());
  EXPECT_TRUE(glyph.Front_triangles.empty());
  EXPECT_TRUE(glyph.Solid_triangles.empty());
}

// Each mode hands the polygon set to its triangulator with the fixed
// arguments and takes whatever it returns, turned counter-clockwise.
TEST(GlyphSolid, EachModeTakesItsTriangulatorsTriangles) {
  TOutlineFixture fixture = SquareWithHole();
  // Taken from a mode 0 solid, so the direct calls below work on the same polygons as the solids
  // they are compared with.
  const TKelpTriangulationPolygons set = fixture.Solid(0).Build_polygon_set();
  TKelpTriangulationTriangles delaunay, sweep, trapezoidal;
  // These arguments have to match the ones the glyph build passes. Triangles are compared index by
  // index, so a change on one side alone can fail the test even if the covered area is the same.
  TriangulateDelaunayClip(delaunay, 0, set);
  TriangulateSweep(sweep, 0, 2147483647, set);
  TriangulateTrapezoidal(trapezoidal, set);
  const std::pair<std::uint8_t, const TKelpTriangulationTriangles*> modes[] = {
      {1, &delaunay}, {2, &sweep}, {3, &trapezoidal}};
  for (const auto& [mode, expected] : modes) {
    const T3D_Glyph glyph = fixture.Solid(mode);
    ASSERT_EQ(glyph.Front_triangles.size(), expected->size()) << "mode " << int(mode);
    for (std::size_t i = 0; i < expected->size(); ++i) {
      // The raw triangle goes through the same turning step as in the build, so that corners can
      // be compared one to one whatever orientation the triangulator returned.
      const TDreieck turned = Front_triangle((*expected)[i]);
      EXPECT_TRUE(SamePoint(glyph.Front_triangles[i].P1, turned.P1)) << "mode " << int(mode) << " triangle " << i;
      EXPECT_TRUE(SamePoint(glyph.Front_triangles[i].P2, turned.P2)) << "mode " << int(mode) << " triangle " << i;
      EXPECT_TRUE(SamePoint(glyph.Front_triangles[i].P3, turned.P3)) << "mode " << int(mode) << " triangle " << i;
    }
    EXPECT_TRUE(SolidIsExtrudedFront(glyph)) << "mode " << int(mode);
  }
}

TEST(FrontTriangle, ClockwiseCornersAreTurned) {
  const TDreieck front = Front_triangle({{{0, 0}, {0, 1000}, {1000, 0}}});
  // Turning exchanges P1 and P2 and leaves P3 in place.
  EXPECT_TRUE(IsPoint(front.P1, {0, 1000, 0}));
  EXPECT_TRUE(IsPoint(front.P2, {0, 0, 0}));
  EXPECT_TRUE(IsPoint(front.P3, {1000, 0, 0}));
  EXPECT_TRUE(IsPoint(front.Normal, {0, 0, 1}));
}

TEST(FrontTriangle, DegenerateCornersKeepTheirOrderWithoutANormal) {
  // Three points on one line span no area, so there is no orientation to correct and the normal
  // has no length to divide by, which leaves NaN.
  const TDreieck front = Front_triangle({{{0, 0}, {5, 5}, {10, 10}}});
  EXPECT_TRUE(IsPoint(front.P1, {0, 0, 0}));
  EXPECT_TRUE(IsPoint(front.P2, {5, 5, 0}));
  EXPECT_TRUE(std::isnan(front.Normal.z));
}

TEST(ComputeNormal, IsTheUnitNormalOfTheCornerOrder) {
  // The edges from P1 are (3, 0, 0) and (0, 0, -10); their cross product (0, 30, 0) has length 30
  // and scales to (0, 1, 0). Exchanging two corners flips the sign.
  TDreieck triangle{{1, 2, 3}, {4, 2, 3}, {1, 2, -7}, {}};  // in the plane y = 2
  triangle.Compute_normal();
  EXPECT_NEAR(triangle.Normal.x, 0, 1e-15);
  EXPECT_NEAR(triangle.Normal.y, 1, 1e-15);
  EXPECT_NEAR(triangle.Normal.z, 0, 1e-15);
  std::swap(triangle.P1, triangle.P2);
  triangle.Compute_normal();
  EXPECT_NEAR(triangle.Normal.y, -1, 1e-15);
}

TEST(GlyphSolid, RepeatedPointGivesDegenerateWallsThatStay) {
  // The first edge joins two equal points, so both its walls have zero area and NaN normals. They
  // are kept, which holds the count at two per point: 4 * 2 = 8, with no faces in mode 4.
  TOutlineFixture fixture({{0, 0}, {0, 0}, {0, 100}, {100, 0}}, {3});
  const T3D_Glyph glyph = fixture.Solid(4);
  ASSERT_EQ(glyph.Solid_triangles.size(), 8u);
  EXPECT_TRUE(std::isnan(glyph.Solid_triangles[0].Normal.x));
  EXPECT_TRUE(std::isnan(glyph.Solid_triangles[1].Normal.x));
  EXPECT_TRUE(SolidIsExtrudedFront(glyph));
}

}  // namespace
