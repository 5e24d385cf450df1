// Fusing trapezoids into larger simple polygons: grow one polygon at a time
// by the union (Greiner-Hormann) with each neighbour that touches it along
// an edge. A union is kept only when it is one polygon without crossings;
// T-junctions, holes between the two and crossings leave them apart.
#include "triangulation/sweep/Fusing.hpp"

#include "triangulation/sweep/FusingParts.hpp"
#include "triangulation/sweep/RingPolygon.hpp"
#include "triangulation/sweep/SlabSweep.hpp"
#include "triangulation/sweep/SplicedRing.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace kelp::sweep {

TRingVertex* NextOriginal(TRingVertex* v, std::int32_t count) {
  TRingVertex* w = v->next;
  for (std::int32_t k = 0; k < count && w != v && w->intersection; ++k) w = w->next;
  return w->intersection ? v : w;
}

void MarkShared(TRingVertex* a, TRingVertex* b) {
  for (TRingVertex* v : {a, b}) {
    v->alpha = 0;
    v->entry = false;
    v->intersection = true;
  }
  a->neighbour = b;
  b->neighbour = a;
}

TRingBox BoxOf(const TRingPolygon& ring) {
  TRingBox box{ring.first->x, ring.first->y, ring.first->x, ring.first->y};
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    box.minx = Min(box.minx, v->x), box.maxx = Max(box.maxx, v->x);
    box.miny = Min(box.miny, v->y), box.maxy = Max(box.maxy, v->y);
  }
  return box;
}

TRingBox Widened(const TRingBox& box) {
  const double size = Max(Max(std::fabs(box.minx), std::fabs(box.maxx)), Max(std::fabs(box.miny), std::fabs(box.maxy)));
  return Grown(box, RingBoxReachAbsolute + RingBoxReachRelative * size);
}

TMeeting ClassifyMeeting(const TRingVertex* e, const TRingVertex* e2, const TRingVertex* f, const TRingVertex* f2,
                         bool mayShareEnds) {
  if (mayShareEnds && Near(*e, *f) && Near(*e2, *f2)) return {TMeetKind::SharedSame};
  if (mayShareEnds && Near(*e, *f2) && Near(*e2, *f)) return {TMeetKind::SharedOpposite};
  const double dAx = e2->x - e->x, dAy = e2->y - e->y;
  const double dBx = f2->x - f->x, dBy = f2->y - f->y;
  const double wx = e->x - f->x, wy = e->y - f->y;
  const double den = dBy * dAx - dAy * dBx;
  if (NearZero(den)) return {TMeetKind::None};
  const double tA = (wy * dBx - dBy * wx) / den;
  const double tB = (wy * dAx - dAy * wx) / den;
  // A parameter within rounding of 0 or 1 is an end, even when it lies just
  // inside: corners that coincide up to rounding are corners, not T-junctions.
  const bool atEndA = NearZero(tA) || ApproxEqual(1, tA);
  const bool atEndB = NearZero(tB) || ApproxEqual(1, tB);
  const bool insideA = 0 < tA && tA < 1 && !atEndA;
  const bool insideB = 0 < tB && tB < 1 && !atEndB;
  if (insideA && insideB) {
    const TCrossingPoint X{e->x * (1 - tA) + e2->x * tA, e->y * (1 - tA) + e2->y * tA};
    for (const TRingVertex* end : {e, e2, f, f2})
      if (ApproxSamePlace(X, *end, Tolerance)) return {TMeetKind::None};
    return {TMeetKind::Crossing, tA, tB, X};
  }
  if ((atEndA && insideB) || (insideA && atEndB)) return {TMeetKind::TJunction};
  return {TMeetKind::None};
}

void MarkEntriesFrom(TRingPolygon& ring, bool inside) {
  TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    if (!v->intersection) continue;
    v->entry = inside;
    inside = !inside;
  }
}

bool EdgesCross(const TRingVertex& q, const TRingVertex& q2, const TRingVertex& p, const TRingVertex& p2) {
  if (BoxesApart(q, q2, p, p2)) return false;
  return InteriorCrossing(q, q2, p, p2, Tolerance, TSegmentEnds::Open, TPointAlong::Step).has_value();
}

double RingTwiceArea(const TRingPolygon& ring) {
  double twiceArea = 0;
  for (const TRingVertex& v : VerticesOf(ring)) twiceArea += ShoelaceTerm(v, *v.next);
  return twiceArea;
}

double ApproxReach(double x) { return 2 * Tolerance * Max(1, std::fabs(x)); }

