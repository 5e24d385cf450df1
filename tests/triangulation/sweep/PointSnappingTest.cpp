// The merge of near-coincident points before the sweep: tangled runs of a
// coordinate snap to one value, runs whose ends are ApproxEqual stay bit for
// bit, and crossing heights never chain two classes of heights.
#include "triangulation/sweep/PointSnapping.hpp"
#include "triangulation/sweep/SweepState.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using kelp::sweep::SnapNearPoints;
using kelp::sweep::TScanlineSet;
using Polygons = TKelpTriangulationPolygons;

// Heights 3.4e-11 apart at 57 (the tolerance there is 5.7e-11): each
// neighbour ApproxEqual, the outer two not.
constexpr double Low = 57.349258988874929, Middle = 57.349258988909654, High = 57.349258988943191;

TEST(SnapNearPoints, SnapsAChainedRunToItsMedianAndOnlyThatAxis) {
  const Polygons input{{{0, Low}, {10, High}, {20, Middle}, {5, 80}}};
  const kelp::sweep::TSnappedInput snapped = SnapNearPoints(input);
  ASSERT_TRUE(snapped.contours.has_value());
  const Polygons expected{{{0, Middle}, {10, Middle}, {20, Middle}, {5, 80}}};
  ASSERT_EQ(snapped.contours->size(), 1u);
  for (std::size_t i = 0; i < expected[0].size(); ++i) {
    EXPECT_EQ((*snapped.contours)[0][i].x, expected[0][i].x) << i;
    EXPECT_EQ((*snapped.contours)[0][i].y, expected[0][i].y) << i;
  }
  EXPECT_TRUE(snapped.heights.empty());  // heights moved: the scanlines order their own
}

TEST(SnapNearPoints, LeavesRunsWhoseEndsAreApproxEqualBitForBit) {
  // As a glyph's flattened curve leaves them: values an ulp apart.
  const double y = -14.239999999999998, yUlp = std::nextafter(y, 0.0);
  const double x = 225.12, xUlp = std::nextafter(x, 1000.0);
  const Polygons input{{{x, y}, {122.8, yUlp}, {xUlp, 48.9}, {0, 0}}};
  const kelp::sweep::TSnappedInput snapped = SnapNearPoints(input);
  EXPECT_FALSE(snapped.contours.has_value());
  EXPECT_EQ(snapped.heights, (std::vector<double>{y, yUlp, 0, 48.9}));
}

TEST(SnapNearPoints, SnapsChainedXWhereHeightsAreApart) {
  const Polygons input{{{Low, 0}, {5, 10}, {High, 20}, {Middle, 30}}};
  const kelp::sweep::TSnappedInput snapped = SnapNearPoints(input);
  ASSERT_TRUE(snapped.contours.has_value());
  EXPECT_EQ((*snapped.contours)[0][0].x, Middle);
  EXPECT_EQ((*snapped.contours)[0][2].x, Middle);
  EXPECT_EQ((*snapped.contours)[0][3].x, Middle);
  EXPECT_EQ((*snapped.contours)[0][1].x, 5);
  EXPECT_EQ(snapped.heights, (std::vector<double>{0, 10, 20, 30}));
}

TEST(SnapNearPoints, GivesNoHeightsWhenBothZerosOccur) {
  // The scanline set keeps the zero it is given first; a sorted copy cannot tell.
  const Polygons input{{{0, 0.0}, {1, 1}, {2, -0.0}}};
  const kelp::sweep::TSnappedInput snapped = SnapNearPoints(input);
  EXPECT_FALSE(snapped.contours.has_value());
  EXPECT_TRUE(snapped.heights.empty());
}

TEST(SnapNearPoints, LeavesNonFiniteCoordinatesOut) {
  const Polygons input{{{NAN, Low}, {1, High}, {2, Middle}, {INFINITY, 5}}};
  const kelp::sweep::TSnappedInput snapped = SnapNearPoints(input);
  ASSERT_TRUE(snapped.contours.has_value());
  EXPECT_TRUE(std::isnan((*snapped.contours)[0][0].x));
  EXPECT_EQ((*snapped.contours)[0][3].x, INFINITY);
  EXPECT_EQ((*snapped.contours)[0][0].y, Middle);
}

struct TCrossingCase {
  const char* name;
  std::vector<double> known;
  double crossing;
  double expected;
};

void PrintTo(const TCrossingCase& c, std::ostream* out) { *out << c.name; }

class AddCrossingHeight : public testing::TestWithParam<TCrossingCase> {};

TEST_P(AddCrossingHeight, KeepsEveryChainOfHeightsApproxEqualAtItsEnds) {
  TScanlineSet scanlines;
  for (const double h : GetParam().known) scanlines.AddScanline(h);
  EXPECT_EQ(scanlines.AddCrossingHeight(GetParam().crossing), GetParam().expected);
  const std::vector<double>& heights = scanlines.Heights();
  for (std::size_t i = 0; i < heights.size(); ++i) {
    std::size_t end = i + 1;
    while (end < heights.size() && kelp::sweep::ApproxEqual(heights[end - 1], heights[end])) ++end;
    EXPECT_TRUE(kelp::sweep::ApproxEqual(heights[i], heights[end - 1])) << heights[i] << " " << heights[end - 1];
    i = end - 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Heights, AddCrossingHeight,
    testing::Values(TCrossingCase{"FarFromEveryHeight", {0, 10}, 5, 5},
                    TCrossingCase{"OnAKnownHeight", {0, Low, 10}, Low, Low},
                    TCrossingCase{"ARoundingFromOneHeight", {0, Low, 10}, Middle, Middle},
                    TCrossingCase{"ChainingTwoHeightsTakesTheNearer", {0, Low, High, 10}, Middle + 1e-12, High},
                    TCrossingCase{"ChainingTwoHeightsBelowTakesTheNearer", {0, Low, High, 10}, Middle - 1e-12, Low},
                    TCrossingCase{"ExtendingAChainPastItsReach", {0, Low, Middle, 10}, High, Middle}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
