// The winding-test fast path must give exactly the triangles that clipping
// every Delaunay triangle gives; clipping against the nearby edges only must
// give them too wherever the contours do not cross each other.
#include "triangulation/delaunay_clip/DelaunayClipInternal.hpp"
#include "checking/GlyphOutlines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

using kelp::delaunay_clip::TClipStrategy;
using kelp::delaunay_clip::TriangulateDelaunayClipWith;
using Polygons = TKelpTriangulationPolygons;

using Corner = std::pair<double, double>;
using CornerSet = std::array<Corner, 3>;

// Makes two results comparable whatever order their triangles and corners come in. Sorting the
// corners makes (0,0) (1,0) (0,1) equal to (0,1) (0,0) (1,0), and sorting the list removes the
// order of output. Orientation is lost too, but a triangle given twice still counts twice.
std::vector<CornerSet> SortedCornerSets(const TKelpTriangulationTriangles& triangles) {
  std::vector<CornerSet> sets;
  for (const auto& t : triangles) {
    CornerSet set{Corner{t[0].x, t[0].y}, Corner{t[1].x, t[1].y}, Corner{t[2].x, t[2].y}};
    std::sort(set.begin(), set.end());
    sets.push_back(set);
  }
  std::sort(sets.begin(), sets.end());
  return sets;
}

// Runs both strategies on the same input. Their return values must match first, then their
// triangles, as exact doubles without tolerance. Two failures agree if their outputs do too.
testing::AssertionResult StrategiesAgree(const Polygons& input, TFillRule rule,
                                         TClipStrategy plainWay = TClipStrategy::ClipperForEveryTriangle,
                                         TClipStrategy fastWay = TClipStrategy::WindingTestWhereUncrossed) {
  TKelpTriangulationTriangles plain, fast;
  const bool plainOk = TriangulateDelaunayClipWith(plainWay, plain, rule, input);
  const bool fastOk = TriangulateDelaunayClipWith(fastWay, fast, rule, input);
  if (plainOk != fastOk) return testing::AssertionFailure() << "results differ: " << plainOk << " vs " << fastOk;
  if (SortedCornerSets(plain) != SortedCornerSets(fast))
    return testing::AssertionFailure() << "triangles differ: " << plain.size() << " vs " << fast.size();
  return testing::AssertionSuccess();
}

TEST(DelaunayClipFastPath, AgreesOnEveryCharacterOfTheProgramSet) {
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath())) {
    // The two checks form a chain: clipping everything equals the winding test, which equals the
    // local clip, so all three agree.
    EXPECT_TRUE(StrategiesAgree(glyph.contours, 0)) << "U+" << std::hex << glyph.code;
    EXPECT_TRUE(StrategiesAgree(glyph.contours, 0, TClipStrategy::WindingTestWhereUncrossed,
                                TClipStrategy::WindingTestAndLocalClip))
        << "local clip, U+" << std::hex << glyph.code;
  }
}

TEST(DelaunayClipFastPath, AgreesOnRingsAndOverlapsUnderEveryFillRule) {
  // Several shapes appear with the second contour in both directions, because that changes the
  // windings: a ring's inner square has winding 2 when it runs the same way as the outer one and 0
  // when it runs the other way.
  const Polygons shapes[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}},
      {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}},
      {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 2}, {2, 6}, {6, 6}, {6, 2}}},
      {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},  // doubled
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}},  // shared edge
      {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}, {{2, 2}, {7, 2}, {7, 7}, {2, 7}}, {{4, 4}, {5, 4}, {5, 5}, {4, 5}}},
  };
  for (const auto& shape : shapes)
    for (TFillRule rule : {0, 1, 2, 3, 9}) {
      EXPECT_TRUE(StrategiesAgree(shape, rule)) << "rule " << int(rule);
      EXPECT_TRUE(StrategiesAgree(shape, rule, TClipStrategy::WindingTestWhereUncrossed,
                                  TClipStrategy::WindingTestAndLocalClip))
          << "local clip, rule " << int(rule);
    }
}

TEST(DelaunayClipFastPath, AgreesOnRandomContourSets) {
  // The fixed seed makes a reported round repeatable.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> coordinate(0, 40);
  std::uniform_int_distribution<int> contourCount(1, 4), pointCount(3, 9);
  for (int round = 0; round < 150; ++round) {
    Polygons input(contourCount(random));
    for (auto& contour : input) {
      contour.resize(pointCount(random));
      // Quarter steps from 0 to 10 are exact in binary, and the coarse lattice makes shared points
      // and collinear edges likely.
      for (auto& p : contour) p = {coordinate(random) * 0.25, coordinate(random) * 0.25};
    }
    const TFillRule rule = static_cast<TFillRule>(round % 5);
    // The local clip is left out, since random contours may cross each other and its agreement is
    // only required where they do not.
    EXPECT_TRUE(StrategiesAgree(input, rule)) << "round " << round;
  }
}

}  // namespace