bool EdgeTouches(const TRingVertex& a, const TRingVertex& a2, const TRingPolygon& B, const TRingBox& nearB) {
  if (EdgeApartFromBox(a, a2, nearB)) return false;  // no corner or edge of B within reach
  const TRingVertex* b = B.first;
  for (std::int32_t j = 0; j < B.count; ++j, b = b->next) {
    const TRingVertex& b2 = *b->next;
    if (!FarFromSegmentBox(a, *b, b2) && NearZero(PointSegmentDistance(a.x, a.y, b->x, b->y, b2.x, b2.y)) &&
        !Near(a, *b) && !Near(a, b2))
      return true;
    if (!FarFromSegmentBox(*b, a, a2) && NearZero(PointSegmentDistance(b->x, b->y, a.x, a.y, a2.x, a2.y)) &&
        !Near(*b, a) && !Near(*b, a2))
      return true;
    if ((Near(a, *b) && Near(a2, b2)) || (Near(a, b2) && Near(a2, *b))) return true;
  }
  return false;
}

bool EdgeCrossesProperly(const TRingVertex& q, const TRingVertex& q2, const TRingPolygon& B, const TRingBox& boxB) {
  // Apart from B's box means apart from every edge's box of B.
  if (EdgeApartFromBox(q, q2, boxB)) return false;
  return AnyOriginalEdge(B, [&](const TRingVertex& p, const TRingVertex& p2) { return EdgesCross(q, q2, p, p2); });
}

bool RayCrosses(double px, double py, const TRingVertex& r, const TRingVertex& s) {
  const bool spans = (r.y < py && py <= s.y) || (s.y < py && py <= r.y);
  return spans && (px >= r.x || px >= s.x) && px > r.x + (py - r.y) / (s.y - r.y) * (s.x - r.x);
}

namespace {

// Puts an intersection vertex between from and to, ordered by alpha among
// those already there.
void InsertByAlpha(TRingPolygon& ring, TRingVertex* from, TRingVertex* to, TRingVertex* v) {
  TRingVertex* at = from;
  while (at != to && at->alpha < v->alpha) at = at->next;
  TRing::LinkBefore(at, v);
  ++ring.count;
}

TRingVertex* NewIntersectionVertex(TTriangulatorState& state, double x, double y, double alpha) {
  TRingVertex* v = NewRingVertex(state, x, y);
  v->alpha = alpha;
  v->entry = false;
  v->intersection = true;
  return v;
}

bool AnyEdgeNearBox(const TRingPolygon& ring, const TRingBox& box) {
  const TRingBox near = Widened(box);
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (!EdgeApartFromBox(*v, *v->next, near)) return true;
  return false;
}

enum class TEdgeMeeting { None, Inserted, TJunction };

// Phase one for the edge pair e->e2 of A and f->f2 of B.
TEdgeMeeting MeetEdges(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B, TRingVertex* e, TRingVertex* e2,
                       TRingVertex* f, TRingVertex* f2, bool mayShareEnds) {
  const TMeeting meeting = ClassifyMeeting(e, e2, f, f2, mayShareEnds);
  switch (meeting.kind) {
    case TMeetKind::SharedSame:
      MarkShared(e, f);
      MarkShared(e2, f2);
      return TEdgeMeeting::None;
    case TMeetKind::SharedOpposite:
      MarkShared(e, f2);
      MarkShared(e2, f);
      return TEdgeMeeting::None;
    case TMeetKind::Crossing: {
      TRingVertex* U = NewIntersectionVertex(state, meeting.X.x, meeting.X.y, meeting.tA);
      TRingVertex* V = NewIntersectionVertex(state, meeting.X.x, meeting.X.y, meeting.tB);
      U->neighbour = V;
      V->neighbour = U;
      InsertByAlpha(A, e, e2, U);
      InsertByAlpha(B, f, f2, V);
      return TEdgeMeeting::Inserted;
    }
    case TMeetKind::TJunction:
      return TEdgeMeeting::TJunction;
    case TMeetKind::None:
      break;
  }
  return TEdgeMeeting::None;
}

// Phase one over all edge pairs; false when a T-junction abandons the union.
// Shared corners are marked as intersection vertices as they are found, so
// B's edges can change from one edge of A to the next: an end is looked up
// again once it has been marked (new vertices are all intersection vertices,
// so an unmarked end is still the next original vertex).
bool FindIntersections(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B) {
  std::vector<std::pair<TRingVertex*, TRingVertex*>> edgesOfB;
  TRingVertex* f = B.first;
  do {
    edgesOfB.emplace_back(f, NextOriginal(f, B.count));
    f = f->next;
  } while (f != B.first);
  const TCornerReach nearB(B);
  const TMeetPrune prune(A, B);
  TRingVertex* e = A.first;
  do {
    TRingVertex* e2 = e->intersection ? nullptr : NextOriginal(e, A.count);
    if (e2 && !prune.Apart(*e, *e2)) {
      const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
      for (auto& [f1, f2] : edgesOfB) {
        if (f1->intersection) continue;
        if (f2->intersection) f2 = NextOriginal(f1, B.count);
        if (MeetEdges(state, A, B, e, e2, f1, f2, mayShareEnds) == TEdgeMeeting::TJunction) return false;
      }
    }
    e = e->next;
  } while (e != A.first);
  return true;
}

// Phase two: an intersection vertex is left forwards when the ring is outside
// the other outline just after it.
void MarkEntries(TRingPolygon& ring, const TRingPolygon& other) {
  MarkEntriesFrom(ring, PointInRing(ring.first->x, ring.first->y, other));
}

TRingVertex* FirstUnvisited(TRingPolygon& ring) {
  TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (v->intersection && !v->visited) return v;
  return nullptr;
}

// Phase three: one outline from the start vertex, switching rings at every
// intersection vertex.
// The vertex each outline vertex is copied from goes to sources, when given.
TRingPolygon* TraceOutline(TTriangulatorState& state, TRingVertex* v, std::int32_t longestWalk,
                           std::vector<TRingVertex*>* sources) {
  TRingPolygon* polygon = NewRingPolygon(state);
  AppendVertex(*polygon, NewRingVertex(state, v->x, v->y));
  if (sources) sources->push_back(v);
  while (v && !v->visited) {
    v->visited = true;
    if (v->neighbour && !v->neighbour->visited) v->neighbour->visited = true;
    TRingVertex* step = v;
    for (std::int32_t k = 0; k < longestWalk; ++k) {
      step = v->entry ? step->next : step->prev;
      AppendVertex(*polygon, NewRingVertex(state, step->x, step->y));
      if (sources) sources->push_back(step);
      if (step->intersection) break;
    }
    v = step->neighbour;
  }
  return polygon;
}

double Dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

struct TEdgeSpan {
  const TRingVertex* from;
  const TRingVertex* to;
  double minx, maxx, miny, maxy;
};

struct TSpanKey {
  double minx;
  std::uint32_t index;
};

// A trapezoid between two coincident edges has all its corners on one line.
// The union method needs an inside and an outside: with such an outline it
// builds spikes and areas that are not there, so it stays on its own.
bool HasNoArea(const TRingPolygon& ring) {
  double minx = ring.first->x, maxx = minx, miny = ring.first->y, maxy = miny;
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    minx = Min(minx, v->x), maxx = Max(maxx, v->x);
    miny = Min(miny, v->y), maxy = Max(maxy, v->y);
  }
  const double w = maxx - minx, h = maxy - miny;
  return !(std::fabs(RingTwiceArea(ring)) > Tolerance * (w * w + h * h));
}

