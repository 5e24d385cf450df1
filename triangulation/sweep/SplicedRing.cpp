// The spliced ring's union: the repeats taken out, phase one on the edges
// near the trapezoid, the outline put together in place, and the outline
// tests on what the splice changed.
#include "triangulation/sweep/SplicedRing.hpp"

#include "triangulation/sweep/Fusing.hpp"
#include "triangulation/sweep/RingPolygon.hpp"

#include <algorithm>
#include <cmath>

namespace kelp::sweep {

// One union tried in place: the repeats taken out (RemoveDuplicateVertices),
// the other ring's outline spliced in; kept, or undone.
struct TSplicedRing::TRial {
  explicit TRial(TSplicedRing& ring)
      : ring(ring),
        first(ring.first_),
        count(ring.count_),
        flip(ring.flip_),
        removed(ring.removed_),
        touched(ring.touched_),
        added(ring.added_),
        marked(ring.marked_) {
    removed.clear();
    touched.clear();
    added.clear();
    marked.clear();
  }

  void TakeOut(TRingVertex* q) {
    TRing::Unlink(q);
    q->visited = 1;
    removed.push_back(q);
    --ring.count_;
  }

  void Touched(TRingVertex* v) {
    if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
  }

  void FindDirty() {
    ring.dirty_.clear();
    for (TRingVertex* v : touched)
      if (Linked(v) && !LeafCurrent(v)) ring.dirty_.push_back(v);
    for (TRingVertex* v : added) ring.dirty_.push_back(v);
  }

  void ClearMarks() {
    for (TRingVertex* v : marked) {
      v->alpha = 0;
      v->entry = true;
      v->intersection = false;
      v->neighbour = nullptr;
    }
    marked.clear();
  }

  void Undo() {
    ClearMarks();
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
      TRing::Unlink(*it);
      ring.state_.Arena.ArenaFree(*it);
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
      TRingVertex* q = *it;
      q->prev->next = q;
      q->next->prev = q;
      q->visited = 0;
    }
    ring.first_ = first;
    ring.count_ = count;
    ring.flip_ = flip;
    ring.dirty_.clear();
  }

  void Keep() {
    ClearMarks();
    for (TRingVertex* q : removed)
      if (q->edgeTo) ring.RemoveLeaf(q);
    for (TRingVertex* v : touched)
      if (Linked(v) && v->edgeTo && v->next != v->edgeTo) ring.MoveLeaf(v);
    std::vector<TRingVertex*>& near = ring.near_;
    near.clear();
    for (TRingVertex* v : ring.nearNext_)
      if (Linked(v) && Near(*v, *v->next)) near.push_back(v);
    for (TRingVertex* v : touched)
      if (Linked(v) && Near(*v, *v->next)) near.push_back(v);
    for (TRingVertex* v : added) {
      ring.Include(*v);
      ring.AddLeaf(v);
      if (Near(*v, *v->next)) near.push_back(v);
    }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::swap(ring.nearNext_, near);
    for (TRingVertex* q : removed) ring.state_.Arena.ArenaFree(q);
    ring.dirty_.clear();
  }

  TSplicedRing& ring;
  TRingVertex* first;
  std::int32_t count;
  bool flip;
  bool firstWasCorner = false;
  std::vector<TRingVertex*>& removed;
  std::vector<TRingVertex*>& touched;
  std::vector<TRingVertex*>& added;
  std::vector<TRingVertex*>& marked;
};

TSplicedRing::TAnswer TSplicedRing::Fuse(TRingPolygon& B, double grownTwiceArea) {
  if (!Usable() || !AllFinite(VerticesOf(B))) return TAnswer::Unsure;
  TRial trial(*this);
  const TAnswer answer = FuseClean(B, grownTwiceArea, trial);
  if (answer == TAnswer::Fused)
    trial.Keep();
  else
    trial.Undo();
  // The copying union starts from an unmarked B.
  for (TRingVertex& f : VerticesOf(B)) {
    f.alpha = 0;
    f.entry = true;
    f.intersection = false;
    f.visited = false;
    f.neighbour = nullptr;
  }
  return answer;
}

TSplicedRing::TAreaEstimate TSplicedRing::Area(const TRial& trial) const {
  TRunningSum sum = area_;
  for (const TRingVertex* q : trial.removed)
    if (q->edgeTo) sum.Add(-ShoelaceTerm(*q, *q->edgeTo));
  for (const TRingVertex* v : trial.touched)
    if (Linked(v) && v->edgeTo && v->next != v->edgeTo) sum.Add(-ShoelaceTerm(*v, *v->edgeTo));
  for (const TRingVertex* v : dirty_) sum.Add(ShoelaceTerm(*v, *v->next));
  const double bound = 2.5e-16 * (count_ + 4) * sum.magnitude * (1 + 1e-6);
  return {std::fabs(sum.high + sum.low), bound};
}

