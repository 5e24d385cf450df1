#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/delaunay_clip/Delaunay2DInternal.hpp"
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using Indices = std::array<std::int32_t, 3>;

// Triangles as sorted corner triples, to compare sets regardless of corner order.
std::set<Indices> CornerSets(const TDelaunay2DTriangles& triangles) {
  std::set<Indices> sets;
  for (const auto& t : triangles) {
    Indices corners{t[0], t[1], t[2]};
    std::sort(corners.begin(), corners.end());
    sets.insert(corners);
  }
  return sets;
}

TKelpTriangulationTriangles AsTriangles(const TDelaunay2DTriangles& triangles, const TDelaunay2DVertices& points) {
  TKelpTriangulationTriangles out;
  for (const auto& t : triangles) {
    TKelpTriangulationTriangle triangle;
    for (int i = 0; i < 3; ++i) triangle[i] = {points[t[i]].x, points[t[i]].y};
    if (kelp::checking::TriangleArea(triangle) < 0) std::swap(triangle[1], triangle[2]);
    out.push_back(triangle);
  }
  return out;
}

// The triangles must tile the convex hull of the points: no overlap, nothing
// missing. The hull is the region of the points' convex polygon.
testing::AssertionResult TilesConvexHull(const TDelaunay2DVertices& points, const TDelaunay2DTriangles& triangles) {
  std::vector<TDelaunay2DVector> sorted(points);
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](auto& o, auto& a, auto& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<TDelaunay2DVector> hull(2 * sorted.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
    hull[k++] = sorted[i];
  }
  for (std::size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
    hull[k++] = sorted[i];
  }
  TKelpTriangulationPolygon hullPolygon;
  for (std::size_t i = 0; i + 1 < k; ++i) hullPolygon.push_back({hull[i].x, hull[i].y});
  const auto check = kelp::checking::CheckTriangulation({hullPolygon}, ClipperLib::pftNonZero,
                                                       AsTriangles(triangles, points));
  if (check.WorstRelativeError() <= 1e-9) return testing::AssertionSuccess();
  return testing::AssertionFailure() << check.Describe();
}

TEST(Delaunay2D, SingleTriangle) {
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, {{0, 0}, {1, 0}, {0, 1}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (TDelaunay2DTriangleIndices{0, 1, 2, 0}));
}

TEST(Delaunay2D, CocircularSquareTakesTheDiagonalTheJitterChooses) {
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(CornerSets(out), (std::set<Indices>{{0, 1, 2}, {0, 2, 3}}));
  for (const auto& t : out) EXPECT_EQ(t[3], 0);
}

TEST(Delaunay2D, SquareInSquareHasTenTriangles) {
  const TDelaunay2DVertices points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, points));
  EXPECT_EQ(out.size(), 10u);
  EXPECT_TRUE(TilesConvexHull(points, out));
}

TEST(Delaunay2D, NearCollinearHullKeepsItsSliver) {
  // A finite enclosing triangle would lose the sliver (0, 1, 2).
  const TDelaunay2DVertices points{{0, 0}, {100, 0.001}, {200, 0}, {100, 50}};
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, points));
  EXPECT_EQ(CornerSets(out), (std::set<Indices>{{0, 1, 2}, {0, 1, 3}, {1, 2, 3}}));
  EXPECT_TRUE(TilesConvexHull(points, out));
}

TEST(Delaunay2D, ShallowArcOnTheHullIsCovered) {
  // Every hull triangle along the arc has a circumcircle thousands of ranges
  // wide; the arc still bends far more than the jitter moves its points.
  TDelaunay2DVertices points;
  for (int i = 0; i <= 4; ++i) points.push_back({i * 100.0, 0.1 * i * (4 - i)});
  points.push_back({200, -50});
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, points));
  EXPECT_EQ(out.size(), points.size() - 2);  // all points on the hull
  EXPECT_TRUE(TilesConvexHull(points, out));
}

// The jitter can push a point across a line it is nearly on; put back, such
// a triangle turns over and overlaps its neighbour (seen in DejaVu Sans Mono
// Oblique). Points off a line by about the jitter's size, on either side.
TEST(Delaunay2D, PointsNearlyOnALineAtTheJitterScaleDoNotFold) {
  for (double offset = -8e-4; offset <= 8e-4; offset += 5e-5) {
    const TDelaunay2DVertices points{{0, 0}, {100, 0}, {50, offset}, {50, 40}, {30, 10}, {75, 0.5 * offset}};
    TDelaunay2DTriangles out;
    ASSERT_TRUE(Delaunay2DTriangulate(out, points));
    EXPECT_TRUE(TilesConvexHull(points, out)) << "offset " << offset;
  }
}

