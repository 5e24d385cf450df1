#include "triangulation/KelpTriangulationShared.hpp"
#include "checking/TriangulationChecker.hpp"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(EarClipPolygon, GivesUpOnRingsWithoutEarsKeepingEarlierTriangles) {
  EXPECT_TRUE(Clip({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).empty());  // collinear: no candidate
  const double nan = std::nan("");
  EXPECT_TRUE(Clip({{nan, 0}, {1, nan}, {nan, nan}, {0, 1}}).empty());
  // Self-overlapping figure-eight: whatever it emits, it ends.
  const Triangles figureEight = Clip({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  EXPECT_LE(figureEight.size(), 2u);
}

}  // namespace
