#include "triangulation/KelpTriangulationShared.hpp"
#include "checking/TriangulationChecker.hpp"

#include "tests/triangulation/shared/NeckedRing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using Polygon = TKelpTriangulationPolygon;
using Triangles = TKelpTriangulationTriangles;

// Ear clipping with the raw emitted corner order (no emission rule).
Triangles Clip(const Polygon& ring) {
  Triangles out;
  kelp::EarClipPolygon(ring, [&](const auto& a, const auto& b, const auto& c) { out.push_back({a, b, c}); });
  return out;
}

testing::AssertionResult CoversRing(const Polygon& ring, const Triangles& triangles) {
  const auto check = kelp::checking::CheckTriangulation({ring}, ClipperLib::pftNonZero, triangles);
  if (check.Holds(1e-12)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << check.Describe();
}

void ExpectTriangle(const TKelpTriangulationTriangle& t, Polygon expected) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].x, expected[i].x) << "corner " << i;
    EXPECT_EQ(t[i].y, expected[i].y) << "corner " << i;
  }
}

TEST(EarClipPolygon, ClockwiseSquareGivesTwoCounterClockwiseEars) {
  const Triangles out = Clip({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  ASSERT_EQ(out.size(), 2u);
  ExpectTriangle(out[0], {{0, 1}, {0, 0}, {1, 0}});
  ExpectTriangle(out[1], {{0, 1}, {1, 0}, {1, 1}});
}

TEST(EarClipPolygon, ThreePointsComeBackInInputOrderAndFewerGiveNothing) {
  const Triangles three = Clip({{0, 0}, {0, 1}, {1, 0}});
  ASSERT_EQ(three.size(), 1u);
  ExpectTriangle(three[0], {{0, 0}, {0, 1}, {1, 0}});
  EXPECT_TRUE(Clip({{0, 0}, {1, 1}}).empty());
  EXPECT_TRUE(Clip({}).empty());
}

TEST(EarClipPolygon, ConcavePolygonsAreCoveredExactlyInBothOrientations) {
  const Polygon shapes[] = {
      {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {4, 3}, {4, 4}, {0, 4}},            // C shape
      {{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}},                                 // deep notch
      {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},             // U shape
      {{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 1}, {0, 1}},             // step
  };
  for (const Polygon& shape : shapes) {
    Polygon reversed(shape.rbegin(), shape.rend());
    const Triangles forward = Clip(shape), backward = Clip(reversed);
    EXPECT_EQ(forward.size(), shape.size() - 2);
    EXPECT_TRUE(CoversRing(shape, forward));
    EXPECT_TRUE(CoversRing(shape, backward));
  }
}

TEST(EarClipPolygon, VertexCoincidingWithAnEarCornerDoesNotBlockIt) {
  // Two triangles touching at (1, 1): the ring visits that point twice.
  const Polygon bowtieTouch{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}};
  const Triangles out = Clip(bowtieTouch);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_TRUE(CoversRing(bowtieTouch, out));
}

TEST(EarClipPolygon, SimpleRingWithClustersOfNearCoincidentPointsIsCoveredWhole) {
  // Each cluster's points lie 2e-8 apart: within the ear test's tolerance of
  // every ear beside them, so no vertex passes it and the best one is cut.
  const Polygon ring{{-30.658049018, 85.677748929}, {-30.658049036, 85.677748924}, {-30.658049019, 85.677748947},
                     {11.615359614, 79.809051195},  {11.615359639, 79.809051224},  {11.615359584, 79.809051216},
                     {17.74203446, 95.646842457},   {19.651179624, 92.699662736},  {96.128835921, 12.138417522}};
  for (const Polygon& shape : {ring, Polygon(ring.rbegin(), ring.rend())}) {
    const Triangles out = Clip(shape);
    EXPECT_EQ(out.size(), shape.size() - 2);
    const auto check = kelp::checking::CheckTriangulation({shape}, ClipperLib::pftNonZero, out);
    EXPECT_TRUE(check.Holds(1e-9)) << check.Describe();
  }
}

TEST(EarClipPolygon, SaysWhetherWhatItLeavesHasArea) {
  const auto clipped = [](const Polygon& ring) {
    return kelp::EarClipPolygon(ring, [](const auto&, const auto&, const auto&) {});
  };
  EXPECT_TRUE(clipped({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
  EXPECT_TRUE(clipped({{0, 0}, {1, 0}, {2, 0}, {3, 0}}));  // collinear: nothing to cover
  // What is left turns back (NeckedRing.hpp).
  EXPECT_FALSE(clipped(kelp::testing::NeckedTriangleAndStrip));
}

TEST(EarClipPolygon, GivesUpOnRingsWithoutEarsKeepingEarlierTriangles) {
  EXPECT_TRUE(Clip({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).empty());  // collinear: no candidate
  const double nan = std::nan("");
  EXPECT_TRUE(Clip({{nan, 0}, {1, nan}, {nan, nan}, {0, 1}}).empty());
  // Self-overlapping figure-eight: whatever it emits, it ends.
  const Triangles figureEight = Clip({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  EXPECT_LE(figureEight.size(), 2u);
}

}  // namespace

namespace {

Triangles ClipWithGridFrom(const Polygon& ring, std::size_t gridFrom) {
  Triangles out;
  kelp::ear_clip_detail::ClipEars(
      ring, [&](const auto& a, const auto& b, const auto& c) { out.push_back({a, b, c}); }, gridFrom);
  return out;
}

// A star-shaped ring of n corners at radii between 0.2 and 1, some moved
// onto their neighbour or onto the segment between their neighbours (give
// or take a rounding), so that ears are blocked by points on their border.
Polygon JaggedStar(std::mt19937& random, std::size_t n, double scale) {
  std::uniform_real_distribution<double> radius(0.2, 1.0), unit(0.0, 1.0);
  std::uniform_int_distribution<int> kind(0, 9);
  Polygon ring;
  for (std::size_t k = 0; k < n; ++k) {
    const double angle = 2 * M_PI * (static_cast<double>(k) + 0.8 * unit(random)) / static_cast<double>(n);
    ring.push_back({scale * radius(random) * std::cos(angle), scale * radius(random) * std::sin(angle)});
  }
  for (std::size_t k = 2; k < n; ++k) {
    const auto& a = ring[k - 2];
    const auto& b = ring[k];
    switch (kind(random)) {
      case 0: ring[k - 1] = {(a.x + b.x) / 2, (a.y + b.y) / 2}; break;  // straight between
      case 1: ring[k - 1] = {(a.x + b.x) / 2 + scale * 1e-15, (a.y + b.y) / 2}; break;
      case 2: ring[k - 1] = {a.x + scale * 1e-13, a.y}; break;  // nearly on its neighbour
      default: break;
    }
  }
  return ring;
}

// A comb on a unit grid: teeth of varied depth, so that many corners share
// an x or a y and ears line up with other corners exactly.
Polygon Comb(std::mt19937& random, std::size_t teeth) {
  std::uniform_int_distribution<int> depth(1, 6);
  Polygon ring{{0, 0}, {2.0 * static_cast<double>(teeth), 0}};
  for (std::size_t k = teeth; k > 0; --k) {
    const double x = 2.0 * static_cast<double>(k);
    const double top = 7 + depth(random);
    ring.push_back({x, top});
    ring.push_back({x - 1, top});
    ring.push_back({x - 1, 7.0 - depth(random) % 3});
    ring.push_back({x - 2, 7.0 - depth(random) % 3});
  }
  return ring;
}

// The grid only finds the vertices near an ear sooner: every ring must come
// out as the walk of the whole ring cuts it, bit for bit, at scales where
// the tolerances reach far and where they do not.
TEST(EarClipPolygon, GridOfVerticesGivesTheTrianglesOfTheWalk) {
  std::mt19937 random(20261215);
  int rings = 0;
  std::size_t triangles = 0;
  // At 1e-6 the turn tolerance reaches a hundredth of the ring's size, so
  // corners a little outside an ear's box still block it.
  for (double scale : {1.0, 1e-6, 1e-9, 3e5}) {
    for (std::size_t n : {5, 17, 64, 300}) {
      for (int trial = 0; trial < 20; ++trial) {
        for (const Polygon& ring : {JaggedStar(random, n, scale), Comb(random, n / 4 + 1)}) {
          for (const bool reversed : {false, true}) {
            Polygon r = ring;
            if (reversed) std::reverse(r.begin(), r.end());
            const Triangles walked = ClipWithGridFrom(r, std::numeric_limits<std::size_t>::max());
            const Triangles gridded = ClipWithGridFrom(r, 4);
            ASSERT_EQ(gridded.size(), walked.size()) << "scale " << scale << ", " << n << " corners";
            for (std::size_t t = 0; t < walked.size(); ++t)
              for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(gridded[t][c].x), std::bit_cast<std::uint64_t>(walked[t][c].x));
                ASSERT_EQ(std::bit_cast<std::uint64_t>(gridded[t][c].y), std::bit_cast<std::uint64_t>(walked[t][c].y));
              }
            ++rings;
            triangles += walked.size();
          }
        }
      }
    }
  }
  EXPECT_EQ(rings, 4 * 4 * 20 * 2 * 2);
  EXPECT_GT(triangles, 30000u);
}

}  // namespace
