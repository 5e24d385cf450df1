// The growing polygon of the fusing (Fusing.cpp) kept as one ring that
// each union with a trapezoid splices in place.
#pragma once

#include "triangulation/sweep/BoxTree.hpp"
#include "triangulation/sweep/FusingParts.hpp"
#include "triangulation/sweep/SweepState.hpp"

#include <cstdint>
#include <map>
#include <memory_resource>
#include <set>
#include <utility>
#include <vector>

namespace kelp::sweep {

// The growing polygon kept as one ring that each union splices in place,
// with an index over its edges, so that a union with one trapezoid looks
// only at the edges near it and copies nothing of the polygon. It
// takes the common union, a trapezoid sharing one side with the polygon,
// and answers exactly as the copying union would; for anything else it
// answers Unsure, and the caller takes the ring back and fuses it the
// copying way.
//
// The ring runs along next, or along prev when flipped (the union walks the
// polygon backwards, so the direction alternates). A leaf of the box tree
// holds the edge from a vertex to its edgeTo, the vertex after it along next
// when the leaf was made; once the two are no longer neighbours the leaf is
// stale, and the edges made since are listed apart (dirty) until the union
// is kept. Every index answer is a superset, rechecked by the test it
// serves, so no tolerance of the tests changes.
// A sum kept with the rounding of every addition (high + low), and the sum of
// the terms' magnitudes that bounds what is left.
struct TRunningSum {
  double high = 0, low = 0, magnitude = 0;

  void Add(double t) {
    const double sum = high + t;
    const double back = sum - high;
    low += (high - (sum - back)) + (t - back);
    high = sum;
    magnitude += std::fabs(t);
  }
};

class TSplicedRing {
 public:
  enum class TAnswer { Fused, Refused, Unsure };

  TSplicedRing(TTriangulatorState& state, TRingPolygon* ring) : state_(state), ring_(ring) {
    first_ = ring->first;
    count_ = ring->count;
    TRingVertex* v = first_;
    for (std::int32_t k = 0; k < count_; ++k, v = v->next) {
      Include(*v);
      AddLeaf(v);
      if (Near(*v, *v->next)) nearNext_.push_back(v);
    }
  }
  TSplicedRing(const TSplicedRing&) = delete;
  TSplicedRing& operator=(const TSplicedRing&) = delete;

  bool Usable() const { return finite_ && count_ > 3; }
  std::int32_t Count() const { return count_; }

  // The ring in its own order along next, its edge marks cleared: the marks
  // of the copying union no longer describe it.
  TRingPolygon* Release() {
    TRingVertex* v = first_;
    for (std::int32_t k = 0; k < count_; ++k) {
      TRingVertex* after = v->next;
      if (flip_) std::swap(v->prev, v->next);
      v->lineage = 0;
      v->edgeTo = nullptr;
      v = after;
    }
    flip_ = false;
    ring_->first = first_;
    ring_->count = count_;
    return ring_;
  }

  // AnyEdgeNearBox of the ring.
  bool AnyEdgeNear(const TRingBox& box) const {
    const TRingBox near = Widened(box);
    bool found = false;
    Query(ToBox(near), [&](TRingVertex* v) { return found = !EdgeApartFromBox(*v, *v->next, near); });
    return found;
  }

  // The tests of FuseWith after the nearness test and the union with B (the
  // other ring without its repeats): Fused when the copying union would
  // have fused them, the ring then being the union; Refused when it would
  // not; Unsure when this cannot tell, the ring then being as it was.
  TAnswer Fuse(TRingPolygon& B, double grownTwiceArea);

 private:
  struct TRial;

  TRingVertex* Next(const TRingVertex* v) const { return flip_ ? v->prev : v->next; }
  TRingVertex* Prev(const TRingVertex* v) const { return flip_ ? v->next : v->prev; }
  // The start, along the ring, of the edge from v to v->next.
  TRingVertex* EdgeStart(TRingVertex* v) const { return flip_ ? v->next : v; }

  static TBox ToBox(const TRingBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }
  static TBox EdgeBox(const TRingVertex& v, const TRingVertex& w) {
    return {Min(v.x, w.x), Min(v.y, w.y), Max(v.x, w.x), Max(v.y, w.y)};
  }

  void Include(const TRingVertex& v) {
    finite_ = finite_ && IsFinitePoint(v);
    everBox_ = {Min(everBox_.minx, v.x), Min(everBox_.miny, v.y), Max(everBox_.maxx, v.x), Max(everBox_.maxy, v.y)};
    largest_ = Max(largest_, Max(std::fabs(v.x), std::fabs(v.y)));
  }

  // Direction classes of an edge for the meeting prune: none (a point), flat,
  // upright, or slanted with its angle in [0, pi).
  enum class TDirection { Point, Flat, Upright, Slanted };
  static TDirection DirectionOf(double dx, double dy) {
    if (dx == 0 && dy == 0) return TDirection::Point;
    if (dy == 0) return TDirection::Flat;
    if (dx == 0) return TDirection::Upright;
    return TDirection::Slanted;
  }
  // A stand-in for the angle of the direction in [0, pi), in [0, 2): it
  // grows with the angle and never faster, so an angle within some reach
  // of another has its stand-in within that reach too; no atan2.
  static double AngleOf(double dx, double dy) {
    if (dy < 0 || (dy == 0 && dx < 0)) dx = -dx, dy = -dy;
    return 1 - dx / (std::fabs(dx) + dy);
  }

