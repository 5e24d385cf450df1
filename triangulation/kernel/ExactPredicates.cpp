#include "triangulation/kernel/ExactPredicates.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace kelp {
namespace {

// A value held exactly as a sum of non-overlapping doubles, smallest first.
template <std::size_t Capacity>
struct TExpansion {
  std::array<double, Capacity> terms{};
  std::size_t size = 0;

  // Adds b exactly: b carried through every term by an error-free sum, zero
  // terms dropped.
  void Add(double b) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const double sum = terms[i] + b;
      const double bVirtual = sum - terms[i];
      const double error = (terms[i] - (sum - bVirtual)) + (b - bVirtual);
      if (error != 0.0) terms[kept++] = error;
      b = sum;
    }
    if (b != 0.0 && kept < Capacity) terms[kept++] = b;
    size = kept;
  }

  int Sign() const {
    if (size == 0) return 0;
    const double top = terms[size - 1];
    return (top > 0.0) - (top < 0.0);
  }
};

// x = hi + lo exactly.
struct TTwoTerms {
  double hi;
  double lo;
};

TTwoTerms TwoDiff(double a, double b) {
  const double diff = a - b;
  const double bVirtual = a - diff;
  const double aVirtual = diff + bVirtual;
  return {diff, (a - aVirtual) + (bVirtual - b)};
}

TTwoTerms TwoProduct(double a, double b) {
  const double product = a * b;
  return {product, std::fma(a, b, -product)};
}

}  // namespace

// (bx - ax)(cy - ay) - (by - ay)(cx - ax) with every difference and product
// expanded exactly.
int ExpandedOrientationSign(double ax, double ay, double bx, double by, double cx, double cy) {
  const TTwoTerms dx1 = TwoDiff(bx, ax);
  const TTwoTerms dy2 = TwoDiff(cy, ay);
  const TTwoTerms dy1 = TwoDiff(by, ay);
  const TTwoTerms dx2 = TwoDiff(cx, ax);
  TExpansion<16> sum;
  const double left[2] = {dx1.hi, dx1.lo};
  const double leftFactor[2] = {dy2.hi, dy2.lo};
  const double right[2] = {dy1.hi, dy1.lo};
  const double rightFactor[2] = {dx2.hi, dx2.lo};
  for (double l : left)
    for (double f : leftFactor) {
      const TTwoTerms p = TwoProduct(l, f);
      sum.Add(p.hi);
      sum.Add(p.lo);
    }
  for (double r : right)
    for (double f : rightFactor) {
      const TTwoTerms p = TwoProduct(r, f);
      sum.Add(-p.hi);
      sum.Add(-p.lo);
    }
  return sum.Sign();
}

