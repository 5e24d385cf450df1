// Triangulator C end to end, with the even-odd region selection: the exact
// small cases, the region checker on shapes and on every
// glyph of the program's set, and hostile input that must simply end.
#include "triangulation/KelpTriangulation.hpp"
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>
#include <string>

namespace {

// Pads the code to at least four upper-case hex digits, so 0x41 gives "U+0041". Sixteen chars are
// ample for any 32-bit code: two for the prefix, at most eight digits and the terminator.
std::string GlyphName(std::uint32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", code);
  return name;
}

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;
using kelp::checking::CheckTriangulation;
using kelp::checking::TriangleArea;

// The output carries x + 1e-10 y; on shapes of size ~10 that moves the
// boundary by ~1e-9, on glyphs (y up to ~1000) by ~1e-7.
constexpr double ShapeTolerance = 1e-8;
// Both tolerances leave a factor of about ten above the shift they must absorb: 1e-8 against 1e-9
// for shapes, 1e-6 against 1e-7 for glyphs.
constexpr double GlyphTolerance = 1e-6;

// Put into the output before a call to show what the call did to it. After a refusal it must still
// be there alone; after a success it must be gone. Its corners lie on one line, so its area is
// zero and a leftover would show in a triangle count but not in an area sum.
const TKelpTriangulationTriangle Marker{{{7, 7}, {8, 8}, {9, 9}}};

// The sum is formed in long double and rounded to double once, at the end. The expected corners
// are compared with ==, so this has to reproduce the triangulator's x to the last bit; for y = 0
// it returns x unchanged.
double Sheared(double x, double y) { return static_cast<double>(static_cast<long double>(x) + y * 1e-10L); }

// Compares bit-for-bit equal values corner by corner, with no tolerance. The same triangle listed
// from another corner counts as different, so tests using this also pin the order in which corners
// come out.
bool SamePoints(const TKelpTriangulationTriangle& a, const TKelpTriangulationTriangle& b) {
  for (int i = 0; i < 3; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// Returns an AssertionResult rather than a bool so that a failing EXPECT_TRUE prints the checker's
// own description of what went wrong. Under the even-odd rule a point is inside when an odd number
// of contours surround it, so the direction of the contours plays no part.
testing::AssertionResult CoversEvenOddRegion(const Polygons& input, const Triangles& out, double tolerance) {
  const auto check = CheckTriangulation(input, ClipperLib::pftEvenOdd, out);
  if (check.Holds(tolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << check.Describe();
}

// Overlapping triangles are counted twice here, so an overlap and a gap of equal size would cancel
// out. That is why the tests pair this sum with a region check.
double TotalArea(const Triangles& out) {
  double area = 0;
  for (const auto& t : out) area += TriangleArea(t);
  return area;
}

// Works on its own copy. Each contour is turned round, which also makes its last point the first,
// but the contours keep their places in the list.
Polygons Reversed(Polygons contours) {
  for (auto& c : contours) std::reverse(c.begin(), c.end());
  return contours;
}

// Makes each contour start "by" points later without changing its shape or direction. The
// remainder keeps the offset inside short contours: 5 on a four-point contour starts at point 1. A
// contour must not be empty, as the remainder would then divide by zero.
Polygons Rotated(Polygons contours, std::size_t by) {
  for (auto& c : contours) std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(by % c.size()), c.end());
  return contours;
}

const Polygons Square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
// Outer4 and Hole2 run in the same direction, both counter-clockwise. Nesting alone makes the
// inner one a hole, leaving 16 - 4 = 12.
const TKelpTriangulationPolygon Outer4{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const TKelpTriangulationPolygon Hole2{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
// A 7 x 3 block with slots cut from the top down to y = 1, at x from 1 to 2 and from 5 to 6. Many
// corners share an x or a y, so ties are frequent. Twelve corners make 12 - 2 = 10 triangles.
const Polygons Comb{{{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}};
// Listed clockwise, with three of its five points, (6, 1), (2, 1) and (4, 1), on the line y = 1.
const Polygons OrderDependent{{{6, 1}, {4, 0}, {2, 1}, {4, 1}, {1, 6}}};
// Nesting depths 1, 2 and 3 make the squares filled, empty and filled again. The middle one is
// listed clockwise, the others counter-clockwise.
const Polygons IslandInAHole{
    {{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}};
const Polygons TwoSquares{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}};

// --- Exact small cases ------------------------------------------

TEST(TriangulateTrapezoidal, TriangleComesBackWithShearedX) {
  Triangles out;
  ASSERT_TRUE(TriangulateTrapezoidal(out, {{{0, 0}, {1, 0}, {0, 1}}}));
  // ASSERT rather than EXPECT: a wrong count must stop the test before out is indexed.
  ASSERT_EQ(out.size(), 1u);
  // The output starts from the second input point, not the first. Points with y = 0 keep their x,
  // and (0, 1) moves to x = 0 + 1 * 1e-10.
  EXPECT_TRUE(SamePoints(out[0], {{{1, 0}, {1e-10, 1}, {0, 0}}}));
}

// Mountains are cut in the order of their edges, so the triangles follow
// the contour: reversing it reverses them.
TEST(TriangulateTrapezoidal, SquareGivesTwoTrianglesInTheOrderOfTheContourEdges) {
  const TKelpTriangulationTriangle first{{{1, 0}, {1e-10, 1}, {0, 0}}};
  // Both triangles lie on the diagonal from (1, 0) to (0, 1) and pass along it in opposite
  // directions, as two counter-clockwise neighbours must.
  const TKelpTriangulationTriangle second{{{1e-10, 1}, {1, 0}, {Sheared(1, 1), 1}}};
  Triangles out;
  ASSERT_TRUE(TriangulateTrapezoidal(out, Square));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(SamePoints(out[0], first));
  EXPECT_TRUE(SamePoints(out[1], second));

  Triangles clockwise;
  ASSERT_TRUE(TriangulateTrapezoidal(clockwise, Reversed(Square)));
  ASSERT_EQ(clockwise.size(), 2u);
  // The two triangles change places, but the corners inside each stay in the same order: the
  // output is counter-clockwise for a clockwise contour too.
  EXPECT_TRUE(SamePoints(clockwise[0], second));
  EXPECT_TRUE(SamePoints(clockwise[1], first));
}

// A region with h holes and n corners splits into n + 2h - 2 triangles, here 8 + 2 - 2 = 8. The
// loops run two directions for each contour and two contour orders, eight inputs in all, and the
// count must hold for each.
TEST(TriangulateTrapezoidal, RingWithHoleGivesEightTrianglesInAnyOrientation) {
  for (bool outerReversed : {false, true})
    for (bool holeReversed : {false, true}) {
      Polygons ring{Outer4, Hole2};
      if (outerReversed) std::reverse(ring[0].begin(), ring[0].end());
      if (holeReversed) std::reverse(ring[1].begin(), ring[1].end());
      // The second input lists the hole first, so the triangulator cannot rely on the first
      // contour being the outer one.
      for (const Polygons& input : {ring, Polygons{ring[1], ring[0]}}) {
        Triangles out;
        ASSERT_TRUE(TriangulateTrapezoidal(out, input));
        EXPECT_EQ(out.size(), 8u);
        EXPECT_NEAR(TotalArea(out), 12, 1e-8);
        EXPECT_TRUE(CoversEvenOddRegion(input, out, ShapeTolerance));
      }
    }
}

TEST(TriangulateTrapezoidal, CombGivesTenTrianglesOfItsArea) {
  Triangles out;
  ASSERT_TRUE(TriangulateTrapezoidal(out, Comb));
  EXPECT_EQ(out.size(), 10u);
  EXPECT_NEAR(TotalArea(out), 17, 1e-8);  // 7 x 3 less two 1 x 2 slots
  EXPECT_TRUE(CoversEvenOddRegion(Comb, out, ShapeTolerance));
}

// --- The mended region selection --------------------------------------------

TEST(TriangulateTrapezoidal, OrderDependentContourWorksInEveryOrder) {
  // The cross products of successive points are -4, 4, -2, 23 and -35. They sum to -14, so the
  // contour is clockwise and its area is 14 / 2 = 7.
  const double area = 7;  // shoelace of (6, 1), (4, 0), (2, 1), (4, 1), (1, 6)
  // Two directions times five starting points give ten spellings of the same pentagon, and each
  // must yield 5 - 2 = 3 triangles.
  for (bool reversed : {false, true})
    for (std::size_t start = 0; start < OrderDependent[0].size(); ++start) {
      const Polygons input = Rotated(reversed ? Reversed(OrderDependent) : OrderDependent, start);
      // Starting with the marker in place makes the count of 3 below also prove that a successful
      // call replaces the old contents instead of adding to them.
      Triangles out{Marker};
      ASSERT_TRUE(TriangulateTrapezoidal(out, input)) << "start " << start << (reversed ? " reversed" : "");
      EXPECT_EQ(out.size(), 3u);
      EXPECT_NEAR(TotalArea(out), area, 1e-8);
      EXPECT_TRUE(CoversEvenOddRegion(input, out, ShapeTolerance));
    }
}

// The squares are apart, with x from 1 to 3 empty between them, so a fill that spread from a
// single starting place would miss one. Two triangles per square make four.
TEST(TriangulateTrapezoidal, TwoSeparateSquaresAreBothFilled) {
  Triangles out;
  ASSERT_TRUE(TriangulateTrapezoidal(out, TwoSquares));
  EXPECT_EQ(out.size(), 4u);
  EXPECT_NEAR(TotalArea(out), 2, 1e-8);
  EXPECT_TRUE(CoversEvenOddRegion(TwoSquares, out, ShapeTolerance));
}

TEST(TriangulateTrapezoidal, IslandInAHoleIsFilled) {
  // The inputs are the squares as listed, all three turned round, and the island listed first. The
  // last shows that nesting is found from geometry, not from list order.
  for (const Polygons& input : {IslandInAHole, Reversed(IslandInAHole),
                                Polygons{IslandInAHole[2], IslandInAHole[0], IslandInAHole[1]}}) {
    Triangles out;
    ASSERT_TRUE(TriangulateTrapezoidal(out, input));
    // The outer square less the hole plus the island: 24.
    EXPECT_NEAR(TotalArea(out), 36 - 16 + 4, 1e-8);
    EXPECT_TRUE(CoversEvenOddRegion(input, out, ShapeTolerance));
  }
}

struct RegionCase {
  // Points at a string literal, so copies of a case can share it. It becomes part of a GoogleTest
  // test name and must therefore hold just letters, digits and underscores.
  const char* name;
  Polygons contours;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failure would show the raw bytes of the struct instead of the case's name.
void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

// Star-shaped contour around (cx, cy) with n radii drawn from [r/2, r].
TKelpTriangulationPolygon Star(std::mt19937& random, double cx, double cy, double r, int n, double scale = 1) {
  std::uniform_real_distribution<double> radius(r / 2, r);
  TKelpTriangulationPolygon star;
  // The angle grows by equal steps around the centre, so the contour is counter-clockwise. With
  // three or more points each step is under half a turn, and the contour cannot cross itself
  // whatever radii are drawn.
  for (int i = 0; i < n; ++i) {
    // The scale is applied after the draw, so it shrinks the star without changing how many
    // numbers are taken from the generator.
    const double angle = 2 * std::numbers::pi * i / n, rho = radius(random) * scale;
    star.push_back({cx + rho * std::cos(angle), cy + rho * std::sin(angle)});
  }
  return star;
}

std::vector<RegionCase> RegionCases() {
  std::vector<RegionCase> cases{
      {"Square", Square},
      {"ClockwiseSquare", Reversed(Square)},
      {"RingWithHole", {Outer4, Hole2}},
      {"HoleListedFirst", {Hole2, Outer4}},
      {"IslandInAHole", IslandInAHole},
      {"Comb", Comb},
      {"ClockwiseComb", Reversed(Comb)},
      {"OrderDependentContour", OrderDependent},
      {"OrderDependentContourFromItsSecondPoint", Rotated(OrderDependent, 1)},
      {"TwoSeparateSquares", TwoSquares},
      {"LetterI", {{{0, 0}, {1, 0}, {1, 5}, {0, 5}}, {{0, 6}, {1, 6}, {1, 7}, {0, 7}}}},
      {"SquaresTouchingAtACorner", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
      {"ContourThroughOneVertexTwice", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}}},
      {"HoleTouchingTheOuterContour", {Outer4, {{0, 0}, {2, 1}, {1, 2}}}},
      {"EqualXColumns", {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}}},
      {"RepeatedConsecutivePoints", {{{0, 0}, {0, 0}, {4, 0}, {4, 4}, {4, 4}, {4, 4}, {0, 4}, {0, 0}}}},
      {"TinyCoordinates", {{{0, 0}, {1e-6, 0}, {1e-6, 1e-6}, {0, 1e-6}}}},
      {"LargeCoordinates", {{{1e6, 1e6}, {1e6 + 3, 1e6}, {1e6 + 3, 1e6 + 2}, {1e6, 1e6 + 2}}}},
      {"BowTie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}},
      {"OverlappingSquares", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}}},
      {"SquaresSharingAnEdge", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}},
      {"SquaresOverlappingAlongAnEdge", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 2}, {3, 2}, {3, 4}, {1, 4}}}},
      {"Pentagram", {{{0, 10}, {6, -8}, {-9.5, 3}, {9.5, 3}, {-6, -8}}}},
      {"SquareCrossedByAnOutAndBackContour", {Square[0], {{-1, 0.5}, {3, 0.5}, {1, 0.5}}}},
      {"StemTouchingAlongAVertical", {{{-622, 556}, {0, 97}, {0, 21}}, {{0, 81}, {9.24, 40.5}, {0, 36}}}},
      {"ConcentricSquares", {{{0, 0}, {8, 0}, {8, 8}, {0, 8}}, {{1, 1}, {7, 1}, {7, 7}, {1, 7}},
                             {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, {{3, 3}, {5, 3}, {5, 5}, {3, 5}}}},
  };
  // A fixed seed makes the stars the same on each run. They all draw from this one generator, so
  // adding, removing or reordering a star changes the shapes of those after it.
  std::mt19937 random(20240607);
  for (int k = 0; k < 8; ++k) {
    // From 5 points up to 5 + 30 * 7 = 215.
    const int n = 5 + 30 * k;
    const auto outer = Star(random, 0, 0, 10, n);
    // With a scale of 0.4 the radii lie between 2 and 4. The outer star's radii are at least 5,
    // and even at n = 5 its edges come no nearer to the centre than 5 * cos 36° = 4.05, so the
    // hole stays strictly inside.
    const auto hole = Star(random, 0, 0, 10, n, 0.4);
    cases.push_back({"Star", {outer}});
    cases.push_back({"StarWithStarHole", {outer, hole}});
    // The first star reaches x = 10 at most and the second begins no earlier than 25 - 10 = 15, so
    // they cannot touch.
    cases.push_back({"StarsSideBySide", {outer, Star(random, 25, 3, 10, n)}});
  }
  return cases;
}

class EvenOddRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(EvenOddRegion, TrianglesAreCounterClockwiseAndCoverItExactlyOnce) {
  const Polygons& input = GetParam().contours;
  // The same region is given as listed, turned round, from another starting point, and both at
  // once. The even-odd region is the same for all four, so one variant failing alone points to a
  // dependence on order.
  for (const Polygons& variant : {input, Reversed(input), Rotated(input, 1), Rotated(Reversed(input), 2)}) {
    Triangles out{Marker};
    ASSERT_TRUE(TriangulateTrapezoidal(out, variant));
    // Zero is allowed: a triangle with its corners on one line, or one whose area rounds away, is
    // not clockwise.
    for (const auto& t : out) EXPECT_GE(TriangleArea(t), 0);
    // The shear grows with y, and so must the tolerance. For LargeCoordinates the first point is
    // (1e6, 1e6), where the shear moves x by 1e-4; the scale of 2e6 raises the tolerance to 0.02.
    // Near the origin the scale stays at 1 and the tolerance at 1e-8.
    const double scale = std::max(1.0, std::fabs(variant[0][0].x) + std::fabs(variant[0][0].y));
    EXPECT_TRUE(CoversEvenOddRegion(variant, out, ShapeTolerance * scale));
  }
}

// Several stars share one name, and GoogleTest requires names to be unique, so the index is
// appended: the first case becomes Square0.
INSTANTIATE_TEST_SUITE_P(Shapes, EvenOddRegion, ::testing::ValuesIn(RegionCases()),
                         [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

// --- Real-font glyphs -------------------------------------------------------

// Failing glyphs of real fonts, as font_check found them (turned by the
// given quarter turns), each cut down to the few points that still failed.
// Their contours cross or touch, as real glyphs do: an out-and-back contour
// over another (FreeSans 1601, 1644, 5317), a loop crossing itself (3381),
// crossing points an ulp apart, points exactly on a vertical stem edge
// (DejaVu, where the shear's rounding hides the contact), and collinear
// points on a vertical whose ears are rounding noise (FreeSerifBold 4563).
std::vector<RegionCase> FontGlyphCases() {
  // A quarter turn takes (x, y) to (-y, x): the first case's (284.56, 780.64) appears in Turned90
  // as (-780.64, 284.56). The digits must not be shortened, since 527.19999999999993 and
  // 527.20000000000005 are different doubles and that hair's breadth is the case. In the DejaVu
  // cases -0 is an integer literal, so it gives plain zero, not negative zero.
  return {
      {"FreeSans1601Turned0",
       {{{464.80000000000007, 532.56000000000006}, {527.19999999999993, 405.84000000000003}, {527.20000000000005, 405.84000000000003}, {464.79999999999995, 532.56000000000006}}, {{297.76000000000005, 775.84000000000003}, {284.56, 780.63999999999987}, {276.64000000000004, 787.36000000000013}}}},
      {"FreeSans1601Turned90",
       {{{-786, 340}, {-405.84000000000003, 527.20000000000005}, {-532.56000000000006, 464.79999999999995}}, {{-771.82000000000005, 351.80000000000001}, {-780.63999999999987, 284.56}, {-787.36000000000013, 276.64000000000004}}}},
      {"FreeSans1601Turned180",
       {{{-464.80000000000007, -532.56000000000006}, {-527.19999999999993, -405.84000000000003}, {-527.20000000000005, -405.84000000000003}, {-464.79999999999995, -532.56000000000006}}, {{-297.76000000000005, -775.84000000000003}, {-284.56, -780.63999999999987}, {-276.64000000000004, -787.36000000000013}}}},
      {"FreeSans1601Turned270",
       {{{786, -340}, {405.84000000000003, -527.20000000000005}, {532.56000000000006, -464.79999999999995}}, {{771.82000000000005, -351.80000000000001}, {780.63999999999987, -284.56}, {787.36000000000013, -276.64000000000004}}}},
      {"FreeSans1644Turned0",
       {{{-390, 792}, {-202.80000000000001, 411.84000000000003}, {-265.20000000000005, 538.56000000000006}}, {{-378.20000000000005, 777.82000000000005}, {-445.43999999999994, 786.6400000000001}, {-453.36000000000001, 793.36000000000013}}}},
      {"FreeSans1644Turned90",
       {{{-792, -390}, {-411.84000000000003, -202.80000000000001}, {-538.56000000000006, -265.20000000000005}}, {{-777.82000000000005, -378.20000000000005}, {-786.6400000000001, -445.43999999999994}, {-793.36000000000013, -453.36000000000001}}}},
      {"FreeSans1644Turned180",
       {{{325.13999999999999, -771.40000000000009}, {345.20000000000005, -775.12000000000012}, {445.43999999999994, -786.6400000000001}, {453.36000000000001, -793.36000000000013}}}},
      {"FreeSans1644Turned270",
       {{{792, 390}, {411.84000000000003, 202.80000000000001}, {538.56000000000006, 265.20000000000005}}, {{777.82000000000005, 378.20000000000005}, {786.6400000000001, 445.43999999999994}, {793.36000000000013, 453.36000000000001}}}},
      {"FreeSans3381Turned0",
       {{{519.38, 291.18000000000001}, {518.88, 291.07999999999998}, {497.72000000000008, 287.84000000000009}, {511.48000000000002, 289.75999999999999}}}},
      {"FreeSans3381Turned90",
       {{{-291.18000000000001, 519.38}, {-291.07999999999998, 518.88}, {-287.84000000000009, 497.72000000000008}, {-289.75999999999999, 511.48000000000002}, {-290.84000000000003, 517.51999999999998}}}},
      {"FreeSans3381Turned180",
       {{{-519.38, -291.18000000000001}, {-518.88, -291.07999999999998}, {-497.72000000000008, -287.84000000000009}, {-511.48000000000002, -289.75999999999999}, {-517.51999999999998, -290.84000000000003}}}},
      {"FreeSans3381Turned270",
       {{{291.18000000000001, -519.38}, {291.07999999999998, -518.88}, {287.84000000000009, -497.72000000000008}, {289.75999999999999, -511.48000000000002}}}},
      {"FreeSans5317Turned0",
       {{{331, 792}, {518.20000000000005, 411.84000000000003}, {455.79999999999995, 538.56000000000006}}, {{342.80000000000001, 777.82000000000005}, {275.56, 786.6400000000001}, {267.63999999999999, 793.36000000000013}}}},
      {"FreeSans5317Turned90",
       {{{-792, 331}, {-411.84000000000003, 518.20000000000005}, {-538.56000000000006, 455.79999999999995}}, {{-777.82000000000005, 342.80000000000001}, {-786.6400000000001, 275.56}, {-793.36000000000013, 267.63999999999999}}}},
      {"FreeSans5317Turned180",
       {{{-331, -792}, {-518.20000000000005, -411.84000000000003}, {-455.79999999999995, -538.56000000000006}}, {{-342.80000000000001, -777.82000000000005}, {-275.56, -786.6400000000001}, {-267.63999999999999, -793.36000000000013}}}},
      {"FreeSans5317Turned270",
       {{{792, -331}, {411.84000000000003, -518.20000000000005}, {538.56000000000006, -455.79999999999995}}, {{777.82000000000005, -342.80000000000001}, {786.6400000000001, -275.56}, {793.36000000000013, -267.63999999999999}}}},
      {"FreeSans1644Turned270CrossingPointsAnUlpApart",
       {{{792, 390}, {411.84000000000003, 202.80000000000001}, {538.56000000000006, 265.20000000000005}}, {{648.5, 310.33999999999997}, {653, 401}, {655.90000000000009, 232.68000000000001}}}},
      {"FreeSerifBold4563Turned270",
       {{{441, -851}, {441, -652}, {77.100000000000023, -638.96000000000015}, {28.640000000000004, -584.16000000000008}, {-57.160000000000004, -595.56000000000006}, {441, -295}, {441, -35}, {459.39999999999998, -860.96000000000004}}, {{287, -562}, {441, -562}, {287, -385}}}},
      {"DejaVuSansOblique2697Turned90",
       {{{-622, 529}, {-541, 534}, {-433, 843}, {-373, 765}, {-0, 493}, {-373, 475}, {-373, 394}, {-0, 124}, {-433, 48}}, {{-373, 543}, {-96, 558}, {-373, 681}}, {{-373, 187}, {-96, 202}, {-373, 325}}, {{-433, 420}, {-433, 472}, {-481, 470}}}},
      {"DejaVuSansCondensedOblique2094Turned90",
       {{{-622, 556}, {-0, 97}, {-0, 21}}, {{-0, 81}, {9.2399999999999984, 40.5}, {-0, 36}}} },
      {"DejaVuSansCondensedOblique2082Turned90",
       {{{-71, 394}, {-0, 382}, {-0, 21}}, {{-0, 232}, {9.2399999999999984, 191.5}, {-0, 187}}} },
  };
}

class FontGlyph : public ::testing::TestWithParam<RegionCase> {};

TEST_P(FontGlyph, IsTriangulatedAsItsEvenOddRegion) {
  const Polygons& input = GetParam().contours;
  Triangles out{Marker};
  ASSERT_TRUE(TriangulateTrapezoidal(out, input));
  // The check is kept in a variable, unlike in CoversEvenOddRegion, because its count of clockwise
  // triangles is needed as well as its verdict.
  const auto check = CheckTriangulation(input, ClipperLib::pftEvenOdd, out);
  EXPECT_TRUE(check.Holds(GlyphTolerance)) << check.Describe();
  EXPECT_EQ(check.clockwiseTriangles, 0);
}

// No index is appended here, so each fixture needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Fixtures, FontGlyph, ::testing::ValuesIn(FontGlyphCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Crossing, overlapping and repeated points: the outcome is open, but the
// call must end, and what it returns must be finite and counter-clockwise.
void ExpectItEnds(const Polygons& input) {
  Triangles out{Marker};
  const bool result = TriangulateTrapezoidal(out, input);
  // Returning false is an accepted outcome, and the output is then not looked at. Returning true
  // promises at least one triangle, with finite coordinates throughout.
  if (result) {
    EXPECT_GE(out.size(), 1u);
    for (const auto& t : out)
      for (const auto& p : t) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
}

// True when two edges of the set cross or overlap anywhere but at shared
// endpoints (brute force, exact for these integer-ish coordinates).
bool EdgesCross(const Polygons& contours) {
  struct Segment {
    TKelpTriangulationPoint a, b;
  };
  // The remainder in the index closes each contour by joining its last point to its first.
  // Repeated consecutive points become segments of zero length.
  std::vector<Segment> segments;
  for (const auto& c : contours)
    for (std::size_t i = 0; i < c.size(); ++i) segments.push_back({c[i], c[(i + 1) % c.size()]});
  // Gives the side of the line from o to p on which q lies: 1 for left, -1 for right, 0 for on the
  // line. For (0, 0), (4, 0) and (2, 3) v is 4 * 3 - 0 * 2 = 12, so the result is 1.
  auto cross = [](const TKelpTriangulationPoint& o, const TKelpTriangulationPoint& p, const TKelpTriangulationPoint& q) {
    const double v = (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    return (v > 0) - (v < 0);
  };
  auto same = [](const TKelpTriangulationPoint& p, const TKelpTriangulationPoint& q) { return p.x == q.x && p.y == q.y; };
  // A bounding-box test, which means "on the segment" only for a point already known to be on its
  // line. The loop below therefore tests d == 0 first.
  auto within = [](const TKelpTriangulationPoint& p, const Segment& s) {  // p on s, collinear known
    return std::min(s.a.x, s.b.x) <= p.x && p.x <= std::max(s.a.x, s.b.x) && std::min(s.a.y, s.b.y) <= p.y &&
           p.y <= std::max(s.a.y, s.b.y);
  };
  // Starting j at i + 1 visits each pair once. The cost is quadratic in the number of edges.
  for (std::size_t i = 0; i < segments.size(); ++i)
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const Segment &s = segments[i], &t = segments[j];
      const int d1 = cross(s.a, s.b, t.a), d2 = cross(s.a, s.b, t.b), d3 = cross(t.a, t.b, s.a),
                d4 = cross(t.a, t.b, s.b);
      // A negative product means the two ends lie strictly on opposite sides. For the edges (0,
      // 0)-(2, 2) and (2, 0)-(0, 2) the signs are -1, 1, 1, -1, a crossing. A mere touch has a
      // zero among them and is left to the loop below. Neighbouring edges pass that loop through
      // their shared endpoint, unless one doubles back over the other.
      if (d1 * d2 < 0 && d3 * d4 < 0) return true;  // proper crossing
      // A point of one segment on the other, other than a shared endpoint.
      for (const auto& [p, seg, d] : {std::tuple{t.a, s, d1}, std::tuple{t.b, s, d2}, std::tuple{s.a, t, d3},
                                      std::tuple{s.b, t, d4}})
        if (d == 0 && within(p, seg) && !same(p, seg.a) && !same(p, seg.b)) return true;
    }
  return false;
}

// The mended selection must not depend on orientation, start point, contour
// order or the density of the flattening. Coarse flattenings can make a
// glyph's contours cross; those are input the map does not define.
TEST(TriangulateTrapezoidal, EveryGlyphIsCoveredInAnyOrderOrientationAndFlattening) {
  // These count pairs of glyph and flattening, not glyphs: one glyph can add to either up to four
  // times.
  int checked = 0, crossing = 0;
  for (int steps : {1, 2, 3, 12}) {
    const auto glyphs = kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath(), steps);
    for (const auto& glyph : glyphs) {
      // A glyph with nothing to draw has no contours, and the triangulator answers false to an
      // empty set, which would trip the ASSERT below.
      if (glyph.contours.empty()) continue;
      if (EdgesCross(glyph.contours)) {
        // Where contours cross, coverage is not demanded, just that the call ends with sane
        // output.
        ++crossing;
        ExpectItEnds(glyph.contours);
        continue;
      }
      ++checked;
      Polygons backwards = Reversed(glyph.contours);
      // Reversed turns each contour but keeps the list order; this turns the list as well, so
      // holes can come before the contours around them.
      std::reverse(backwards.begin(), backwards.end());
      Polygons halfway = glyph.contours;
      // Starts each contour from its middle point, about as far from the original start as
      // possible.
      for (auto& c : halfway) std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2), c.end());
      for (const Polygons& input : {glyph.contours, backwards, Rotated(glyph.contours, 1), halfway}) {
        Triangles out;
        // A refusal ends the whole test at once, while a coverage error below is recorded and the
        // remaining glyphs still run.
        ASSERT_TRUE(TriangulateTrapezoidal(out, input)) << GlyphName(glyph.code) << ", steps " << steps;
        const auto check = CheckTriangulation(input, ClipperLib::pftEvenOdd, out);
        EXPECT_TRUE(check.Holds(GlyphTolerance)) << GlyphName(glyph.code) << ", steps " << steps << ": "
                                                 << check.Describe();
      }
    }
  }
  // Keeps the test from passing on nothing, for instance if few outlines were loaded or nearly all
  // were skipped as crossing. It asks for more than 560 checked pairs, an average above 140 glyphs
  // for each of the four flattenings.
  EXPECT_GT(checked, 4 * 140);
  // Goes into the test report as information; no number of crossing glyphs makes the test fail.
  RecordProperty("crossing", crossing);
}

// Each output corner must equal a sheared input point exactly, so for these glyphs the
// triangulator may neither add points of its own nor move any beyond the shear.
TEST(TriangulateTrapezoidal, CornersAreTheInputPointsWithShearedX) {
  const auto glyphs = kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath());
  for (const auto& glyph : glyphs) {
    if (glyph.contours.empty()) continue;
    std::vector<std::pair<double, double>> sheared;
    for (const auto& contour : glyph.contours)
      for (const auto& p : contour) sheared.emplace_back(Sheared(p.x, p.y), p.y);
    // The binary search below needs this order: pairs compare by x first, then by y.
    std::sort(sheared.begin(), sheared.end());
    Triangles out;
    ASSERT_TRUE(TriangulateTrapezoidal(out, glyph.contours));
    for (const auto& t : out)
      for (const auto& p : t)
        ASSERT_TRUE(std::binary_search(sheared.begin(), sheared.end(), std::make_pair(p.x, p.y)))
            << GlyphName(glyph.code) << ": (" << p.x << ", " << p.y << ")";
  }
}

// --- Failure and hostile input ----------------------------------------------

TEST(TriangulateTrapezoidal, InvalidInputReturnsFalseWithOutputUntouched) {
  // The inputs are no contours, an empty contour, a two-point contour, and a two-point contour
  // after and before a good square. One bad contour refuses the whole call, and even when the good
  // one comes first none of its triangles may reach the output.
  for (const Polygons& input : {Polygons{}, Polygons{{}}, Polygons{{{0, 0}, {1, 0}}},
                                Polygons{Square[0], {{5, 5}, {6, 6}}}, Polygons{{{5, 5}, {6, 6}}, Square[0]}}) {
    Triangles out{Marker};
    EXPECT_FALSE(TriangulateTrapezoidal(out, input));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(SamePoints(out[0], Marker));
  }
}

TEST(TriangulateTrapezoidal, NonFiniteInputReturnsFalseWithOutputUntouched) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Covers a NaN, a positive infinity and negative infinities, the last in a contour that follows
  // a valid one.
  for (const Polygons& input : {Polygons{{{0, 0}, {nan, 0}, {0, 1}}}, Polygons{{{0, 0}, {1, inf}, {0, 1}}},
                                Polygons{Square[0], {{-inf, -inf}, {1, 0}, {0, 1}}}}) {
    Triangles out{Marker};
    EXPECT_FALSE(TriangulateTrapezoidal(out, input));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(SamePoints(out[0], Marker));
  }
}

TEST(TriangulateTrapezoidal, ContoursOfOnePlaceGiveNothing) {
  Triangles out{Marker};
  EXPECT_FALSE(TriangulateTrapezoidal(out, {{{2, 3}, {2, 3}, {2, 3}}}));
  // Looser than for invalid input: the call must report failure, but it may either clear the
  // output or leave it alone.
  EXPECT_TRUE(out.empty() || (out.size() == 1 && SamePoints(out[0], Marker)));
}

TEST(TriangulateTrapezoidal, HostileInputEndsAndReturns) {
  // Some entries depend on their magnitudes. Products of 1e-300 underflow to zero and those of
  // 1e300 overflow to infinity. In the tie case (0, 2e-3) and (1e-13, 1e-3) both shear to about
  // 2e-13. Near x = 3 a shift of 1e-30 is far below the spacing of doubles, so all three points
  // keep the same x.
  const std::vector<Polygons> hostile{
      {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}},                                             // bow tie
      {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},           // overlapping squares
      {Square[0], Square[0]},                                                         // the same square twice
      {Square[0], Reversed(Square)[0]},                                               // and reversed
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}},           // a shared edge
      {{{0, 0}, {1, 1}, {2, 2}}},                                                     // collinear
      {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 8}, {2, 4}, {0, 4}}},                     // a spike
      {{{0, 0}, {4, 0}, {2, 0}, {2, 3}}},                                             // doubling back
      {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 0}, {3, 2}, {1, 2}}},                   // vertex on an edge
      {{{0, 0}, {1, 0}, {0, 0}, {1, 0}}},                                             // two points only
      {{{0, 0}, {1e-300, 0}, {0, 1e-300}}},                                           // underflowing area
      {{{1e300, 1e300}, {-1e300, 1e300}, {0, -1e300}}},                               // overflowing products
      {{{0, 0}, {0, 1e-3}, {0, 2e-3}, {1e-13, 1e-3}}},                                // x ties after the shear
      {{{3, 0}, {3, 1e-20}, {3, 2e-20}}},                                             // equal after the shear
      {{{0, 0}, {0, 4.6e14}, {4.6e14, -100}},                                         // huge and small crossing
       {{-100, -100}, {-42, -85}, {-50, -8}, {-8, -8}, {-8, -97}},
       {{-100, 1e300}, {7, 79}, {-100, -100}, {1e300, -26}, {-26, -26}, {97, 1e300}}},
  };
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    // Adds the index to any failure message, since the entries have no names.
    SCOPED_TRACE(i);
    ExpectItEnds(hostile[i]);
    ExpectItEnds(Reversed(hostile[i]));
  }
}

TEST(TriangulateTrapezoidal, RandomSelfCrossingContoursEndAndReturn) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, 8);  // a small grid: many ties and overlaps
  std::uniform_int_distribution<int> size(3, 12);
  for (int round = 0; round < 3000; ++round) {
    // Cycles through one, two and three contours, a thousand rounds of each.
    Polygons input(1 + round % 3);
    for (auto& contour : input) {
      contour.resize(static_cast<std::size_t>(size(random)));
      // The values in braces are evaluated left to right, so x is drawn before y and the sequence
      // is well defined.
      for (auto& p : contour) p = {static_cast<double>(coordinate(random)), static_cast<double>(coordinate(random))};
    }
    // Names the failing round. The generator runs on from round to round, so repeating one means
    // drawing the earlier ones first.
    SCOPED_TRACE(round);
    ExpectItEnds(input);
  }
}

// --- Near-degenerate input --------------------------------------------------

// Shrunk failures of the differential test (tests/differential): distinct
// points that the shear rounds to one x, corners a hair apart, points a hair
// off a line. Each lost area, spilled, overlapped or was refused.
struct NearDegenerateCase {
  // Used unchanged as the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Polygons contours;
};

std::vector<NearDegenerateCase> NearDegenerateCases() {
  // SliverQuad shows the scale of the trouble: at y = 5e-6 the shear is 5e-16, while doubles near
  // 100 are about 1.4e-14 apart, so the shift vanishes and both right-hand corners keep x = 100.
  // The quad's area is 4e-4, and the triangle standing on that right-hand side has 2.5e-4 of it,
  // which is the 62%.
  return {
      // 62% missing: (100, 5e-6) and (100, 0) shear to one x.
      {"SliverQuad", {{{0, 3e-06}, {100, 5e-06}, {100, 0}, {0, 0}}}},
      // 35% missing.
      {"CornerRepeated7e8Away",
       {{{50, 80}, {0, 20}, {80, 50}}, {{48, 0}, {48, 32}, {20, 50}}, {{47.99999998, 31.99999994}, {60, 0}, {48, 32}}}},
      // Refused.
      {"TwoTrianglesOneASliver",
       {{{-500, -80}, {-587.94, -71.879}, {-587.94, -71.878}}, {{-580, -72}, {-500, -80}, {-500, -50}}}},
      // Spill and overlap of 5.5e-4.
      {"Corners1e4Apart", {{{0, 0}, {100, 9}, {79.209, 6.0174}}, {{100, 10}, {79.209, 6.0175}, {80, 6}}}},
      // Refused.
      {"StarWithCorners1e10Apart",
       {{{70, 0}, {0.008, 20}, {-0.00038636, 25.4512503562}, {-0.00038636, 25.4512503563}}}},
      // Spilled 535 and overlapped 235.
      {"HoleNearACorner1e7Off",
       {{{8.6159922, -45.860535}, {20, -40}, {8.6159922, -36.406453}, {8.6159923, -36.406453}},
        {{9, 40}, {7, 40}, {12, 35}}}},
      // Spilled 550.
      {"CornerRepeated3e8Above", {{{100, 30}, {90, 0}, {90, 3e-08}}, {{0, 40}, {90, 20}, {0, 6}}}},
      // Covered three times far from the origin, refused at the scale of 1e-4:
      // absolute tolerances outside the input's frame.
      {"SliverAt2000", {{{2322.041, 1726.691}, {2400, 1700}, {2322.041, 1726.689}}}},
      {"TriangleOfSize2e4", {{{0, 6.4e-05}, {1e-12, 6e-05}, {2e-04, 0}}}},
  };
}

