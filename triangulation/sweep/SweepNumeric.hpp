// Numeric helpers of the slab-sweep triangulator, used by every one of its
// steps. The tolerances are deliberately small and fixed:
//   1e-12  relative (absolute near zero) in ApproxEqual, absolute in NearZero:
//          coordinates that differ only by rounding count as one position;
//   1e-14  the ear-clipping turn tolerance (shared EarClipPolygon);
//   1e-4   extra margin of box-tree leaves, so touching records overlap.
// Every comparison is written so that a NaN makes it fail.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace kelp::sweep {

inline constexpr double Tolerance = 1e-12;

inline double Min(double a, double b) { return a < b ? a : b; }
inline double Max(double a, double b) { return a >= b ? a : b; }

inline bool ApproxEqual(double a, double b) {
  double t = Min(std::fabs(a), std::fabs(b)) * Tolerance;
  if (!(t > Tolerance)) t = Tolerance;
  if (a > b) return a - b <= t;
  if (a <= b) return b - a <= t;
  return false;
}

inline bool NearZero(double x) { return std::fabs(x) <= Tolerance; }

// Bit-identical values count as equal, so a NaN coordinate still finds its
// own store point again.
inline bool ExactEqual(double a, double b) {
  return a == b || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline int Sign(double x) {
  if (x < 0) return -1;
  if (x > 0) return 1;
  return 0;
}

inline double Lerp(double a, double b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  return a * (1 - t) + b * t;
}

// For any two records with x and y: the same record, or approximately the
// same position.
template <class TPoint>
bool SamePoint(const TPoint& p, const TPoint& q) {
  return &p == &q || (ApproxEqual(p.x, q.x) && ApproxEqual(p.y, q.y));
}

template <class TPoint>
bool SamePosition(const TPoint& p, const TPoint& q) {
  return ApproxEqual(p.x, q.x) && ApproxEqual(p.y, q.y);
}

// The segments p->q and r->s point the same way; never for a segment of
// (nearly) zero length.
template <class TPoint>
bool SameDirection(const TPoint& p, const TPoint& q, const TPoint& r, const TPoint& s) {
  const double ux = q.x - p.x, uy = q.y - p.y;
  const double vx = s.x - r.x, vy = s.y - r.y;
  const double uu = ux * ux + uy * uy;
  const double vv = vx * vx + vy * vy;
  if (NearZero(uu) || NearZero(vv)) return false;
  const double ul = std::sqrt(uu), vl = std::sqrt(vv);
  return ApproxEqual(ux / ul, vx / vl) && ApproxEqual(uy / ul, vy / vl);
}

}  // namespace kelp::sweep
