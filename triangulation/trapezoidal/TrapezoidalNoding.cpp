// Cutting the edges where they touch. See TrapezoidalNoding.hpp.
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"

#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <utility>

namespace kelp::trapezoidal {
namespace {

struct TCut {
  std::size_t edge;
  TPoint* point;
};

double SnapDistance(const TPoint& p) { return SnapTolerance * std::max(std::fabs(p.x), std::fabs(p.y)); }

// Distinct points no farther apart than `reach` in x and in y.
bool WithinReach(const TPoint& a, const TPoint& b, double reach) {
  const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (dx == 0 && dy == 0) return false;  // the same place, most often a shared end
  return dx <= reach && dy <= reach;
}

// Distinct points within the snap distance, which the noding makes one.
bool Near(const TPoint& a, const TPoint& b) { return WithinReach(a, b, std::max(SnapDistance(a), SnapDistance(b))); }

// Near for points whose snap distances are at most `reach`: points farther
// apart than that are not Near, and most pairs are told by that alone.
bool NearWithin(const TPoint& a, const TPoint& b, double reach) {
  if (std::fabs(a.x - b.x) > reach || std::fabs(a.y - b.y) > reach) return false;
  return Near(a, b);
}

// The largest snap distance of an edge's ends.
double EdgeReach(const TEdge& e) { return std::max(SnapDistance(*e.P1), SnapDistance(*e.P2)); }

double LowY(const TEdge& e) { return std::min(e.P1->y, e.P2->y); }
double HighY(const TEdge& e) { return std::max(e.P1->y, e.P2->y); }

bool Opposite(int a, int b) { return a * b < 0; }

// p on e's line (side 0) and strictly between its ends.
bool InInterior(const TEdge& e, const TPoint& p, int side) {
  if (side != 0) return false;
  if (e.P1->x != e.P2->x) return e.P1->x < p.x && p.x < e.P2->x;
  return p.x == e.P1->x && LowY(e) < p.y && p.y < HighY(e);
}

// p within `reach` of e's line and strictly between its ends along it.
// Doubles suffice: cutting e at p moves it by at most reach, whichever way
// a rounded answer goes.
bool NearInterior(const TEdge& e, const TPoint& p, double reach) {
  const double dx = e.P2->x - e.P1->x, dy = e.P2->y - e.P1->y;
  const double px = p.x - e.P1->x, py = p.y - e.P1->y;
  const double cross = dx * py - dy * px, along = dx * px + dy * py, length2 = dx * dx + dy * dy;
  return cross * cross <= reach * reach * length2 && along > 0 && along < length2;
}

// An edge without its slope: points move until the last pass, so slopes
// are given once, at the end (SetSlopes).
TEdge* OrderedEdge(TPool& pool, TPoint* a, TPoint* b) {
  auto* e = pool.PoolAlloc<TEdge>();
  const bool aFirst = CurrentIsFirst(*a, *b);
  e->P1 = aFirst ? a : b;
  e->P2 = aFirst ? b : a;
  return e;
}

// True when the sides of t's ends with respect to s (exact signs) already
// show that the two edges neither cross nor touch away from a shared end,
// so that the sides of s's ends with respect to t are not needed:
//  - both of t's ends strictly on one side of s's line: all of t lies
//    there, so no point of s's line, s's ends included, is on t;
//  - one of t's ends at an end of s and the other off s's line: the three
//    points are not collinear, so s's other end is off t's line, and ends
//    are never interior points.
bool NoContactFromOneSide(const TEdge& s, const TEdge& t, int tStart, int tEnd) {
  if (tStart != 0 && tStart == tEnd) return true;
  if (tStart == 0 && tEnd != 0) return SamePlace(*t.P1, *s.P1) || SamePlace(*t.P1, *s.P2);
  if (tEnd == 0 && tStart != 0) return SamePlace(*t.P2, *s.P1) || SamePlace(*t.P2, *s.P2);
  return false;
}

// Cut points in the order met when walking the edge from P1 to P2.
bool AlongEdge(const TEdge& e, const TPoint& a, const TPoint& b) {
  if (a.x != b.x) return a.x < b.x;
  return e.P1->y <= e.P2->y ? a.y < b.y : a.y > b.y;
}

// Ends as a lexicographically ordered pair, so that an edge and its
// reverse compare equal whatever tie rule ordered them.
std::tuple<double, double, double, double> EndsKey(const TEdge& e) {
  std::pair<double, double> a{e.P1->x, e.P1->y}, b{e.P2->x, e.P2->y};
  if (b < a) std::swap(a, b);
  return {a.first, a.second, b.first, b.second};
}

bool SameEnds(const TEdge& s, const TEdge& t) {
  return (SamePlace(*s.P1, *t.P1) && SamePlace(*s.P2, *t.P2)) || (SamePlace(*s.P1, *t.P2) && SamePlace(*s.P2, *t.P1));
}

// Equal edges cancel in pairs: crossing both flips the even-odd parity
// twice. One of an odd group stays, the first in input order.
std::vector<TEdge*> CancelEqualEdges(std::vector<TEdge*> edges) {
  std::vector<std::size_t> order(edges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return EndsKey(*edges[a]) < EndsKey(*edges[b]); });
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && SameEnds(*edges[order[end]], *edges[order[start]])) ++end;
    for (std::size_t k = start + ((end - start) % 2); k < end; ++k) edges[order[k]] = nullptr;
    start = end;
  }
  std::erase(edges, nullptr);
  return edges;
}

