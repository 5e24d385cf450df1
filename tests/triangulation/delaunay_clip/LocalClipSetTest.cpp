// The stand-in contours around a box must keep every edge that reaches the
// box, add none that does, and give every point of the box the winding
// number the real contours give it.
#include "triangulation/delaunay_clip/LocalClipSet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using kelp::delaunay_clip::TGridBox;
using kelp::delaunay_clip::TLocalClipSet;

using Edge = std::tuple<cInt, cInt, cInt, cInt>;

// Tests the edge's bounding box, not the edge itself, and counts touching as meeting. The edge
// (0,0) to (10,10) therefore meets a box spanning x 6 to 10 and y 0 to 4, although the line passes
// beside it.
bool Meets(const IntPoint& a, const IntPoint& b, const TGridBox& box) {
  return std::max(a.X, b.X) >= box.minX && std::min(a.X, b.X) <= box.maxX && std::max(a.Y, b.Y) >= box.minY &&
         std::min(a.Y, b.Y) <= box.maxY;
}

// Edges keep their direction, since reversing one changes the winding, and a multiset keeps count
// of edges that several contours repeat.
std::multiset<Edge> EdgesMeeting(const Paths& paths, const TGridBox& box) {
  std::multiset<Edge> edges;
  for (const Path& path : paths)
    for (std::size_t i = 0; i < path.size(); ++i) {
      const IntPoint& a = path[i];
      const IntPoint& b = path[(i + 1) % path.size()];
      if (a != b && Meets(a, b, box)) edges.insert({a.X, a.Y, b.X, b.Y});
    }
  return edges;
}

// Winding number round (x + 1/3, y + 1/7), exactly: every coordinate times 21.
int WindingAt(const Paths& paths, cInt x, cInt y) {
  // 21 is the common multiple of 3 and 7, so the offsets become 7 and 3. py is then never a
  // multiple of 21, which means that the point is never level with a contour point.
  const __int128 px = 21 * static_cast<__int128>(x) + 7, py = 21 * static_cast<__int128>(y) + 3;
  int winding = 0;
  for (const Path& path : paths)
    for (std::size_t i = 0; i < path.size(); ++i) {
      const __int128 ax = 21 * static_cast<__int128>(path[i].X), ay = 21 * static_cast<__int128>(path[i].Y);
      const IntPoint& next = path[(i + 1) % path.size()];
      const __int128 bx = 21 * static_cast<__int128>(next.X), by = 21 * static_cast<__int128>(next.Y);
      // Positive when the point lies left of the edge from a to b. An upward edge with the point
      // on its left adds one, a downward edge with the point on its right takes one away.
      const __int128 turn = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
      if (ay <= py) {
        if (by > py && turn > 0) ++winding;
      } else if (by <= py && turn < 0) {
        --winding;
      }
    }
  return winding;
}

void ExpectSameAroundBox(const Paths& contours, const TGridBox& box) {
  TLocalClipSet local(contours);
  const auto around = local.Around(box);
  const Paths standIn(around.begin(), around.end());
  // Equality fails both for an edge lost near the box and for one added there.
  EXPECT_EQ(EdgesMeeting(standIn, box), EdgesMeeting(contours, box));
  // Sampling begins one cell before the box and takes steps of about a seventh of its size. The
  // minimum step of 1 keeps the loop moving when the box is narrow or flat.
  for (cInt x = box.minX - 1; x <= box.maxX; x += std::max<cInt>(1, (box.maxX - box.minX) / 7))
    for (cInt y = box.minY - 1; y <= box.maxY; y += std::max<cInt>(1, (box.maxY - box.minY) / 7))
      ASSERT_EQ(WindingAt(standIn, x, y), WindingAt(contours, x, y)) << "at " << x << ", " << y;
}

TEST(LocalClipSet, SpiralsRoundTheBoxKeepTheirWinding) {
  // A contour that winds three times round the box before coming back, and
  // the same backwards; a far square ring round everything; a far square
  // beside the box that winds round nothing.
  const Path spiral{{0, 0},     {100, -100}, {200, 0},  {100, 100}, {-10, 0}, {100, -110},
                    {210, 0},   {100, 110},  {-20, 0},  {100, -120}, {220, 0}, {100, 120},
                    {-30, 0},   {90, 5},     {110, 5}};
  Path backwards(spiral.rbegin(), spiral.rend());
  const Path ring{{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
  const Path beside{{300, 300}, {310, 300}, {310, 310}, {300, 310}};
  // The box surrounds (100,0), the centre of the spiral's turns; the spiral's closing stretch from
  // (90,5) to (110,5) passes just above it.
  const TGridBox box{95, -3, 105, 3};
  for (const Paths& contours : {Paths{spiral}, Paths{backwards}, Paths{spiral, ring, beside},
                                Paths{backwards, ring, ring}}) {
    ExpectSameAroundBox(contours, box);
    TLocalClipSet local(contours);
    EXPECT_LE(local.Around(box).size(), contours.size() + 2u);
  }
}

TEST(LocalClipSet, RandomContoursAgreeInsideRandomBoxes) {
  std::mt19937 random(77);
  std::uniform_int_distribution<cInt> coordinate(-60, 60);
  std::uniform_int_distribution<int> contourCount(1, 4), pointCount(3, 14);
  for (int round = 0; round < 300; ++round) {
    Paths contours(contourCount(random));
    for (Path& contour : contours) {
      contour.resize(pointCount(random));
      for (IntPoint& p : contour) p = {coordinate(random), coordinate(random)};
    }
    const IntPoint a = contours[0][0], b = contours[0][1];
    // The box spans the first edge of the first contour, so contour points always lie on its
    // border. Two equal points shrink it to a single point, which must work too.
    const TGridBox box{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    // A fatal failure inside the helper leaves only the helper and the loop goes on, so each
    // message needs its round number.
    SCOPED_TRACE(round);
    ExpectSameAroundBox(contours, box);
  }
}

}  // namespace
