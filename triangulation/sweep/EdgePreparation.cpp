// Scanline set and the edge list, from the contours to a set of edges that
// never cross and each span one band.
#include "triangulation/sweep/EdgePreparation.hpp"

#include "triangulation/sweep/EdgeOrder.hpp"
#include "triangulation/sweep/EdgeSequence.hpp"
#include "triangulation/sweep/KeyClusterSort.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelp::sweep {
namespace {

// Heights ordered numerically; NaN sorts above everything so the order stays
// strict and weak, and equal heights (0 and -0 too) are one scanline.
struct THeightOrder {
  bool operator()(double a, double b) const {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  }
};

// Every link of an edge goes through here, so that a TEdgeOrder sees it.
void LinkAfter(TTriangulatorState& state, TSweepEdge* anchor, TSweepEdge* e) {
  TEdgeList::LinkAfter(state.FirstEdge, state.LastEdge, anchor, e);
  if (state.EdgeOrder) state.EdgeOrder->Linked(e);
}

void LinkBefore(TTriangulatorState& state, TSweepEdge* anchor, TSweepEdge* e) {
  LinkAfter(state, anchor->prev, e);
}

void UnlinkEdge(TTriangulatorState& state, TSweepEdge* e) { TEdgeList::Unlink(state.FirstEdge, state.LastEdge, e); }

// Cuts e at P: e keeps its start and ends at P, the returned unlinked edge
// runs on from P to e's old end, so both keep e's direction.
TSweepEdge* SplitEdgeAt(TTriangulatorState& state, TSweepEdge* e, TStorePoint* P) {
  TSweepEdge* rest = NewEdge(state, P, e->to, false);
  e->to = P;
  UpdateEdgeBounds(*e);
  return rest;
}

// Copies a contour without the points that repeat their predecessor (the
// first point's predecessor being the last point).
void DropRepeatedPoints(const TKelpTriangulationPolygon& contour, std::vector<TKelpTriangulationPoint>& kept) {
  kept.clear();
  if (kept.capacity() < contour.size()) kept.reserve(2 * contour.size());
  TKelpTriangulationPoint last = contour.back();
  for (const TKelpTriangulationPoint& p : contour) {
    if (ApproxSamePlace(p, last, Tolerance)) continue;
    kept.push_back(p);
    last = p;
  }
}

// Whether the kept points of a contour that gives edges have every height of
// its points, all finite (a point dropped for repeating its predecessor may
// lie a rounding off its height).
bool HeightsKept(const TKelpTriangulationPolygon& contour, const std::vector<TKelpTriangulationPoint>& kept) {
  if (kept.size() < 3) return false;
  for (const TKelpTriangulationPoint& p : kept)
    if (!std::isfinite(p.y)) return false;
  if (kept.size() == contour.size()) return true;
  auto k = kept.begin();
  for (const TKelpTriangulationPoint& p : contour) {
    if (k != kept.end() && ExactEqual(p.x, k->x) && ExactEqual(p.y, k->y)) {
      ++k;
      continue;
    }
    // Dropped: the kept point before it (the last one, before the first).
    const TKelpTriangulationPoint& before = k == kept.begin() ? kept.back() : *(k - 1);
    if (!ExactEqual(p.y, before.y)) return false;
  }
  return true;
}

// Where q and r cross, unless they are parallel, miss each other or meet at
// an end point (of either).
std::optional<TCrossingPoint> InteriorCrossing(const TSweepEdge& q, const TSweepEdge& r) {
  return kelp::InteriorCrossing(*q.from, *q.to, *r.from, *r.to, Tolerance, TSegmentEnds::Closed, TPointAlong::Blend);
}

// The side of p from a -> b: +1 left, -1 right, 0 on the line within the
// rounding of the two products.
int SideOf(const TStorePoint& p, const TStorePoint& a, const TStorePoint& b) {
  const double left = (b.x - a.x) * (p.y - a.y), right = (b.y - a.y) * (p.x - a.x);
  const double bound = 8 * 0x1p-53 * (std::fabs(left) + std::fabs(right));
  if (left - right > bound) return 1;
  if (right - left > bound) return -1;
  return 0;
}

bool CrossProperly(const TSweepEdge& q, const TSweepEdge& r) {
  return SideOf(*q.from, *r.from, *r.to) * SideOf(*q.to, *r.from, *r.to) < 0 &&
         SideOf(*r.from, *q.from, *q.to) * SideOf(*r.to, *q.from, *q.to) < 0;
}

// How far p lies from the line of e, in units of e's length.
double DistanceToLine(const TStorePoint& p, const TSweepEdge& e) {
  const double dx = e.to->x - e.from->x, dy = e.to->y - e.from->y;
  return std::fabs(Cross(dx, dy, p.x - e.from->x, p.y - e.from->y)) / std::hypot(dx, dy);
}

// Where e passes height y, as the scanline cut places it (Lerp from the
// lower end), or its end there; nothing for a flat edge or a height off it.
std::optional<double> XAtHeight(const TSweepEdge& e, double y) {
  const TStorePoint* lo = e.from->y < e.to->y ? e.from : e.to;
  const TStorePoint* hi = e.from->y < e.to->y ? e.to : e.from;
  if (!(lo->y < hi->y) || y < lo->y || y > hi->y) return std::nullopt;
  if (ExactEqual(y, lo->y)) return lo->x;
  if (ExactEqual(y, hi->y)) return hi->x;
  return Lerp(lo->x, hi->x, (y - lo->y) / (hi->y - lo->y));
}

struct TEndOnEdge {
  TStorePoint* end;
  TSweepEdge* edge;
};

// Edges that cross properly where InteriorCrossing finds no crossing (it
// lies within the tolerance of an end, or the edges are too nearly parallel
// to place it): the end nearest the other edge's line lies on that edge
// within rounding. Where the other edge passes the end's height within the
// tolerance of it, the scanline there cuts it next to the end and the two
// meet at the band's edge as they should; where it passes further off (an
// end of its own at that height a few tolerances away, or a flat edge) or
// not at all (the end lies a rounding below or above it), the two start one
// band apart and cross straight above, the edge order, read at their ends,
// is wrong across the band, and the edge is cut at the end. Nothing either
// when that end is the other edge's end as well, up to the tolerance.
std::optional<TEndOnEdge> EndOnCrossingEdge(TSweepEdge& q, TSweepEdge& r) {
  if (!CrossProperly(q, r)) return std::nullopt;
  TEndOnEdge best{q.from, &r};
  double nearest = DistanceToLine(*q.from, r);
  const auto consider = [&](TStorePoint* end, TSweepEdge& edge, const TSweepEdge& other) {
    const double d = DistanceToLine(*end, other);
    if (d < nearest) {
      nearest = d;
      best = {end, &edge};
    }
  };
  consider(q.to, r, r);
  consider(r.from, q, q);
  consider(r.to, q, q);
  const TSweepEdge& cut = *best.edge;
  if (SamePoint(*best.end, *cut.from) || SamePoint(*best.end, *cut.to)) return std::nullopt;
  const std::optional<double> x = XAtHeight(cut, best.end->y);
  if (x && ApproxEqual(*x, best.end->x)) return std::nullopt;
  return best;
}

// One pass of SplitAtIntersections; the new edges come back as a chain
// (linked through next, newest first).
TSweepEdge* SplitCrossingsOnce(TTriangulatorState& state, std::size_t& splitsLeft) {
  TSweepEdge* chain = nullptr;
  auto pushChain = [&](TSweepEdge* e) {
    e->next = chain;
    chain = e;
  };
  for (TSweepEdge* q = state.FirstEdge; q; q = q->next) {
    for (TSweepEdge* r = q->next; r && r->ymin <= q->ymax; r = r->next) {
      if (q->xmin > r->xmax || r->xmin > q->xmax) continue;
      const auto crossing = InteriorCrossing(*q, *r);
      if (!crossing) {
        const std::optional<TEndOnEdge> onEdge = EndOnCrossingEdge(*q, *r);
        if (!onEdge) continue;
        if (splitsLeft == 0) return chain;
        --splitsLeft;
        pushChain(SplitEdgeAt(state, onEdge->edge, onEdge->end));
        continue;
      }
      if (splitsLeft == 0) return chain;
      --splitsLeft;
      const double y = state.Scanlines.AddCrossingHeight(crossing->y);
      TStorePoint* P = GetPoint(state, crossing->x, y);
      pushChain(SplitEdgeAt(state, q, P));
      pushChain(SplitEdgeAt(state, r, P));
    }
  }
  return chain;
}

// The lowest scanline that might lie inside an edge starting at height y.
TScanline StartScanline(const std::vector<double>& heights, double y) {
  auto it = std::upper_bound(heights.begin(), heights.end(), y, THeightOrder{});
  if (it != heights.begin()) --it;
  return it;
}

struct TEdgeEnds {
  TStorePoint* lo;
  TStorePoint* hi;
};

TEdgeEnds EndsOf(const TSweepEdge& e) {
  if (e.from->y < e.to->y) return {e.from, e.to};
  if (e.to->y < e.from->y) return {e.to, e.from};
  return {e.to, e.from};
}

// Splits p at every scanline strictly inside it (the pieces after p are
// inserted next to it); returns the number of cuts. After a cut at n no
// scanline up to n lies inside p any more, so the walk goes on after n
// instead of starting over.
std::size_t SplitEdgeAtScanlines(TTriangulatorState& state, const std::vector<double>& heights, TSweepEdge* p,
                                 std::vector<TSweepEdge*>& changed) {
  std::size_t cuts = 0;
  TEdgeEnds ends = EndsOf(*p);
  for (TScanline n = StartScanline(heights, ends.lo->y); n != heights.end() && *n < ends.hi->y; ++n) {
    const double lo = ends.lo->y, hi = ends.hi->y, y = *n;
    if (!(lo < hi && lo < y && y < hi) || ExactEqual(y, lo) || ExactEqual(y, hi)) continue;
    const double x = Lerp(ends.lo->x, ends.hi->x, (y - lo) / (hi - lo));
    TSweepEdge* rest = SplitEdgeAt(state, p, GetPoint(state, x, y));
    InsertEdgeNear(state, p, rest);
    changed.push_back(rest);
    ++cuts;
    ends = EndsOf(*p);
  }
  if (cuts > 0) changed.push_back(p);
  return cuts;
}

// The edges that may still hold a scanline, in list order.
void CollectUnsplit(const TTriangulatorState& state, std::vector<TSweepEdge*>& pending) {
  pending.clear();
  for (TSweepEdge* e = state.FirstEdge; e; e = e->next)
    if (e->mayContainScanline) pending.push_back(e);
}

// The same, when only the changed edges may hold one.
void CollectUnsplit(const std::vector<TSweepEdge*>& changed, std::vector<TSweepEdge*>& pending) {
  pending.clear();
  for (TSweepEdge* e : changed)
    if (e->mayContainScanline) pending.push_back(e);
  std::sort(pending.begin(), pending.end(), TEdgeOrder::Before);
}

// Whether a pass is better served by a heap of the changed edges than by
// walking the whole list.
bool FewChanged(std::size_t changed, std::size_t edges) { return 16 * changed < edges; }

std::size_t EdgeCount(const TTriangulatorState& state) {
  std::size_t edges = 0;
  for (const TSweepEdge* e = state.FirstEdge; e; e = e->next) ++edges;
  return edges;
}

// The insertion pass of a re-sort. Glyph outlines need up to about
// PlainSteps per edge of plain walk; once it is spent, an edge walks back at
// most WalkSteps steps one at a time before the walk goes on through a
// position tree: a step costs one comparison, a tree search some dozens,
// building the tree one node per placed edge.
// Each edge walks back past the placed edges
// that compare greater. A walk beyond the allowance goes on through a
// position tree of the placed edges, which jumps over the edges that compare
// greater for sure; the tree is built on first need and from then on kept
// level with the list.
class TInsertionPass {
 public:
  TInsertionPass(TTriangulatorState& state, TResortWalk walk) : state_(state), walk_(walk) {}

