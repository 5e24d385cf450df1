// The trapezoidal triangulator, first stage: Seidel's trapezoidal map along x.
//
// Per-call state: one arena (kernel/Arena.hpp) holding every record (points,
// edges, trapezoids, search nodes, mountain chains) and one TTrapezoidMap.
// Nothing survives the call; the arena frees all its memory at once, also
// when an exception passes.
//
// Between insertions:
//  - every trapezoid that is not Deleted has vertical walls at the x of its
//    LeftPoint and RightPoint and lies between its Top and Bottom edges;
//  - neighbour links come in pairs: t.UpperLeft = u with u.UpperRight = t,
//    t.LowerLeft = w with w.LowerRight = t (and the same seen from the right);
//  - every live trapezoid has exactly one leaf (its Sink) in the search DAG;
//  - LastTop and LastBottom are nil.
//
// Numbers of the whole triangulator, each with its reason:
//  - 10^-10 shear: x' = x + 10^-10 y (extended precision), so that distinct
//    points of equal x get distinct x' and the sweep needs no tie rules.
//    Points are ordered by x' and then by y (Before): the shear rounds away
//    for a y difference below an ulp of x', and the map must still see two
//    distinct points as one left of the other, the same way in every step.
//  - 10^-12: an edge whose ends differ by at most this in x' counts as
//    vertical and gets slope +inf (a fixed absolute threshold). The map
//    itself orders edges that leave one point by the side of their far
//    ends, not by slope, so the threshold does not reach its decisions.
//  - Orientation and slopes are formed in extended precision (long double,
//    11 more significand bits than double) from the double coordinates and
//    rounded once to double, so the stored value is the same wherever it is
//    read. Where that value is within its own rounding bound of zero the
//    sign is decided exactly (OrientationFilter): a crossing point or a
//    near-coincident corner lies that close to a line, and each step must
//    see it on the same side. Where only the sign counts (every decision of
//    the map and of the noding), OrientationSign first tries plain doubles
//    (DoubleOrientationFilter); both filters answer the exact sign, so they
//    never disagree.
//  - Insertion order: edges that meet only at shared ends have one
//    trapezoidal map whatever their order, so they go in in random rounds
//    (InsertionOrder), which keeps the search structure about log n deep;
//    contour order makes it as deep as a contour is long.
//  - Noding (TrapezoidalNoding.cpp): points within 10^-12 of their size of
//    each other are snapped together, since flattening and crossing points
//    leave pairs an ulp or so apart and the map needs distinct points to
//    differ clearly in x'. Two edges that cross where an end of one lies
//    that close to the other are cut at that end: a crossing point is
//    rounded off the lines it was cut into, so near-parallel edges cross
//    the pieces again beside it, and each crossing computed there lies as
//    far off again; only an end taken as it is ends the cutting. The
//    cutting stops after 12 passes or once the edges grow past 8 per input
//    edge plus 256: real glyphs settle in two or three passes, the bounds
//    only stop hostile input.
//  - Ears (TriangulateTrapezoidal.cpp): an ear whose doubled area is within
//    10^-14 of its own area formula's magnitude, or within 8 ulps of its
//    coordinates' size, is rounding noise of collinear input points and is
//    clipped without a triangle.
// The map assumes that edges meet only at shared endpoints; for other input
// it still ends (every loop is bounded) and reports failure or goes on.
#pragma once

#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/kernel/Arena.hpp"
#include "triangulation/kernel/IntrusiveList.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace kelp::trapezoidal {

// 32-bit truth value: 0 is false, true is stored as -1.
using TLongBool = std::int32_t;
inline constexpr TLongBool LongFalse = 0;
inline constexpr TLongBool LongTrue = -1;

inline constexpr long double ShearFactor = 1e-10L;
inline constexpr long double VerticalThreshold = 1e-12L;
inline constexpr double SnapTolerance = 1e-12;
inline constexpr int MaxNodingPasses = 12;
inline constexpr std::size_t NodingEdgeBudgetFactor = 8;
inline constexpr std::size_t NodingEdgeBudgetExtra = 256;
inline constexpr double DegenerateEar = 1e-14;
inline constexpr double CoordinateNoiseFactor = 8;
// The extended-precision orientation, dx1 dy2 - dy1 dx2 from rounded
// differences, is off by at most about 3 units of 2^-64 of |dx1 dy2| +
// |dy1 dx2|; below twice that the sign is computed exactly.
inline constexpr long double OrientationFilter = 0x1p-61L;
// The same in doubles: with every difference, product and the final
// subtraction rounded once (relative error 2^-53 each), the computed value
// is off by at most (3 + 2^-49) 2^-53 of |dx1 dy2| + |dy1 dx2|; 2^-50 covers
// that. The bound holds while no product underflows, hence the floor on
// that sum; beyond either bound OrientationSign asks Orientation.
inline constexpr double DoubleOrientationFilter = 0x1p-50;
inline constexpr double DoubleOrientationFloor = 0x1p-960;