// Puts each edge's ends in sheared-x order again after points moved; edges
// whose ends have come to coincide are left out.
void ReorderEnds(std::vector<TEdge*>& edges) {
  std::erase_if(edges, [](const TEdge* e) { return SamePlace(*e->P1, *e->P2); });
  for (TEdge* e : edges)
    if (!CurrentIsFirst(*e->P1, *e->P2)) std::swap(e->P1, e->P2);
}

void SetSlopes(const std::vector<TEdge*>& edges) {
  for (TEdge* e : edges) e->Slope = EdgeSlope(*e->P1, *e->P2);
}

// What the shear can change of a sweep's decisions, from the box of the
// points (crossing points and snapped points stay in it). The exact shear
// x + K y (K = ShearFactor) keeps every orientation determinant, since it has
// determinant 1, and leaves y alone; only the rounding of each sheared x
// moves a point, by at most `rounding`. So a determinant farther from zero
// than 2 rounding (|dy1| + |dy2|) keeps its sign, and the x difference of two
// points changes by at most K |dy| + 2 rounding.
struct TShearBound {
  double rounding = 0;
  double reach = 0;  // above every snap distance, before the shear and after
  double drift = 0;  // above K |dy| + 2 rounding for any two points
};

// K as a double, rounded up.
constexpr double ShearSlope = static_cast<double>(ShearFactor) * (1 + 0x1p-40);
// Widens each bound past the rounding of its own arithmetic.
constexpr double BoundSlack = 1 + 0x1p-20;

TShearBound ShearBoundOf(const std::vector<TPoint*>& points) {
  double largestX = 0, largestY = 0, lowY = 0, highY = 0;
  for (const TPoint* p : points) {
    largestX = std::max(largestX, std::fabs(p->x));
    largestY = std::max(largestY, std::fabs(p->y));
    lowY = std::min(lowY, p->y);
    highY = std::max(highY, p->y);
  }
  const double sheared = largestX + ShearSlope * largestY;
  TShearBound bound;
  // Two roundings, to long double and to double: within 2^-52 of the
  // sheared x, or the spacing of the subnormals.
  bound.rounding = (0x1p-52 * sheared + 0x1p-1074) * BoundSlack;
  bound.reach = SnapTolerance * std::max(sheared + bound.rounding, largestY) * BoundSlack;
  bound.drift = (ShearSlope * (highY - lowY) + 2 * bound.rounding) * BoundSlack;
  return bound;
}

// a and b cannot become Near by the shear: they are one place (and move
// together), or farther apart than any snap distance in y, or in x by more
// than that and what the shear changes of their x difference.
bool ApartUnderShear(const TPoint& a, const TPoint& b, const TShearBound& shear) {
  const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (dx == 0 && dy == 0) return true;
  return dy > shear.reach || dx > (shear.reach + ShearSlope * dy + 2 * shear.rounding) * BoundSlack;
}

// Orientation(a, b, c) in doubles: its value, the size of its two products
// (what its rounding error scales with) and the y extents the shear's
// rounding acts through.
struct TDoubleOrientation {
  double twiceArea, magnitude, dySpan;
};

