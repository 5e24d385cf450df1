// The entry contract every triangulator shares: validation, the single
// triangle shortcut, the emission rule and the final size of the output.
#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/KelpTriangulationShared.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Triangles = TKelpTriangulationTriangles;
using Polygons = TKelpTriangulationPolygons;

const TKelpTriangulationTriangle Marker{{{7, 7}, {8, 8}, {9, 9}}};

bool SamePoints(const TKelpTriangulationTriangle& a, const TKelpTriangulationTriangle& b) {
  for (int i = 0; i < 3; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

struct InvalidCase {
  const char* name;
  Polygons input;
};

void PrintTo(const InvalidCase& c, std::ostream* out) { *out << c.name; }

class InvalidInput : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidInput, DelaunayClipReturnsFalseWithEmptyOutput) {
  Triangles out{Marker};
  EXPECT_FALSE(TriangulateDelaunayClip(out, 0, GetParam().input));
  EXPECT_TRUE(out.empty());
}

// Until their triangulators do real work, A and C only validate; either way
// invalid input must leave the caller's array as passed.
TEST_P(InvalidInput, SweepAndTrapezoidalLeaveOutputUntouched) {
  Triangles sweepOut{Marker}, trapezoidOut{Marker};
  EXPECT_FALSE(TriangulateSweep(sweepOut, 0, 0, GetParam().input));
  EXPECT_FALSE(TriangulateTrapezoidal(trapezoidOut, GetParam().input));
  ASSERT_EQ(sweepOut.size(), 1u);
  ASSERT_EQ(trapezoidOut.size(), 1u);
  EXPECT_TRUE(SamePoints(sweepOut[0], Marker));
  EXPECT_TRUE(SamePoints(trapezoidOut[0], Marker));
}

INSTANTIATE_TEST_SUITE_P(
    Contract, InvalidInput,
    ::testing::Values(InvalidCase{"EmptySet", {}}, InvalidCase{"EmptyContour", {{}}},
                      InvalidCase{"TwoPointContourBesideGoodOne", {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 6}}}},
                      InvalidCase{"GoodContourAfterTwoPointOne", {{{5, 5}, {6, 6}}, {{0, 0}, {1, 0}, {0, 1}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DelaunayClipShortcut, ClockwiseTriangleIsStoredReversed) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0, 0}, {0, 1}, {1, 0}}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(SamePoints(out[0], {{{1, 0}, {0, 1}, {0, 0}}}));
}

TEST(DelaunayClipShortcut, CollinearTriangleIsKeptReversedAndReportsSuccess) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0, 0}, {1, 1}, {2, 2}}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(SamePoints(out[0], {{{2, 2}, {1, 1}, {0, 0}}}));
}

TEST(DelaunayClipShortcut, CoordinatesAreNotRoundedToTheGrid) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0.000025, 0}, {1, 0}, {0, 1}}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][0].x, 0.000025);
}

TEST(DelaunayClipShortcut, ReplacesWhateverTheCallerPassed) {
  Triangles out(5, Marker);
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0, 0}, {1, 0}, {0, 1}}}));
  EXPECT_EQ(out.size(), 1u);
}

TEST(TriangleEmitter, OrientsEveryTriangleCounterClockwise) {
  Triangles out;
  kelp::TTriangleEmitter emitter(out);
  emitter.AddTriangle({0, 0}, {1, 0}, {0, 1});  // counter-clockwise: kept
  emitter.AddTriangle({0, 0}, {0, 1}, {1, 0});  // clockwise: reversed
  const double nan = std::numeric_limits<double>::quiet_NaN();
  emitter.AddTriangle({nan, 0}, {1, 0}, {0, 1});  // undefined: reversed
  ASSERT_TRUE(emitter.Finish());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(SamePoints(out[0], {{{0, 0}, {1, 0}, {0, 1}}}));
  EXPECT_TRUE(SamePoints(out[1], {{{1, 0}, {0, 1}, {0, 0}}}));
  EXPECT_TRUE(std::isnan(out[2][2].x));
  EXPECT_EQ(out[2][0].x, 0);
}

TEST(TriangleEmitter, FinishTrimsToTheCountAndFailsWhenNothingWasEmitted) {
  Triangles out(4, Marker);
  kelp::TTriangleEmitter empty(out);
  EXPECT_FALSE(empty.Finish());
  EXPECT_TRUE(out.empty());
  kelp::TTriangleEmitter one(out);
  one.AddTriangle({0, 0}, {1, 0}, {0, 1});
  EXPECT_GE(out.size(), 1u);
  EXPECT_TRUE(one.Finish());
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
