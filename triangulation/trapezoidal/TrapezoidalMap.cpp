// Seidel's trapezoidal map along x. See TrapezoidalMap.hpp for the
// invariants and the tolerances.
#include "triangulation/trapezoidal/TrapezoidalMap.hpp"

#include "triangulation/kernel/ExactPredicates.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kelp::trapezoidal {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

TPoint* NewRawPoint(TPool& pool, double x, double y) {
  auto* point = pool.PoolAlloc<TPoint>();
  point->x = x;
  point->y = y;
  return point;
}

TTrapezoid* NewTrapezoid(TPool& pool, TTrapezoidMap& map, TPoint* left, TPoint* right, TEdge* top,
                         TEdge* bottom) {
  auto* t = pool.PoolAlloc<TTrapezoid>();
  t->LeftPoint = left;
  t->RightPoint = right;
  t->Top = top;
  t->Bottom = bottom;
  ++map.TrapezoidCount;
  return t;
}

void AppendTrapezoid(TTrapezoidMap& map, TTrapezoid* t) { TTrapezoidList::Append(map.First, map.Last, t); }

TNode* NewNode(TPool& pool, TTrapezoidMap& map) {
  ++map.NodeCount;
  return pool.PoolAlloc<TNode>();
}

TNode* SinkNode(TPool& pool, TTrapezoidMap& map, TTrapezoid* t) {
  if (t->Sink != nullptr) return t->Sink;
  TNode* leaf = NewNode(pool, map);
  leaf->Trapezoid = t;
  t->Sink = leaf;
  return leaf;
}

void MakePointNode(TNode* n, TPoint* p, TNode* left, TNode* right) {
  if (p->Vertex == nullptr) p->Vertex = n;
  n->Point = p;
  n->Left = left;
  n->Right = right;
  n->Trapezoid = nullptr;
}

void MakeEdgeNode(TNode* n, TEdge* e, TNode* above, TNode* below) {
  n->Edge = e;
  n->Left = above;
  n->Right = below;
  n->Trapezoid = nullptr;
}

TNode* NewPointNode(TPool& pool, TTrapezoidMap& map, TPoint* p, TNode* left, TNode* right) {
  TNode* n = NewNode(pool, map);
  MakePointNode(n, p, left, right);
  return n;
}

TNode* NewEdgeNode(TPool& pool, TTrapezoidMap& map, TEdge* e, TNode* above, TNode* below) {
  TNode* n = NewNode(pool, map);
  MakeEdgeNode(n, e, above, below);
  return n;
}

// Takes t's leaf out of t so that it can become an inner node; nil when t
// has none (only in a map already corrupted by crossing edges).
TNode* DetachSink(TTrapezoid* t) {
  TNode* n = t->Sink;
  t->Sink = nullptr;
  return n;
}

void SetLeftNeighbours(TTrapezoid* t, TTrapezoid* upperLeft, TTrapezoid* lowerLeft) {
  t->UpperLeft = upperLeft;
  if (upperLeft != nullptr) upperLeft->UpperRight = t;
  t->LowerLeft = lowerLeft;
  if (lowerLeft != nullptr) lowerLeft->LowerRight = t;
}

void SetRightNeighbours(TTrapezoid* t, TTrapezoid* upperRight, TTrapezoid* lowerRight) {
  t->UpperRight = upperRight;
  if (upperRight != nullptr) upperRight->UpperLeft = t;
  t->LowerRight = lowerRight;
  if (lowerRight != nullptr) lowerRight->LowerLeft = t;
}

void SetNeighbours(TTrapezoid* t, TTrapezoid* upperLeft, TTrapezoid* lowerLeft, TTrapezoid* upperRight,
                   TTrapezoid* lowerRight) {
  SetLeftNeighbours(t, upperLeft, lowerLeft);
  SetRightNeighbours(t, upperRight, lowerRight);
}