TSplicedRing::TAnswer TSplicedRing::Meet(TRingPolygon& B, TRial& trial, TRingVertex*& shared) {
  // Phase one looks at every edge the prune leaves: those near B's box, and
  // those near parallel to a chord of B (within MeetParallelSine, so that
  // their angle lies within ChordAngleReach of the chord's).
  const TMeetPrune prune(B, largest_, finite_);
  if (!prune.On()) return TAnswer::Unsure;
  std::vector<TRingVertex*>& candidates = candidates_;
  candidates.clear();
  Query(ToBox(prune.Box()), [&](TRingVertex* v) {
    candidates.push_back(EdgeStart(v));
    return false;
  });
  const auto take = [&](TRingVertex* v) {
    if (LeafCurrent(v)) candidates.push_back(EdgeStart(v));
  };
  const auto takeAngles = [&](double from, double to) {
    for (auto it = angles_.lower_bound(from); it != angles_.end() && !(it->first > to); ++it) take(it->second);
  };
  bool flats = false, uprights = false;
  for (const auto& [cx, cy] : prune.ChordDirections()) {
    const TDirection d = DirectionOf(cx, cy);
    if (d == TDirection::Point) return TAnswer::Unsure;  // every edge is near parallel to it
    const double angle = AngleOf(cx, cy);
    const double from = angle - ChordAngleReach, to = angle + ChordAngleReach;
    takeAngles(Max(from, 0), Min(to, HalfTurn));
    if (from < 0) takeAngles(from + HalfTurn, HalfTurn);
    if (to > HalfTurn) takeAngles(0, to - HalfTurn);
    flats = flats || (d != TDirection::Flat && (from < 0 || to > HalfTurn));
    uprights = uprights || (d != TDirection::Upright && from < HalfTurn / 2 && HalfTurn / 2 < to);
  }
  for (TRingVertex* v : points_) take(v);
  if (flats)
    for (TRingVertex* v : flats_) take(v);
  if (uprights)
    for (TRingVertex* v : uprights_) take(v);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  // B unmarked, every edge of it from a corner to the next.
  const TCornerReach nearB(B);
  std::vector<std::pair<TRingVertex*, TRingVertex*>>& edgesOfB = edgesOfB_;
  edgesOfB.clear();
  TRingVertex* f = B.first;
  do {
    edgesOfB.emplace_back(f, NextOriginal(f, B.count));
    f = f->next;
  } while (f != B.first);
  std::vector<TRingVertex*>& live = live_;
  live.clear();
  TRingVertex* marker = nullptr;
  bool tJunction = false;
  for (TRingVertex* e : candidates) {
    TRingVertex* e2 = Next(e);
    if (prune.Apart(*e, *e2)) continue;
    live.push_back(e);
    const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
    for (const auto& [f1, f2] : edgesOfB) {
      const TMeetKind kind = ClassifyMeeting(e, e2, f1, f2, mayShareEnds).kind;
      if (kind == TMeetKind::None) continue;
      if (kind == TMeetKind::Crossing) return TAnswer::Unsure;
      if (kind == TMeetKind::TJunction) {
        tJunction = true;
        continue;
      }
      if (marker && marker != e) return TAnswer::Unsure;
      marker = e;
    }
  }
  if (tJunction && marker) return TAnswer::Unsure;
  if (!marker) return TAnswer::Refused;
  // The walk of phase one starts at the first vertex: an edge ending there
  // comes after the marks.
  if (marker == first_) return TAnswer::Unsure;

  // The edge that shares a side, as FindIntersections takes it.
  TRingVertex* e = marker;
  TRingVertex* e2 = Next(e);
  trial.marked = {e, e2};
  const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
  int sides = 0;
  for (auto& [f1, f2] : edgesOfB) {
    if (f1->intersection) continue;
    if (f2->intersection) f2 = NextOriginal(f1, B.count);
    const TMeetKind kind = ClassifyMeeting(e, e2, f1, f2, mayShareEnds).kind;
    if (kind == TMeetKind::None) continue;
    if (++sides > 1 || (kind != TMeetKind::SharedSame && kind != TMeetKind::SharedOpposite)) return TAnswer::Unsure;
    if (kind == TMeetKind::SharedSame) {
      MarkShared(e, f1);
      MarkShared(e2, f2);
    } else {
      MarkShared(e, f2);
      MarkShared(e2, f1);
    }
  }
  if (sides != 1) return TAnswer::Unsure;
  // Every other edge meets B as the marks leave it no more than before:
  // the edges of B that the marks end elsewhere are asked again.
  std::size_t changed = 0;
  for (const auto& [f1, f2] : edgesOfB)
    if (!f1->intersection && f2->intersection) edgesOfB[changed++] = {f1, NextOriginal(f1, B.count)};
  for (TRingVertex* other : live) {
    if (other == marker || changed == 0) continue;
    TRingVertex* other2 = Next(other);
    const bool mayShare = nearB.MayBeNear(*other) && nearB.MayBeNear(*other2);
    for (std::size_t k = 0; k < changed; ++k)
      if (ClassifyMeeting(other, other2, edgesOfB[k].first, edgesOfB[k].second, mayShare).kind != TMeetKind::None)
        return TAnswer::Unsure;
  }
  shared = marker;
  return TAnswer::Fused;
}