namespace {

// Integral values small enough that every term of the circle determinant
// fits a 128-bit integer.
constexpr double SmallIntegerLimit = 536870912.0;  // 2^29

bool AllSmallIntegers(std::initializer_list<double> values) {
  for (double v : values)
    if (!(std::fabs(v) < SmallIntegerLimit) || v != std::nearbyint(v)) return false;
  return true;
}

TTwoTerms TwoSum(double a, double b) {
  const double sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  return {sum, (a - aVirtual) + (b - bVirtual)};
}

// e + f, exactly (an error-free sum at every step, zero terms dropped):
// the terms of both merged by magnitude, then summed in that order. At most |e| + |f| terms whatever the values, so NaN or
// infinite terms stay within capacity.
template <std::size_t Capacity, std::size_t A, std::size_t B>
TExpansion<Capacity> Sum(const TExpansion<A>& e, const TExpansion<B>& f) {
  static_assert(Capacity >= A + B);
  TExpansion<Capacity> h;
  if (e.size + f.size == 0) return h;
  std::array<double, A + B> merged{};
  std::size_t i = 0, j = 0, k = 0;
  while (i < e.size && j < f.size)
    merged[k++] = std::fabs(f.terms[j]) > std::fabs(e.terms[i]) ? e.terms[i++] : f.terms[j++];
  while (i < e.size) merged[k++] = e.terms[i++];
  while (j < f.size) merged[k++] = f.terms[j++];
  double q = merged[0];
  for (std::size_t m = 1; m < k; ++m) {
    const TTwoTerms step = TwoSum(q, merged[m]);
    if (step.lo != 0.0) h.terms[h.size++] = step.lo;
    q = step.hi;
  }
  if (q != 0.0 || h.size == 0) h.terms[h.size++] = q;
  return h;
}

// e × b, exactly: each term's error-free product carried through the sum,
// zero terms dropped.
template <std::size_t A>
TExpansion<2 * A> Scale(const TExpansion<A>& e, double b) {
  TExpansion<2 * A> h;
  if (e.size == 0) return h;
  const TTwoTerms first = TwoProduct(e.terms[0], b);
  if (first.lo != 0.0) h.terms[h.size++] = first.lo;
  double q = first.hi;
  for (std::size_t i = 1; i < e.size; ++i) {
    const TTwoTerms product = TwoProduct(e.terms[i], b);
    const TTwoTerms sum = TwoSum(q, product.lo);
    if (sum.lo != 0.0) h.terms[h.size++] = sum.lo;
    const TTwoTerms carry = TwoSum(product.hi, sum.hi);
    if (carry.lo != 0.0) h.terms[h.size++] = carry.lo;
    q = carry.hi;
  }
  if (q != 0.0 || h.size == 0) h.terms[h.size++] = q;
  return h;
}

// e × f, exactly: the sum of e scaled by each term of f.
template <std::size_t A, std::size_t B>
TExpansion<2 * A * B> Product(const TExpansion<A>& e, const TExpansion<B>& f) {
  TExpansion<2 * A * B> product;
  for (std::size_t j = 0; j < f.size; ++j) {
    const TExpansion<2 * A> part = Scale(e, f.terms[j]);
    // The partial sum so far has at most 2A j terms, the capacity of the
    // sum taken here is the whole product's.
    const TExpansion<2 * A * B + 2 * A> next = Sum<2 * A * B + 2 * A>(product, part);
    product.size = std::min(next.size, product.terms.size());
    std::copy_n(next.terms.begin(), product.size, product.terms.begin());
  }
  return product;
}

template <std::size_t A>
TExpansion<A> Negated(TExpansion<A> e) {
  for (std::size_t i = 0; i < e.size; ++i) e.terms[i] = -e.terms[i];
  return e;
}

TExpansion<2> Difference(double a, double b) {
  const TTwoTerms d = TwoDiff(a, b);
  TExpansion<2> e;
  if (d.lo != 0.0) e.terms[e.size++] = d.lo;
  if (d.hi != 0.0 || e.size == 0) e.terms[e.size++] = d.hi;
  return e;
}

// The sign of the lifted determinant (LiftedDeterminant below) with every
// difference, product and sum carried exactly: right for any finite input
// unless a product overflows or its rounding error falls below the smallest
// normal double.
int ExpandedLiftedDeterminantSign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                  double dy) {
  const TExpansion<2> adx = Difference(ax, dx), ady = Difference(ay, dy), bdx = Difference(bx, dx),
                      bdy = Difference(by, dy), cdx = Difference(cx, dx), cdy = Difference(cy, dy);
  auto cross = [](const TExpansion<2>& px, const TExpansion<2>& py, const TExpansion<2>& qx,
                  const TExpansion<2>& qy) { return Sum<16>(Product(px, qy), Negated(Product(py, qx))); };
  auto lift = [](const TExpansion<2>& px, const TExpansion<2>& py) {
    return Sum<16>(Product(px, px), Product(py, py));
  };
  const TExpansion<512> aTerm = Product(lift(adx, ady), cross(bdx, bdy, cdx, cdy));
  const TExpansion<512> bTerm = Product(lift(bdx, bdy), cross(cdx, cdy, adx, ady));
  const TExpansion<512> cTerm = Product(lift(cdx, cdy), cross(adx, ady, bdx, bdy));
  return Sum<1536>(Sum<1024>(aTerm, bTerm), cTerm).Sign();
}

template <class T>
int Sign(T value) {
  return (value > 0) - (value < 0);
}

// The lifted 3x3 determinant with d moved to the origin: positive when d is
// inside the circle of counter-clockwise a, b, c.
template <class T>
T LiftedDeterminant(T adx, T ady, T bdx, T bdy, T cdx, T cdy) {
  const T aLift = adx * adx + ady * ady;
  const T bLift = bdx * bdx + bdy * bdy;
  const T cLift = cdx * cdx + cdy * cdy;
  return aLift * (bdx * cdy - bdy * cdx) + bLift * (cdx * ady - cdy * adx) + cLift * (adx * bdy - ady * bdx);
}

