// A zipped band must cover exactly the annulus between its rings, each ring
// edge once, or refuse and leave nothing behind; a bevelled face built from
// zipped and triangulated bands must cover exactly its piece.
#include "mesh/BandZip.hpp"
#include "mesh/Bevel.hpp"
#include "mesh/Solid.hpp"
#include "tests/solid/SolidValidity.hpp"
#include "tests/support/TestRings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>

namespace kelp {
namespace {

using TPoint = TKelpTriangulationPoint;
using testing::AsPath;
using testing::Circle;
using testing::Rectangle;
using testing::Reversed;
using testing::TRing;

constexpr double Tolerance = 1e-3;

// Shoelace sum with j trailing i, so the closing edge from the last point to the first comes in at
// i = 0. It is positive for a counter-clockwise ring and negative for a clockwise one. The sum
// stays doubled so that it compares directly with the summed cross products of triangles: a square
// of side 100 gives 20000.
double TwiceArea(const TRing& ring) {
  double sum = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return sum;
}

// One pair of rings for ZipBand. The two cases named clockwise break the orientation on purpose
// and expect a refusal.
struct TZipCase {
  std::string name;
  TRing outer, inner;  // both counter-clockwise
  // The expected return value of ZipBand; false also demands that the triangle list comes back
  // unchanged.
  bool zips;
};

std::vector<TZipCase> ZipCases() {
  // An L whose inner ring follows it at a distance of 10, with an arc of
  // points at the inner corner as a rounded join leaves.
  const TRing ell{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}};
  TRing ellInset{{10, 10}, {90, 10}, {90, 30}};
  // The arc runs around the L's inner corner (40, 40) with radius 10, from 270 down to 180 degrees
  // in steps of 22.5: (40, 30), (36, 31), (33, 33), (31, 36), (30, 40). Rounding keeps the
  // coordinates whole, so the area check can compare exactly. The falling angle keeps the ring as
  // a whole counter-clockwise.
  for (int i = 0; i <= 4; ++i) {
    const double a = 1.5 * std::numbers::pi - i * std::numbers::pi / 8;
    ellInset.push_back({std::round(40 + 10 * std::cos(a)), std::round(40 + 10 * std::sin(a))});
  }
  ellInset.insert(ellInset.end(), {{30, 90}, {10, 90}});
  return {
      {"square in a square", Rectangle(0, 0, 100, 100), Rectangle(10, 10, 90, 90), true},
      {"many points around few", Circle(0, 0, 1000, 97), Rectangle(-300, -300, 300, 300), true},
      {"few points around many", Rectangle(-1000, -1000, 1000, 1000), Circle(0, 0, 800, 61, 0.3), true},
      {"an L and its inset", ell, ellInset, true},
      {"inner ring off centre", Circle(0, 0, 1000, 40), Circle(500, 0, 300, 30), true},
      {"inner ring poking out", Rectangle(0, 0, 100, 100), Rectangle(10, 10, 120, 90), false},
      {"inner ring touching a corner", Rectangle(0, 0, 100, 100), Rectangle(0, 0, 50, 50), false},
      {"inner ring outside", Rectangle(0, 0, 100, 100), Rectangle(200, 0, 300, 100), false},
      {"inner ring clockwise", Rectangle(0, 0, 100, 100), Reversed(Rectangle(10, 10, 90, 90)), false},
      {"outer ring clockwise", Reversed(Rectangle(0, 0, 100, 100)), Rectangle(10, 10, 90, 90), false},
      {"too few points", {{0, 0}, {100, 0}}, Rectangle(10, 10, 20, 20), false},
  };
}

// Both rings share one point array, the outer ring's indices first, then the inner ring's.
// Positive triangles, an exact area sum and a matching boundary together show that the band has
// neither gaps nor overlaps.
TEST(BandZip, CoversExactlyTheAnnulusOrRefusesLeavingNothing) {
  for (const TZipCase& c : ZipCases()) {
    std::vector<TPoint> points = c.outer;
    points.insert(points.end(), c.inner.begin(), c.inner.end());
    std::vector<std::uint32_t> outer(c.outer.size()), inner(c.inner.size());
    for (std::uint32_t i = 0; i < outer.size(); ++i) outer[i] = i;
    for (std::uint32_t i = 0; i < inner.size(); ++i) inner[i] = static_cast<std::uint32_t>(outer.size()) + i;
    // A triangle already in the list shows that ZipBand appends: a refusal must leave it alone in
    // place, and after a success it is removed before the band is counted.
    const std::vector<TFaceTriangle> earlier{{0, 1, 2}};
    std::vector<TFaceTriangle> triangles = earlier;
    const bool zipped = ZipBand(points, outer, inner, Tolerance, triangles);
    ASSERT_EQ(zipped, c.zips) << c.name;
    if (!zipped) {
      EXPECT_EQ(triangles, earlier) << c.name;
      continue;
    }
    triangles.erase(triangles.begin());
    // Each triangle of a zipped band stands on one ring edge and has its tip on the other ring, so
    // the count is the sum of both rings' edges: 4 + 4 = 8 for the square in a square.
    EXPECT_EQ(triangles.size(), outer.size() + inner.size()) << c.name;
    double twiceArea = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (const TFaceTriangle& t : triangles) {
      const TPoint a = points[t[0]], b = points[t[1]], c3 = points[t[2]];
      const double cross = (b.x - a.x) * (c3.y - a.y) - (b.y - a.y) * (c3.x - a.x);
      EXPECT_GT(cross, 0) << c.name;
      twiceArea += cross;
      for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
    }
    // For the square in a square this is 20000 - 12800 = 7200, compared without tolerance.
    EXPECT_EQ(twiceArea, TwiceArea(c.outer) - TwiceArea(c.inner)) << c.name;
    // Each directed edge once; those without a twin are the outer ring's
    // edges forwards and the inner ring's backwards, and nothing else.
    std::set<std::pair<std::uint32_t, std::uint32_t>> boundary;
    for (const auto& [edge, uses] : edges) {
      EXPECT_EQ(uses, 1) << c.name;
      // An inner edge is walked once in each direction by its two triangles. In the square in a
      // square, 24 directed edges less 8 on the rings leave 16, the two directions of 8 spokes.
      if (!edges.contains({edge.second, edge.first})) boundary.insert(edge);
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> rings;
    for (std::size_t i = 0; i < outer.size(); ++i) rings.insert({outer[i], outer[(i + 1) % outer.size()]});
    // The band lies outside the inner ring, so its counter-clockwise triangles walk that ring's
    // edges backwards.
    for (std::size_t i = 0; i < inner.size(); ++i) rings.insert({inner[(i + 1) % inner.size()], inner[i]});
    EXPECT_EQ(boundary, rings) << c.name;
  }
}

struct TFaceCase {
  std::string name;
  TRegionPiece piece;
  // How far the outline moves inwards over the whole bevel; a part narrower than twice this
  // vanishes on the way up.
  double inset;  // grid units
};

// Shapes whose layers zip all the way, and shapes whose layers change
// shape: a bar that vanishes between two blocks (the band is no annulus and
// the layer above splits), a hole that opens to the outside, a part that
// vanishes with the ring count unchanged.
std::vector<TFaceCase> FaceCases() {
  // The bar between the blocks is 400 high, from 1800 to 2200, so it vanishes at an inset of 200,
  // well before the full 1000.
  const TRing dumbbell{{0, 0}, {4000, 0}, {4000, 1800}, {6000, 1800}, {6000, 0}, {10000, 0},
                       {10000, 4000}, {6000, 4000}, {6000, 2200}, {4000, 2200}, {4000, 4000}, {0, 4000}};
  // The pole is 200 wide and vanishes at an inset of 100, while the 4000 wide block below it
  // outlasts the full 600.
  const TRing flag{{0, 0}, {4000, 0}, {4000, 4000}, {3000, 4000}, {3000, 9000}, {2800, 9000}, {2800, 4000},
                   {0, 4000}};
  return {
      {"square", {AsPath(Rectangle(0, 0, 10000, 10000)), {}}, 1500},
      {"ring", {AsPath(Circle(0, 0, 10000, 120)), {AsPath(Reversed(Circle(0, 0, 5000, 80)))}}, 1500},
      {"dumbbell", {AsPath(dumbbell), {}}, 1000},
      {"hole near the edge",
       {AsPath(Rectangle(0, 0, 10000, 10000)), {AsPath(Reversed(Rectangle(2000, 300, 8000, 8000)))}},
       600},
      {"flag with a thin pole", {AsPath(flag), {}}, 600},
      {"square vanishing at the top", {AsPath(Rectangle(0, 0, 2000, 2000)), {}}, 1500},
      // The hole's band is an annulus where the bar's is not.
      {"dumbbell with a hole", {AsPath(dumbbell), {AsPath(Reversed(Rectangle(7500, 1500, 8500, 2500)))}}, 1000},
      // Two holes merge through a thin wall beside one that keeps its shape.
      {"merging holes beside a hole",
       {AsPath(Rectangle(0, 0, 20000, 6000)),
        {AsPath(Reversed(Rectangle(2000, 2000, 5000, 4000))), AsPath(Reversed(Rectangle(8000, 2000, 11000, 4000))),
         AsPath(Reversed(Rectangle(11400, 2000, 14000, 4000)))}},
       600},
  };
}

struct TContinuingCase {
  std::string name;
  std::vector<TRing> below, above;  // outer rings counter-clockwise, holes clockwise
  // One entry for each ring below: the index in above of the ring it continues as, or NoRing. In
  // the first case above lists the hole first, so the answer {1, 0} cannot come from matching
  // positions.
  std::vector<std::size_t> continuing;
};

TEST(BandZip, RingsContinueOnlyWhereTheirBandIsAnAnnulus) {
  // Holes grow as the solid shrinks, so the hole in the layer above is the larger one.
  const TRing hole = Reversed(Rectangle(40, 40, 60, 60)), grownHole = Reversed(Rectangle(30, 30, 70, 70));
  const std::vector<TContinuingCase> cases{
      {"annulus", {Rectangle(0, 0, 100, 100), hole}, {grownHole, Rectangle(10, 10, 90, 90)}, {1, 0}},
      {"outer ring splits, its hole continues",
       {Rectangle(0, 0, 300, 100), hole},
       {Rectangle(10, 10, 90, 90), Rectangle(210, 10, 290, 90), grownHole},
       {NoRing, 2}},
      {"two holes merge beside one that continues",
       {Rectangle(0, 0, 400, 100), hole, Reversed(Rectangle(150, 40, 190, 60)), Reversed(Rectangle(210, 40, 250, 60))},
       {Rectangle(10, 10, 390, 90), grownHole, Reversed(Rectangle(140, 30, 260, 70))},
       {NoRing, 1, NoRing, NoRing}},
      {"hole opens onto the outside",
       {Rectangle(0, 0, 100, 100), Reversed(Rectangle(5, 40, 60, 60))},
       {{{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 70}, {70, 70}, {70, 30}, {10, 30}}},
       {NoRing, NoRing}},
      {"part vanishes", {Rectangle(0, 0, 100, 100), Rectangle(200, 0, 210, 10)}, {Rectangle(10, 10, 90, 90)}, {0, NoRing}},
  };
  for (const TContinuingCase& c : cases) {
    ClipperLib::Paths below, above;
    for (const TRing& ring : c.below) below.push_back(AsPath(ring));
    for (const TRing& ring : c.above) above.push_back(AsPath(ring));
    EXPECT_EQ(ContinuingRings(below, above), c.continuing) << c.name;
  }
}

// Builds each shape with every triangulator and profile, checks the face in plan, then closes it
// into a solid 3 high and checks that too. In plan a bevel takes nothing away, since its sloping
// bands still project onto the piece.
TEST(BandZip, BevelledFacesCoverTheirPieceOnceAtTheLayerHeights) {
  for (const TFaceCase& c : FaceCases())
    for (const TTriangulator triangulator :
         {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip, TTriangulator::Sweep})
      for (const TBevelProfile profile : {TBevelProfile::Round, TBevelProfile::Chamfer}) {
        const std::string what = c.name + ", " + std::string(TriangulatorName(triangulator)) +
                                 (profile == TBevelProfile::Round ? ", round" : ", chamfer");
        TBevel bevel;
        bevel.inset = c.inset;
        bevel.depthMm = 1;
        bevel.profile = profile;
        bevel.arcTolerance = 2;
        std::vector<double> heights;
        const TFace face = BevelledFace(
            c.piece, bevel, 3,
            [&](const TRegionPiece& band) {
              TFace f;
              // The lambda returns a value, so a fatal ASSERT would not compile here; a failed
              // band is reported and the build goes on.
              EXPECT_EQ(TriangulatePiece(band, triangulator, f), TFaceOutcome::Faithful) << what;
              return f;
            },
            heights);
        // Heights run parallel to the face's points, one for each, and AppendSolid below relies on
        // that pairing.
        ASSERT_EQ(heights.size(), face.points.size()) << what;
        double twiceArea = 0;
        for (const TFaceTriangle& t : face.triangles) {
          const TPoint a = face.points[t[0]], b = face.points[t[1]], p = face.points[t[2]];
          const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
          EXPECT_GT(cross, 0) << what;
          twiceArea += cross;
        }
        double pieceArea = ClipperLib::Area(c.piece.outer);
        // Clipper's area is signed and the holes are clockwise, so adding them subtracts: the
        // merging holes case gives 120 - 6 - 6 - 5.2 = 102.8 million.
        for (const ClipperLib::Path& hole : c.piece.holes) pieceArea += ClipperLib::Area(hole);
        EXPECT_NEAR(twiceArea / 2, pieceArea, 1e-9 * pieceArea) << what;
        // Trapezoidal adds no points, so every point stands on a layer.
        if (triangulator == TTriangulator::Trapezoidal) {
          std::set<double> layerHeights;
          for (const TBevelLayer& layer : BevelLayers(bevel, 3)) layerHeights.insert(layer.heightMm);
          // The lookup compares doubles exactly, so a height has to be the very value BevelLayers
          // gives, not one close to it.
          for (const double h : heights) EXPECT_TRUE(layerHeights.contains(h)) << what << ": height " << h;
        }
        TMeshObject solid;
        // Only the first side gets heights; the second list stays empty because one side alone is
        // bevelled.
        AppendSolid(face, TSideHeights{heights, {}}, {3, 1e-3}, solid);
        const testing::TSolidValidity validity = testing::CheckSolid(solid);
        EXPECT_TRUE(validity.Valid()) << what << ": " << validity.Describe();
      }
}

}  // namespace
}  // namespace kelp
