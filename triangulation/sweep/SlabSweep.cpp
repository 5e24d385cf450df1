// Bands between consecutive scanlines become trapezoids; trapezoids become
// triangles; every triangle leaves through PutTriangle.
#include "triangulation/sweep/SlabSweep.hpp"

#include "triangulation/kernel/FillRule.hpp"

namespace kelp::sweep {
namespace {

// Lower and upper end of an edge (from first unless it runs downwards).
void EdgeEnds(const TSweepEdge& e, TStorePoint*& lower, TStorePoint*& upper) {
  if (e.from->y < e.to->y) {
    lower = e.from;
    upper = e.to;
  } else {
    lower = e.to;
    upper = e.from;
  }
}

void AddTrapezoid(TTriangulatorState& state, const TSweepEdge& left, const TSweepEdge& right) {
  TQuad* q = NewQuad(state);
  EdgeEnds(left, q->P0, q->P3);
  EdgeEnds(right, q->P1, q->P2);
  UpdateQuadBounds(*q);
  q->proxy = state.TrapezoidTree ? TreeAdd(*state.TrapezoidTree, GrownBounds(*q), q) : -1;
}

TTriangleNode* NewTriangleNode(TTriangulatorState& state) {
  TTriangleNode* t = state.Arena.ArenaAlloc<TTriangleNode>();
  TTriangleList::Append(state.FirstTriangle, state.LastTriangle, t);
  return t;
}

// The filled spans of the band from y0 to y1 become trapezoids; e is the
// first edge that may reach into the band.
void SweepBand(TTriangulatorState& state, TSweepEdge* e, double y0, double y1) {
  const TSweepEdge* left = nullptr;
  std::int32_t winding = 0;
  for (const TSweepEdge* n = e; n && n->ymin < y1; n = n->next) {
    if (!(n->ymin < n->ymax && n->ymin < y1 && n->ymax > y0)) continue;
    if (left) {
      // Written so that an unordered comparison counts as running down.
      winding += (left->from->y <= left->to->y) ? 1 : -1;
      if (IsFilled(state.FillRule, winding, TOtherFillCodes::WindingAtLeastTwo)) AddTrapezoid(state, *left, *n);
    }
    left = n;
  }
}

}  // namespace

TQuad* NewQuad(TTriangulatorState& state) {
  TQuad* q = state.Arena.ArenaAlloc<TQuad>();
  TTrapezoidList::Append(state.FirstTrapezoid, state.LastTrapezoid, q);
  return q;
}

void FreeQuad(TTriangulatorState& state, TQuad* q) {
  TTrapezoidList::Unlink(state.FirstTrapezoid, state.LastTrapezoid, q);
  state.Arena.ArenaFree(q);
}

void UpdateQuadBounds(TQuad& q) {
  q.minx = Min(Min(q.P0->x, q.P1->x), Min(q.P2->x, q.P3->x));
  q.miny = Min(Min(q.P0->y, q.P1->y), Min(q.P2->y, q.P3->y));
  q.maxx = Max(Max(q.P0->x, q.P1->x), Max(q.P2->x, q.P3->x));
  q.maxy = Max(Max(q.P0->y, q.P1->y), Max(q.P2->y, q.P3->y));
}

void FreeTriangleNode(TTriangulatorState& state, TTriangleNode* t) {
  TTriangleList::Unlink(state.FirstTriangle, state.LastTriangle, t);
  state.Arena.ArenaFree(t);
}

void UpdateTriangleBounds(TTriangleNode& t) {
  t.minx = Min(Min(t.P0->x, t.P1->x), t.P2->x);
  t.miny = Min(Min(t.P0->y, t.P1->y), t.P2->y);
  t.maxx = Max(Max(t.P0->x, t.P1->x), t.P2->x);
  t.maxy = Max(Max(t.P0->y, t.P1->y), t.P2->y);
}

void SweepSlabs(TTriangulatorState& state) {
  TSweepEdge* e = state.FirstEdge;
  const std::vector<double>& lines = state.Scanlines.Heights();
  if (lines.empty()) return;
  for (auto prev = lines.begin(), cur = std::next(prev); cur != lines.end(); prev = cur, ++cur) {
    while (e && e->ymin < *prev) e = e->next;
    SweepBand(state, e, *prev, *cur);
  }
}

void OrderQuadDiagonal(TQuad& q) {
  // Areas within rounding of zero count as zero: when a side has collapsed to
  // two store points a unit in the last place apart, the sign of its tiny
  // area is noise, and reading it as negative picks two triangles that
  // cover the same ground.
  const double w = Max(Max(q.P0->x, q.P1->x), Max(q.P2->x, q.P3->x)) - Min(Min(q.P0->x, q.P1->x), Min(q.P2->x, q.P3->x));
  const double h = Max(Max(q.P0->y, q.P1->y), Max(q.P2->y, q.P3->y)) - Min(Min(q.P0->y, q.P1->y), Min(q.P2->y, q.P3->y));
  const double noise = Tolerance * (w * w + h * h);
  auto negative = [noise](double twiceArea) { return twiceArea < -noise; };
  const bool first = negative(ShoelaceTwiceArea(*q.P0, *q.P1, *q.P2));
  const bool second = negative(ShoelaceTwiceArea(*q.P0, *q.P2, *q.P3));
  if (first && second) return;
  if (first != second) {
    const bool third = negative(ShoelaceTwiceArea(*q.P0, *q.P1, *q.P3));
    if (first)
      std::swap(third ? q.P2 : q.P0, q.P3);
    else
      std::swap(third ? q.P1 : q.P0, third ? q.P2 : q.P1);
    return;
  }
  std::swap(q.P0, q.P2);
}

void SplitQuads(TTriangulatorState& state) {
  for (TQuad* q = state.FirstTrapezoid; q;) {
    TQuad* following = q->next;
    OrderQuadDiagonal(*q);
    PutTriangle(state, q->P0, q->P1, q->P2);
    PutTriangle(state, q->P0, q->P2, q->P3);
    FreeQuad(state, q);
    q = following;
  }
}

void PutTriangle(TTriangulatorState& state, TStorePoint* a, TStorePoint* b, TStorePoint* c) {
  if (!state.MergeTriangles) {
    state.Emitter.AddTriangle({a->x, a->y}, {b->x, b->y}, {c->x, c->y});
    return;
  }
  TTriangleNode* t = NewTriangleNode(state);
  t->P0 = a;
  t->P1 = b;
  t->P2 = c;
  UpdateTriangleBounds(*t);
  t->proxy = TreeAdd(*state.TriangleTree, GrownBounds(*t), t);
}

void PutTriangle(TTriangulatorState& state, double ax, double ay, double bx, double by, double cx, double cy) {
  if (!state.MergeTriangles) {
    state.Emitter.AddTriangle({ax, ay}, {bx, by}, {cx, cy});
    return;
  }
  PutTriangle(state, GetPoint(state, ax, ay), GetPoint(state, bx, by), GetPoint(state, cx, cy));
}

}  // namespace kelp::sweep