  std::size_t PlainStepsLeft() const { return walk_.plainSteps; }

  // Moves r, which compares less than its predecessor, back to its place
  // among the edges before it, all of which are placed.
  void Place(TSweepEdge* r) {
    TSweepEdge* following = r->next;
    TSweepEdge* anchor = r->prev;
    const std::size_t limit = std::max(walk_.plainSteps, walk_.walkSteps);
    std::size_t steps = 0;
    for (; anchor && steps < limit && CompareEdges(*anchor, *r) > 0; ++steps) anchor = anchor->prev;
    walk_.plainSteps -= std::min(steps, walk_.plainSteps);
    if (anchor && steps == limit) anchor = WalkOnByTree(r, steps);
    if (indexed_) IndexUpTo(r);
    // With the tree holding the edges before r, r goes to the position of the
    // first edge it walked past.
    const std::size_t position = indexed_ ? placed_.Size() - steps : 0;
    UnlinkEdge(state_, r);
    LinkAfter(state_, anchor, r);
    if (indexed_) {
      placed_.InsertAt(position, r);
      unindexed_ = following;
    }
  }

 private:
  void IndexUpTo(TSweepEdge* r) {
    placed_.Append(unindexed_, r);
    unindexed_ = r;
  }

  // The walk on from the `passed` edges just before r; returns the edge r
  // goes after (null for the front) and sets `passed` to all it walked past.
  TSweepEdge* WalkOnByTree(TSweepEdge* r, std::size_t& passed) {
    if (!indexed_) {
      indexed_ = true;
      unindexed_ = state_.FirstEdge;
    }
    IndexUpTo(r);
    const std::size_t placed = placed_.Size();
    std::size_t end = placed - passed;
    for (;;) {
      const TEdgeSequence::TFound candidate = placed_.LastNotClearlyAfter(end, *r);
      end = candidate.edge ? candidate.position : 0;
      if (!candidate.edge || CompareEdges(*candidate.edge, *r) <= 0) {
        passed = placed - (candidate.edge ? end + 1 : 0);
        return candidate.edge;
      }
    }
  }