// Whether the outline turns straight back somewhere. Where the two outlines
// shared a side the traversal can run out along it and back, leaving a spike
// of no area that neither the crossing test nor the area test notices but
// on which ear clipping cuts overlapping triangles.
bool DoublesBack(const TRingPolygon& ring) {
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    const TRingVertex* before = v->prev;
    for (std::int32_t j = 0; j < ring.count && before != v && Near(*before, *v); ++j) before = before->prev;
    const TRingVertex* after = v->next;
    for (std::int32_t j = 0; j < ring.count && after != v && Near(*after, *v); ++j) after = after->next;
    if (SameDirection(*v, *before, *v, *after)) return true;
  }
  return false;
}

// Trapezoids never overlap, so a true union has the two areas together.
// Outlines that meet along shared edges, or have no area at all, can lead
// the entry marking astray and give an outline that drops or invents area.
// The growing polygon is held to the trapezoids it took (grownTwiceArea), so
// the rounding of one union after another never adds up past the tolerance.
bool KeepsBothAreas(const TRingPolygon& fused, double grownTwiceArea, const TRingPolygon& B) {
  const double parts = grownTwiceArea + std::fabs(RingTwiceArea(B));
  return std::fabs(std::fabs(RingTwiceArea(fused)) - parts) <= KeptAreaTolerance * parts;
}

// Whether some two of the corners are at the same position (Near).
// In x order they fall into runs whose neighbours lie within reach of each
// other, and such a pair shares a run; within a run a scan in y order stops
// at the first corner out of reach. So only corners close in both x and y
// are compared, even where many share an x.
bool AnyTwoAtOnePosition(std::vector<const TRingVertex*>& corners) {
  const auto byX = [](const TRingVertex* a, const TRingVertex* b) { return a->x < b->x; };
  const auto byY = [](const TRingVertex* a, const TRingVertex* b) { return a->y < b->y; };
  std::stable_sort(corners.begin(), corners.end(), byX);
  for (auto run = corners.begin(), runEnd = run; run != corners.end(); run = runEnd) {
    for (runEnd = run + 1; runEnd != corners.end(); ++runEnd) {
      const double previous = (*(runEnd - 1))->x, x = (*runEnd)->x;
      if (!(x - previous <= ApproxReach(Max(std::fabs(previous), std::fabs(x))))) break;
    }
    if (runEnd - run < 2) continue;
    std::stable_sort(run, runEnd, byY);
    for (auto a = run; a != runEnd; ++a)
      for (auto b = a + 1; b != runEnd && (*b)->y - (*a)->y <= ApproxReach(Max(std::fabs((*a)->y), std::fabs((*b)->y)));
           ++b)
        if (Near(**a, **b)) return true;
  }
  return false;
}