// The trapezoid e enters after t, computed before t is changed: the stop
// marker once e ends within t, else the right neighbour on e's side of t's
// right point (possibly nil).
TTrapezoid* NextTrapezoid(const TTrapezoidMap& map, const TTrapezoid* t, const TEdge* e) {
  if (!Before(*t->RightPoint, *e->P2)) return map.StopMarker;
  return IsBelow(*e, *t->RightPoint) ? t->UpperRight : t->LowerRight;
}

// Both ends strictly inside t: t keeps the part left of P1; q above e, r
// below e and s right of P2 are new.
TTrapezoid* SplitBoth(TPool& pool, TTrapezoidMap& map, TTrapezoid* t, TEdge* e) {
  TNode* n = DetachSink(t);
  if (n == nullptr) return nullptr;
  TTrapezoid* q = NewTrapezoid(pool, map, e->P1, e->P2, t->Top, e);
  TTrapezoid* r = NewTrapezoid(pool, map, e->P1, e->P2, e, t->Bottom);
  TTrapezoid* s = NewTrapezoid(pool, map, e->P2, t->RightPoint, t->Top, t->Bottom);
  SetRightNeighbours(s, t->UpperRight, t->LowerRight);
  SetLeftNeighbours(s, q, r);
  t->RightPoint = e->P1;
  SetRightNeighbours(t, q, r);
  TNode* edgeNode = NewEdgeNode(pool, map, e, SinkNode(pool, map, q), SinkNode(pool, map, r));
  TNode* p2Node = NewPointNode(pool, map, e->P2, edgeNode, SinkNode(pool, map, s));
  MakePointNode(n, e->P1, SinkNode(pool, map, t), p2Node);
  AppendTrapezoid(map, q);
  AppendTrapezoid(map, r);
  AppendTrapezoid(map, s);
  return map.StopMarker;
}

// P1 strictly inside t, e leaves through t's right wall: t keeps the part
// left of P1, q and r are the parts above and below e.
TTrapezoid* SplitAtFirst(TPool& pool, TTrapezoidMap& map, TTrapezoid* t, TEdge* e) {
  TTrapezoid* result = NextTrapezoid(map, t, e);
  TNode* n = DetachSink(t);
  if (n == nullptr) return nullptr;
  TTrapezoid* upperRight = t->UpperRight;
  TTrapezoid* lowerRight = t->LowerRight;
  TTrapezoid* q = NewTrapezoid(pool, map, e->P1, t->RightPoint, t->Top, e);
  TTrapezoid* r = NewTrapezoid(pool, map, e->P1, t->RightPoint, e, t->Bottom);
  t->RightPoint = e->P1;
  SetLeftNeighbours(t, t->UpperLeft, t->LowerLeft);
  SetNeighbours(q, t, nullptr, upperRight, nullptr);
  SetNeighbours(r, nullptr, t, nullptr, lowerRight);
  map.LastBottom = t->Bottom;
  map.LastTop = t->Top;
  e->LastAbove = q;
  e->LastBelow = r;
  TNode* edgeNode = NewEdgeNode(pool, map, e, SinkNode(pool, map, q), SinkNode(pool, map, r));
  MakePointNode(n, e->P1, SinkNode(pool, map, t), edgeNode);
  AppendTrapezoid(map, q);
  AppendTrapezoid(map, r);
  return result;
}

