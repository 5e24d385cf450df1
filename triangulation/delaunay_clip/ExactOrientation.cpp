/*
 * Finds the sign of a 2x2 determinant of coordinate differences without losing rounding errors.
 * Each difference and product is split into a rounded value and its error, the parts are summed in
 * one expansion, and its largest term gives the sign. Compiler options that reassociate
 * floating-point arithmetic would cancel these error terms to zero.
 */
#include "triangulation/delaunay_clip/ExactOrientation.hpp"

#include <array>
#include <cmath>
#include <cstddef>

namespace kelp::delaunay_clip {
namespace {

// A value held exactly as a sum of non-overlapping doubles, smallest first.
template <std::size_t Capacity>
struct TExpansion {
  std::array<double, Capacity> terms{};
  std::size_t size = 0;

  // Adds b exactly (Shewchuk's Grow-Expansion, zero terms dropped).
  void Add(double b) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const double sum = terms[i] + b;
      const double bVirtual = sum - terms[i];
      const double error = (terms[i] - (sum - bVirtual)) + (b - bVirtual);
      // kept never exceeds i, so compacting in place cannot overwrite an unread term.
      if (error != 0.0) terms[kept++] = error;
      b = sum;
    }
    if (b != 0.0 && kept < Capacity) terms[kept++] = b;
    size = kept;
  }

  int Sign() const {
    if (size == 0) return 0;
    const double top = terms[size - 1];
    // The smaller terms together cannot outweigh the top one; NaN fails both comparisons and gives
    // 0.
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
  // With a = 1 and b = 2^-60, hi is 1 and lo is -2^-60.
  return {diff, (a - aVirtual) + (bVirtual - b)};
}

TTwoTerms TwoProduct(double a, double b) {
  const double product = a * b;
  return {product, std::fma(a, b, -product)};
}

}  // namespace

int ExactOrientationSign(double ax, double ay, double bx, double by, double cx, double cy) {
  // (bx - ax)(cy - ay) - (by - ay)(cx - ax), every difference and product
  // expanded exactly.
  const TTwoTerms dx1 = TwoDiff(bx, ax);
  const TTwoTerms dy2 = TwoDiff(cy, ay);
  const TTwoTerms dy1 = TwoDiff(by, ay);
  const TTwoTerms dx2 = TwoDiff(cx, ax);
  // Eight products add two terms each, and each Add grows size by at most one, so 16 suffices.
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

}  // namespace kelp::delaunay_clip