[[gnu::always_inline]] inline TDoubleOrientation DoubleOrientation(const TPoint& a, const TPoint& b, const TPoint& c) {
  const double dx1 = a.x - c.x, dy1 = a.y - c.y, dx2 = b.x - c.x, dy2 = b.y - c.y;
  const double first = dx1 * dy2, second = dy1 * dx2;
  return {first - second, std::fabs(first) + std::fabs(second), std::fabs(dy1) + std::fabs(dy2)};
}

// How far from zero the double determinant must lie for its sign to hold
// both as computed (DoubleOrientationFilter) and after the shear.
[[gnu::always_inline]] inline double ShearedBound(const TDoubleOrientation& o, const TShearBound& shear) {
  return (DoubleOrientationFilter * o.magnitude + 2 * shear.rounding * o.dySpan) * BoundSlack;
}

// The sign of Orientation(a, b, c) where the shear cannot change it, else 0.
int SideUnderShear(const TPoint& a, const TPoint& b, const TPoint& c, const TShearBound& shear) {
  const TDoubleOrientation o = DoubleOrientation(a, b, c);
  if (!(o.magnitude > DoubleOrientationFloor)) return 0;
  const double bound = ShearedBound(o, shear);
  return (o.twiceArea > bound) - (o.twiceArea < -bound);
}

// NearWithin(a, b, reach) for reach at most the shear's; clears `apart`
// unless ApartUnderShear(a, b).
[[gnu::always_inline]] inline bool NearWithinUnderShear(const TPoint& a, const TPoint& b, double reach,
                                                        const TShearBound& shear, bool& apart) {
  if (ApartUnderShear(a, b, shear)) return false;
  apart = false;
  return NearWithin(a, b, reach);
}

// OrientationSign(a, b, c), with `kept` set when SideUnderShear gives the
// same sign.
[[gnu::always_inline]] inline int OrientationSignUnderShear(const TPoint& a, const TPoint& b, const TPoint& c,
                                                            const TShearBound& shear, bool& kept) {
  const TDoubleOrientation o = DoubleOrientation(a, b, c);
  kept = false;
  if (!(o.magnitude > DoubleOrientationFloor)) return OrientationSign(a, b, c);
  const double bound = DoubleOrientationFilter * o.magnitude;
  kept = std::fabs(o.twiceArea) > ShearedBound(o, shear);
  if (o.twiceArea > bound) return 1;
  if (o.twiceArea < -bound) return -1;
  return OrientationSign(a, b, c);
}

// a and c lie on opposite sides of b along a line through b, before the
// shear and after, should the shear leave the three on one line: their y
// order (which the shear keeps) says so, or on a line of one y their x
// order (kept, the points being apart under the shear).
bool OppositeAlongLine(const TPoint& a, const TPoint& b, const TPoint& c) {
  if ((a.y < b.y && b.y < c.y) || (a.y > b.y && b.y > c.y)) return true;
  return a.y == b.y && b.y == c.y && ((a.x < b.x && b.x < c.x) || (a.x > b.x && b.x > c.x));
}

// s and t, whose ends are apart under the shear, meet nowhere but at a
// shared end, before the shear and after: their boxes lie apart in y, or in
// x by more than the shear moves them; or one lies strictly on one side of
// the other's line; or they share one end and the other end of one lies
// strictly off the other's line or, on it, beyond the shared end.
bool ClearUnderShear(const TEdge& s, const TEdge& t, const TShearBound& shear) {
  if (HighY(s) < LowY(t) || HighY(t) < LowY(s)) return true;
  if (t.P1->x - s.P2->x > shear.drift * BoundSlack || s.P1->x - t.P2->x > shear.drift * BoundSlack) return true;
  const int tStart = SideUnderShear(*s.P1, *s.P2, *t.P1, shear), tEnd = SideUnderShear(*s.P1, *s.P2, *t.P2, shear);
  if (tStart != 0 && tStart == tEnd) return true;
  if (SamePlace(*t.P1, *s.P1)) return tEnd != 0 || OppositeAlongLine(*t.P2, *t.P1, *s.P2);
  if (SamePlace(*t.P1, *s.P2)) return tEnd != 0 || OppositeAlongLine(*t.P2, *t.P1, *s.P1);
  if (SamePlace(*t.P2, *s.P1)) return tStart != 0 || OppositeAlongLine(*t.P1, *t.P2, *s.P2);
  if (SamePlace(*t.P2, *s.P2)) return tStart != 0 || OppositeAlongLine(*t.P1, *t.P2, *s.P1);
  const int sStart = SideUnderShear(*t.P1, *t.P2, *s.P1, shear), sEnd = SideUnderShear(*t.P1, *t.P2, *s.P2, shear);
  return sStart != 0 && sStart == sEnd;
}

