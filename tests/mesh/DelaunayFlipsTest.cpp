// Flipping must keep a face's points, boundary and cover, leave every inner
// edge Delaunay by an independent circle test, and on a thin band between
// two rings leave no triangle lying along one ring.
#include "mesh/DelaunayFlips.hpp"
#include "tests/support/TestRings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelp {
namespace {

using TPoint = TKelpTriangulationPoint;
using TEdgeCounts = std::map<std::pair<std::uint32_t, std::uint32_t>, int>;

// Counter-clockwise round the origin, corners on integers.
ClipperLib::Path Circle(double r, int n) { return testing::AsPath(testing::Circle(0, 0, r, n)); }

using testing::Reversed;

TEdgeCounts DirectedEdgeCounts(const TFace& face) {
  TEdgeCounts counts;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k) ++counts[{t[k], t[(k + 1) % 3]}];
  return counts;
}

// The edges used once: the face's boundary.
TEdgeCounts Boundary(const TFace& face) {
  TEdgeCounts all = DirectedEdgeCounts(face), boundary;
  for (const auto& [edge, count] : all)
    if (!all.contains({edge.second, edge.first})) boundary[edge] = count;
  return boundary;
}

long double TwiceArea(const TFace& face, const TFaceTriangle& t) {
  const TPoint a = face.points[t[0]], b = face.points[t[1]], c = face.points[t[2]];
  return static_cast<long double>(b.x - a.x) * (c.y - a.y) - static_cast<long double>(b.y - a.y) * (c.x - a.x);
}

// How far inside the circle through a, b, c (counter-clockwise) d lies,
// relative to the size of the terms.
long double InCircle(TPoint a, TPoint b, TPoint c, TPoint d) {
  const long double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x,
                    cy = c.y - d.y;
  const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const long double det = a2 * (bx * cy - by * cx) - b2 * (ax * cy - ay * cx) + c2 * (ax * by - ay * bx);
  const long double size = a2 * (std::fabs(bx * cy) + std::fabs(by * cx)) +
                           b2 * (std::fabs(ax * cy) + std::fabs(ay * cx)) +
                           c2 * (std::fabs(ax * by) + std::fabs(ay * bx));
  return det / size;
}

// Inner edges whose far corner lies clearly inside the other triangle's circle.
int NonDelaunayEdges(const TFace& face) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> farCorner;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k) farCorner[{t[k], t[(k + 1) % 3]}] = t[(k + 2) % 3];
  int bad = 0;
  for (const auto& [edge, c] : farCorner)
    if (const auto twin = farCorner.find({edge.second, edge.first}); twin != farCorner.end())
      if (InCircle(face.points[edge.first], face.points[edge.second], face.points[c],
                   face.points[twin->second]) > 1e-6L)
        ++bad;
  return bad;
}

struct TFlipCase {
  std::string name;
  TRegionPiece piece;
};

std::vector<TFlipCase> FlipCases() {
  const ClipperLib::Path comb{{0, 0},     {1000, 0},  {1000, 300}, {900, 300}, {900, 60},
                              {800, 60},  {800, 300}, {700, 300},  {700, 60},  {600, 60},
                              {600, 300}, {0, 300}};
  return {
      {"ThinAnnulus", {Circle(1000, 90), {Reversed(Circle(950, 90))}}},
      {"AnnulusOfUnevenRings", {Circle(1000, 120), {Reversed(Circle(900, 37))}}},
      {"CombWithAHole", {comb, {{{100, 100}, {100, 200}, {500, 200}, {500, 100}}}}},
  };
}

class DelaunayFlips : public ::testing::TestWithParam<TFlipCase> {};

TEST_P(DelaunayFlips, KeepTheBoundaryAndCoverAndLeaveEveryInnerEdgeDelaunay) {
  TFace face;
  ASSERT_EQ(TriangulatePiece(GetParam().piece, TTriangulator::Trapezoidal, face), TFaceOutcome::Faithful);
  const TFace before = face;
  long double areaBefore = 0;
  for (const TFaceTriangle& t : before.triangles) areaBefore += TwiceArea(before, t);
  ASSERT_GT(NonDelaunayEdges(before), 0) << "the fixture should need flips";

  EXPECT_GT(FlipToDelaunay(face), 0u);

  ASSERT_EQ(face.points.size(), before.points.size());
  for (std::size_t i = 0; i < face.points.size(); ++i)
    EXPECT_TRUE(face.points[i].x == before.points[i].x && face.points[i].y == before.points[i].y) << "point " << i;
  EXPECT_EQ(face.triangles.size(), before.triangles.size());
  EXPECT_EQ(Boundary(face), Boundary(before));
  long double area = 0;
  for (const TFaceTriangle& t : face.triangles) {
    EXPECT_GT(TwiceArea(face, t), 0) << "a flipped triangle turned over";
    area += TwiceArea(face, t);
  }
  EXPECT_NEAR(static_cast<double>(area), static_cast<double>(areaBefore), 1e-9 * static_cast<double>(areaBefore));
  for (const auto& [edge, count] : DirectedEdgeCounts(face)) EXPECT_EQ(count, 1) << "an edge used twice one way";
  EXPECT_EQ(NonDelaunayEdges(face), 0);
  EXPECT_EQ(FlipToDelaunay(face), 0u) << "a second pass found more to flip";
}

std::string CaseName(const ::testing::TestParamInfo<TFlipCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Faces, DelaunayFlips, ::testing::ValuesIn(FlipCases()), CaseName);

// Between two close rings no triangle may lie along one ring: its circle
// would hold the other ring's points, which see it across the band.
TEST(DelaunayFlips, LeaveEveryTriangleOfAThinBandAcrossIt) {
  const ClipperLib::Path outer = Circle(1000, 90);
  TFace face;
  ASSERT_EQ(TriangulatePiece({outer, {Reversed(Circle(950, 90))}}, TTriangulator::Trapezoidal, face),
            TFaceOutcome::Faithful);
  auto onOuterRing = [&](std::uint32_t i) { return std::hypot(face.points[i].x, face.points[i].y) > 975; };
  auto alongOneRing = [&](const TFaceTriangle& t) {
    return onOuterRing(t[0]) == onOuterRing(t[1]) && onOuterRing(t[1]) == onOuterRing(t[2]);
  };
  ASSERT_TRUE(std::any_of(face.triangles.begin(), face.triangles.end(), alongOneRing))
      << "the fixture should start with triangles along a ring";
  FlipToDelaunay(face);
  EXPECT_EQ(std::count_if(face.triangles.begin(), face.triangles.end(), alongOneRing), 0);
}

}  // namespace
}  // namespace kelp
