// The entry contract every triangulator shares: validation, the single
// triangle shortcut, the emission rule and the final size of the output.
#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/KelpTriangulationShared.hpp"
#include "tests/triangulation/shared/EveryTriangulator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace {

using Triangles = TKelpTriangulationTriangles;
using Polygons = TKelpTriangulationPolygons;
using kelp::triangulation_tests::TTriangulatorMode;

// Its coordinates appear in none of the inputs here, so finding it afterwards shows that the array
// was not written.
const TKelpTriangulationTriangle Marker{{{7, 7}, {8, 8}, {9, 9}}};

// Corner order counts, so a rotated triangle is different, and a NaN coordinate never matches.
bool SamePoints(const TKelpTriangulationTriangle& a, const TKelpTriangulationTriangle& b) {
  for (int i = 0; i < 3; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

struct InvalidCase {
  const char* name;
  Polygons input;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case by its name in
// failure messages.
void PrintTo(const InvalidCase& c, std::ostream* out) { *out << c.name; }

class InvalidInput : public ::testing::TestWithParam<std::tuple<InvalidCase, TTriangulatorMode>> {};

// Every triangulator refuses; the delaunay-clip triangulator empties the
// caller's array, the others leave it as passed.
TEST_P(InvalidInput, ReturnsFalseAndLeavesTheOutputAsTheTriangulatorSays) {
  const auto& [c, triangulator] = GetParam();
  Triangles out{Marker};
  EXPECT_FALSE(triangulator.Triangulate(out, 0, c.input));
  if (triangulator.entry->name == "delaunay-clip") {
    EXPECT_TRUE(out.empty());
  } else {
    // The size is asserted first because the next line reads out[0].
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(SamePoints(out[0], Marker));
  }
}

// Combine runs each invalid input on every triangulator mode. The bad contour comes both after and
// before a good one, so checking only the first or the last contour is not enough.
INSTANTIATE_TEST_SUITE_P(
    Contract, InvalidInput,
    ::testing::Combine(
        ::testing::Values(InvalidCase{"EmptySet", {}}, InvalidCase{"EmptyContour", {{}}},
                          InvalidCase{"TwoPointContourBesideGoodOne", {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 6}}}},
                          InvalidCase{"GoodContourAfterTwoPointOne", {{{5, 5}, {6, 6}}, {{0, 0}, {1, 0}, {0, 1}}}}),
        ::testing::ValuesIn(kelp::triangulation_tests::EveryTriangulatorMode())),
    [](const auto& info) {
      // GoogleTest needs unique names made of letters, digits and underscores, and TestName
      // replaces the dashes of the triangulator names.
      return std::string(std::get<0>(info.param).name) + "_" +
             kelp::triangulation_tests::TestName(std::get<1>(info.param));
    });

TEST(DelaunayClipShortcut, ClockwiseTriangleIsStoredReversed) {
  Triangles out;
  ASSERT_TRUE(TriangulateDelaunayClip(out, 0, {{{0, 0}, {0, 1}, {1, 0}}}));
  ASSERT_EQ(out.size(), 1u);
  // Twice the signed area is 0 * 0 - 1 * 1 = -1, so the corners are stored as c, b, a.
  EXPECT_TRUE(SamePoints(out[0], {{{1, 0}, {0, 1}, {0, 0}}}));
}

// The area is 1 * 2 - 1 * 2 = 0, which does not count as counter-clockwise, so the corners are
// reversed as for a clockwise triangle.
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
  // On a grid of 1/10000 this x would be a quarter of a step and round to 0. The triangle is
  // already counter-clockwise, so its first corner stays first.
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
  // Comparisons with a NaN area are false, so the triangle fails the counter-clockwise test and
  // its NaN corner moves from first to last.
  emitter.AddTriangle({nan, 0}, {1, 0}, {0, 1});  // undefined: reversed
  ASSERT_TRUE(emitter.Finish());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(SamePoints(out[0], {{{0, 0}, {1, 0}, {0, 1}}}));
  EXPECT_TRUE(SamePoints(out[1], {{{1, 0}, {0, 1}, {0, 0}}}));
  // SamePoints cannot be used here because NaN is unequal to itself.
  EXPECT_TRUE(std::isnan(out[2][2].x));
  EXPECT_EQ(out[2][0].x, 0);
}

TEST(TriangleEmitter, FinishTrimsToTheCountAndFailsWhenNothingWasEmitted) {
  Triangles out(4, Marker);
  kelp::TTriangleEmitter empty(out);
  // Finish cuts the array to the number of triangles emitted, here none, so the four markers the
  // caller passed are dropped as well.
  EXPECT_FALSE(empty.Finish());
  EXPECT_TRUE(out.empty());
  kelp::TTriangleEmitter one(out);
  one.AddTriangle({0, 0}, {1, 0}, {0, 1});
  // Before Finish the array may be longer than the number of triangles emitted, so only a lower
  // bound is checked; the exact size holds after it.
  EXPECT_GE(out.size(), 1u);
  EXPECT_TRUE(one.Finish());
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace
