// Hostile input for the delaunay-clip triangulator: contours that cross or
// overlap inside one Delaunay triangle, points far closer together than the
// input's size, input far from the origin. Each case is a failure the
// randomised differential test found, shrunk.
#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/delaunay_clip/SlabTriangulator.hpp"
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/delaunay_clip/ScaledFarUpCases.hpp"

#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <string>

namespace {

using Polygons = TKelpTriangulationPolygons;
using Triangles = TKelpTriangulationTriangles;
using kelp::checking::CheckTriangulation;
using kelp::checking::ClipperFillForCode;
using namespace kelp::delaunay_clip::testing;

// Crossing points are rounded to the 1/10000 grid: on these regions that
// moves well under 1e-5 of their area.
constexpr double RoundingTolerance = 1e-5;

struct THostileCase {
  const char* name;
  Polygons input;
  TFillRule rule;
  double tolerance = RoundingTolerance;  // relative to the region's area
};

void PrintTo(const THostileCase& c, std::ostream* out) { *out << c.name; }

// Is every corner on the 1/10000 grid of input units? (Inputs of 1 unit and
// up; far from the origin the frame's origin is a multiple of a power of two
// no finer than the points, and mapping back rounds at their magnitude.)
testing::AssertionResult OnTheGrid(const Triangles& triangles) {
  for (const auto& t : triangles)
    for (const auto& p : t)
      for (double v : {p.x, p.y}) {
        const double units = v * 1e4;
        const double slack = 1e-6 + 8 * 0x1p-52 * std::fabs(units);
        if (std::fabs(units - std::nearbyint(units)) > slack)
          return testing::AssertionFailure() << "corner coordinate " << v << " is off the grid";
      }
  return testing::AssertionSuccess();
}

class DelaunayClipHostile : public testing::TestWithParam<THostileCase> {};

TEST_P(DelaunayClipHostile, CoversTheRegionOnTheGrid) {
  const THostileCase& c = GetParam();
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, c.rule, c.input));
  const auto check = CheckTriangulation(c.input, ClipperFillForCode(c.rule), out);
  EXPECT_TRUE(check.Holds(c.tolerance)) << check.Describe();
  EXPECT_TRUE(OnTheGrid(out));
}

// Overlapping triangles of mixed orientation under non-zero and negative:
// Delaunay triangles where the windings cancel pairwise were dropped.
const Polygons MixedOrientationOverlap{
    {{-13.4609, -68.018}, {-13.4609, -8.7107}, {-72.7683, -8.7107}},
    {{-16.5903, 34.4736}, {70.2758, -52.3925}, {-16.5903, -52.3925}},
    {{-21.5128, -16.468}, {-17.2238, -21.1533}, {-12.36, -25.2387}}};
const Polygons MixedOrientationTriangles{{{70, 20}, {20, 0}, {0, 10}},
                                         {{30.9987, 13.3678}, {40, 60}, {48.9233, 10.7983}},
                                         {{53.4136, 20.1305}, {24.598, 1.8723}, {82.2293, 38.3887}}};
// A contour crossing itself inside one Delaunay triangle: the clipped ring
// has a hole or crosses itself by Clipper's rounding, and its triangles
// left the grid.
const Polygons SelfCrossingInOneTriangle{{{30, 0}, {30, 40}, {0, 30}, {20, 30}, {7, 60}}};
// The same near 1e7, where the off-grid corners were visible.
const Polygons CrossingFarFromOrigin{{{10000030, -9999987}, {9999998, -10000004}, {9999962, -9999993}},
                                     {{10000003, -10000000}, {10000003, -10000033}, {9999970, -10000033}}};
// Slivers near 1e6 and 1e7: without the input's frame the Delaunay jitter
// and Clipper's grid were far coarser than the shapes' details there.
const Polygons SliversNearAMillion{{{1150000, 836000}, {1149681, 836394.2}, {1149670, 836393.1}},
                                   {{1150000, 838000}, {1149681, 836394}, {1149675, 836400}},
                                   {{1149678, 836393.4}, {1150000, 838000}, {1149678, 836405.4}}};
