// The geometry the triangulators share: the answers each of its predicates
// gives on the cases that tell them apart.
#include "triangulation/kernel/FillRule.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace kelp;

struct TP {
  double x;
  double y;
};

// The border cases below, such as 0.9e-12 and 1.1e-12, are written for this value and must change
// with it.
constexpr double Tolerance = 1e-12;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// 1 - 2^-60 is a long double but rounds to 1 as a double: only the extended
// evaluation sees this nearly collinear turn.
TEST(TwiceArea, ExtendedPrecisionSeesTurnsThatDoublesRoundAway) {
  // All the coordinates are exact doubles, so only the product (1 + e)(1 - e) can round. The exact
  // result is -2^-60, which needs a long double of at least 60 significant bits to show as a
  // clockwise turn.
  const double e = std::ldexp(1.0, -30);
  const TP a{0, 0}, b{1 + e, 1}, c{1, 1 - e};
  EXPECT_EQ(TwiceArea(a, b, c), 0.0);
  EXPECT_LT(TwiceArea<long double>(a, b, c), 0.0L);
}

TEST(TwiceArea, EveryFormulaGivesTheSameExactAreaOnSmallIntegers) {
  const TP p{1, 2}, q{7, 3}, r{2, 9};
  // 6 * 7 - 1 * 1 = 41. Small integers make every product and sum exact, so the formulas can be
  // compared with == although they round differently elsewhere.
  const double twiceArea = (7 - 1) * (9 - 2) - (3 - 2) * (2 - 1);
  EXPECT_EQ(TwiceArea(p, q, r), twiceArea);
  EXPECT_EQ(TwiceArea(q, r, p), twiceArea);
  EXPECT_EQ(ShoelaceTwiceArea(p, q, r), twiceArea);
  EXPECT_EQ(ShoelaceTerm(p, q) + ShoelaceTerm(q, r) + ShoelaceTerm(r, p), twiceArea);
  EXPECT_EQ(MinusTwiceSignedArea(p, q, r), -twiceArea);
  // Swapping two corners reverses the turn and flips the sign, while the rotation q, r, p above
  // keeps it.
  EXPECT_EQ(TwiceArea(p, r, q), -twiceArea);
}

struct TApproxCase {
  double a, b;
  bool equal;
};

TEST(ApproxEqual, RelativeAboveOneAbsoluteBelowNeverForNaN) {
  // At 1e6 the allowed gap grows to 1e-12 * 1e6 = 1e-6, so 0.9e-6 passes and 2e-6 fails. Near zero
  // the gap stays 1e-12, which makes 1e-20 and -1e-20 equal despite their signs. An infinity is
  // not even equal to itself.
  const std::vector<TApproxCase> cases{
      {1e6, 1e6 * (1 + 0.9e-12), true},  {1e6, 1e6 * (1 + 2e-12), false}, {0, 0.9e-12, true},
      {0, 1.1e-12, false},              {1e-20, -1e-20, true},            {-0.0, 0.0, true},
      {NaN, NaN, false},                {NaN, 1, false},                   {Inf, Inf, false},
  };
  for (const TApproxCase& c : cases) {
    EXPECT_EQ(ApproxEqual(c.a, c.b, Tolerance), c.equal) << c.a << " vs " << c.b;
    // The swapped call catches a scale taken from only one of the two operands.
    EXPECT_EQ(ApproxEqual(c.b, c.a, Tolerance), c.equal) << c.b << " vs " << c.a;
  }
}

TEST(SamePlace, ExactSamePlaceIsCoordinateEqualityAndTolerantOneIsNot) {
  // A bitwise comparison would get this line and the next wrong: 0.0 and -0.0 differ in their bits
  // but compare equal, and a NaN differs from itself.
  EXPECT_TRUE(SamePlace(TP{0.0, 1}, TP{-0.0, 1}));
  EXPECT_FALSE(SamePlace(TP{NaN, 1}, TP{NaN, 1}));
  EXPECT_FALSE(SamePlace(TP{1, 1}, TP{1 + 1e-15, 1}));
  EXPECT_TRUE(ApproxSamePlace(TP{1, 1}, TP{1 + 1e-15, 1}, Tolerance));
  EXPECT_FALSE(ApproxSamePlace(TP{1, 1}, TP{1, 1 + 1e-9}, Tolerance));
}

TEST(AllFinite, PointsAndContoursWithAnyNonFiniteCoordinate) {
  // Both values are finite, but their difference overflows to infinity, so a check that combines
  // coordinates before testing them could fail here.
  EXPECT_TRUE(AllFinite(std::vector<TP>{{0, 0}, {1e308, -1e308}}));
  EXPECT_FALSE(AllFinite(std::vector<TP>{{0, 0}, {Inf, 0}}));
  EXPECT_FALSE(AllFinite(std::vector<TP>{{0, NaN}}));
  // A contour without points has nothing non-finite in it and counts as finite.
  EXPECT_TRUE(AllFinite(std::vector<std::vector<TP>>{{{0, 0}}, {}}));
  EXPECT_FALSE(AllFinite(std::vector<std::vector<TP>>{{{0, 0}}, {{1, -Inf}}}));
}