class NearDegenerate : public ::testing::TestWithParam<NearDegenerateCase> {};

TEST_P(NearDegenerate, IsCoveredExactlyOnce) {
  const Polygons& input = GetParam().contours;
  Triangles out{Marker};
  ASSERT_TRUE(TriangulateTrapezoidal(out, input));
  for (const auto& t : out) EXPECT_GE(TriangleArea(t), 0);
  // Wider than ShapeTolerance because some cases lie far from the origin: at y = 1700 the shear
  // alone moves x by 1.7e-7, which 1e-8 would not absorb.
  EXPECT_TRUE(CoversEvenOddRegion(input, out, 1e-6));
}

INSTANTIATE_TEST_SUITE_P(Shrunk, NearDegenerate, ::testing::ValuesIn(NearDegenerateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A sliver far from the origin: in the input's frame its crossing point lies
// clear of the line, but mapping it back rounds it past: the triangle came
// out clockwise.
TEST(TriangulateTrapezoidal, FarSliverDoesNotComeBackClockwise) {
  // The second and fourth points differ by about 8e-9 in x, and doubles of this size are about
  // 5e-10 apart. That leaves fewer than twenty representable steps between them, so rounding a
  // corner by one step can turn a thin triangle over.
  const Polygons input{{{-2822307.23944035, 1906028.386702644},
                        {-2822307.414392659, 1905955.3412908951},
                        {-2822307.2911036126, 1906006.816456923},
                        {-2822307.4143926506, 1905955.3412908954}}};
  Triangles out;
  ASSERT_TRUE(TriangulateTrapezoidal(out, input));
  // Just the winding is checked here, not the coverage. A triangle flattened to zero area passes;
  // one turned over does not.
  for (const auto& t : out) EXPECT_GE(TriangleArea(t), 0);
}

}  // namespace