TSplicedRing::TCheck TSplicedRing::DoublesBackNear() const {
  std::vector<const TRingVertex*>& check = check_;
  check.clear();
  for (TRingVertex* d : dirty_) {
    const TRingVertex* a = EdgeStart(d);
    const TRingVertex* a2 = Next(a);
    check.push_back(a);
    check.push_back(a2);
    // Vertices whose run of repeats reaches over the edge, before a (their
    // walk forwards) and after a2 (their walk backwards).
    for (const bool forwards : {true, false}) {
      const TRingVertex* end = forwards ? a : a2;
      const TRingVertex* w = end;
      for (std::int32_t k = 1;; ++k) {
        w = forwards ? Prev(w) : Next(w);
        if (w == end) break;
        bool run = true;
        for (const TRingVertex* x = w; run && x != end;) {
          x = forwards ? Next(x) : Prev(x);
          run = Near(*x, *w);
        }
        if (!run) break;
        if (k > RepeatRunLimit) return TCheck::Unsure;
        check.push_back(w);
      }
    }
  }
  for (const TRingVertex* v : check)
    if (DoublesBackAt(v)) return TCheck::Yes;
  return TCheck::No;
}

bool TSplicedRing::CrossesItselfNear() const {
  for (TRingVertex* d : dirty_) {
    const TRingVertex* a = EdgeStart(d);
    const TRingVertex* a2 = Next(a);
    bool crosses = false;
    Query(EdgeBox(*a, *a2), [&](TRingVertex* v) {
      const TRingVertex* q = EdgeStart(v);
      if (q == a) return false;
      const TRingVertex* q2 = Next(q);
      return crosses = EdgesCross(*a, *a2, *q, *q2) || EdgesCross(*q, *q2, *a, *a2);
    });
    if (crosses) return true;
  }
  return false;
}

bool TSplicedRing::TouchesItselfNear(const TRial& trial) const {
  const auto corner = [&](const TRingVertex* c) { return !Near(*c, *Next(c)); };
  std::vector<const TRingVertex*>& fresh = fresh_;
  fresh.clear();
  for (const TRingVertex* v : trial.added)
    if (corner(v)) fresh.push_back(v);
  if (!trial.firstWasCorner && corner(trial.first)) fresh.push_back(trial.first);
  for (const TRingVertex* n : fresh) {
    const double reach = ApproxReach(Max(std::fabs(n->x), std::fabs(n->y)));
    bool touches = false;
    Query({n->x - reach, n->y - reach, n->x + reach, n->y + reach}, [&](TRingVertex* v) {
      for (const TRingVertex* c : {v, v->next})
        if (c != n && corner(c) && Near(*n, *c)) return touches = true;
      return false;
    });
    if (touches) return true;
  }
  return false;
}