// The sweep after the shear finds nothing between s and t: no two of their
// ends become Near, and they stay clear of each other (or have the same
// ends, a pair the cancelling leaves at most one of).
bool KeptUnderShear(const TEdge& s, const TEdge& t, const TShearBound& shear) {
  if (!ApartUnderShear(*s.P1, *t.P1, shear) || !ApartUnderShear(*s.P1, *t.P2, shear) ||
      !ApartUnderShear(*s.P2, *t.P1, shear) || !ApartUnderShear(*s.P2, *t.P2, shear))
    return false;
  return SameEnds(s, t) || ClearUnderShear(s, t, shear);
}

// An edge as the sweep reads it: its box and reach side by side, so that
// the scan over candidates runs through one array.
struct TSweepEdge {
  double left;  // P1.x, the sweep's key
  double right;
  double low;
  double high;
  double reach;  // EdgeReach
  std::uint32_t index;
  bool fresh;
};

// Horizontal strips over the sweep's edges, so that an edge meets the
// candidates of its own height only: a spiral or a coastline holds hundreds
// of edges in every x window, nearly all far above or below. Each strip
// lists the sweep positions of the edges whose y range reaches into it, in
// increasing order; an edge is looked for in the strips its reach-widened
// y range covers. Strip numbers grow with y (every step of StripOf is
// monotone), so two y ranges that overlap share a strip.
class TStrips {
 public:
  // Below this many edges, or where the strips would list the edges too
  // many times over (long edges across many strips), one strip holds all.
  static constexpr std::size_t MinEdges = 256;
  static constexpr std::size_t MaxListingsPerEdge = 4;

  void Build(const std::vector<TSweepEdge>& sweep) {
    count_ = 1;
    if (sweep.size() < MinEdges) return;
    double low = sweep[0].low, high = sweep[0].high;
    for (const TSweepEdge& e : sweep) {
      low = std::min(low, e.low);
      high = std::max(high, e.high);
    }
    if (!(high > low)) return;
    count_ = static_cast<std::size_t>(std::sqrt(static_cast<double>(sweep.size())));
    base_ = low;
    scale_ = static_cast<double>(count_) / (high - low);
    if (!List(sweep)) count_ = 1;
  }

  bool Single() const { return count_ == 1; }
  std::size_t StripOf(double y) const {
    const double at = (y - base_) * scale_;
    if (!(at > 0)) return 0;
    if (at >= static_cast<double>(count_)) return count_ - 1;
    return static_cast<std::size_t>(at);
  }

  // The positions after `after` in strips first..last whose edges start at
  // most at x = right, ascending and each once, into `out`.
  void Candidates(const std::vector<TSweepEdge>& sweep, std::size_t after, std::size_t first, std::size_t last,
                  double right, std::vector<std::uint32_t>& out) {
    out.clear();
    for (std::size_t strip = first; strip <= last; ++strip) {
      std::size_t& k = cursor_[strip];
      while (k < start_[strip + 1] && positions_[k] <= after) ++k;  // the sweep only moves on
      for (std::size_t j = k; j < start_[strip + 1] && sweep[positions_[j]].left <= right; ++j)
        out.push_back(positions_[j]);
    }
    if (first == last) return;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

 private:
  // Counting sort of the positions into their strips; false when the
  // listing outgrows its bound.
  bool List(const std::vector<TSweepEdge>& sweep) {
    start_.assign(count_ + 1, 0);
    std::size_t listings = 0;
    for (const TSweepEdge& e : sweep) {
      const std::size_t first = StripOf(e.low), last = StripOf(e.high);
      for (std::size_t strip = first; strip <= last; ++strip) ++start_[strip + 1];
      listings += last - first + 1;
      if (listings > MaxListingsPerEdge * sweep.size()) return false;
    }
    for (std::size_t strip = 0; strip < count_; ++strip) start_[strip + 1] += start_[strip];
    positions_.resize(listings);
    cursor_.assign(start_.begin(), start_.end() - 1);
    for (std::size_t a = 0; a < sweep.size(); ++a)
      for (std::size_t strip = StripOf(sweep[a].low), last = StripOf(sweep[a].high); strip <= last; ++strip)
        positions_[cursor_[strip]++] = static_cast<std::uint32_t>(a);
    cursor_.assign(start_.begin(), start_.end() - 1);
    return true;
  }

  std::size_t count_ = 1;
  double base_ = 0;
  double scale_ = 0;
  std::vector<std::size_t> start_;  // strip s lists positions_[start_[s], start_[s + 1])
  std::vector<std::uint32_t> positions_;
  std::vector<std::size_t> cursor_;  // per strip: the first position not yet passed
};

// One call's cutting: the points it made (to shear them once) and the
// working arrays of its sweeps.
class TNoder {
 public:
  explicit TNoder(TPool& pool) : pool_(pool) {}