  TTriangulatorState& state_;
  TResortWalk walk_;
  bool indexed_ = false;
  TEdgeSequence placed_;
  TSweepEdge* unindexed_ = nullptr;  // the first edge the tree does not hold yet
};

}  // namespace

void AddScanline(TTriangulatorState& state, double y) { state.Scanlines.AddScanline(y); }

double TScanlineSet::AddCrossingHeight(double y) {
  if (!std::isfinite(y)) {
    AddScanline(y);
    return y;
  }
  if (!knownBuilt_) {
    for (const double h : heights_)
      if (std::isfinite(h)) known_.insert(h);
    knownBuilt_ = true;
  }
  // The chain through y: known heights below and above, each ApproxEqual to
  // the next.
  const auto above = known_.lower_bound(y);
  if (above != known_.end() && *above == y) return y;
  double lowest = y, highest = y;
  for (auto h = above; h != known_.begin() && ApproxEqual(*std::prev(h), lowest);) lowest = *--h;
  for (auto h = above; h != known_.end() && ApproxEqual(*h, highest); ++h) highest = *h;
  if (ApproxEqual(lowest, highest)) {
    AddScanline(y);
    return y;
  }
  const bool below = above != known_.begin() && ApproxEqual(*std::prev(above), y);
  const bool upper = above != known_.end() && ApproxEqual(*above, y);
  if (below && (!upper || y - *std::prev(above) <= *above - y)) return *std::prev(above);
  return *above;
}

