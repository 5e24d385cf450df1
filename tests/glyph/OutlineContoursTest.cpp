/*
 * Turns small hand-built outlines into T3D_Glyph objects and compares the contours, bounds and
 * polygon counts that come out. Points go in as coordinates with a flag byte, plus inclusive
 * contour end indices; the glyph splits them into contours, brings an on-curve point to the front
 * and numbers the positions. Shape and Xs reduce a contour to a string and a list of x values, so
 * short comparisons cover kind, position and order. Degenerate or inconsistent outlines are
 * expected to give a shorter result, not a failure.
 */
#include "tests/glyph/OutlineFixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kelp::testing::Off;
using kelp::testing::On;
using kelp::testing::TOutlineFixture;

// "A" on-curve, "c" control: the contour's points as letters, its positions
// as digits, so a whole contour compares in one line.
std::string Shape(const TGlyph_polygon& contour) {
  // The position digit is 0 for the first point, 2 for those in between and 1 for the last, so an
  // ordinary four-point contour ends in 0221.
  std::string text;
  for (const TPolygon_punkt& p : contour.Points) text += p.Control == 0 ? 'A' : 'c';
  text += ' ';
  for (const TPolygon_punkt& p : contour.Points) text += static_cast<char>('0' + p.Position);
  return text;
}

std::vector<double> Xs(const TGlyph_polygon& contour) {
  std::vector<double> xs;
  for (const TPolygon_punkt& p : contour.Points) xs.push_back(p.X);
  return xs;
}

TEST(OutlineContours, OnlyBitZeroOfTheFlagMarksAnOnCurvePoint) {
  // Flags 0x02 and 0x03 differ just in bit 0, and 0x81 adds the top bit to an on-curve point.
  // Comparing the whole byte with 0x01 would give Acccc instead of AccAA.
  TOutlineFixture fixture({{0, 0, 0x01}, {1, 0, 0x00}, {2, 0, 0x02}, {3, 0, 0x03}, {4, 0, 0x81}}, {4});
  const T3D_Glyph glyph = fixture.Solid(0);
  ASSERT_EQ(glyph.Contours.size(), 1u);
  EXPECT_EQ(Shape(glyph.Contours[0]), "AccAA 02221");
}

TEST(OutlineContours, FirstPointAlreadyOnTheCurveIsNotRotated) {
  TOutlineFixture fixture({{0, 0}, {10, 0, Off}, {20, 0}, {30, 0}}, {3});
  const T3D_Glyph glyph = fixture.Solid(0);
  ASSERT_EQ(glyph.Contours.size(), 1u);
  EXPECT_EQ(Shape(glyph.Contours[0]), "AcAA 0221");
  EXPECT_EQ(Xs(glyph.Contours[0]), (std::vector<double>{0, 10, 20, 30}));
}

TEST(OutlineContours, LeadingControlPointsRotateTheLastOnCurvePointToTheFront) {
  struct TCase {
    TOutlineFixture fixture;
    std::vector<double> xs;
    std::string shape;
  };
  TCase cases[] = {
      // [c, c, A, c, B] turns once into [B, c, c, A, c]
      {TOutlineFixture({{0, 0, Off}, {1, 0, Off}, {2, 0}, {3, 0, Off}, {4, 0}}, {4}), {4, 0, 1, 2, 3}, "AccAc 02221"},
      // [c, A, c, c] needs three turns
      {TOutlineFixture({{0, 0, Off}, {1, 0}, {2, 0, Off}, {3, 0, Off}}, {3}), {1, 2, 3, 0}, "Accc 0221"},
  };
  // Solid is not const, hence the mutable reference. In the second case x runs 0123, 3012, 2301
  // and stops at 1230, where the on-curve point leads.
  for (TCase& c : cases) {
    const T3D_Glyph glyph = c.fixture.Solid(0);
    ASSERT_EQ(glyph.Contours.size(), 1u);
    EXPECT_EQ(Xs(glyph.Contours[0]), c.xs);
    EXPECT_EQ(Shape(glyph.Contours[0]), c.shape);
  }
}