  TNodedEdges MakeNodedEdges(const TKelpTriangulationPolygons& polygons) {
    std::vector<TEdge*> edges = MakeUnshearedEdges(polygons);
    budget_ = NodingEdgeBudgetFactor * edges.size() + NodingEdgeBudgetExtra;
    shear_ = ShearBoundOf(points_);
    shearKept_ = true;
    const bool kept = Node(edges) && shearKept_;
    shearKept_ = false;
    ShearPoints();
    ReorderEnds(edges);
    // Every pair the cutting after the shear would test was tested against
    // the shear's bound: it would find nothing to cut or snap.
    const bool settled = (kept && edges.size() <= budget_) || Node(edges);
    SetSlopes(edges);
    return {std::move(edges), settled};
  }

 private:
  // True when the last sweep found nothing to cut or snap.
  bool Node(std::vector<TEdge*>& edges) {
    bool clean = false;
    equalEdges_ = false;
    fresh_.assign(edges.size(), 1);
    for (int pass = 0; pass < MaxNodingPasses && edges.size() <= budget_; ++pass) {
      Sweep(edges);
      clean = cuts_.empty() && !nearPoints_;
      if (clean) break;
      if (!cuts_.empty()) ApplyCuts(edges);
      if (nearPoints_ && SnapPoints(edges)) {
        ReorderEnds(edges);
        fresh_.assign(edges.size(), 1);
      }
    }
    if (!clean || equalEdges_) edges = CancelEqualEdges(std::move(edges));
    return clean;
  }

  TPoint* NewPoint(double x, double y) {
    auto* p = pool_.PoolAlloc<TPoint>();
    p->x = x;
    p->y = y;
    points_.push_back(p);
    return p;
  }

  // The contour edges over points in input coordinates, one per contour
  // point in input order (a contour's first point has two records: start of
  // the first edge, end of the closing one).
  std::vector<TEdge*> MakeUnshearedEdges(const TKelpTriangulationPolygons& polygons) {
    std::size_t points = 0;
    for (const auto& contour : polygons) points += contour.size();
    std::vector<TEdge*> edges;
    edges.reserve(points);
    points_.reserve(points + polygons.size());
    for (const auto& contour : polygons) {
      if (contour.empty()) continue;
      TPoint* current = NewPoint(contour[0].x, contour[0].y);
      for (std::size_t i = 0; i < contour.size(); ++i) {
        const TKelpTriangulationPoint& p = contour[(i + 1) % contour.size()];
        TPoint* next = NewPoint(p.x, p.y);
        if (SamePlace(*current, *next)) continue;
        edges.push_back(OrderedEdge(pool_, current, next));
        current = next;
      }
    }
    return edges;
  }

  // Every record once, exactly as the map's NewPoint shears.
  void ShearPoints() {
    for (TPoint* p : points_)
      p->x = static_cast<double>(static_cast<long double>(p->x) + static_cast<long double>(p->y) * ShearFactor);
  }

