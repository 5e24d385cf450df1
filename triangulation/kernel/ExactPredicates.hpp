// Exact geometric predicates on double-precision points.
#pragma once

#include <cmath>

namespace kelp {

// The exact sign of the orientation determinant, by error-free expansion.
int ExpandedOrientationSign(double ax, double ay, double bx, double by, double cx, double cy);

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 collinear. NaN or
// overflowing input gives 0 or an arbitrary sign, never undefined behaviour.
// Computed by error-free transformations: no rounding can flip or zero the
// sign unless a product overflows.
// Inline: the triangulation's inner loops call it, and the plain double
// evaluation settles almost every case.
inline int ExactOrientationSign(double ax, double ay, double bx, double by, double cx, double cy) {
  // Relative error bound of the determinant evaluated in doubles, with a
  // margin; below it (or near underflow) the exact expansion decides.
  constexpr double ErrorBound = 1e-15;
  constexpr double UnderflowGuard = 1e-290;
  const double left = (bx - ax) * (cy - ay);
  const double right = (by - ay) * (cx - ax);
  const double det = left - right;
  const double bound = ErrorBound * (std::fabs(left) + std::fabs(right));
  if (bound > UnderflowGuard) {
    if (det > bound) return 1;
    if (det < -bound) return -1;
  }
  return ExpandedOrientationSign(ax, ay, bx, by, cx, cy);
}

// +1 when d lies strictly inside the circle through a, b, c (in either
// orientation of a, b, c), -1 strictly outside, 0 on it or when a, b, c are
// collinear. Exact for any finite input unless a product overflows or its
// rounding error falls below the smallest normal double (NaN or overflowing
// input gives 0 or an arbitrary sign): a double filter settles most cases,
// 128-bit integers integral coordinates below 2^29, error-free expansion the
// rest.
int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// The part of InCircleSign that depends on the circle's corners a, b, c
// alone, for testing many points against one circle. Only for corners and
// points with integral coordinates of magnitude at most
// IntegralCircleLimit (a grid): every intermediate value of the filter is
// then integral, so none underflows, and its error bound holds.
struct TCircleFilter {
  // With d - a = (x, y): alpha x + beta y + gamma (x^2 + y^2) is positive
  // inside the circle, whichever way a, b, c turn.
  double alpha = 0, beta = 0, gamma = 0;
  // Its rounding error is below linearBound (|x| + |y|) + squareBound (x^2 + y^2).
  double linearBound = 0, squareBound = 0;
  bool settles = false;  // false for collinear corners: InCircleSign decides
};

inline constexpr double IntegralCircleLimit = 0x1p62;

TCircleFilter IntegralCircleFilter(double ax, double ay, double bx, double by, double cx, double cy);

// InCircleSign(a, b, c, d), its filter taken from IntegralCircleFilter(a, b, c):
// the same sign, most often without the exact evaluation.
inline int InCircleSign(const TCircleFilter& filter, double ax, double ay, double bx, double by, double cx, double cy,
                        double dx, double dy) {
  if (filter.settles) {
    const double x = dx - ax, y = dy - ay;
    const double lift = x * x + y * y;
    const double det = (filter.alpha * x + filter.beta * y) + filter.gamma * lift;
    const double bound = filter.linearBound * (std::fabs(x) + std::fabs(y)) + filter.squareBound * lift;
    if (det > bound) return 1;
    if (det < -bound) return -1;
  }
  return InCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace kelp