TEST(OutlineContours, RotateStartRenumbersEveryPosition) {
  TGlyph_polygon contour;
  // The old position 7 would show up as a digit if the turn left it alone. Called directly,
  // Rotate_start makes one turn, even though that puts a control point in front.
  contour.Points = {{0, 0, 0, 7}, {1, 0, 1, 7}, {2, 0, 1, 7}};
  contour.Rotate_start();
  EXPECT_EQ(Xs(contour), (std::vector<double>{2, 0, 1}));
  EXPECT_EQ(Shape(contour), "cAc 021");
}

TEST(OutlineContours, OuterAndHoleKeepTheOutlineOrderAndOrientation) {
  // Ends 3 and 7 split the eight points into 0 to 3 and 4 to 7. The two squares run in opposite
  // directions; a reversed hole would give x values 10, 10, 20, 20.
  TOutlineFixture fixture({{0, 0}, {0, 30}, {30, 30}, {30, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}}, {3, 7});
  const T3D_Glyph glyph = fixture.Solid(0);
  EXPECT_EQ(glyph.Contour_count, 2);
  ASSERT_EQ(glyph.Contours.size(), 2u);
  EXPECT_EQ(Xs(glyph.Contours[0]), (std::vector<double>{0, 0, 30, 30}));
  EXPECT_EQ(Xs(glyph.Contours[1]), (std::vector<double>{10, 20, 20, 10}));
  EXPECT_EQ(glyph.Contours[1].Points[2].Y, 20);
  EXPECT_EQ(Shape(glyph.Contours[1]), "AAAA 0221");
}

TEST(OutlineContours, SinglePointContourIsItsOwnLastPoint) {
  // The one point is both first and last, and the mark for last, 1, wins over 0.
  TOutlineFixture fixture({{7, -3}}, {0});
  const T3D_Glyph glyph = fixture.Solid(0);
  ASSERT_EQ(glyph.Contours.size(), 1u);
  EXPECT_EQ(Shape(glyph.Contours[0]), "A 1");
}

TEST(OutlineBounds, CoverEveryPointWithZeroDepth) {
  struct TCase {
    const char* what;
    TOutlineFixture fixture;
    Vertex3 min, max;
  };
  // The off-curve point at (-5, 40) widens the box although the curve need not reach it. With no
  // points the box keeps its inverted start values, minimum above maximum.
  TCase cases[] = {
      {"single point", TOutlineFixture({{7, -3}}, {0}), {7, -3, 0}, {7, -3, 0}},
      {"control points count", TOutlineFixture({{0, 0}, {-5, 40, Off}, {30, 2}}, {2}), {-5, 0, 0}, {30, 40, 0}},
      {"no points", TOutlineFixture({}, {}), {1e7, 1e7, 0}, {-1e7, -1e7, 0}},
  };
  for (TCase& c : cases) {
    const T3D_Glyph glyph = c.fixture.Solid(1);
    EXPECT_EQ(glyph.Bbox_min.x, c.min.x) << c.what;
    EXPECT_EQ(glyph.Bbox_min.y, c.min.y) << c.what;
    EXPECT_EQ(glyph.Bbox_min.z, 0) << c.what;
    EXPECT_EQ(glyph.Bbox_max.x, c.max.x) << c.what;
    EXPECT_EQ(glyph.Bbox_max.y, c.max.y) << c.what;
    EXPECT_EQ(glyph.Bbox_max.z, 0) << c.what;
  }
}

TEST(OutlineContours, ConstructorSetsColourAndDepth) {
  TOutlineFixture fixture({{0, 0}, {0, 10}, {10, 0}}, {2});
  const T3D_Glyph glyph = fixture.Solid(1);
  EXPECT_EQ(glyph.Colour, 0xFF4848u);
  EXPECT_EQ(glyph.Depth, -500.0);
}

// TrueType allows a contour of control points only; its on-curve points are
// the implied midpoints, the closing pair included. Taken as it stood, the
// start rotation would turn forever.
TEST(OutlineContours, ContourWithoutOnCurvePointGetsItsImpliedMidpoints) {
  TOutlineFixture fixture({{0, 0, Off}, {20, 0, Off}, {20, 20, Off}, {0, 20, Off}}, {3});
  const T3D_Glyph glyph = fixture.Solid(1);
  ASSERT_EQ(glyph.Contours.size(), 1u);
  const TGlyph_polygon& contour = glyph.Contours[0];
  EXPECT_EQ(Shape(contour), "AcAcAcAc 02222221");
  // The start is the midpoint of the last and first controls, (0, 20) and (0, 0), which is (0,
  // 10); from there controls and midpoints alternate.
  EXPECT_EQ(Xs(contour), (std::vector<double>{0, 0, 10, 20, 20, 20, 10, 0}));
  EXPECT_EQ(contour.Points[0].Y, 10);
  ASSERT_EQ(glyph.Polygons.size(), 1u);
  // Four on-curve points, plus four further points for each of the four arcs at five steps.
  EXPECT_EQ(glyph.Polygons[0].Points.size(), 4u + 4u * 4u);
  EXPECT_FALSE(glyph.Front_triangles.empty());
}

TEST(OutlineContours, LoneControlPointBecomesADegenerateArc) {
  TOutlineFixture fixture({{5, 6, Off}}, {0});
  const T3D_Glyph glyph = fixture.Solid(4);
  ASSERT_EQ(glyph.Polygons.size(), 1u);
  EXPECT_EQ(glyph.Polygons[0].Points.size(), 5u);
  for (const TPolygon_punkt& p : glyph.Polygons[0].Points) {
    EXPECT_DOUBLE_EQ(p.X, 5);
    EXPECT_DOUBLE_EQ(p.Y, 6);
  }
}

// Contour ends that do not increase, or point past the last point, would
// read outside the point array; the outline ends before such a contour.
TEST(OutlineContours, BrokenContourEndsCutTheOutlineShort) {
  struct TCase {
    const char* what;
    std::initializer_list<int> ends;
    std::size_t usable;
  };
  // With eight points the highest valid end is 7. A bad end also drops what follows it: in 3, 2, 7
  // the final 7 is in range but unused.
  const TCase cases[] = {
      {"decreasing end", {3, 2, 7}, 1},
      {"repeated end", {3, 3, 7}, 1},
      {"end past the last point", {3, 8}, 1},
      {"first end past the last point", {20}, 0},
      {"end read as 65535", {-1}, 0},
      {"sound ends", {3, 7}, 2},
  };
  for (const TCase& c : cases) {
    TOutlineFixture fixture({{0, 0}, {0, 30}, {30, 30}, {30, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}}, c.ends);
    const T3D_Glyph glyph = fixture.Solid(1);
    EXPECT_EQ(glyph.Contours.size(), c.usable) << c.what;
    EXPECT_EQ(glyph.Contour_count, static_cast<std::int32_t>(c.usable)) << c.what;
    EXPECT_EQ(glyph.Polygons.size(), c.usable) << c.what;
    EXPECT_EQ(glyph.Bbox_max.x, 30) << c.what;  // the bounds still see every point
  }
}

TEST(OutlineContours, MissingArraysMeanNoContours) {
  TOutlineFixture fixture({{0, 0}, {0, 30}, {30, 0}}, {2});
  FT_Outline outline = fixture.Outline();
  // The outline is rebuilt before each part, so one array is null while the counts stay set. Solid
  // cannot be used here because it would build a fresh outline with the pointer restored.
  outline.contours = nullptr;
  EXPECT_TRUE(T3D_Glyph(outline, 5, 1).Contours.empty());
  outline = fixture.Outline();
  outline.tags = nullptr;
  EXPECT_TRUE(T3D_Glyph(outline, 5, 1).Contours.empty());
  outline = fixture.Outline();
  outline.points = nullptr;
  const T3D_Glyph glyph(outline, 5, 1);
  EXPECT_TRUE(glyph.Contours.empty());
  EXPECT_EQ(glyph.Bbox_min.x, 1e7);
}

}  // namespace