  // Every contact between two edges whose boxes meet (within the snap
  // distance), found over the edges sorted by left end. Two edges that an
  // earlier pass left as they were have been tested already.
  void Sweep(const std::vector<TEdge*>& edges) {
    cuts_.clear();
    nearPoints_ = false;
    // Sorted as small keys, then laid out in that order.
    SortByLeftEnd(edges);
    sweep_.resize(edges.size());
    for (std::size_t a = 0; a < order_.size(); ++a) {
      const std::uint32_t i = order_[a].second;
      const TEdge& e = *edges[i];
      sweep_[a] = {e.P1->x, e.P2->x, LowY(e), HighY(e), EdgeReach(e), i, fresh_[i] != 0};
    }
    strips_.Build(sweep_);
    // Held apart from the member: the tests below write members, after which
    // the member's size and data would be read again at every step.
    const TSweepEdge* const sweep = sweep_.data();
    const std::size_t count = sweep_.size();
    for (std::size_t a = 0; a < count; ++a) {
      const TSweepEdge& s = sweep[a];
      const TEdge& edge = *edges[s.index];
      // s.reach is the larger snap distance of the two ends: Near of the ends.
      if (s.fresh && WithinReach(*edge.P1, *edge.P2, s.reach)) nearPoints_ = true;
      if (s.fresh && shearKept_) shearKept_ = ApartUnderShear(*edge.P1, *edge.P2, shear_);
      TWindow window{s.right + s.reach, s.low - s.reach, s.high + s.reach};
      // While the shear is being checked, the window also takes in every
      // edge that the sweep after the shear could meet.
      TWindow wide = window;
      if (shearKept_)
        wide = {std::max(window.right, s.right + shear_.reach + shear_.drift),
                std::min(window.low, s.low - shear_.reach), std::max(window.high, s.high + shear_.reach)};
      if (strips_.Single()) {
        for (std::size_t b = a + 1; b < count && sweep[b].left <= wide.right; ++b)
          TestIfBoxesMeet(edges, s, sweep[b], window, wide);
        continue;
      }
      strips_.Candidates(sweep_, a, strips_.StripOf(wide.low), strips_.StripOf(wide.high), wide.right, candidates_);
      for (const std::uint32_t b : candidates_) TestIfBoxesMeet(edges, s, sweep[b], window, wide);
    }
  }

  // order_: the edges' indices by left end, ties by index. That order is
  // unique, so any sort gives it. Between sweeps over the same edges the
  // keys move little (sheared or snapped points), so the last order is
  // re-keyed and insertion-sorted, and sorted afresh only when that would
  // shift too far.
  void SortByLeftEnd(const std::vector<TEdge*>& edges) {
    if (edges == sortedEdges_) {
      for (auto& [x, i] : order_) x = edges[i]->P1->x;
      if (InsertionSort(order_, MaxInsertionShiftsPerEdge * order_.size())) return;
    } else {
      order_.resize(edges.size());
      for (std::size_t i = 0; i < edges.size(); ++i) order_[i] = {edges[i]->P1->x, static_cast<std::uint32_t>(i)};
    }
    std::sort(order_.begin(), order_.end());
    sortedEdges_ = edges;
  }

  // False, with the keys still a permutation of themselves, once more than
  // maxShifts moves were made.
  static bool InsertionSort(std::vector<std::pair<double, std::uint32_t>>& keys, std::size_t maxShifts) {
    std::size_t shifts = 0;
    for (std::size_t k = 1; k < keys.size(); ++k) {
      const auto key = keys[k];
      std::size_t j = k;
      for (; j > 0 && key < keys[j - 1]; --j) keys[j] = keys[j - 1];
      keys[j] = key;
      shifts += k - j;
      if (shifts > maxShifts) return false;
    }
    return true;
  }

  // The box an edge's partners reach into: x up to `right`, y in [low, high].
  struct TWindow {
    double right;
    double low;
    double high;
  };

  // Tests s with t, later in the sweep, when t reaches into s's
  // reach-widened box and an earlier pass has not tested the two already;
  // checks the pair against the shear when t reaches into the wide box.
  [[gnu::always_inline]] void TestIfBoxesMeet(const std::vector<TEdge*>& edges, const TSweepEdge& s,
                                              const TSweepEdge& t, const TWindow& window, const TWindow& wide) {
    if (!s.fresh && !t.fresh) return;
    if (t.low > wide.high || t.high < wide.low) return;
    if (t.left <= window.right && t.low <= window.high && t.high >= window.low) {
      if (shearKept_)
        TestPair<true>(edges, s.index, t.index, std::max(s.reach, t.reach));
      else
        TestPair<false>(edges, s.index, t.index, std::max(s.reach, t.reach));
    } else if (shearKept_) {
      shearKept_ = KeptUnderShear(*edges[s.index], *edges[t.index], shear_);
    }
  }

  void Cut(const std::vector<TEdge*>& edges, std::size_t edge, TPoint* p) {
    const TEdge& e = *edges[edge];
    if (!SamePlace(*p, *e.P1) && !SamePlace(*p, *e.P2)) cuts_.push_back({edge, p});
  }