struct TCrossingCase {
  const char* name;
  TP a, b, c, d;
  std::optional<TP> closed;  // the crossing point; the same for either ends and placement here
};

TEST(InteriorCrossing, OnlyProperCrossingsAwayFromTheEnds) {
  // The hair case crosses at 1e-13 of a length of 2, which is 5e-14 of the way along and below
  // Tolerance. In the "apart" case the lines meet at (1.5, 1.5), beyond the ends of both segments.
  const std::vector<TCrossingCase> cases{
      {"cross", {0, 0}, {2, 2}, {0, 2}, {2, 0}, TP{1, 1}},
      {"crossing a hair inside an end", {0, 0}, {2, 0}, {1e-13, -1}, {1e-13, 1}, std::nullopt},
      {"T-junction", {0, 0}, {2, 0}, {1, 0}, {1, 2}, std::nullopt},
      {"shared end", {0, 0}, {2, 0}, {2, 0}, {2, 2}, std::nullopt},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, std::nullopt},
      {"collinear overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, std::nullopt},
      {"apart", {0, 0}, {1, 1}, {3, 0}, {2, 1}, std::nullopt},
      {"NaN", {0, 0}, {2, 2}, {0, 2}, {NaN, 0}, std::nullopt},
  };
  for (const TCrossingCase& c : cases) {
    // Each case runs under all four combinations of ends and placement and must give the same
    // answer in each.
    for (TSegmentEnds ends : {TSegmentEnds::Closed, TSegmentEnds::Open})
      for (TPointAlong along : {TPointAlong::Blend, TPointAlong::Step}) {
        const auto found = InteriorCrossing(c.a, c.b, c.c, c.d, Tolerance, ends, along);
        // The assertion also guards the reads below: once it holds, a found point means that
        // c.closed has a value too.
        ASSERT_EQ(found.has_value(), c.closed.has_value()) << c.name;
        if (found) {
          // Exact equality works because the only crossing has t = 0.5, and both 0 * 0.5 + 0.5 * 2
          // and 0 + 0.5 * 2 are exactly 1.
          EXPECT_EQ(found->x, c.closed->x) << c.name;
          EXPECT_EQ(found->y, c.closed->y) << c.name;
        }
      }
  }
}

// The crossing point is placed as the caller's triangulator places it.
TEST(InteriorCrossing, PlacementFollowsTheChosenFormula) {
  // Decimal fractions like these are mostly inexact in binary, so the two placements can differ in
  // their last bits.
  const TP a{0.1, 0.7}, b{10.3, 3.9}, c{0.2, 5.3}, d{9.7, -2.1};
  const auto blend = InteriorCrossing(a, b, c, d, Tolerance, TSegmentEnds::Closed, TPointAlong::Blend);
  const auto step = InteriorCrossing(a, b, c, d, Tolerance, TSegmentEnds::Closed, TPointAlong::Step);
  ASSERT_TRUE(blend && step);
  const double den = (d.y - c.y) * (b.x - a.x) - (b.y - a.y) * (d.x - c.x);
  // The parameter along a-b, about 0.42 here. The results are compared exactly, so regrouping this
  // arithmetic could change the last bit and fail the test.
  const double t = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / den;
  EXPECT_EQ(blend->x, a.x * (1 - t) + t * b.x);
  EXPECT_EQ(step->x, a.x + t * (b.x - a.x));
}

// One rule and winding with two expected answers, one for each reading of codes outside the named
// rules. For the named rules both answers agree.
struct TFillCase {
  TFillRule rule;
  int winding;
  bool evenOddFallback;
  bool atLeastTwoFallback;
};

TEST(IsFilled, EveryRuleAndBothReadingsOfOtherCodes) {
  // Code 7 separates the readings: winding 1 is odd but below two, and winding -2 is even but two
  // in magnitude. The negative odd winding matters because -1 % 2 is -1 in C++, which a parity
  // test against 1 would miss.
  const std::vector<TFillCase> cases{
      {FillEvenOdd, 0, false, false},  {FillEvenOdd, -1, true, true},   {FillEvenOdd, 2, false, false},
      {FillNonZero, 0, false, false},  {FillNonZero, -2, true, true},   {FillPositive, 1, true, true},
      {FillPositive, -1, false, false}, {FillNegative, -3, true, true}, {FillNegative, 2, false, false},
      {7, 1, true, false},             {7, -2, false, true},            {255, 3, true, true},
      {4, 0, false, false},
  };
  for (const TFillCase& c : cases) {
    EXPECT_EQ(IsFilled(c.rule, c.winding, TOtherFillCodes::EvenOdd), c.evenOddFallback)
        << "rule " << int(c.rule) << ", winding " << c.winding;
    EXPECT_EQ(IsFilled(c.rule, c.winding, TOtherFillCodes::WindingAtLeastTwo), c.atLeastTwoFallback)
        << "rule " << int(c.rule) << ", winding " << c.winding;
  }
}

}  // namespace