// A copy of the ring in fresh vertices.
TRingPolygon* CopyRing(TTriangulatorState& state, const TRingPolygon& polygon) {
  TRingPolygon* copy = NewRingPolygon(state);
  const TRingVertex* v = polygon.first;
  for (std::int32_t k = 0; k < polygon.count; ++k, v = v->next) AppendVertex(*copy, NewRingVertex(state, v->x, v->y));
  return copy;
}

// Where an edge of a ring comes from (bits of TRingVertex::lineage, for the
// edge to the next vertex): on the growing polygon's clean copy A, an edge
// of the polygon (OfPolygon), and the reverse of an edge of the polygon one
// union earlier (ReverseOfEarlier, kept from the polygon, which got it when
// it was traced). IsCorner: the vertex is a corner of the polygon, the last
// of a run of repeats (TouchesItself), kept from the polygon likewise.
enum TEdgeLineage : std::int32_t { OfPolygon = 1, ReverseOfEarlier = 2, IsCorner = 4 };

// Drops the vertices that repeat their successor (never the first); the
// edge of the vertex before one dropped is then no edge of the polygon.
void RemoveDuplicateVertices(TTriangulatorState& state, TRingPolygon& polygon) {
  TRingVertex* first = polygon.first;
  if (!first) return;
  for (TRingVertex* q = first->next; q != first;) {
    TRingVertex* s = q->next;
    if (q != s && Near(*s, *q)) {
      q->prev->lineage &= ~(OfPolygon | ReverseOfEarlier);
      RemoveRingVertex(state, polygon, q);
    }
    q = s;
  }
}


// Whether the outline traced from A and B crosses itself; unions: how many
// the growing polygon has gone through, each outline having passed this
// test. An outline edge with the ends of an edge of a polygon that passed,
// in its order, can only cross an edge that is not one, so only the pairs
// with one of those are tried, as CrossesItself tries them. The union walks
// A forwards, giving edges of the polygon, or backwards, giving reversed
// ones, which are edges of the outline one union earlier where the polygon
// had that edge reversed already; the more common kind is taken as known. A lineage is used up as
// it is found, so no edge counts twice. Gives the outline's edges their
// ReverseOfEarlier marks for the next union. Outlines with many other
// edges, or with corners that are not finite, get the full test.
bool CrossesItselfSince(TRingPolygon& fused, const std::vector<TRingVertex*>& sources, std::int32_t unions) {
  const auto count = static_cast<std::size_t>(fused.count);
  if (sources.size() != count) return CrossesItself(fused);
  enum TKind : std::uint8_t { Fresh, OfPolygonKind, OfEarlierKind };
  std::vector<TKind> kinds(count, Fresh);
  std::size_t ofPolygon = 0, ofEarlier = 0;
  TRingVertex* f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    TRingVertex* from = sources[k];
    TRingVertex* to = sources[(k + 1) % count];
    if (from->next == to && (from->lineage & OfPolygon) && to->alpha == 0) {
      from->lineage &= ~OfPolygon;
      kinds[k] = OfPolygonKind;
      ++ofPolygon;
    } else if (to->next == from && (to->lineage & OfPolygon) && from->alpha == 0) {
      f->lineage |= ReverseOfEarlier;
      if (to->lineage & ReverseOfEarlier) {
        kinds[k] = OfEarlierKind;
        ++ofEarlier;
      }
      to->lineage &= ~OfPolygon;
    }
  }
  if (unions < 1) ofPolygon = 0;
  if (unions < 2) ofEarlier = 0;
  const TKind known = ofEarlier > ofPolygon ? OfEarlierKind : ofPolygon > 0 ? OfPolygonKind : Fresh;
  if (count - std::max(ofPolygon, ofEarlier) > FreshEdgeLimit || !AllFinite(VerticesOf(fused)))
    return CrossesItself(fused);
  std::vector<TEdgeSpan> fresh;
  TRingBox reach{Infinity, Infinity, -Infinity, -Infinity};
  f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    if (known != Fresh && kinds[k] == known) continue;
    const TRingVertex& g = *f->next;
    fresh.push_back({f, &g, Min(f->x, g.x), Max(f->x, g.x), Min(f->y, g.y), Max(f->y, g.y)});
    reach = {Min(reach.minx, fresh.back().minx), Min(reach.miny, fresh.back().miny), Max(reach.maxx, fresh.back().maxx),
             Max(reach.maxy, fresh.back().maxy)};
  }
  const TRingVertex* q = fused.first;
  for (std::size_t k = 0; k < count; ++k, q = q->next) {
    const TRingVertex& q2 = *q->next;
    if (EdgeApartFromBox(*q, q2, reach)) continue;
    for (const TEdgeSpan& e : fresh)
      if (e.from != q && (EdgesCross(*e.from, *e.to, *q, q2) || EdgesCross(*q, q2, *e.from, *e.to))) return true;
  }
  return false;
}

