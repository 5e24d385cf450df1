// The geometry every triangulator shares: cross products and twice-areas,
// the interior crossing of two segments, point equality (exact, and within a
// relative tolerance), finite checks. Internal to the triangulation unit.
//
// The triangulators differ in how they evaluate the same quantity (in double
// or in long double, which corner is the origin, which interval ends count),
// and each keeps its own evaluation exactly: a rounding difference would
// change their triangles. So the scalar type, the origin and the tolerance
// are parameters here, never choices made for the caller. Every tolerance is
// the caller's, listed at the top of its triangulator.
#pragma once

#include <cmath>
#include <optional>

namespace kelp {

// The cross product ax * by - ay * bx, evaluated in T.
template <class T>
constexpr T Cross(T ax, T ay, T bx, T by) {
  return ax * by - ay * bx;
}

// Twice the signed area of a, b, c (positive counter-clockwise, y up) as the
// cross product of b - a and c - a: a is the origin, every difference is
// formed in T.
template <class T = double, class TPointA, class TPointB, class TPointC>
T TwiceArea(const TPointA& a, const TPointB& b, const TPointC& c) {
  return Cross<T>(T(b.x) - T(a.x), T(b.y) - T(a.y), T(c.x) - T(a.x), T(c.y) - T(a.y));
}

// One edge's term of the shoelace sum: twice the signed area of the origin,
// a and b. Summed over a closed ring it gives the ring's twice-area.
template <class TPoint>
double ShoelaceTerm(const TPoint& a, const TPoint& b) {
  return Cross(a.x, a.y, b.x, b.y);
}

// Twice the signed area of p, q, r by the shoelace sum, terms added in edge order.
template <class TPoint>
double ShoelaceTwiceArea(const TPoint& p, const TPoint& q, const TPoint& r) {
  return ShoelaceTerm(p, q) + ShoelaceTerm(q, r) + ShoelaceTerm(r, p);
}

// Minus twice the signed area of p0, p1, p2 by the trapezoid sum (negative
// for counter-clockwise): the emission rule's own formula.
template <class TPoint>
double MinusTwiceSignedArea(const TPoint& p0, const TPoint& p1, const TPoint& p2) {
  return (p1.x - p0.x) * (p0.y + p1.y) + (p2.x - p1.x) * (p1.y + p2.y) + (p0.x - p2.x) * (p2.y + p0.y);
}

// a and b within the relative tolerance: at most tolerance × the smaller
// magnitude apart, and never less than tolerance itself (absolute near
// zero). Written so that a NaN makes it false.
inline bool ApproxEqual(double a, double b, double tolerance) {
  const double smaller = std::fabs(a) < std::fabs(b) ? std::fabs(a) : std::fabs(b);
  double t = smaller * tolerance;
  if (!(t > tolerance)) t = tolerance;
  if (a > b) return a - b <= t;
  if (a <= b) return b - a <= t;
  return false;
}

// Exact point equality: the same coordinates (+0 and -0 alike, NaN never).
template <class TPointA, class TPointB>
bool SamePlace(const TPointA& p, const TPointB& q) {
  return p.x == q.x && p.y == q.y;
}

// Tolerant point equality: both coordinates ApproxEqual.
template <class TPointA, class TPointB>
bool ApproxSamePlace(const TPointA& p, const TPointB& q, double tolerance) {
  return ApproxEqual(p.x, q.x, tolerance) && ApproxEqual(p.y, q.y, tolerance);
}

template <class TPoint>
bool IsFinitePoint(const TPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Every point of a range finite; also for a range of such ranges (contours).
template <class TPoints>
bool AllFinite(const TPoints& points) {
  for (const auto& p : points) {
    if constexpr (requires { p.x; }) {
      if (!IsFinitePoint(p)) return false;
    } else if (!AllFinite(p)) {
      return false;
    }
  }
  return true;
}

struct TCrossingPoint {
  double x;
  double y;
};

// Which parameters along a segment count as on it: Closed takes the ends
// (0 and 1) in, Open leaves them out.
enum class TSegmentEnds { Closed, Open };
// How the crossing point is placed along a -> b at parameter t: Blend as
// a × (1 - t) + t × b, Step as a + t × (b - a).
enum class TPointAlong { Blend, Step };

// Where a -> b and c -> d cross, away from their ends: none when the
// denominator is within `tolerance` of zero (parallel, collinear or too short
// to tell), when a parameter falls outside the segment, or when the crossing
// point is ApproxSamePlace to any of the four ends.
template <class TPoint>
std::optional<TCrossingPoint> InteriorCrossing(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d,
                                               double tolerance, TSegmentEnds ends, TPointAlong along) {
  const double den = (d.y - c.y) * (b.x - a.x) - (b.y - a.y) * (d.x - c.x);
  if (std::fabs(den) <= tolerance) return std::nullopt;
  const double t = ((d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x)) / den;
  const double u = ((b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x)) / den;
  const bool inside = ends == TSegmentEnds::Closed ? (0 <= t && t <= 1 && 0 <= u && u <= 1)
                                                   : (0 < t && t < 1 && 0 < u && u < 1);
  if (!inside) return std::nullopt;
  const TCrossingPoint p = along == TPointAlong::Blend
                               ? TCrossingPoint{a.x * (1 - t) + t * b.x, a.y * (1 - t) + t * b.y}
                               : TCrossingPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
  for (const TPoint* end : {&a, &b, &c, &d})
    if (ApproxSamePlace(p, *end, tolerance)) return std::nullopt;
  return p;
}

}  // namespace kelp
