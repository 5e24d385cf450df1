// The exact predicates against integer arithmetic wide enough to be exact,
// on configurations within a few units of degenerate, where a rounded
// evaluation or a loose filter would give the wrong sign.
#include "triangulation/kernel/ExactPredicates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace kelp;
using TWide = __int128;

struct TIntPoint {
  std::int64_t x;
  std::int64_t y;
};

int Sign(TWide value) { return (value > 0) - (value < 0); }

int WideOrientation(TIntPoint a, TIntPoint b, TIntPoint c) {
  return Sign(TWide(b.x - a.x) * (c.y - a.y) - TWide(b.y - a.y) * (c.x - a.x));
}

// Positive when d is inside the circle of counter-clockwise a, b, c; the
// terms stay below 2^127 for coordinates below 2^29.
int WideCircle(TIntPoint a, TIntPoint b, TIntPoint c, TIntPoint d) {
  const TWide adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
  const TWide det = (adx * adx + ady * ady) * (bdx * cdy - bdy * cdx) + (bdx * bdx + bdy * bdy) * (cdx * ady - cdy * adx) +
                    (cdx * cdx + cdy * cdy) * (adx * bdy - ady * bdx);
  return WideOrientation(a, b, c) * Sign(det);
}

// A point of the circle, rounded to the grid, then moved by `offset` units
// along the radius: inside, on or outside by a few units at most.
TIntPoint OnCircle(double cx, double cy, double radius, double angle, double offset) {
  return {std::llround(cx + (radius + offset) * std::cos(angle)), std::llround(cy + (radius + offset) * std::sin(angle))};
}

int Circle(TIntPoint a, TIntPoint b, TIntPoint c, TIntPoint d) {
  auto v = [](std::int64_t k) { return static_cast<double>(k); };
  return InCircleSign(v(a.x), v(a.y), v(b.x), v(b.y), v(c.x), v(c.y), v(d.x), v(d.y));
}

TEST(InCircleSign, MatchesWideIntegersOnNearlyCocircularPoints) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::uniform_int_distribution<int> exponent(4, 27);
  std::uniform_int_distribution<int> offset(-8, 8);
  int inside = 0, outside = 0, on = 0;
  for (int k = 0; k < 200000; ++k) {
    const double radius = std::ldexp(1.0, exponent(random));
    const double cx = std::ldexp(1.0, 28) - 2 * radius, cy = -std::ldexp(1.0, 27);
    const TIntPoint a = OnCircle(cx, cy, radius, angle(random), 0), b = OnCircle(cx, cy, radius, angle(random), 0),
                    c = OnCircle(cx, cy, radius, angle(random), 0);
    const TIntPoint d = OnCircle(cx, cy, radius, angle(random), offset(random) * std::ldexp(1.0, -exponent(random) / 4));
    const int expected = WideCircle(a, b, c, d);
    ASSERT_EQ(Circle(a, b, c, d), expected) << "k=" << k;
    inside += expected > 0, outside += expected < 0, on += expected == 0;
  }
  // The cases reach both sides and the circle itself.
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(on, 100);
}

// Every lattice point of the circle x^2 + y^2 = r^2 for r = 5^2 * 13 * 17 *
// 29, which has hundreds: four of them are exactly cocircular, however far
// the circle is moved, while a double evaluation sees rounding noise.
std::vector<TIntPoint> LatticeCircle(std::int64_t r) {
  std::vector<TIntPoint> points;
  for (std::int64_t x = -r; x <= r; ++x) {
    const std::int64_t yy = r * r - x * x;
    const auto y = static_cast<std::int64_t>(std::llround(std::sqrt(static_cast<double>(yy))));
    if (y * y != yy) continue;
    points.push_back({x, y});
    if (y != 0) points.push_back({x, -y});
  }
  return points;
}

// Four points for a circle test, the k-th of a run: every fourth four of
// the lattice circle (exactly cocircular), the others on a circle of a
// power-of-two radius with the last a few small steps off it.
class TCirclePoints {
 public:
  TCirclePoints() : lattice_(LatticeCircle(25 * 13 * 17 * 29)), pick_(0, lattice_.size() - 1) {}

  std::array<TIntPoint, 4> Next(std::mt19937_64& random, int k) {
    if (k % 4 == 3) return {Lattice(random), Lattice(random), Lattice(random), Lattice(random)};
    const double radius = std::ldexp(1.0, radiusExponent_(random));
    const TIntPoint a = OnCircle(0, 0, radius, angle_(random), 0), b = OnCircle(0, 0, radius, angle_(random), 0),
                    c = OnCircle(0, 0, radius, angle_(random), 0);
    return {a, b, c,
            OnCircle(0, 0, radius, angle_(random), offset_(random) * std::ldexp(1.0, -radiusExponent_(random) / 4))};
  }