// Whether two corners of the outline traced from A and B are at one
// position; unions as for CrossesItselfSince. Corners of the outline traced
// from corners of the polygon (IsCorner) are two by two apart, as that
// polygon passed the test, so only the pairs with another corner are tried,
// as TouchesItself tries them; a mark is used up as it is found, so no
// corner counts twice. Gives the outline's corners their marks for the
// next union. Outlines with many other corners, or with corners that are
// not finite, get the full test.
bool TouchesItselfSince(TRingPolygon& fused, const std::vector<TRingVertex*>& sources, std::int32_t unions) {
  const auto count = static_cast<std::size_t>(fused.count);
  if (sources.size() != count) return TouchesItself(fused);
  std::vector<const TRingVertex*> fresh;
  bool many = false;
  TRingVertex* f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    if (Near(*f, *f->next)) continue;
    f->lineage |= IsCorner;
    TRingVertex* from = sources[k];
    if (unions >= 1 && (from->lineage & IsCorner)) {
      from->lineage &= ~IsCorner;
      continue;
    }
    if (fresh.size() == FreshEdgeLimit)
      many = true;
    else
      fresh.push_back(f);
  }
  if (unions < 1 || many || !AllFinite(VerticesOf(fused))) return TouchesItself(fused);
  // A corner Near another lies within ApproxReach of it, twice over.
  TRingBox reach{Infinity, Infinity, -Infinity, -Infinity};
  double largest = 0;
  for (const TRingVertex* c : fresh) {
    reach = {Min(reach.minx, c->x), Min(reach.miny, c->y), Max(reach.maxx, c->x), Max(reach.maxy, c->y)};
    largest = Max(largest, Max(std::fabs(c->x), std::fabs(c->y)));
  }
  const double margin = 2 * ApproxReach(largest);
  reach = {reach.minx - margin, reach.miny - margin, reach.maxx + margin, reach.maxy + margin};
  const TRingVertex* c = fused.first;
  for (std::size_t k = 0; k < count; ++k, c = c->next) {
    if (!(c->lineage & IsCorner) || c->x < reach.minx || c->x > reach.maxx || c->y < reach.miny || c->y > reach.maxy)
      continue;
    for (const TRingVertex* n : fresh)
      if (n != c && Near(*n, *c)) return true;
  }
  return false;
}

}  // namespace

// Whether the outline passes one position twice (apart from repeats next to
// each other). Outlines that shared sides can come out pinched there, and
// ear clipping of a pinched ring may find no ear and leave area uncovered.
bool TouchesItself(const TRingPolygon& ring) {
  std::vector<const TRingVertex*> corners;  // the last vertex of every run of repeats
  corners.reserve(static_cast<std::size_t>(ring.count));
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (!Near(*v, *v->next)) corners.push_back(v);
  if (AllFinite(VerticesOf(ring))) return AnyTwoAtOnePosition(corners);
  for (std::size_t i = 0; i < corners.size(); ++i)
    for (std::size_t j = i + 1; j < corners.size(); ++j)
      if (Near(*corners[i], *corners[j])) return true;
  return false;
}

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double abx = bx - ax, aby = by - ay;
  const double L2 = Dot(abx, aby, abx, aby);
  double d2;
  if (NearZero(L2)) {
    d2 = Dot(px - ax, py - ay, px - ax, py - ay);
  } else {
    const double t = Dot(px - ax, py - ay, abx, aby) / L2;
    if (t < 0) {
      d2 = Dot(px - ax, py - ay, px - ax, py - ay);
    } else if (t > 1) {
      d2 = Dot(px - bx, py - by, px - bx, py - by);
    } else {
      const double qx = ax * (1 - t) + bx * t, qy = ay * (1 - t) + by * t;
      d2 = Dot(px - qx, py - qy, px - qx, py - qy);
    }
  }
  return NearZero(d2) ? d2 : std::sqrt(d2);
}

bool Touches(const TRingPolygon& A, const TRingPolygon& B) {
  if (!A.first || !B.first) return false;
  const TRingBox nearB = Widened(BoxOf(B));
  const TRingVertex* a = A.first;
  for (std::int32_t i = 0; i < A.count; ++i, a = a->next)
    if (EdgeTouches(*a, *a->next, B, nearB)) return true;
  return false;
}

bool CrossesProperly(const TRingPolygon& A, const TRingPolygon& B) {
  if (!A.first || !B.first) return false;
  const TRingBox boxB = BoxOf(B);
  return AnyOriginalEdge(A,
                         [&](const TRingVertex& q, const TRingVertex& q2) { return EdgeCrossesProperly(q, q2, B, boxB); });
}

bool CrossesItself(const TRingPolygon& ring) {
  if (!AllFinite(VerticesOf(ring))) return CrossesProperly(ring, ring);
  std::vector<TEdgeSpan> edges;
  edges.reserve(static_cast<std::size_t>(ring.count));
  AnyOriginalEdge(ring, [&](const TRingVertex& q, const TRingVertex& q2) {
    edges.push_back({&q, &q2, Min(q.x, q2.x), Max(q.x, q2.x), Min(q.y, q2.y), Max(q.y, q2.y)});
    return false;
  });
  // Small keys are sorted rather than the spans; a merge sort suits the long
  // ordered runs in which a ring's edges come.
  std::vector<TSpanKey> order;
  order.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) order.push_back({edges[i].minx, static_cast<std::uint32_t>(i)});
  std::stable_sort(order.begin(), order.end(), [](const TSpanKey& a, const TSpanKey& b) { return a.minx < b.minx; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TEdgeSpan& e = edges[order[i].index];
    // Edges that start right of e's span have boxes apart from it.
    for (std::size_t j = i + 1; j < order.size() && !(e.maxx < order[j].minx); ++j) {
      const TEdgeSpan& f = edges[order[j].index];
      if (e.maxy < f.miny || f.maxy < e.miny) continue;  // boxes apart: no crossing either way
      if (EdgesCross(*e.from, *e.to, *f.from, *f.to) || EdgesCross(*f.from, *f.to, *e.from, *e.to)) return true;
    }
  }
  return false;
}

bool PointInRing(double px, double py, const TRingPolygon& ring) {
  bool inside = false;
  const TRingVertex* r = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, r = r->next)
    if (RayCrosses(px, py, *r, *r->next)) inside = !inside;
  return inside;
}

namespace {

// The union; the vertices the first outline is traced from go to sources,
// when given.
TRingPolygonList* TracedUnion(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B,
                              std::vector<TRingVertex*>* sources) {
  if (!A.first || !B.first) return nullptr;
  if (!FindIntersections(state, A, B)) return nullptr;
  MarkEntries(A, B);
  MarkEntries(B, A);
  const std::int32_t longestWalk = A.count + B.count;
  TRingPolygonList* list = nullptr;
  while (TRingVertex* start = FirstUnvisited(A)) {
    TRingPolygon* outline = TraceOutline(state, start, longestWalk, list ? nullptr : sources);
    if (!list) list = NewRingPolygonList(state);
    AppendPolygon(*list, outline);
  }
  return list;
}

}  // namespace

TRingPolygonList* UnionRings(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B) {
  return TracedUnion(state, A, B, nullptr);
}

namespace {

// Apart: no edge of the growing polygon comes near the other ring.
// WithoutArea: the other ring has no area, so no polygon ever takes it.
enum class TFuseOutcome { Fused, Apart, WithoutArea, Refused };

// The growing polygon, and the copy of it without repeated vertices that the
// tests before a union read: made once for each state of the polygon rather
// than once for each neighbour asked. A union marks its copy up, so it takes
// the copy away.
class TGrowingPolygon {
 public:
  TGrowingPolygon(TTriangulatorState& state, TRingPolygon* ring)
      : state_(state), ring_(ring), partsTwiceArea_(std::fabs(RingTwiceArea(*ring))) {}
  TGrowingPolygon(const TGrowingPolygon&) = delete;
  TGrowingPolygon& operator=(const TGrowingPolygon&) = delete;
  ~TGrowingPolygon() { ForgetClean(); }

  // The polygon as a ring in its own order.
  TRingPolygon* Ring() {
    Unsplice();
    return ring_;
  }
  std::int32_t Count() const { return spliced_ ? spliced_->Count() : ring_->count; }

  bool AnyEdgeNear(const TRingBox& box) const {
    return spliced_ ? spliced_->AnyEdgeNear(box) : AnyEdgeNearBox(*ring_, box);
  }

  // The polygon spliced in place, once it has passed the outline tests (the
  // spliced ring asks only what a union changes) and is large enough for
  // its index to pay.
  TSplicedRing* Spliced() {
    if (!spliced_ && unions_ >= 1 && ring_->count >= SplicedFrom && !unsplicable_) {
      ForgetClean();
      spliced_.emplace(state_, ring_);
      if (!spliced_->Usable()) {
        unsplicable_ = true;
        Unsplice();
      }
    }
    return spliced_ ? &*spliced_ : nullptr;
  }

  void Unsplice() {
    if (spliced_) ring_ = spliced_->Release();
    spliced_.reset();
  }

  // The spliced ring took a trapezoid of that twice area.
  void Absorbed(double absorbedTwiceArea) {
    partsTwiceArea_ += absorbedTwiceArea;
    ++unions_;
  }
  // What the trapezoids it took add up to.
  double PartsTwiceArea() const { return partsTwiceArea_; }

  // How many unions the polygon came out of, one after another.
  std::int32_t Unions() const { return unions_; }

  const TRingPolygon& Clean() {
    if (!clean_) {
      clean_ = CopyRing(state_, *ring_);
      const TRingVertex* v = ring_->first;
      for (TRingVertex& copy : VerticesOf(*clean_)) {
        copy.lineage = OfPolygon | (v->lineage & (ReverseOfEarlier | IsCorner));
        v = v->next;
      }
      RemoveDuplicateVertices(state_, *clean_);
      cleanHasArea_ = !HasNoArea(*clean_);
    }
    return *clean_;
  }

  bool CleanHasArea() {
    Clean();
    return cleanHasArea_;
  }

  // The caller frees it.
  TRingPolygon* TakeClean() {
    Clean();
    return std::exchange(clean_, nullptr);
  }

  void Replace(TRingPolygon* fused, double absorbedTwiceArea) {
    FreeRingPolygon(state_, ring_);
    ring_ = fused;
    partsTwiceArea_ += absorbedTwiceArea;
    ++unions_;
    ForgetClean();
  }

 private:
  void ForgetClean() {
    if (clean_) FreeRingPolygon(state_, clean_);
    clean_ = nullptr;
  }

  TTriangulatorState& state_;
  TRingPolygon* ring_;
  TRingPolygon* clean_ = nullptr;
  bool cleanHasArea_ = false;
  double partsTwiceArea_;
  std::int32_t unions_ = 0;
  std::optional<TSplicedRing> spliced_;
  bool unsplicable_ = false;
};

// The union of A and B, when it is one simple polygon that keeps both areas;
// A and B come out marked up by the union. A is the clean copy of a growing
// polygon that came out of `unions` unions.
TRingPolygon* SimpleUnion(TTriangulatorState& state, TRingPolygon& A, double grownTwiceArea, std::int32_t unions,
                          TRingPolygon& B) {
  TRingPolygon* fused = nullptr;
  std::vector<TRingVertex*> sources;
  if (TRingPolygonList* L = TracedUnion(state, A, B, &sources)) {
    const auto crossesItself = [&](TRingPolygon& outline) { return CrossesItselfSince(outline, sources, unions); };
    const auto touchesItself = [&](TRingPolygon& outline) { return TouchesItselfSince(outline, sources, unions); };
    // The linear tests first, the sorting ones only for a likely union.
    if (L->count == 1 && KeepsBothAreas(*L->first, grownTwiceArea, B) && !DoublesBack(*L->first) &&
        !crossesItself(*L->first) && !touchesItself(*L->first)) {
      fused = L->first;
      L->first = L->last = nullptr;
      L->count = 0;
    }
    FreeRingPolygonList(state, L);
  }
  return fused;
}

TFuseOutcome FuseWith(TTriangulatorState& state, TGrowingPolygon& growing, TRingPolygon& other) {
  if (growing.Count() == 0 || !other.first) return TFuseOutcome::Refused;
  // The other ring is one trapezoid, so whether it has area is settled on
  // four corners; every test after it is a pass over the growing polygon.
  TRingPolygon* B = CopyRing(state, other);
  RemoveDuplicateVertices(state, *B);
  TFuseOutcome outcome = TFuseOutcome::Refused;
  if (HasNoArea(*B)) {
    outcome = TFuseOutcome::WithoutArea;
  } else if (!growing.AnyEdgeNear(BoxOf(other))) {
    outcome = TFuseOutcome::Apart;
  } else {
    TSplicedRing::TAnswer answer = TSplicedRing::TAnswer::Unsure;
    if (TSplicedRing* spliced = growing.Spliced()) answer = spliced->Fuse(*B, growing.PartsTwiceArea());
    if (answer == TSplicedRing::TAnswer::Fused) {
      growing.Absorbed(std::fabs(RingTwiceArea(*B)));
      outcome = TFuseOutcome::Fused;
    } else if (answer == TSplicedRing::TAnswer::Unsure) {
      growing.Unsplice();
      if (growing.CleanHasArea() && Touches(growing.Clean(), *B) && !CrossesProperly(growing.Clean(), *B)) {
        TRingPolygon* A = growing.TakeClean();
        if (TRingPolygon* fused = SimpleUnion(state, *A, growing.PartsTwiceArea(), growing.Unions(), *B)) {
          growing.Replace(fused, std::fabs(RingTwiceArea(*B)));
          outcome = TFuseOutcome::Fused;
        }
        FreeRingPolygon(state, A);
      }
    }
  }
  FreeRingPolygon(state, B);
  return outcome;
}

// What one fusing call keeps from polygon to polygon: what it has learnt
// about the trapezoid of each leaf of the trapezoid tree (leaves keep their
// indices, the tree only loses leaves while fusing), and the work spent.
enum class TKnown : std::uint8_t { Nothing, Apart, WithoutArea };

struct TApartTrapezoid {
  std::int32_t leaf;
  TRingBox box;
};

struct TFusing {
  TBoxTree& tree;
  std::vector<TKnown> known;  // slivers without area are asked only once
  std::vector<TApartTrapezoid> apart;
  std::size_t budget;
  std::size_t spent = 0;
};

// The polygon grows only by the edges of the trapezoids it absorbs (up to
// rounding far below the margin of the nearness test), so a candidate apart
// from it stays apart until an absorbed trapezoid comes near it. Without
// this, every query after a union walks the whole polygon once for each
// candidate in the ever larger query box.
void ForgetApartNear(TFusing& fusing, const TRingPolygon& absorbed) {
  std::erase_if(fusing.apart, [&](const TApartTrapezoid& q) {
    if (!AnyEdgeNearBox(absorbed, q.box)) return false;
    fusing.known[static_cast<std::size_t>(q.leaf)] = TKnown::Nothing;
    return true;
  });
}

// Fusing only saves triangles, and every neighbour asked costs a pass over
// the whole growing polygon. On inputs with very many crossings a few dozen
// points make tens of thousands of slivers around polygons of thousands of
// vertices, and the passes grow with the cube of the input. Past FuseBudget,
// in vertices of the growing polygon per neighbour asked, the trapezoids left
// stay as they are. It grows with the input's points, not with the
// trapezoids that crossings multiply.

// Asks the trapezoid of a leaf to join the polygon and notes what was learnt.
TFuseOutcome AskToJoin(TTriangulatorState& state, TFusing& fusing, TGrowingPolygon& growing, std::int32_t leaf) {
  TRingPolygon& other = *static_cast<TQuad*>(fusing.tree.nodes[leaf].payload)->ring;
  const auto polygonSize = static_cast<std::size_t>(growing.Count());
  const TFuseOutcome outcome = FuseWith(state, growing, other);
  if (outcome != TFuseOutcome::WithoutArea) fusing.spent += polygonSize;
  TKnown& known = fusing.known[static_cast<std::size_t>(leaf)];
  if (outcome == TFuseOutcome::Apart) {
    known = TKnown::Apart;
    fusing.apart.push_back({leaf, BoxOf(other)});
  }
  if (outcome == TFuseOutcome::WithoutArea) known = TKnown::WithoutArea;
  return outcome;
}

// Grows one polygon from the seed by every neighbour the trapezoid tree offers
// that it can take, asking afresh after each union.
TRingPolygon* GrowFromSeed(TTriangulatorState& state, TFusing& fusing, TQuad* seed) {
  TBox reach{seed->minx, seed->miny, seed->maxx, seed->maxy};
  TGrowingPolygon growing(state, seed->ring);
  seed->ring = nullptr;
  TreeRemove(fusing.tree, seed->proxy);
  FreeQuad(state, seed);
  for (const TApartTrapezoid& q : fusing.apart) fusing.known[static_cast<std::size_t>(q.leaf)] = TKnown::Nothing;
  fusing.apart.clear();
  while (fusing.spent <= fusing.budget) {
    TQuad* absorbed = nullptr;
    TreeQuery(fusing.tree, reach, [&](std::int32_t leaf) {
      if (fusing.known[static_cast<std::size_t>(leaf)] != TKnown::Nothing) return false;
      if (fusing.spent > fusing.budget) return true;
      if (AskToJoin(state, fusing, growing, leaf) != TFuseOutcome::Fused) return false;
      absorbed = static_cast<TQuad*>(fusing.tree.nodes[leaf].payload);
      reach = Union(reach, fusing.tree.nodes[leaf].box);
      return true;
    });
    if (!absorbed) break;
    ForgetApartNear(fusing, *absorbed->ring);
    FreeRingPolygon(state, absorbed->ring);
    absorbed->ring = nullptr;
    TreeRemove(fusing.tree, absorbed->proxy);
    FreeQuad(state, absorbed);
  }
  return growing.Ring();
}

}  // namespace

bool TryFuse(TTriangulatorState& state, TRingPolygon*& current, TRingPolygon& other) {
  TGrowingPolygon growing(state, current);
  const bool fused = FuseWith(state, growing, other) == TFuseOutcome::Fused;
  current = growing.Ring();
  return fused;
}

TRingPolygonList* FuseQuads(TTriangulatorState& state, std::size_t inputPoints) {
  TRingPolygonList* result = NewRingPolygonList(state);
  for (TQuad* q = state.FirstTrapezoid; q; q = q->next) {
    q->ring = NewRingPolygon(state);
    for (const TStorePoint* corner : {q->P0, q->P1, q->P2, q->P3})
      AppendVertex(*q->ring, NewRingVertex(state, corner->x, corner->y));
  }
  TBoxTree& tree = *state.TrapezoidTree;
  TFusing fusing{tree, std::vector<TKnown>(tree.nodes.size(), TKnown::Nothing), {}, FuseBudget(inputPoints)};
  while (TQuad* seed = state.FirstTrapezoid) AppendPolygon(*result, GrowFromSeed(state, fusing, seed));
  return result;
}

}  // namespace kelp::sweep