const std::vector<double>& TScanlineSet::Heights() {
  if (!ordered_) {
    std::stable_sort(heights_.begin(), heights_.end(), THeightOrder{});
    const auto same = [](double a, double b) { return !THeightOrder{}(a, b) && !THeightOrder{}(b, a); };
    heights_.erase(std::unique(heights_.begin(), heights_.end(), same), heights_.end());
    ordered_ = true;
  }
  return heights_;
}

TSweepEdge* NewEdge(TTriangulatorState& state, TStorePoint* from, TStorePoint* to, bool linked) {
  TSweepEdge* e = state.Arena.ArenaAlloc<TSweepEdge>();
  e->from = from;
  e->to = to;
  UpdateEdgeBounds(*e);
  if (linked) AppendEdge(state, e);
  return e;
}

void UpdateEdgeBounds(TSweepEdge& e) {
  e.changed = true;
  e.mayContainScanline = true;
  e.xmin = Min(e.to->x, e.from->x);
  e.xmax = Max(e.to->x, e.from->x);
  e.ymin = Min(e.to->y, e.from->y);
  e.ymax = Max(e.to->y, e.from->y);
}

void AppendEdge(TTriangulatorState& state, TSweepEdge* e) { LinkAfter(state, state.LastEdge, e); }

void InsertEdgeNear(TTriangulatorState& state, TSweepEdge* p, TSweepEdge* e) {
  if (CompareEdges(*p, *e) > 0)
    LinkBefore(state, p, e);
  else
    LinkAfter(state, p, e);
}