struct TTrapezoid;
struct TNode;
struct TPolygon;

// Zero-filled records of one type, packed at their own size, from chunks
// that double up to a fixed size and are released together.
template <class TRecord>
class TRecordChunks {
 public:
  TRecord* Alloc() {
    if (next_ == end_) Grow();
    TRecord* record = next_++;
    std::memset(static_cast<void*>(record), 0, sizeof(TRecord));
    return record;
  }

 private:
  static constexpr std::size_t FirstChunk = 64;
  static constexpr std::size_t LastChunk = std::size_t{1} << 14;

  [[gnu::noinline]] void Grow() {
    chunks_.emplace_back(new TRecord[size_]);
    next_ = chunks_.back().get();
    end_ = next_ + size_;
    size_ = std::min(2 * size_, LastChunk);
  }

  std::vector<std::unique_ptr<TRecord[]>> chunks_;
  TRecord* next_ = nullptr;
  TRecord* end_ = nullptr;
  std::size_t size_ = FirstChunk;
};

// The per-call pool: every record of the call comes from it, and all are
// released together when it dies. Trapezoids and search nodes each come
// from chunks of their own: the passes over the map's list and the walks
// down the search structure then run through contiguous memory, not through
// records interleaved with every other kind; and they are packed at their
// own size, not rounded up as the arena does, nor looked up in its free
// lists (the map never frees one).
class TPool : public TArena {
 public:
  template <class TRecord>
  TRecord* PoolAlloc() {
    if constexpr (std::is_same_v<TRecord, TTrapezoid>)
      return trapezoids_.Alloc();
    else if constexpr (std::is_same_v<TRecord, TNode>)
      return nodes_.Alloc();
    else
      return ArenaAlloc<TRecord>();
  }

 private:
  TRecordChunks<TTrapezoid> trapezoids_;
  TRecordChunks<TNode> nodes_;
};

struct TPoint {
  double x;  // sheared
  double y;
  // The point node made for this record when it became a vertex of the
  // map (see TTrapezoidMap::SearchFromVertices).
  TNode* Vertex = nullptr;
};

struct TEdge {
  TPoint* P1;  // the end with the smaller sheared x
  TPoint* P2;
  double Slope;  // +inf for vertical or infinite edges
  TPolygon* Polygon;  // mountain chain
  // The lower and upper parts last recorded while this edge was inserted.
  // Later insertions may reuse them on the far side of a newer edge, so they
  // are no guide to what borders the edge once the map is complete.
  TTrapezoid* LastBelow;
  TTrapezoid* LastAbove;
  // Even-odd selection: the face on each side, 0 = none.
  std::int32_t FaceAbove;
  std::int32_t FaceBelow;
};

struct TTrapezoid {
  TTrapezoid* Previous;
  TTrapezoid* Next;
  TPoint* LeftPoint;
  TPoint* RightPoint;
  TEdge* Top;
  TEdge* Bottom;
  TLongBool Inside;
  TLongBool Deleted;
  TNode* Sink;
  TTrapezoid* UpperLeft;
  TTrapezoid* LowerLeft;
  TTrapezoid* UpperRight;
  TTrapezoid* LowerRight;
  std::int32_t Face;  // face of the arrangement, 1-based; 0 until labelled
};

// Exactly one of Point (point node), Edge (edge node) or Trapezoid (leaf).
// Point node: Left has smaller x, Right greater or equal x.
// Edge node: Left is above the edge, Right below.
struct TNode {
  TPoint* Point;
  TEdge* Edge;
  TNode* Left;
  TNode* Right;
  TTrapezoid* Trapezoid;
};

using TTrapezoidList = TIntrusiveList<TTrapezoid, &TTrapezoid::Previous, &TTrapezoid::Next>;

struct TTrapezoidMap {
  TTrapezoid* Bounding = nullptr;
  TTrapezoid* First = nullptr;
  TTrapezoid* Last = nullptr;
  TNode* Root = nullptr;
  TEdge* LastBottom = nullptr;
  TEdge* LastTop = nullptr;
  // Never in the list: the end-of-edge result of NextTrapezoid.
  TTrapezoid* StopMarker = nullptr;
  // Bounds for the loops, so that a map corrupted by crossing edges still ends.
  std::size_t TrapezoidCount = 0;
  std::size_t NodeCount = 0;
  // Edges that meet only at shared ends: an edge whose first end is already
  // a vertex is located from that vertex's point node. The vertex lay
  // strictly inside the trapezoid it was put in, so every search for it
  // passes that node, with no test on the way a tie (the tie rules decide
  // only for points on lines and walls): the search from there is the
  // search from the root, less the steps above.
  bool SearchFromVertices = false;
};

