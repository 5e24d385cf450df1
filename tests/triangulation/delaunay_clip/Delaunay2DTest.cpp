#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/delaunay_clip/Delaunay2DInternal.hpp"
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/delaunay_clip/ScaledFarUpCases.hpp"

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

// The scaled-far-up findings' points on delaunay-clip's grid (input units
// times 10000, 1e9 to 1e13): the triangulation tiles their hull and keeps
// every point.
TEST(Delaunay2D, NearCoincidentPointsScaledFarUpTileTheHullWithEveryPoint) {
  using kelp::delaunay_clip::Delaunay2DTriangulateWith;
  using kelp::delaunay_clip::TConflictSearch;
  for (std::size_t k = 0; k < kelp::delaunay_clip::testing::NearCoincidentScaledUp.size(); ++k) {
    TDelaunay2DVertices points;
    for (const auto& contour : kelp::delaunay_clip::testing::NearCoincidentScaledUp[k])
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