TEST(Delaunay2D, RandomPointSetsAreTiledAndDeterministic) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> coordinate(-1000, 1000);
  for (int round = 0; round < 20; ++round) {
    TDelaunay2DVertices points(3 + round * 7);
    for (auto& p : points) p = {std::round(coordinate(random)), std::round(coordinate(random) * 0.01)};
    TDelaunay2DTriangles first, second;
    ASSERT_TRUE(Delaunay2DTriangulate(first, points));
    ASSERT_TRUE(Delaunay2DTriangulate(second, points));
    EXPECT_EQ(first, second);
    EXPECT_TRUE(TilesConvexHull(points, first)) << "round " << round;
  }
}

TEST(Delaunay2D, DuplicatePointsBothTakePart) {
  const TDelaunay2DVertices points{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {5, 5}};
  TDelaunay2DTriangles out;
  ASSERT_TRUE(Delaunay2DTriangulate(out, points));
  std::set<std::int32_t> used;
  for (const auto& t : out) used.insert({t[0], t[1], t[2]});
  EXPECT_EQ(used.size(), points.size());
  EXPECT_TRUE(TilesConvexHull(points, out));
}

TEST(Delaunay2D, DegenerateInputReturnsFalse) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TDelaunay2DVertices cases[] = {
      {{0, 0}, {1, 0}, {2, 0}, {5, 0}},         // one horizontal line
      {{0, 0}, {0, 1}, {0, 2}},                 // one vertical line
      {{0, 0}, {1, 1}, {2, 2}, {0.5, 0.5}},     // one slanted line
      {{3, 3}, {3, 3}, {3, 3}},                 // one point
      {{0, 0}, {1, 0}, {nan, 1}},
      {{0, 0}, {1, 0}, {0, inf}},
      {{-1e308, 0}, {1e308, 0}, {0, 1e308}},    // range overflows
  };
  for (const auto& points : cases) {
    TDelaunay2DTriangles out{{9, 9, 9, 0}};
    EXPECT_FALSE(Delaunay2DTriangulate(out, points));
    EXPECT_TRUE(out.empty());
  }
}

TEST(Delaunay2D, HugeAndTinyCoordinatesStillTileTheHull) {
  for (double scale : {1e-9, 1e12}) {
    TDelaunay2DVertices points{{0, 0}, {3, 0}, {3, 2}, {0, 2}, {1, 1}, {2, 0.5}};
    for (auto& p : points) p = {p.x * scale, p.y * scale};
    TDelaunay2DTriangles out;
    ASSERT_TRUE(Delaunay2DTriangulate(out, points));
    EXPECT_TRUE(TilesConvexHull(points, out)) << "scale " << scale;
  }
}

// Contour points of delaunay-clip's differential findings, on its grid
// (input units × 10000): near-coincident points, a few grid units apart at
// coordinates of 1e9 to 1e13, beside points far away. In the first five
// the exact triangulation's circle test, evaluated in long double beyond
// 2^29, lost a hull point (its insertion found part of its conflicts);
// the mesh stayed convex and whole without it. In the last, the jittered
// triangulation put a point beyond the hull's edge once put back, held by
// triangles of no area beside its repeats.
const std::vector<TKelpTriangulationPolygons> NearCoincidentScaledFarUp{
    {{{5e+06, 2e+06}, {1e+06, 5e+06}, {1073691.5474, 2320007.9688}, {1073691.5482, 2320007.9697},
      {1073691.5463, 2320007.9676}},
     {{4300000, 1e+07}, {4e+06, 0}, {0, 3e+06}}},
    {{{1e+07, 8e+06}, {7e+06, 8e+06}, {7643173.606, 363790.86703}, {7643173.6062, 363790.86712},
      {7643173.6044, 363790.86662}, {5e+06, 0}},
     {{0, 8e+06}, {1e+07, 1e+07}, {7e+06, 2e+06}}},
    {{{0, 0}, {32403942.935, 2720454.4847}, {32403942.95, 2720454.4935}, {32403942.916, 2720454.4808}, {0, 1.2e+08}},
     {{0, 1e+08}, {5e+07, 2e+07}, {1e+08, 0}}},
    {{{5e+05, 1e+06}, {666510.82815, -0.0130005}, {666510.8281, -0.0130005}, {666510.85, -0.01305000000001},
      {0.001, 7e+05}},
     {{5e+05, 4e+05}, {1e+05, 4e+05}, {5e+05, 3e+05}}},
    {{{22241986.312, 9280862.1235}, {22241986.3115, 9280862.1235}, {22241986.3, 9280862.094}, {1.5e+07, 0},
      {2710000, 44200000}, {19500000, 33500000}},
     {{0, 3e+07}, {5e+05, 2e+07}, {3e+06, 2e+07}}},
    {{{-1054257352.6894044, -781745785.9279294}, {946881207.1987228, -756527786.5492247},
      {-1250314524.4617302, -1191482343.1343641}, {175226530.09767056, -80371760.81530762},
      {-1452260263.5923545, 40660720.388035774}, {1505264423.6901326, 768796471.0992479},
      {-1268938432.0789292, -989743232.3103745}, {670477346.7478993, -844648612.795846},
      {-1426390752.432225, -423876931.5792012}, {373992020.35713017, 1068076107.1601336},
      {-664241456.127979, 1365391734.2574234}, {-1472357965.4087467, -205055421.50203535},
      {1434329207.690601, 225680127.04026294}, {-1382970221.6395025, 1522802337.825518}},
     {{-1426390785.0254934, -423876904.1802198}, {-1250314568.120122, -1191482306.4336736},
      {-1250314524.4617302, -1191482343.1343641}, {-1426390752.432225, -423876931.5792012}},
     {{1434329207.690601, 225680127.04026294}, {-1250314524.4617302, -1191482343.1343641},
      {92007341.6104016, -482901108.0526849}}},
};

TEST(Delaunay2D, NearCoincidentPointsScaledFarUpTileTheHullWithEveryPoint) {
  using kelp::delaunay_clip::Delaunay2DTriangulateWith;
  using kelp::delaunay_clip::TConflictSearch;
  for (std::size_t k = 0; k < NearCoincidentScaledFarUp.size(); ++k) {
    TDelaunay2DVertices points;
    for (const auto& contour : NearCoincidentScaledFarUp[k])
      for (const auto& p : contour) points.push_back({std::nearbyint(p.x * 1e4), std::nearbyint(p.y * 1e4)});
    for (const TConflictSearch search : {TConflictSearch::ScanAllSlots, TConflictSearch::WalkAndGrow}) {
      TDelaunay2DTriangles out;
      ASSERT_TRUE(Delaunay2DTriangulateWith(search, out, points));
      EXPECT_TRUE(TilesConvexHull(points, out)) << "set " << k;
      std::vector<bool> placed(points.size(), false);
      for (const auto& t : out)
        for (int c = 0; c < 3; ++c)
          for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].x == points[t[c]].x && points[i].y == points[t[c]].y) placed[i] = true;
      EXPECT_EQ(std::count(placed.begin(), placed.end(), false), 0) << "set " << k << ": points left out";
    }
  }
}

// The walk from the previous insertion must find exactly the triangles the
// full scan of all slots finds, so the output is the same, order included.
TEST(Delaunay2D, WalkingToConflictsGivesWhatScanningAllSlotsGives) {
  using kelp::delaunay_clip::Delaunay2DTriangulateWith;
  using kelp::delaunay_clip::TConflictSearch;
  std::vector<TDelaunay2DVertices> pointSets;
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath())) {
    TDelaunay2DVertices points;
    for (const auto& contour : glyph.contours)
      for (const auto& p : contour) points.push_back({std::nearbyint(p.x * 10000), std::nearbyint(p.y * 10000)});
    if (points.size() >= 3) pointSets.push_back(points);
  }
  std::mt19937 random(99);
  std::uniform_int_distribution<int> coordinate(-50, 50);
  for (int round = 0; round < 50; ++round) {
    TDelaunay2DVertices points(4 + round * 3);
    for (auto& p : points) p = {double(coordinate(random)), double(coordinate(random))};  // many ties
    pointSets.push_back(points);
  }
  for (const auto& points : pointSets) {
    TDelaunay2DTriangles scanned, walked;
    const bool scanOk = Delaunay2DTriangulateWith(TConflictSearch::ScanAllSlots, scanned, points);
    const bool walkOk = Delaunay2DTriangulateWith(TConflictSearch::WalkAndGrow, walked, points);
    EXPECT_EQ(scanOk, walkOk);
    EXPECT_EQ(scanned, walked) << points.size() << " points";
  }
}

}  // namespace