// The circle determinant in doubles, with its sign when that is certain.
// The relative error bound of this evaluation is (10 + 96e)e of the
// determinant's permanent (e = 2^-53); a sign is given only past twice the
// bound, where the true determinant has this sign; elsewhere the exact
// evaluations decide.
std::optional<int> FilteredCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                                      double dy) {
  constexpr double CertainBeyond = 4.5e-15;  // twice the bound, with a margin
  constexpr double UnderflowGuard = 1e-280;
  const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
  const double bc = bdx * cdy - bdy * cdx, ca = cdx * ady - cdy * adx, ab = adx * bdy - ady * bdx;
  const double aLift = adx * adx + ady * ady, bLift = bdx * bdx + bdy * bdy, cLift = cdx * cdx + cdy * cdy;
  const double det = aLift * bc + bLift * ca + cLift * ab;
  const double permanent = aLift * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx)) +
                           bLift * (std::fabs(cdx * ady) + std::fabs(cdy * adx)) +
                           cLift * (std::fabs(adx * bdy) + std::fabs(ady * bdx));
  const double bound = CertainBeyond * permanent;
  if (!(bound > UnderflowGuard) || !std::isfinite(bound)) return std::nullopt;
  if (det > bound) return 1;
  if (det < -bound) return -1;
  return std::nullopt;
}

}  // namespace

int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const int orientation = ExactOrientationSign(ax, ay, bx, by, cx, cy);
  if (orientation == 0) return 0;
  if (const std::optional<int> sign = FilteredCircleSign(ax, ay, bx, by, cx, cy, dx, dy)) return orientation * *sign;
  if (AllSmallIntegers({ax, ay, bx, by, cx, cy, dx, dy})) {
    using TWide = __int128;
    auto wide = [](double v) { return static_cast<TWide>(static_cast<long long>(v)); };
    return orientation * Sign(LiftedDeterminant(wide(ax) - wide(dx), wide(ay) - wide(dy), wide(bx) - wide(dx),
                                                wide(by) - wide(dy), wide(cx) - wide(dx), wide(cy) - wide(dy)));
  }
  return orientation * ExpandedLiftedDeterminantSign(ax, ay, bx, by, cx, cy, dx, dy);
}

// With a at the origin (B = b - a, C = c - a, D = d - a) the lifted
// determinant is, up to sign, alpha Dx + beta Dy + gamma |D|^2 with the
// coefficients below. Evaluated in doubles, every product of coordinate
// differences in it passes through at most 11 roundings, so the error stays
// below 11e (e = 2^-53) of the same sum taken over absolute values; the bound
// below, with its margin, still covers that after the bound's own roundings.
TCircleFilter IntegralCircleFilter(double ax, double ay, double bx, double by, double cx, double cy) {
  constexpr double CertainBeyond = 2e-15;
  TCircleFilter filter;
  const int orientation = ExactOrientationSign(ax, ay, bx, by, cx, cy);
  if (orientation == 0) return filter;
  const double bdx = bx - ax, bdy = by - ay, cdx = cx - ax, cdy = cy - ay;
  const double bLift = bdx * bdx + bdy * bdy, cLift = cdx * cdx + cdy * cdy;
  // The lifted determinant of InCircleSign, positive inside a
  // counter-clockwise circle, is minus that of d against b and c at a.
  const double inward = -orientation;
  filter.alpha = inward * (cLift * bdy - bLift * cdy);
  filter.beta = inward * (bLift * cdx - cLift * bdx);
  filter.gamma = inward * (bdx * cdy - bdy * cdx);
  const double alphaPermanent = cLift * std::fabs(bdy) + bLift * std::fabs(cdy);
  const double betaPermanent = bLift * std::fabs(cdx) + cLift * std::fabs(bdx);
  filter.linearBound = CertainBeyond * std::max(alphaPermanent, betaPermanent);
  filter.squareBound = CertainBeyond * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx));
  filter.settles = true;
  return filter;
}

}  // namespace kelp
