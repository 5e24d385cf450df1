/*
 * Checks the binomial row and the curve sampler that takes it as its weights. Here n counts
 * control points, so row n belongs to a curve of degree n - 1 and row 3 is 1, 2, 1. A curve drawn
 * in s steps is expected as s + 1 samples at t = k / s, both ends included.
 */
#include "glyph/zv_bezier.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TBinomialCase {
  std::int32_t n;
  doubarray expected;
};

// Test names take no minus sign, so -2 becomes "RowMinus2".
std::string RowName(const TBinomialCase& c) {
  return c.n < 0 ? "RowMinus" + std::to_string(-c.n) : "Row" + std::to_string(c.n);
}

void PrintTo(const TBinomialCase& c, std::ostream* out) { *out << RowName(c); }

class BinomialCoefficients : public testing::TestWithParam<TBinomialCase> {};

TEST_P(BinomialCoefficients, AreTheRowOfPascalsTriangle) {
  EXPECT_EQ(Binomial_coefficients(GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, BinomialCoefficients,
                         testing::Values(TBinomialCase{0, {}}, TBinomialCase{1, {1}}, TBinomialCase{2, {1, 1}},
                                         TBinomialCase{3, {1, 2, 1}}, TBinomialCase{4, {1, 3, 3, 1}},
                                         TBinomialCase{7, {1, 6, 15, 20, 15, 6, 1}}, TBinomialCase{-2, {}}),
                         [](const auto& info) { return RowName(info.param); });

// At t = 0.2 the arch gives x = 2 * 0.8 * 0.2 * 10 + 0.04 * 20 = 4 and y = 0.32 * 20 = 6.4.
const doubarray ArchX{0, 10, 20};
const doubarray ArchY{0, 20, 0};
const doubarray ArchSamplesX{0, 4, 8, 12, 16, 20};
const doubarray ArchSamplesY{0, 6.4, 9.6, 9.6, 6.4, 0};

void ExpectSamples(const doubarray& actual, const doubarray& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-12) << "sample " << k;
}

TEST(BezierCurve, QuadraticArchAtFiveSteps) {
  doubarray x, y;
  Bezier_curve(3, ArchX, ArchY, Binomial_coefficients(3), 5, x, y);
  ExpectSamples(x, ArchSamplesX);
  ExpectSamples(y, ArchSamplesY);
  EXPECT_EQ(x.back(), 20);  // the last sample is pinned to the last control point
  EXPECT_EQ(y.back(), 0);
}

// Fails if the sampler clears or overwrites an output before it has finished reading the inputs.
TEST(BezierCurve, OutputsMayBeTheInputs) {
  doubarray x = ArchX, y = ArchY;
  Bezier_curve(3, x, y, Binomial_coefficients(3), 5, x, y);
  ExpectSamples(x, ArchSamplesX);
  ExpectSamples(y, ArchSamplesY);
}

// At t = 0.5 the weights are 1, 3, 3, 1 over 8, so x = (90 + 180 + 90) / 8 = 45 and y = 22.5.
TEST(BezierCurve, CubicPassesItsEndsAndBernsteinMidpoint) {
  const doubarray xs{0, 30, 60, 90}, ys{0, 90, -30, 0};
  doubarray x, y;
  Bezier_curve(4, xs, ys, Binomial_coefficients(4), 2, x, y);
  ExpectSamples(x, {0, 45, 90});
  ExpectSamples(y, {0, (0 + 3 * 90 + 3 * -30 + 0) / 8.0, 0});
}

TEST(BezierCurve, ArgumentsOutsideTheContractGiveNoSamples) {
  const doubarray coef = Binomial_coefficients(3);
  struct TCase {
    const char* what;
    std::int32_t n;
    doubarray xs;
    std::int32_t steps;
  };
  const TCase cases[] = {{"no steps", 3, ArchX, 0},
                         {"negative steps", 3, ArchX, -4},
                         {"negative n", -1, ArchX, 5},
                         {"fewer values than n", 3, {0, 10}, 5}};
  for (const TCase& c : cases) {
    // Filled beforehand, so that the test tells emptied outputs from outputs left untouched.
    doubarray x{1, 2}, y{3};
    Bezier_curve(c.n, c.xs, ArchY, coef, c.steps, x, y);
    EXPECT_TRUE(x.empty()) << c.what;
    EXPECT_TRUE(y.empty()) << c.what;
  }
}

}  // namespace