  // reach: at least the snap distance of each of the four ends. With
  // CheckShear, shearKept_ is also cleared unless the pair passes
  // KeptUnderShear, whose tests share what they can with these.
  template <bool CheckShear>
  void TestPair(const std::vector<TEdge*>& edges, std::size_t i, std::size_t j, double reach) {
    const TEdge& s = *edges[i];
    const TEdge& t = *edges[j];
    bool startKept = false, endKept = false;
    int tStart = 0, tEnd = 0;
    if constexpr (CheckShear) {
      bool apart = true;
      if (NearWithinUnderShear(*s.P1, *t.P1, reach, shear_, apart) |
          NearWithinUnderShear(*s.P1, *t.P2, reach, shear_, apart) |
          NearWithinUnderShear(*s.P2, *t.P1, reach, shear_, apart) |
          NearWithinUnderShear(*s.P2, *t.P2, reach, shear_, apart))
        nearPoints_ = true;
      shearKept_ = apart;
      if (SameEnds(s, t)) {
        equalEdges_ = true;
        return;
      }
      // An end that is one of s's records is on s's line: 0, and not kept.
      if (t.P1 != s.P1 && t.P1 != s.P2) tStart = OrientationSignUnderShear(*s.P1, *s.P2, *t.P1, shear_, startKept);
      if (t.P2 != s.P1 && t.P2 != s.P2) tEnd = OrientationSignUnderShear(*s.P1, *s.P2, *t.P2, shear_, endKept);
    } else {
      if (NearWithin(*s.P1, *t.P1, reach) || NearWithin(*s.P1, *t.P2, reach) || NearWithin(*s.P2, *t.P1, reach) ||
          NearWithin(*s.P2, *t.P2, reach))
        nearPoints_ = true;
      if (SameEnds(s, t)) {
        equalEdges_ = true;
        return;
      }
      tStart = OrientationSign(*s.P1, *s.P2, *t.P1);
      tEnd = OrientationSign(*s.P1, *s.P2, *t.P2);
    }
    if (NoContactFromOneSide(s, t, tStart, tEnd)) {
      // The sides that showed it, kept by the shear, show it after the shear
      // (ClearUnderShear); otherwise that asks all four.
      if constexpr (CheckShear) {
        const bool kept = tStart == tEnd ? startKept && endKept : (tStart != 0 ? startKept : endKept);
        if (shearKept_ && !kept) shearKept_ = ClearUnderShear(s, t, shear_);
      }
      return;
    }
    if constexpr (CheckShear) {
      if (shearKept_) shearKept_ = ClearUnderShear(s, t, shear_);
    }
    const int sStart = OrientationSign(*t.P1, *t.P2, *s.P1), sEnd = OrientationSign(*t.P1, *t.P2, *s.P2);
    if (Opposite(tStart, tEnd) && Opposite(sStart, sEnd)) {
      if (CutAtNearEnds(edges, i, j, reach)) return;
      TPoint* p = CrossingPoint(s, t, Orientation(*t.P1, *t.P2, *s.P1), Orientation(*t.P1, *t.P2, *s.P2));
      Cut(edges, i, p);
      Cut(edges, j, p);
      return;
    }
    if (InInterior(s, *t.P1, tStart)) Cut(edges, i, t.P1);
    if (InInterior(s, *t.P2, tEnd)) Cut(edges, i, t.P2);
    if (InInterior(t, *s.P1, sStart)) Cut(edges, j, s.P1);
    if (InInterior(t, *s.P2, sEnd)) Cut(edges, j, s.P2);
  }

  // Cuts each of the crossing edges i and j where an end of the other lies
  // within reach of its interior; true when it did. Such an end is most
  // often a crossing point of an earlier pass, rounded off the lines it was
  // cut into (TrapezoidalMap.hpp says why it is taken as it is).
  bool CutAtNearEnds(const std::vector<TEdge*>& edges, std::size_t i, std::size_t j, double reach) {
    const TEdge& s = *edges[i];
    const TEdge& t = *edges[j];
    const std::size_t cutsBefore = cuts_.size();
    for (TPoint* p : {t.P1, t.P2})
      if (NearInterior(s, *p, reach)) Cut(edges, i, p);
    for (TPoint* p : {s.P1, s.P2})
      if (NearInterior(t, *p, reach)) Cut(edges, j, p);
    return cuts_.size() != cutsBefore;
  }