// e crosses t from its left wall to its right wall. Each side either extends
// the previous step's part (same bounding edge: merge) or reuses t, and the
// lower side gets a new trapezoid when t already serves as the upper one.
TTrapezoid* PassThrough(TPool& pool, TTrapezoidMap& map, TTrapezoid* t, TEdge* e) {
  TTrapezoid* result = NextTrapezoid(map, t, e);
  TEdge* bottom = t->Bottom;
  TEdge* top = t->Top;
  TTrapezoid* lowerLeft = t->LowerLeft;
  TTrapezoid* lowerRight = t->LowerRight;
  if (t->Sink == nullptr) return nullptr;

  TTrapezoid* up;
  if (map.LastTop == t->Top) {
    up = t->UpperLeft;
    if (up == nullptr) return nullptr;
    SetRightNeighbours(up, t->UpperRight, nullptr);
    up->RightPoint = t->RightPoint;
  } else {
    up = t;
    t->Bottom = e;
    t->LowerLeft = e->LastAbove;
    if (e->LastAbove != nullptr) e->LastAbove->LowerRight = t;
    t->LowerRight = nullptr;
  }

  TTrapezoid* down;
  if (map.LastBottom == bottom) {
    down = lowerLeft;
    if (down == nullptr) return nullptr;
    SetRightNeighbours(down, nullptr, lowerRight);
    down->RightPoint = t->RightPoint;
  } else if (up == t) {
    down = NewTrapezoid(pool, map, t->LeftPoint, t->RightPoint, e, bottom);
    SetNeighbours(down, e->LastBelow, lowerLeft, nullptr, lowerRight);
    AppendTrapezoid(map, down);
  } else {
    down = t;
    t->Top = e;
    t->UpperLeft = e->LastBelow;
    if (e->LastBelow != nullptr) e->LastBelow->UpperRight = t;
    t->UpperRight = nullptr;
  }

  if (t != up && t != down) t->Deleted = LongTrue;
  map.LastBottom = bottom;
  map.LastTop = top;
  e->LastAbove = up;
  e->LastBelow = down;
  TNode* n = DetachSink(t);
  MakeEdgeNode(n, e, SinkNode(pool, map, up), SinkNode(pool, map, down));
  return result;
}

// P2 strictly inside t, e entered through t's left wall: t keeps the part
// right of P2; the parts above and below e extend the previous step's parts
// or are new.
TTrapezoid* SplitAtLast(TPool& pool, TTrapezoidMap& map, TTrapezoid* t, TEdge* e) {
  TTrapezoid* result = NextTrapezoid(map, t, e);
  TNode* n = DetachSink(t);
  if (n == nullptr) return nullptr;

  TTrapezoid* q;
  if (map.LastTop == t->Top) {
    q = t->UpperLeft;
    if (q == nullptr) return nullptr;
    q->RightPoint = e->P2;
  } else {
    q = NewTrapezoid(pool, map, t->LeftPoint, e->P2, t->Top, e);
    SetLeftNeighbours(q, t->UpperLeft, e->LastAbove);
    AppendTrapezoid(map, q);
  }

  TTrapezoid* r;
  if (map.LastBottom == t->Bottom) {
    r = t->LowerLeft;
    if (r == nullptr) return nullptr;
    r->RightPoint = e->P2;
  } else {
    r = NewTrapezoid(pool, map, t->LeftPoint, e->P2, e, t->Bottom);
    SetLeftNeighbours(r, e->LastBelow, t->LowerLeft);
    AppendTrapezoid(map, r);
  }

  t->LeftPoint = e->P2;
  SetLeftNeighbours(t, q, r);
  TNode* edgeNode = NewEdgeNode(pool, map, e, SinkNode(pool, map, q), SinkNode(pool, map, r));
  MakePointNode(n, e->P2, edgeNode, SinkNode(pool, map, t));
  return result;
}

}  // namespace

TPoint* NewPoint(TPool& pool, const TKelpTriangulationPoint& p) {
  const long double sheared = static_cast<long double>(p.x) + static_cast<long double>(p.y) * ShearFactor;
  return NewRawPoint(pool, static_cast<double>(sheared), p.y);
}

TEdge* NewEdge(TPool& pool, TPoint* a, TPoint* b) {
  auto* e = pool.PoolAlloc<TEdge>();
  e->P1 = a;
  e->P2 = b;
  e->Slope = EdgeSlope(*a, *b);
  return e;
}