  std::pmr::set<TRingVertex*>& ClassSet(TDirection d) {
    return d == TDirection::Point ? points_ : d == TDirection::Flat ? flats_ : uprights_;
  }


  void AddLeaf(TRingVertex* v) {
    v->edgeLeaf = TreeAdd(tree_, EdgeBox(*v, *v->next), v);
    IndexEdge(v);
  }

  void RemoveLeaf(TRingVertex* v) {
    TreeRemove(tree_, v->edgeLeaf);
    ForgetEdge(v);
  }

  // The edge from v ends at v->next, its leaf at edgeTo: a leaf whose box
  // (grown by the tree's margin) still holds the edge stays as it is.
  void MoveLeaf(TRingVertex* v) {
    const TBox box = EdgeBox(*v, *v->next);
    const TBox& held = tree_.nodes[v->edgeLeaf].box;
    if (!(held.minx <= box.minx && held.miny <= box.miny && box.maxx <= held.maxx && box.maxy <= held.maxy)) {
      RemoveLeaf(v);
      AddLeaf(v);
      return;
    }
    ForgetEdge(v);
    IndexEdge(v);
  }

  void IndexEdge(TRingVertex* v) {
    TRingVertex* w = v->next;
    v->edgeTo = w;
    const double dx = w->x - v->x, dy = w->y - v->y;
    if (const TDirection d = DirectionOf(dx, dy); d == TDirection::Slanted)
      angles_.emplace(AngleOf(dx, dy), v);
    else
      ClassSet(d).insert(v);
    area_.Add(ShoelaceTerm(*v, *w));
  }

  void ForgetEdge(TRingVertex* v) {
    const TRingVertex* w = v->edgeTo;
    const double dx = w->x - v->x, dy = w->y - v->y;
    if (const TDirection d = DirectionOf(dx, dy); d == TDirection::Slanted) {
      auto [from, to] = angles_.equal_range(AngleOf(dx, dy));
      for (auto it = from; it != to; ++it)
        if (it->second == v) {
          angles_.erase(it);
          break;
        }
    } else {
      ClassSet(d).erase(v);
    }
    const double t = -ShoelaceTerm(*v, *w);
    area_.Add(t);
    area_.magnitude -= 2 * std::fabs(t);
    v->edgeTo = nullptr;
  }

  // A vertex taken out during a trial has visited set.
  static bool Linked(const TRingVertex* v) { return !v->visited; }
  static bool LeafCurrent(const TRingVertex* v) { return v->edgeTo && Linked(v) && v->next == v->edgeTo; }

  // Calls visit(v) for the edge from v to v->next of every current edge whose
  // box may overlap the box, until visit returns true.
  template <class TVisit>
  void Query(const TBox& box, TVisit&& visit) const {
    bool done = false;
    TreeQuery(const_cast<TBoxTree&>(tree_), box, [&](std::int32_t leaf) {
      TRingVertex* v = static_cast<TRingVertex*>(tree_.nodes[leaf].payload);
      return done = LeafCurrent(v) && visit(v);
    });
    for (TRingVertex* v : dirty_) {
      if (done) return;
      done = visit(v);
    }
  }

  // |twice area| of the ring, and a bound on how far the sum RingTwiceArea
  // takes along the ring lies from it: recursive summation of n terms errs
  // by at most (n - 1) u times the sum of their magnitudes (u = 2^-53); the
  // bound takes twice that and more, for the rounding of the running sums.
  struct TAreaEstimate {
    double area, bound;
  };
  TAreaEstimate Area(const TRial& trial) const;

  enum class TCheck { No, Yes, Unsure };

  TAnswer FuseClean(TRingPolygon& B, double grownTwiceArea, TRial& trial);
  TAnswer Meet(TRingPolygon& B, TRial& trial, TRingVertex*& shared);
  TCheck DoublesBackNear() const;
  bool CrossesItselfNear() const;
  bool TouchesItselfNear(const TRial& trial) const;

  bool DoublesBackAt(const TRingVertex* v) const {
    const TRingVertex* before = Prev(v);
    for (std::int32_t j = 0; j < count_ && before != v && Near(*before, *v); ++j) before = Prev(before);
    const TRingVertex* after = Next(v);
    for (std::int32_t j = 0; j < count_ && after != v && Near(*after, *v); ++j) after = Next(after);
    return SameDirection(*v, *before, *v, *after);
  }

  static constexpr double HalfTurn = 2;  // AngleOf's period

  TTriangulatorState& state_;
  TRingPolygon* ring_;
  TRingVertex* first_;
  std::int32_t count_;
  bool flip_ = false;
  TBoxTree tree_;
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::multimap<double, TRingVertex*> angles_{&pool_};
  std::pmr::set<TRingVertex*> points_{&pool_}, flats_{&pool_}, uprights_{&pool_};
  TRunningSum area_;  // twice the area, over the edges' shoelace terms
  TRingBox everBox_{Infinity, Infinity, -Infinity, -Infinity};
  double largest_ = 0;
  bool finite_ = true;
  std::vector<TRingVertex*> nearNext_;  // v with Near(v, v->next)
  std::vector<TRingVertex*> dirty_;     // current edges without a current leaf, by their v
  // Kept from one union to the next so that none allocates.
  std::vector<TRingVertex*> removed_, touched_, added_, marked_, near_, repeats_, candidates_, live_;
  std::vector<std::pair<TRingVertex*, TRingVertex*>> edgesOfB_;
  mutable std::vector<const TRingVertex*> check_, fresh_, run_;
};

}  // namespace kelp::sweep
