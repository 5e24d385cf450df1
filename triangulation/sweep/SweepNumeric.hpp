// Numbers of the slab-sweep triangulator, each with its reason, and the
// numeric helpers every one of its steps uses. Every comparison is written so
// that a NaN makes it fail.
//
// Tolerances:
//   1e-12  Tolerance: relative (absolute near zero) in ApproxEqual, absolute
//          in NearZero: coordinates that differ only by rounding count as
//          one position (values chaining within it are snapped to one before
//          the sweep, PointSnapping.hpp); also the noise floor, relative to
//          the squared size, below which a twice-area counts as zero.
//   1e-14  the ear-clipping turn tolerance (the shared EarClipPolygon).
//   1e-9   KeptAreaTolerance: a merged triangle pair or a fused union must
//          keep the area of its parts to this relative error; crossing
//          points are rounded, nothing else changes the outlines. The
//          triangles a ring is cut into (fan or ear clipping) may cover
//          this much more than the ring, no more.
//   1e-4   LeafMargin, added to every box-tree leaf, so touching records
//          overlap.
//   1      TrapezoidBoxGrowth: a record's box in the tree is grown by this on
//          every side, so that every record it may merge with overlaps it.
//   1e-6   TouchReach: Touches needs a corner within NearZero of the other
//          outline, so a corner farther than this from a segment's box
//          cannot touch the segment.
//   1e-5 + 1e-9 × size  RingBoxReach: no edge of a ring within this of the
//          other ring's box means no corner can touch it (generous for
//          rounding, so the test only skips work).
//   1e-9 + 1e-7 × S, 2e-6, 1e50, 6  MeetReach, MeetParallelSine,
//          MeetPruneLargest and MeetPruneCorners: two outline edges at least
//          2e-6 (in sine) off parallel whose boxes lie further apart than
//          MeetReach (S the largest coordinate of the two outlines, below
//          1e50) cannot meet in the union's first phase: the rounding of
//          its determinant is below 1e-9 of it there, which puts the
//          meeting point it computes within about 1e-8 × S of the true one.
//          The other outline (a trapezoid) has at most 6 corners for the
//          test to pay.
//   1e-5   ChordAngleReach: an edge within MeetParallelSine of parallel to a
//          chord (2e-6 of |ax| + |ay|, so a sine below 2.9e-6) lies within
//          2.9e-6 of the chord's angle; the fusing's angle index looks this
//          far on either side (of a stand-in that grows no faster than the
//          angle), far beyond the rounding of either.
// Work budgets (results do not depend on the walks; the bounds only stop
// hostile input, where rounded crossing points keep making new crossings):
//   2n + 16 passes and n² + 16 splits for n edges (with exact arithmetic an
//   edge crosses each other edge at most once); a re-sort's plain walk of
//   64n + 1024 steps in all, then 32 steps per edge before a position tree
//   takes over; 32 refusals of the plain box query before the merge walk
//   looks among the records sharing two corners, and at once from 4 096
//   records on; at most 16 edges of a fused outline that are not known
//   tried against all its edges (their pairs cost that many passes), past
//   that the sorting test;
//   a growing polygon is spliced in place from 64 vertices on (below, the
//   copying union is as quick), and a union whose runs of repeats reach
//   more than 32 vertices past an edge it made is left to the copying one;
//   1 000 000 + 2 000 per
//   input point vertices of growing polygon walked by the fusing (the glyphs
//   of the fonts tried spend at most about 840 per point and 3.1 million in
//   all), the trapezoids left after it stay as they are.
#pragma once

#include "triangulation/kernel/Geometry.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace kelp::sweep {

inline constexpr double Tolerance = 1e-12;
inline constexpr double KeptAreaTolerance = 1e-9;
inline constexpr double LeafMargin = 1e-4;
inline constexpr double TrapezoidBoxGrowth = 1;
inline constexpr double TouchReach = 1e-6;
inline constexpr double RingBoxReachAbsolute = 1e-5;
inline constexpr double RingBoxReachRelative = 1e-9;
inline constexpr double MeetReachAbsolute = 1e-9;
inline constexpr double MeetReachRelative = 1e-7;
inline constexpr double MeetParallelSine = 2e-6;
inline constexpr double MeetPruneLargest = 1e50;
inline constexpr std::int32_t MeetPruneCorners = 6;
inline constexpr double ChordAngleReach = 1e-5;
inline constexpr std::int32_t SplicedFrom = 64;
inline constexpr std::int32_t RepeatRunLimit = 32;

constexpr std::size_t PassLimit(std::size_t edges) { return 2 * edges + 16; }
constexpr std::size_t SplitLimit(std::size_t edges) { return edges * edges + 16; }
constexpr std::size_t PlainSteps(std::size_t edges) { return 64 * edges + 1024; }
inline constexpr std::size_t WalkSteps = 32;
inline constexpr std::size_t PlainQueryLimit = 32;
inline constexpr std::size_t CandidateIndexFrom = 4096;
inline constexpr std::size_t FreshEdgeLimit = 16;
constexpr std::size_t FuseBudget(std::size_t inputPoints) { return 1'000'000 + 2'000 * inputPoints; }

inline double Min(double a, double b) { return a < b ? a : b; }
inline double Max(double a, double b) { return a >= b ? a : b; }

inline bool ApproxEqual(double a, double b) { return kelp::ApproxEqual(a, b, Tolerance); }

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
  return &p == &q || ApproxSamePlace(p, q, Tolerance);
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