double EdgeSlope(const TPoint& a, const TPoint& b) {
  const long double dx = static_cast<long double>(b.x) - static_cast<long double>(a.x);
  if (std::isinf(a.x) || std::isinf(a.y) || std::isinf(b.x) || std::isinf(b.y) || std::fabs(dx) <= VerticalThreshold)
    return Infinity;
  return static_cast<double>((static_cast<long double>(b.y) - static_cast<long double>(a.y)) / dx);
}

double RoundedOrientation(const TPoint& a, const TPoint& b, const TPoint& c) {
  return static_cast<double>(TwiceArea<long double>(c, a, b));
}

double OrientationNearZero(const TPoint& a, const TPoint& b, const TPoint& c, long double twiceArea) {
  const auto result = static_cast<double>(twiceArea);
  // NaN and the infinite bounding edges pass as computed.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
      !std::isfinite(c.x) || !std::isfinite(c.y))
    return result;
  const int sign = ExpandedOrientationSign(a.x, a.y, b.x, b.y, c.x, c.y);
  if (sign == 0) return 0;
  if ((result > 0 && sign > 0) || (result < 0 && sign < 0)) return result;
  return sign * std::numeric_limits<double>::min();
}

TTrapezoidMap InitMap(TPool& pool) {
  TTrapezoidMap map;
  TPoint* topLeft = NewRawPoint(pool, -Infinity, Infinity);
  TPoint* topRight = NewRawPoint(pool, Infinity, Infinity);
  TPoint* bottomRight = NewRawPoint(pool, Infinity, -Infinity);
  TPoint* bottomLeft = NewRawPoint(pool, -Infinity, -Infinity);
  TEdge* top = NewEdge(pool, topLeft, topRight);
  TEdge* bottom = NewEdge(pool, bottomLeft, bottomRight);
  TTrapezoid* bounding = NewTrapezoid(pool, map, bottomLeft, topRight, top, bottom);
  map.Bounding = bounding;
  AppendTrapezoid(map, bounding);
  map.Root = SinkNode(pool, map, bounding);
  map.StopMarker = pool.PoolAlloc<TTrapezoid>();
  return map;
}