TPoint* NewPoint(TPool& pool, const TKelpTriangulationPoint& p);
// a and b already ordered by the caller (OrderedEnds).
TEdge* NewEdge(TPool& pool, TPoint* a, TPoint* b);
// The slope NewEdge gives the edge from a to b: +inf when vertical within
// the threshold or at infinity.
double EdgeSlope(const TPoint& a, const TPoint& b);
// The map's order of points: by sheared x, then by y.
inline bool Before(const TPoint& a, const TPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }
// True when the edge from current to next keeps current as its P1: the
// earlier point in the map's order, with ties and unordered comparisons
// going to current.
inline bool CurrentIsFirst(const TPoint& current, const TPoint& next) { return !Before(next, current); }

TTrapezoidMap InitMap(TPool& pool);
bool InsertEdge(TPool& pool, TTrapezoidMap& map, TEdge* e);
// The order in which edges go into the map: a fixed pseudo-random
// permutation when they meet only at shared ends (settled), in rounds of
// doubling size that each keep the edges' own order; their own order
// otherwise, since edges that still cross have no map of their own and any
// order gives a different one.
std::vector<TEdge*> InsertionOrder(const std::vector<TEdge*>& edges, bool settled);

// Orientation's answer where the rounded twiceArea may have the wrong sign.
double OrientationNearZero(const TPoint& a, const TPoint& b, const TPoint& c, long double twiceArea);
// Twice the signed area of a, b, c (positive counter-clockwise) in extended
// precision with c as the origin, rounded to double; its sign is exact (a
// value whose sign rounding could have flipped is replaced by the smallest
// normal double of the exact sign, or zero).
inline double Orientation(const TPoint& a, const TPoint& b, const TPoint& c) {
  using T = long double;
  const T dx1 = T(a.x) - T(c.x), dy1 = T(a.y) - T(c.y), dx2 = T(b.x) - T(c.x), dy2 = T(b.y) - T(c.y);
  const T first = dx1 * dy2, second = dy1 * dx2;
  const T twiceArea = first - second;
  const auto result = static_cast<double>(twiceArea);
  if (std::fabs(twiceArea) > OrientationFilter * (std::fabs(first) + std::fabs(second)) && result != 0) return result;
  // Both products zero, so exact (a shared end, an axis-parallel line): the
  // common zero, answered without the exact sum.
  if (first == 0 && second == 0) return 0;
  return OrientationNearZero(a, b, c, twiceArea);
}
// The extended-precision value alone, its sign possibly rounded away. The
// mountains' ear tests (TriangulateTrapezoidal.cpp) use it: on a chain point
// that close to collinear either sign cuts the same area, the ear of noise
// being dropped.
double RoundedOrientation(const TPoint& a, const TPoint& b, const TPoint& c);
// The sign of Orientation(a, b, c): +1, -1 or 0. Plain doubles settle it
// when the determinant clears its error bound; NaN and overflow fail both
// comparisons and go to Orientation too.
inline int OrientationSign(const TPoint& a, const TPoint& b, const TPoint& c) {
  const double dx1 = a.x - c.x, dy1 = a.y - c.y, dx2 = b.x - c.x, dy2 = b.y - c.y;
  const double first = dx1 * dy2, second = dy1 * dx2;
  const double twiceArea = first - second;
  const double magnitude = std::fabs(first) + std::fabs(second);
  const double bound = DoubleOrientationFilter * magnitude;
  // The sign as a value, not as a branch: either is as likely.
  if (magnitude > DoubleOrientationFloor && std::fabs(twiceArea) > bound) return (twiceArea > 0) - (twiceArea < 0);
  // A difference of doubles is zero only for equal coordinates, so a zero
  // factor in each product (a shared end, an axis-parallel line) makes the
  // exact value zero.
  if ((dx1 == 0 || dy2 == 0) && (dy1 == 0 || dx2 == 0)) return 0;
  const double exact = Orientation(a, b, c);
  return (exact > 0) - (exact < 0);
}
inline bool IsAbove(const TEdge& e, const TPoint& p) { return OrientationSign(*e.P1, *e.P2, p) > 0; }
inline bool IsBelow(const TEdge& e, const TPoint& p) { return OrientationSign(*e.P1, *e.P2, p) < 0; }

// The trapezoid that an edge starting at p with the given slope enters, or
// nil when the search structure has no answer.
TTrapezoid* Locate(const TTrapezoidMap& map, const TPoint& p, double slope);
// The trapezoid that e enters at its P1: where P1 lies on an edge's line,
// the side of e's P2 decides (the slope where P2 is on the line as well).
TTrapezoid* LocateEdgeStart(const TTrapezoidMap& map, const TEdge& e);
bool IsInside(const TTrapezoid& t, const TPoint& p);

}  // namespace kelp::trapezoidal