const Polygons SliversNearTenMillion{{{-5e+06, -9e+06}, {-5400000, -8800000}, {-5397145, -8752416}},
                                     {{-5400000, -8800000}, {-5400000, -8800000}, {-5397144, -8752416}},
                                     {{-5400000, -8750000}, {-5397144, -8752418}, {-5400000, -8750000}}};
// Two corners one grid unit apart: a sliver whose clipped ring runs back
// along itself. The region (0.8 in area, 12000 long) is narrower than the
// grid, so rounding alone may move half of it.
const Polygons CornerRepeatedOneUnitAway{{{11988.782, 4553.9625}, {0, 0}, {11988.782, 4553.9624}, {8000, 0}}};
// Points 3e-3 apart at 1.2e7 beside points at 2.3e8: the jittered Delaunay
// triangulation folded, and the exact one put back two triangles on one
// side of an edge (60% of the region missing).
const Polygons NearCoincidentAtLargeCoordinates{
    {{940000, 1.2e+07}, {0.0220703125, 12046667.4764}, {0.0252921875, 12046667.4787}, {0, 12046667.5}},
    {{234375000.0781, 4875000}, {2.3e+08, 4900}, {2.34e+08, 0}},
    {{2e+08, 1.5e+07}, {1.95e+08, 11900000}, {1.86e+08, 4880000}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, DelaunayClipHostile,
    testing::Values(THostileCase{"MixedOrientationOverlapNonZero", MixedOrientationOverlap, 1},
                    THostileCase{"MixedOrientationOverlapPositive", MixedOrientationOverlap, 2},
                    THostileCase{"MixedOrientationTrianglesNonZero", MixedOrientationTriangles, 1},
                    THostileCase{"MixedOrientationTrianglesNegative", MixedOrientationTriangles, 3},
                    THostileCase{"SelfCrossingInOneTriangleNonZero", SelfCrossingInOneTriangle, 1},
                    THostileCase{"SelfCrossingInOneTrianglePositive", SelfCrossingInOneTriangle, 2},
                    THostileCase{"CrossingFarFromOriginEvenOdd", CrossingFarFromOrigin, 0},
                    THostileCase{"SliversNearAMillionEvenOdd", SliversNearAMillion, 0},
                    THostileCase{"SliversNearTenMillionEvenOdd", SliversNearTenMillion, 0},
                    THostileCase{"CornerRepeatedOneUnitAwayEvenOdd", CornerRepeatedOneUnitAway, 0, 0.5},
                    THostileCase{"NearCoincidentAtLargeCoordinatesEvenOdd", NearCoincidentAtLargeCoordinates, 0},
                    THostileCase{"NearCoincidentAtLargeCoordinatesPositive", NearCoincidentAtLargeCoordinates, 2},
                    THostileCase{"NearCoincidentScaledUpAEvenOdd", NearCoincidentScaledUpA, 0},
                    THostileCase{"NearCoincidentScaledUpANegative", NearCoincidentScaledUpA, 3},
                    THostileCase{"NearCoincidentScaledUpBEvenOdd", NearCoincidentScaledUpB, 0},
                    THostileCase{"NearCoincidentScaledUpBNonZero", NearCoincidentScaledUpB, 1},
                    THostileCase{"NearCoincidentScaledUpCEvenOdd", NearCoincidentScaledUpC, 0},
                    THostileCase{"NearCoincidentScaledUpCPositive", NearCoincidentScaledUpC, 2},
                    THostileCase{"NearCoincidentScaledUpDEvenOdd", NearCoincidentScaledUpD, 0},
                    THostileCase{"NearCoincidentScaledUpGlyphEvenOdd", NearCoincidentScaledUpGlyph, 0},
                    THostileCase{"NearCoincidentScaledUpBeyondTheHullEvenOdd", NearCoincidentScaledUpBeyondTheHull, 0,
                                 1e-9}),
    [](const auto& info) { return std::string(info.param.name); });

// The Delaunay triangulation of those points must tile their convex hull:
// every triangle's area counted once, none twice.
TEST(Delaunay2DHostile, NearCoincidentPointsAtLargeCoordinatesTileTheHull) {
  TDelaunay2DVertices points;
  ClipperLib::Path grid;
  for (const auto& contour : NearCoincidentAtLargeCoordinates)
    for (const auto& p : contour) {
      points.push_back({std::nearbyint(p.x * 1e4), std::nearbyint(p.y * 1e4)});
      grid.emplace_back(static_cast<ClipperLib::cInt>(points.back().x), static_cast<ClipperLib::cInt>(points.back().y));
    }
  TDelaunay2DTriangles triangles;
  ASSERT_TRUE(Delaunay2DTriangulate(triangles, points));
  ClipperLib::Paths pieces;
  double areaSum = 0;
  for (const auto& t : triangles) {
    pieces.push_back({grid[t[0]], grid[t[1]], grid[t[2]]});
    if (!ClipperLib::Orientation(pieces.back())) ClipperLib::ReversePath(pieces.back());
    areaSum += ClipperLib::Area(pieces.back());
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(pieces, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double unitedArea = 0;
  for (const auto& path : united) unitedArea += ClipperLib::Area(path);
  EXPECT_NEAR(areaSum, unitedArea, 1e-9 * unitedArea);
}

// Rings as Clipper returns them for a triangle that crossing contours cut:
// the slab triangulator must cover their even-odd region exactly, with
// counter-clockwise triangles that do not overlap.
struct TSlabCase {
  const char* name;
  ClipperLib::Paths rings;
  double twiceArea;   // of the region
  double tolerance;   // twice the area rounding may move
};

void PrintTo(const TSlabCase& c, std::ostream* out) { *out << c.name; }

class SlabTriangulator : public testing::TestWithParam<TSlabCase> {};

TEST_P(SlabTriangulator, CoversTheRingsRegionOnce) {
  const TSlabCase& c = GetParam();
  kelp::delaunay_clip::TSlabTriangulator slabs;
  std::vector<kelp::delaunay_clip::TGridTriangle> triangles;
  slabs.Triangulate(c.rings, triangles);
  ClipperLib::Paths pieces;
  double twiceSum = 0;
  for (const auto& t : triangles) {
    pieces.push_back({t[0], t[1], t[2]});
    const double twice = 2 * ClipperLib::Area(pieces.back());
    EXPECT_GT(twice, 0) << "a triangle is clockwise or degenerate";
    twiceSum += twice;
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(pieces, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double twiceUnited = 0;
  for (const auto& path : united) twiceUnited += 2 * ClipperLib::Area(path);
  EXPECT_NEAR(twiceSum, twiceUnited, c.tolerance) << "triangles overlap";
  EXPECT_NEAR(twiceSum, c.twiceArea, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Rings, SlabTriangulator,
    testing::Values(
        // A hole whose base lies on the outer ring's bottom edge.
        TSlabCase{"HoleTouchingTheOuterRing",
                  {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{20, 0}, {50, 60}, {80, 0}}},
                  2 * (10000 - 1800),
                  0},
        // A ring that runs out along an edge and back: a spike of no area.
        TSlabCase{"RingWithASpike", {{{0, 0}, {100, 0}, {100, 100}, {100, 150}, {100, 100}, {0, 100}}}, 20000, 0},
        // Two squares meeting at one corner, as one ring through it twice.
        TSlabCase{"RingTouchingItself",
                  {{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}}},
                  400,
                  0},
        // Clipper's ring for SelfCrossingInOneTriangle: its rounded
        // crossing point lies one unit beside the edge it should be on, so
        // the ring crosses itself. Rounding to the grid may move each slab
        // line's ends by half a unit: at most the ring's height in area.
        TSlabCase{"RingCrossingItselfByRounding",
                  {{{300000, 400000}, {174757, 358252}, {156667, 400000}, {200000, 300000}}},
                  2 * 4.17472e9,
                  2 * 1e5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
