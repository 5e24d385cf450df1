// Ring polygons (circular vertex lists in the arena) and their
// triangulation: one triangle, a fan for convex rings, else ear clipping.
#include "triangulation/sweep/RingPolygon.hpp"

#include "triangulation/sweep/EdgePreparation.hpp"
#include "triangulation/sweep/SlabSweep.hpp"
#include "triangulation/kernel/FillRule.hpp"

#include <cmath>
#include <vector>

namespace kelp::sweep {
namespace {

// A turn within NearZero counts as straight, like an exact zero: two store
// points of one position (a crossing and a scanline cut that round a unit
// apart) must not make a convex ring look reflex, since the ear clipping
// would then find no ear beside the near-duplicate and give up. The area of
// a turn shrinks with its edges, though: near-coincident points a few 1e-9
// apart turn a ring's corner sharply back within an area below 1e-16. So a
// turn counts as straight only when its corner also lies within the point
// tolerance of the line through its neighbours, as of a rounding.
bool StraightTurn(const TRingVertex& v, const TRingVertex& w, const TRingVertex& u, double turn) {
  if (!NearZero(turn)) return false;
  const double span = std::hypot(u.x - v.x, u.y - v.y);
  const double size = Max(Max(Max(std::fabs(v.x), std::fabs(v.y)), Max(std::fabs(w.x), std::fabs(w.y))),
                          Max(Max(std::fabs(u.x), std::fabs(u.y)), 1));
  return !(std::fabs(turn) > Tolerance * size * span);
}

// Whether the ring goes up and down once: a ring whose corners all turn one
// way may still curl round more than once (points a few tolerances apart
// looping back), and a fan of it covers ground twice. Edges between points
// of one position (ApproxSamePlace) are left out, their direction is noise.
bool RisesAndFallsOnce(const TRingPolygon& polygon) {
  const TRingVertex* v = polygon.first;
  int last = 0, first = 0, changes = 0;
  for (std::int32_t k = 0; k < polygon.count; ++k, v = v->next) {
    const int rise = Sign(v->next->y - v->y);
    if (rise == 0 || rise == last || ApproxSamePlace(*v, *v->next, Tolerance)) continue;
    if (last != 0) ++changes;
    if (first == 0) first = rise;
    last = rise;
  }
  if (last != 0 && first != last) ++changes;
  return changes <= 2;
}

// Whether the fan from the first corner covers more than the ring, by more
// than the KeptAreaTolerance a fused union may gain.
bool FanOverlaps(const TRingPolygon& polygon) {
  const TRingVertex* first = polygon.first;
  double fanTwiceArea = 0, coveredTwiceArea = 0;
  for (const TRingVertex* v = first->next; v->next != first; v = v->next) {
    const double fan = TwiceArea(*first, *v, *v->next);
    fanTwiceArea += fan;
    coveredTwiceArea += std::fabs(fan);
  }
  const double ring = std::fabs(fanTwiceArea);
  return coveredTwiceArea - ring > KeptAreaTolerance * ring;
}

// A corner beside a short edge (points 1e-7 apart) passes as straight by its
// distance from its neighbours' line while it bends the ring back by an
// angle that the fan's long triangles turn into overlap; so a ring with a
// corner let pass as straight is held to its fan.
bool IsConvexRing(const TRingPolygon& polygon) {
  const TRingVertex* v = polygon.first;
  bool reference = false, passedAsStraight = false;
  for (std::int32_t k = 0; k < polygon.count; ++k, v = v->next) {
    const TRingVertex* w = v->next;
    const TRingVertex* u = w->next;
    const double turn = TwiceArea(*w, *u, *v);
    const bool straight = turn < 0 && StraightTurn(*v, *w, *u, turn);
    const bool negative = turn < 0 && !straight;
    passedAsStraight = passedAsStraight || straight;
    if (k == 0)
      reference = negative;
    else if (negative != reference)
      return false;
  }
  return RisesAndFallsOnce(polygon) && !(passedAsStraight && FanOverlaps(polygon));
}

void PutRingTriangle(TTriangulatorState& state, const TRingVertex* a, const TRingVertex* b, const TRingVertex* c) {
  PutTriangle(state, a->x, a->y, b->x, b->y, c->x, c->y);
}

void FanFromFirst(TTriangulatorState& state, const TRingPolygon& polygon) {
  const TRingVertex* first = polygon.first;
  // Stops when v->next is first again, so a ring of n vertices gives n - 2 triangles: five
  // vertices 0 to 4 give 0-1-2, 0-2-3 and 0-3-4.
  for (const TRingVertex* v = first->next; v->next != first; v = v->next) PutRingTriangle(state, first, v, v->next);
}

// The ring cut into the slab sweep's trapezoids, then triangles: the sweep
// reads no thinness, where the ear clipping's tolerances do.
void SweepRing(TTriangulatorState& state, const std::vector<TKelpTriangulationPoint>& points) {
  TKelpTriangulationTriangles triangles;
  TTriangulatorState ring(triangles, FillNonZero, TTrapezoidMode::Split);
  PrepareEdges(ring, {points});
  SweepSlabs(ring);
  SplitQuads(ring);
  ring.Emitter.Finish();
  for (const TKelpTriangulationTriangle& t : triangles) PutTriangle(state, t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y);
}

// Ear clipping covers a simple ring once, unless its tolerances refused
// every ear of a ring thinner than they are (sides 1e-9 apart over tens of
// units) and its fallback cut one across a part of the ring that has no
// area, so that its triangles cover more than the ring by more than the
// KeptAreaTolerance a fused union may gain; or it stopped where what is left
// has area (parts of a fused ring 1e-9 to 1e-8 apart). The slab sweep then
// cuts the ring.
void EarClipRing(TTriangulatorState& state, const TRingPolygon& polygon) {
  std::vector<TKelpTriangulationPoint> points;
  points.reserve(static_cast<std::size_t>(polygon.count));
  double ring = 0;
  const TRingVertex* v = polygon.first;
  for (std::int32_t k = 0; k < polygon.count; ++k, v = v->next) {
    points.push_back({v->x, v->y});
    ring += ShoelaceTerm(*v, *v->next);
  }
  ring = std::fabs(ring);
  TKelpTriangulationTriangles& triangles = state.RingTriangles;
  triangles.clear();
  double covered = 0;
  const bool clipped = EarClipPolygon(points, [&](const TKelpTriangulationPoint& p, const TKelpTriangulationPoint& q,
                             const TKelpTriangulationPoint& r) {
    triangles.push_back({p, q, r});
    covered += std::fabs(TwiceArea(p, q, r));
  });
  if (clipped && !(covered - ring > KeptAreaTolerance * ring)) {
    for (const TKelpTriangulationTriangle& t : triangles)
      PutTriangle(state, t[0].x, t[0].y, t[1].x, t[1].y, t[2].x, t[2].y);
    return;
  }
  SweepRing(state, points);
}

}  // namespace

TRingPolygon* NewRingPolygon(TTriangulatorState& state) { return state.Arena.ArenaAlloc<TRingPolygon>(); }

TRingVertex* NewRingVertex(TTriangulatorState& state, double x, double y) {
  TRingVertex* v = state.Arena.ArenaAlloc<TRingVertex>();
  v->x = x;
  v->y = y;
  v->entry = true;
  return v;
}

// Goes together with RemoveRingVertex in keeping count equal to the number of linked vertices; the
// walks that free, copy or test a ring rely on it.
void AppendVertex(TRingPolygon& polygon, TRingVertex* v) {
  TRing::Append(polygon.first, v);
  ++polygon.count;
}

// polygon.first is not updated here, so removing that vertex would leave it pointing at freed
// memory.
void RemoveRingVertex(TTriangulatorState& state, TRingPolygon& polygon, TRingVertex* q) {
  --polygon.count;
  TRing::Unlink(q);
  state.Arena.ArenaFree(q);
}

void FreeRingPolygon(TTriangulatorState& state, TRingPolygon* polygon) {
  TRingVertex* v = polygon->first;
  for (std::int32_t k = 0; k < polygon->count; ++k) {
    // Read before the vertex goes back to the arena, since its link may not be used afterwards.
    TRingVertex* next = v->next;
    state.Arena.ArenaFree(v);
    v = next;
  }
  state.Arena.ArenaFree(polygon);
}

TRingPolygonList* NewRingPolygonList(TTriangulatorState& state) { return state.Arena.ArenaAlloc<TRingPolygonList>(); }

// The list links polygons through their own next field and frees them with itself, so a polygon
// belongs in one list at a time.
void AppendPolygon(TRingPolygonList& list, TRingPolygon* polygon) {
  TPolygonList::Append(list.first, list.last, polygon);
  ++list.count;
}

void FreeRingPolygonList(TTriangulatorState& state, TRingPolygonList* list) {
  for (TRingPolygon* p = list->first; p;) {
    TRingPolygon* next = p->next;
    FreeRingPolygon(state, p);
    p = next;
  }
  state.Arena.ArenaFree(list);
}

void SimplifyRing(TTriangulatorState& state, TRingPolygon& polygon) {
  TRingVertex* first = polygon.first;
  if (!first) return;
  for (TRingVertex* q = first->next; q != first;) {
    // Earlier removals have relinked prev, so r is the last vertex kept. With (0,0), (1,0), (2,0),
    // (2,2), the second goes as straight; the third is then measured from (0,0), turns, and stays.
    TRingVertex* r = q->prev;
    TRingVertex* s = q->next;
    // For the last vertex s is the first one, so a closing point that repeats the start is dropped
    // and the start stays.
    const bool repeated = q != s && ApproxSamePlace(*s, *q, Tolerance);
    const bool straight = q != r && r != s && SameDirection(*r, *q, *q, *s);
    if (repeated || straight) RemoveRingVertex(state, polygon, q);
    q = s;
  }
}

void TriangulateRing(TTriangulatorState& state, TRingPolygon& polygon) {
  SimplifyRing(state, polygon);
  // Simplifying can leave one or two vertices of a flat ring, which enclose no area, so nothing is
  // put out.
  if (polygon.count < 3) return;
  const TRingVertex* first = polygon.first;
  if (polygon.count == 3) {
    PutRingTriangle(state, first, first->next, first->next->next);
    return;
  }
  // A fan from one vertex covers the ring exactly only without reflex corners; elsewhere its
  // triangles could reach outside.
  if (IsConvexRing(polygon))
    FanFromFirst(state, polygon);
  else
    EarClipRing(state, polygon);
}

void TriangulateRings(TTriangulatorState& state, TRingPolygonList& list) {
  // Each ring is simplified in place but stays in the list, so the caller still has to free the
  // list.
  for (TRingPolygon* p = list.first; p; p = p->next) TriangulateRing(state, *p);
}

}  // namespace kelp::sweep