  // Where s crosses t, given the sides of s's ends with respect to t; kept
  // within both edges' boxes, so that rounding cannot move it off both.
  TPoint* CrossingPoint(const TEdge& s, const TEdge& t, double side1, double side2) {
    long double u = static_cast<long double>(side1) / (static_cast<long double>(side1) - side2);
    if (!std::isfinite(u)) u = 0.5L;
    const long double x = s.P1->x + u * (static_cast<long double>(s.P2->x) - s.P1->x);
    const long double y = s.P1->y + u * (static_cast<long double>(s.P2->y) - s.P1->y);
    const double lowX = std::max(s.P1->x, t.P1->x), highX = std::min(s.P2->x, t.P2->x);
    const double lowY = std::max(LowY(s), LowY(t)), highY = std::min(HighY(s), HighY(t));
    return NewPoint(std::clamp(static_cast<double>(x), std::min(lowX, highX), std::max(lowX, highX)),
                    std::clamp(static_cast<double>(y), std::min(lowY, highY), std::max(lowY, highY)));
  }

  // Replaces every cut edge by its pieces, in its place.
  void ApplyCuts(std::vector<TEdge*>& edges) {
    std::stable_sort(cuts_.begin(), cuts_.end(), [&](const TCut& a, const TCut& b) {
      if (a.edge != b.edge) return a.edge < b.edge;
      return AlongEdge(*edges[a.edge], *a.point, *b.point);
    });
    std::vector<TEdge*> pieces;
    std::vector<char> fresh;
    pieces.reserve(edges.size() + 2 * cuts_.size());
    fresh.reserve(pieces.capacity());
    auto add = [&](TEdge* e, char isNew) {
      pieces.push_back(e);
      fresh.push_back(isNew);
    };
    std::size_t next = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      TEdge* e = edges[i];
      if (next >= cuts_.size() || cuts_[next].edge != i) {
        add(e, 0);
        continue;
      }
      TPoint* from = e->P1;
      for (; next < cuts_.size() && cuts_[next].edge == i; ++next) {
        TPoint* to = cuts_[next].point;
        if (SamePlace(*from, *to)) continue;
        add(OrderedEdge(pool_, from, to), 1);
        from = to;
      }
      if (!SamePlace(*from, *e->P2)) add(OrderedEdge(pool_, from, e->P2), 1);
    }
    edges = std::move(pieces);
    fresh_ = std::move(fresh);
  }

  // Moves every point onto an earlier one (in x order) that is Near it.
  // True when any point moved.
  bool SnapPoints(const std::vector<TEdge*>& edges) {
    std::vector<TPoint*> points;
    points.reserve(2 * edges.size());
    for (TEdge* e : edges) {
      points.push_back(e->P1);
      points.push_back(e->P2);
    }
    std::sort(points.begin(), points.end(), [](const TPoint* a, const TPoint* b) { return a->x < b->x; });
    bool moved = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const TPoint& p = *points[i];
      const double window = 2 * SnapDistance(p);
      for (std::size_t j = i + 1; j < points.size() && points[j]->x - p.x <= window; ++j) {
        if (!Near(p, *points[j])) continue;
        points[j]->x = p.x;
        points[j]->y = p.y;
        moved = true;
      }
    }
    return moved;
  }

  TPool& pool_;
  std::vector<TPoint*> points_;
  // Past this many shifts per edge the insertion sort yields to std::sort.
  static constexpr std::size_t MaxInsertionShiftsPerEdge = 4;
  std::vector<std::pair<double, std::uint32_t>> order_;
  std::vector<TEdge*> sortedEdges_;  // the edges order_ was sorted for
  std::vector<TSweepEdge> sweep_;
  TStrips strips_;
  std::vector<std::uint32_t> candidates_;
  std::vector<TCut> cuts_;
  std::vector<char> fresh_;  // per edge: made or moved since the last sweep
  std::size_t budget_ = 0;
  TShearBound shear_;
  // Every pair tested since the cutting began also passed KeptUnderShear.
  bool shearKept_ = false;
  bool nearPoints_ = false;
  bool equalEdges_ = false;
};

}  // namespace

TNodedEdges MakeNodedEdges(TPool& pool, const TKelpTriangulationPolygons& polygons) {
  return TNoder(pool).MakeNodedEdges(polygons);
}

}  // namespace kelp::trapezoidal