namespace {

// The search for p; onLineBelow(edge) decides, when p lies on edge's line, whether
// the query goes below it.
template <class TOnLine>
TTrapezoid* Search(const TTrapezoidMap& map, const TNode* start, const TPoint& p, TOnLine&& onLineBelow) {
  const TNode* node = start;
  // Every step goes one level down a DAG of NodeCount nodes.
  for (std::size_t steps = 0; node != nullptr && steps <= map.NodeCount; ++steps) {
    if (node->Trapezoid != nullptr) return node->Trapezoid;
    if (node->Point != nullptr) {
      node = Before(p, *node->Point) ? node->Left : node->Right;
    } else if (node->Edge != nullptr) {
      const int side = OrientationSign(*node->Edge->P1, *node->Edge->P2, p);
      if (side != 0)
        node = side < 0 ? node->Right : node->Left;
      else
        node = onLineBelow(*node->Edge) ? node->Right : node->Left;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

TTrapezoid* Locate(const TTrapezoidMap& map, const TPoint& p, double slope) {
  return Search(map, map.Root, p, [slope](const TEdge& edge) { return edge.Slope > slope; });
}

TTrapezoid* LocateEdgeStart(const TTrapezoidMap& map, const TEdge& e) {
  const TNode* start = map.SearchFromVertices && e.P1->Vertex != nullptr ? e.P1->Vertex : map.Root;
  return Search(map, start, *e.P1, [&e](const TEdge& edge) {
    const int side = OrientationSign(*edge.P1, *edge.P2, *e.P2);
    return side != 0 ? side < 0 : edge.Slope > e.Slope;
  });
}

namespace {

// The bounding edges at y = +inf and y = -inf: Orientation gives every
// finite point -inf (below the top) and +inf (above the bottom) there, and
// extended-precision arithmetic on infinities is slow enough to dominate the
// map, so those two answers are given directly.
bool AtPlusInfinity(const TEdge& e) { return e.P1->y == Infinity && e.P2->y == Infinity; }
bool AtMinusInfinity(const TEdge& e) { return e.P1->y == -Infinity && e.P2->y == -Infinity; }

bool BelowTop(const TEdge& top, const TPoint& p) {
  return AtPlusInfinity(top) && IsFinitePoint(p) ? true : IsBelow(top, p);
}

bool AboveBottom(const TEdge& bottom, const TPoint& p) {
  return AtMinusInfinity(bottom) && IsFinitePoint(p) ? true : IsAbove(bottom, p);
}

// IsInside, inlined into the threading loop that asks it twice a step.
[[gnu::always_inline]] inline bool InsideTrapezoid(const TTrapezoid& t, const TPoint& p) {
  return Before(*t.LeftPoint, p) && Before(p, *t.RightPoint) && BelowTop(*t.Top, p) && AboveBottom(*t.Bottom, p);
}

}  // namespace

bool IsInside(const TTrapezoid& t, const TPoint& p) { return InsideTrapezoid(t, p); }

bool InsertEdge(TPool& pool, TTrapezoidMap& map, TEdge* e) {
  TTrapezoid* t = LocateEdgeStart(map, *e);
  if (t == nullptr) return false;
  bool insideAtFirst = false, insideAtLast = false;
  // Threading visits each trapezoid at most once in a sound map; the bound
  // only matters when crossing edges have corrupted it.
  std::size_t steps = 0;
  const std::size_t maxSteps = map.TrapezoidCount + 1;
  while (t != nullptr && t != map.StopMarker) {
    if (++steps > maxSteps) {
      t = nullptr;
      break;
    }
    insideAtFirst = insideAtFirst ? false : InsideTrapezoid(*t, *e->P1);
    insideAtLast = insideAtLast ? false : InsideTrapezoid(*t, *e->P2);
    if (insideAtFirst && insideAtLast) {
      t = SplitBoth(pool, map, t, e);
      break;
    }
    if (insideAtFirst)
      t = SplitAtFirst(pool, map, t, e);
    else if (!insideAtLast)
      t = PassThrough(pool, map, t, e);
    else
      t = SplitAtLast(pool, map, t, e);
    if (t == nullptr) break;
  }
  map.LastBottom = nullptr;
  map.LastTop = nullptr;
  return t != nullptr;
}

std::vector<TEdge*> InsertionOrder(const std::vector<TEdge*>& edges, bool settled) {
  if (!settled) return edges;
  // A random place for every edge: Fisher-Yates driven by a 64-bit linear
  // congruential generator, written out so that every platform shuffles
  // alike (std::shuffle's use of its generator is the library's choice).
  const std::size_t n = edges.size();
  std::vector<std::uint32_t> place(n);
  for (std::size_t i = 0; i < n; ++i) place[i] = static_cast<std::uint32_t>(i);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = n; i > 1; --i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::swap(place[i - 1], place[(state >> 33) % i]);
  }
  // Rounds of doubling size (places 0, 1, 2-3, 4-7, ...) go in one after
  // another, each round's edges in their own order: neighbours along a
  // contour then reach the map close in time, so its records stay in cache,
  // while the rounds keep the search as shallow as a full shuffle does.
  std::array<std::size_t, 34> roundStart{};
  for (const std::uint32_t p : place) ++roundStart[std::bit_width(p) + 1];
  for (std::size_t r = 1; r < roundStart.size(); ++r) roundStart[r] += roundStart[r - 1];
  std::vector<TEdge*> order(n);
  for (std::size_t i = 0; i < n; ++i) order[roundStart[std::bit_width(place[i])]++] = edges[i];
  return order;
}

}  // namespace kelp::trapezoidal