 private:
  TIntPoint Lattice(std::mt19937_64& random) { return lattice_[pick_(random)]; }

  std::vector<TIntPoint> lattice_;
  std::uniform_int_distribution<std::size_t> pick_;
  std::uniform_real_distribution<double> angle_{0, 6.283185307179586};
  std::uniform_int_distribution<int> radiusExponent_{4, 27};
  std::uniform_int_distribution<int> offset_{-8, 8};
};

TEST(InCircleSign, ExactlyCocircularLatticePointsAreOnTheCircle) {
  const std::int64_t r = 25 * 13 * 17 * 29;
  const std::vector<TIntPoint> circle = LatticeCircle(r);
  ASSERT_GT(circle.size(), 100u);
  std::mt19937_64 random(3);
  std::uniform_int_distribution<std::size_t> pick(0, circle.size() - 1);
  const std::int64_t moveX = (std::int64_t{1} << 28) - 2 * r, moveY = -(std::int64_t{1} << 27);
  auto moved = [&](TIntPoint p, std::int64_t nudge) { return TIntPoint{p.x + moveX + nudge, p.y + moveY}; };
  int nudgedInside = 0;
  for (int k = 0; k < 20000; ++k) {
    const TIntPoint a = moved(circle[pick(random)], 0), b = moved(circle[pick(random)], 0),
                    c = moved(circle[pick(random)], 0), d = circle[pick(random)];
    if (WideOrientation(a, b, c) == 0) continue;
    ASSERT_EQ(Circle(a, b, c, moved(d, 0)), 0) << "k=" << k;
    for (const std::int64_t nudge : {-1, 1}) {
      const int expected = WideCircle(a, b, c, moved(d, nudge));
      ASSERT_EQ(Circle(a, b, c, moved(d, nudge)), expected) << "k=" << k << " nudge " << nudge;
      nudgedInside += expected > 0;
    }
  }
  EXPECT_GT(nudgedInside, 1000);
}

// Nearly cocircular points, their answer known from wide integers, moved
// by up to 2^50 and scaled by a power of two: both are exact in doubles and
// keep the answer, but take the coordinates far past 2^29, up to 2^80,
// where 128-bit integers no longer apply and a long double loses the
// products' low bits; what the double filter leaves, the error-free
// expansion decides. Also exactly cocircular ones (the lattice circle, 0).
TEST(InCircleSign, ScaledAndMovedFarUpKeepsTheAnswer) {
  std::mt19937_64 random(17);
  std::uniform_int_distribution<int> scaleExponent(1, 30);
  std::uniform_int_distribution<std::int64_t> move(-(std::int64_t{1} << 50), std::int64_t{1} << 50);
  TCirclePoints points;
  int inside = 0, outside = 0, on = 0;
  for (int k = 0; k < 100000; ++k) {
    const auto [a, b, c, d] = points.Next(random, k);
    if (WideOrientation(a, b, c) == 0) continue;
    const int expected = WideCircle(a, b, c, d);
    const double scale = std::ldexp(1.0, scaleExponent(random));
    const std::int64_t moveX = move(random), moveY = move(random);
    auto far = [&](std::int64_t coordinate, std::int64_t by) { return static_cast<double>(coordinate + by) * scale; };
    ASSERT_EQ(InCircleSign(far(a.x, moveX), far(a.y, moveY), far(b.x, moveX), far(b.y, moveY), far(c.x, moveX),
                           far(c.y, moveY), far(d.x, moveX), far(d.y, moveY)),
              expected)
        << "k=" << k;
    inside += expected > 0, outside += expected < 0, on += expected == 0;
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(on, 1000);
}

TEST(InCircleSign, EitherOrientationOfTheCircleGivesTheSameAnswer) {
  const TIntPoint a{0, 0}, b{1000, 0}, c{0, 1000}, inside{500, 500}, outside{1001, 1001}, on{1000, 1000};
  for (const auto& [d, expected] : {std::pair{inside, 1}, std::pair{outside, -1}, std::pair{on, 0}}) {
    EXPECT_EQ(Circle(a, b, c, d), expected);
    EXPECT_EQ(Circle(a, c, b, d), expected);
  }
  EXPECT_EQ(Circle(a, b, {2000, 0}, {1, 1}), 0) << "collinear a, b, c";
}

TEST(InCircleSign, NonFiniteInputGivesAnAnswerWithoutFault) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const double bad : {nan, inf, -inf, 1e300}) {
    const int sign = InCircleSign(0, 0, 1, 0, 0, 1, bad, 0.5);
    EXPECT_TRUE(sign >= -1 && sign <= 1);
  }
}