bool BuildEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input) {
  std::vector<TKelpTriangulationPoint> kept;
  bool everyHeight = true;
  for (const TKelpTriangulationPolygon& contour : input) {
    if (contour.empty()) continue;
    DropRepeatedPoints(contour, kept);
    everyHeight = everyHeight && HeightsKept(contour, kept);
    if (kept.size() < 3) continue;
    TStorePoint* P = GetPoint(state, kept.back().x, kept.back().y);
    AddScanline(state, kept.back().y);
    for (const TKelpTriangulationPoint& c : kept) {
      AddScanline(state, c.y);
      TStorePoint* Q = GetPoint(state, c.x, c.y);
      NewEdge(state, P, Q, true);
      P = Q;
    }
  }
  return everyHeight;
}

void PrepareEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input,
                  std::vector<double> orderedHeights) {
  if (BuildEdges(state, input) && !orderedHeights.empty()) state.Scanlines.UseOrderedHeights(std::move(orderedHeights));
  SortEdges(state);
  SplitAtIntersections(state);
  SplitAtScanlines(state);
}

void SortEdges(TTriangulatorState& state) {
  TSweepEdge* list = state.FirstEdge;
  if (!list) return;
  for (std::size_t width = 1;; width *= 2) {
    TSweepEdge* p = list;
    TSweepEdge* tail = nullptr;
    list = nullptr;
    std::size_t merges = 0;
    auto take = [&](TSweepEdge* e) { TEdgeList::Append(list, tail, e); };
    while (p) {
      ++merges;
      TSweepEdge* q = p;
      std::size_t psize = 0;
      for (; psize < width && q; ++psize) q = q->next;
      std::size_t qsize = width;
      while (psize > 0 || (qsize > 0 && q)) {
        TSweepEdge* e;
        if (psize == 0) {
          e = q, q = q->next, --qsize;
        } else if (qsize == 0 || !q || CompareEdges(*p, *q) <= 0) {
          e = p, p = p->next, --psize;
        } else {
          e = q, q = q->next, --qsize;
        }
        take(e);
      }
      p = q;
    }
    tail->next = nullptr;
    state.FirstEdge = list;
    state.LastEdge = tail;
    if (merges <= 1) return;
  }
}

void ResortEdges(TTriangulatorState& state) { ResortEdges(state, {PlainSteps(EdgeCount(state)), WalkSteps}); }

// A pass leaves every pair of neighbours in order, so a pair neither of which
// changed since (nor lost a neighbour to a move in this pass) needs no
// comparison.
std::size_t ResortEdges(TTriangulatorState& state, TResortWalk walk, bool onlyChanged) {
  TSweepEdge* r = state.FirstEdge;
  if (!r) return walk.plainSteps;
  TInsertionPass pass(state, walk);
  bool previousChanged = std::exchange(r->changed, false);
  bool lostNeighbour = false;
  for (r = r->next; r;) {
    TSweepEdge* following = r->next;
    const bool compare = !onlyChanged || r->changed || previousChanged || lostNeighbour;
    previousChanged = std::exchange(r->changed, false);
    lostNeighbour = false;
    if (compare && CompareEdges(*r->prev, *r) > 0) {
      pass.Place(r);
      lostNeighbour = true;
    }
    r = following;
  }
  return pass.PlainStepsLeft();
}