TSplicedRing::TAnswer TSplicedRing::FuseClean(TRingPolygon& B, double grownTwiceArea, TRial& trial) {
  trial.firstWasCorner = !Near(*first_, *Next(first_));
  // The clean copy: every vertex but the first that repeats the next one out.
  std::vector<TRingVertex*>& repeats = repeats_;
  repeats.clear();
  for (TRingVertex* v : nearNext_)
    if (TRingVertex* q = flip_ ? v->next : v; q != first_) repeats.push_back(q);
  for (TRingVertex* q : repeats) trial.TakeOut(q);
  for (TRingVertex* q : repeats) {
    TRingVertex* p = q->prev;
    while (!Linked(p)) p = p->prev;
    trial.Touched(p);
  }
  trial.FindDirty();

  // HasNoArea of the clean copy, with a box that holds its box.
  {
    const TAreaEstimate clean = Area(trial);
    const double w = everBox_.maxx - everBox_.minx, h = everBox_.maxy - everBox_.miny;
    if (!(clean.area - clean.bound > Tolerance * (w * w + h * h))) return TAnswer::Unsure;
  }
  const TRingBox nearB = Widened(BoxOf(B));
  bool touches = false;
  Query(ToBox(nearB), [&](TRingVertex* v) {
    const TRingVertex* a = EdgeStart(v);
    return touches = EdgeTouches(*a, *Next(a), B, nearB);
  });
  if (!touches) return TAnswer::Refused;
  const TRingBox boxB = BoxOf(B);
  bool crosses = false;
  Query(ToBox(boxB), [&](TRingVertex* v) {
    const TRingVertex* q = EdgeStart(v);
    return crosses = EdgeCrossesProperly(*q, *Next(q), B, boxB);
  });
  if (crosses) return TAnswer::Refused;

  TRingVertex* shared = nullptr;
  if (const TAnswer met = Meet(B, trial, shared); met != TAnswer::Fused) return met;
  TRingVertex* X1 = Next(shared) == first_ ? first_ : shared;  // the first intersection vertex from the first
  TRingVertex* X2 = X1 == shared ? Next(shared) : shared;

  // Phase two; the ray of B's first vertex meets only edges in its strip.
  const bool inA = PointInRing(first_->x, first_->y, B);
  X1->entry = inA;
  X2->entry = !inA;
  bool inB = false;
  const double px = B.first->x, py = B.first->y;
  Query({-Infinity, py, px, py}, [&](TRingVertex* v) {
    const TRingVertex* r = EdgeStart(v);
    if (RayCrosses(px, py, *r, *Next(r))) inB = !inB;
    return false;
  });
  MarkEntriesFrom(B, inB);

  // Phase three: from X1 round the polygon to X2, then along B back to X1's
  // partner; anything else is left to the copying union.
  const bool forwards = X1->entry;
  if (forwards == (Next(X1) == X2)) return TAnswer::Unsure;
  TRingVertex* partner = X1->neighbour;
  TRingVertex* v = X2->neighbour;
  std::vector<const TRingVertex*>& run = run_;
  run.clear();
  TRingVertex* step = v;
  for (std::int32_t k = 0; k < count_ + B.count; ++k) {
    step = v->entry ? step->next : step->prev;
    run.push_back(step);
    if (step->intersection) break;
  }
  if (run.back() != partner) return TAnswer::Unsure;

  TRingVertex* before = X1->next == X2 ? X1 : X2;
  trial.Touched(before);
  trial.ClearMarks();
  if (!forwards) flip_ = !flip_;
  TRingVertex* anchor = X2;
  for (const TRingVertex* b : run) {
    TRingVertex* copy = NewRingVertex(state_, b->x, b->y);
    TRing::LinkBefore(flip_ ? anchor : anchor->next, copy);
    trial.added.push_back(copy);
    ++count_;
    anchor = copy;
  }
  first_ = X1;
  trial.FindDirty();

  // The tests of the outline. The polygon passed them, so only what the
  // splice changed is asked: edges and corners made by it, and vertices
  // whose runs of repeats reach an edge made by it.
  const TAreaEstimate fused = Area(trial);
  const double parts = grownTwiceArea + std::fabs(RingTwiceArea(B));
  const double low = fused.area - fused.bound, high = fused.area + fused.bound;
  if (!(low > 0)) return TAnswer::Unsure;
  const auto keeps = [&](double area) { return std::fabs(area - parts) <= KeptAreaTolerance * parts; };
  const bool keepsLow = keeps(low), keepsHigh = keeps(high);
  if (!keepsLow && !keepsHigh && (low - parts > 0) == (high - parts > 0)) return TAnswer::Refused;
  if (!(keepsLow && keepsHigh)) return TAnswer::Unsure;
  const TCheck doublesBack = DoublesBackNear();
  if (doublesBack == TCheck::Yes) return TAnswer::Refused;
  if (doublesBack == TCheck::Unsure) return TAnswer::Unsure;
  if (CrossesItselfNear() || TouchesItselfNear(trial)) return TAnswer::Refused;
  return TAnswer::Fused;
}

}  // namespace kelp::sweep