// The filtered test against the plain one on grid points: nearly and
// exactly cocircular, moved and scaled by powers of two up to the filter's
// limit, where its double evaluation rounds most. A wrong sign or a bound
// too tight shows as a different answer; the filter must settle most of
// them, or it would only hand them on.
TEST(InCircleSign, FilteredOnGridPointsGivesTheSameAnswers) {
  std::mt19937_64 random(23);
  std::uniform_int_distribution<int> scaleExponent(0, 33);
  std::uniform_int_distribution<std::int64_t> move(-(std::int64_t{1} << 28), std::int64_t{1} << 28);
  TCirclePoints points;
  int settled = 0, inside = 0, outside = 0, on = 0;
  for (int k = 0; k < 200000; ++k) {
    auto [a, b, c, d] = points.Next(random, k);
    if (k % 4 == 3) d.x += k % 3 - 1;  // a lattice point a unit off the circle, or on it
    const double scale = std::ldexp(1.0, scaleExponent(random));
    const std::int64_t moveX = move(random), moveY = move(random);
    auto far = [&](std::int64_t coordinate, std::int64_t by) { return static_cast<double>(coordinate + by) * scale; };
    const double ax = far(a.x, moveX), ay = far(a.y, moveY), bx = far(b.x, moveX), by = far(b.y, moveY),
                 cx = far(c.x, moveX), cy = far(c.y, moveY), dx = far(d.x, moveX), dy = far(d.y, moveY);
    for (const double v : {ax, ay, bx, by, cx, cy, dx, dy}) ASSERT_LE(std::fabs(v), IntegralCircleLimit);
    const int expected = WideOrientation(a, b, c) == 0 ? 0 : WideCircle(a, b, c, d);
    const TCircleFilter filter = IntegralCircleFilter(ax, ay, bx, by, cx, cy);
    ASSERT_EQ(InCircleSign(filter, ax, ay, bx, by, cx, cy, dx, dy), expected) << "k=" << k;
    // The same circle with its corners the other way round.
    ASSERT_EQ(InCircleSign(IntegralCircleFilter(ax, ay, cx, cy, bx, by), ax, ay, cx, cy, bx, by, dx, dy), expected)
        << "k=" << k;
    if (filter.settles) {
      const double x = dx - ax, y = dy - ay, lift = x * x + y * y;
      const double det = (filter.alpha * x + filter.beta * y) + filter.gamma * lift;
      settled += std::fabs(det) > filter.linearBound * (std::fabs(x) + std::fabs(y)) + filter.squareBound * lift;
    }
    inside += expected > 0, outside += expected < 0, on += expected == 0;
  }
  EXPECT_GT(inside, 1000);
  EXPECT_GT(outside, 1000);
  EXPECT_GT(on, 1000);
  EXPECT_GT(settled, 100000);
}

TEST(ExactOrientationSign, MatchesWideIntegersOnNearlyCollinearPoints) {
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::int64_t> coordinate(-(std::int64_t{1} << 50), std::int64_t{1} << 50);
  std::uniform_int_distribution<std::int64_t> nudge(-3, 3);
  for (int k = 0; k < 200000; ++k) {
    const TIntPoint a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
    // A point on the line ab (a multiple of its direction over a small
    // integer), moved by a few units.
    const std::int64_t q = 1 + k % 7;
    const TIntPoint c{a.x + (b.x - a.x) / q * 3 + nudge(random), a.y + (b.y - a.y) / q * 3 + nudge(random)};
    auto v = [](std::int64_t i) { return static_cast<double>(i); };
    ASSERT_EQ(ExactOrientationSign(v(a.x), v(a.y), v(b.x), v(b.y), v(c.x), v(c.y)), WideOrientation(a, b, c))
        << "k=" << k;
    // Scaling by a power of two is exact and keeps the sign, while the
    // products stay clear of underflow and overflow.
    for (const double s : {std::ldexp(1.0, -400), std::ldexp(1.0, 400)})
      ASSERT_EQ(ExactOrientationSign(s * v(a.x), s * v(a.y), s * v(b.x), s * v(b.y), s * v(c.x), s * v(c.y)),
                WideOrientation(a, b, c))
          << "k=" << k << " scale " << s;
  }
}

}  // namespace