// The pass with onlyChanged visits, in list order, the changed edges and each
// edge after a changed or moved one; the others it leaves as they are. Here
// they come from a heap by list order instead of a walk of the list.
std::size_t ResortChanged(TTriangulatorState& state, const std::vector<TSweepEdge*>& changed, TResortWalk walk) {
  const auto later = [](const TSweepEdge* a, const TSweepEdge* b) { return TEdgeOrder::Before(b, a); };
  std::vector<TSweepEdge*> heap(changed);
  std::make_heap(heap.begin(), heap.end(), later);
  TInsertionPass pass(state, walk);
  while (!heap.empty()) {
    TSweepEdge* r = heap.front();
    // Every entry of r goes before r can move and take another number.
    while (!heap.empty() && heap.front() == r) {
      std::pop_heap(heap.begin(), heap.end(), later);
      heap.pop_back();
    }
    TSweepEdge* following = r->next;
    const bool wasChanged = std::exchange(r->changed, false);
    const bool moves = r->prev && CompareEdges(*r->prev, *r) > 0;
    if (moves) pass.Place(r);
    if ((wasChanged || moves) && following) {
      heap.push_back(following);
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
  return pass.PlainStepsLeft();
}

void SplitAtIntersections(TTriangulatorState& state) {
  // With exact arithmetic the passes run out: an edge crosses each other edge
  // at most once. Crossing points rounded onto the coarse grid of huge
  // coordinates lie off both edges, and the pieces can cross again for ever;
  // what is left after the bounds stays unsplit. n edges cross at most
  // n(n-1)/2 times. The passes share one plain-walk allowance, that of the
  // list after the first.
  const std::size_t edges = EdgeCount(state);
  const std::size_t passLimit = PassLimit(edges);
  std::size_t splitsLeft = SplitLimit(edges);
  std::size_t plainStepsLeft = 0;
  for (std::size_t pass = 0; pass < passLimit; ++pass) {
    TSweepEdge* chain = SplitCrossingsOnce(state, splitsLeft);
    if (!chain) return;
    while (chain) {
      TSweepEdge* following = chain->next;
      AppendEdge(state, chain);
      chain = following;
    }
    if (pass == 0) plainStepsLeft = PlainSteps(EdgeCount(state));
    if (!SortByKeyClusters(state)) plainStepsLeft = ResortEdges(state, {plainStepsLeft, WalkSteps});
  }
}

void SplitAtScanlines(TTriangulatorState& state) {
  // Bounded for the same reason as the crossing passes.
  std::size_t edges = EdgeCount(state);
  const std::size_t passLimit = PassLimit(edges);
  // Heights do not change from here on, so an edge once walked holds no
  // scanline until it is cut again, and a pass need only visit, in list
  // order, the pieces the last one left unvisited. After the first re-sort
  // only the pieces and the edges they were cut from need comparing. Huge
  // coordinates can make a pass cut only one piece, for hundreds of passes;
  // they share one plain-walk allowance, that of the list after the first.
  for (TSweepEdge* e = state.FirstEdge; e; e = e->next) e->changed = e->mayContainScanline = true;
  // Later passes cut few edges and need not walk the whole list: the edge
  // numbers give the list order of those that changed.
  TEdgeOrder order(state);
  std::vector<TSweepEdge*> pending, changedEdges;
  CollectUnsplit(state, pending);
  std::size_t plainStepsLeft = 0;
  for (std::size_t pass = 0; pass < passLimit; ++pass) {
    const std::vector<double>& heights = state.Scanlines.Heights();
    std::size_t cuts = 0;
    changedEdges.clear();
    for (TSweepEdge* q : pending) {
      // The edge and the pieces put after it, as a walk of the list meets them.
      for (TSweepEdge* p = q; p && p->mayContainScanline; p = p->next) {
        cuts += SplitEdgeAtScanlines(state, heights, p, changedEdges);
        p->mayContainScanline = false;
      }
    }
    edges += cuts;
    if (pass == 0) plainStepsLeft = PlainSteps(edges);
    if (pass > 0 && FewChanged(changedEdges.size(), edges)) {
      plainStepsLeft = ResortChanged(state, changedEdges, {plainStepsLeft, WalkSteps});
      CollectUnsplit(changedEdges, pending);
    } else {
      if (!SortByKeyClusters(state)) plainStepsLeft = ResortEdges(state, {plainStepsLeft, WalkSteps}, true);
      CollectUnsplit(state, pending);
    }
    if (cuts == 0) break;
  }
}

}  // namespace kelp::sweep
