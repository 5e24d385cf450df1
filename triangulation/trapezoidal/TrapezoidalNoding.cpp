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

// Distinct points within the snap distance, which the noding makes one.
bool Near(const TPoint& a, const TPoint& b) {
  const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
  if (dx == 0 && dy == 0) return false;  // the same place, most often a shared end
  const double reach = std::max(SnapDistance(a), SnapDistance(b));
  return dx <= reach && dy <= reach;
}

double LowY(const TEdge& e) { return std::min(e.P1->y, e.P2->y); }
double HighY(const TEdge& e) { return std::max(e.P1->y, e.P2->y); }

bool Opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// p on e's line (side 0) and strictly between its ends.
bool InInterior(const TEdge& e, const TPoint& p, double side) {
  if (side != 0) return false;
  if (e.P1->x != e.P2->x) return e.P1->x < p.x && p.x < e.P2->x;
  return p.x == e.P1->x && LowY(e) < p.y && p.y < HighY(e);
}

TEdge* OrderedEdge(TPool& pool, TPoint* a, TPoint* b) {
  return CurrentIsFirst(*a, *b) ? NewEdge(pool, a, b) : NewEdge(pool, b, a);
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

// Puts each edge's ends in sheared-x order again and refreshes its slope
// after points moved; edges whose ends now coincide are left out.
void ReorderEnds(std::vector<TEdge*>& edges) {
  std::erase_if(edges, [](const TEdge* e) { return SamePlace(*e->P1, *e->P2); });
  for (TEdge* e : edges) {
    if (!CurrentIsFirst(*e->P1, *e->P2)) std::swap(e->P1, e->P2);
    e->Slope = EdgeSlope(*e->P1, *e->P2);
  }
}

// One call's cutting: the points it made (to shear them once) and the
// working arrays of its sweeps.
class TNoder {
 public:
  explicit TNoder(TPool& pool) : pool_(pool) {}

  std::vector<TEdge*> MakeNodedEdges(const TKelpTriangulationPolygons& polygons) {
    std::vector<TEdge*> edges = MakeUnshearedEdges(polygons);
    budget_ = NodingEdgeBudgetFactor * edges.size() + NodingEdgeBudgetExtra;
    Node(edges);
    ShearPoints();
    ReorderEnds(edges);
    Node(edges);
    return edges;
  }

 private:
  void Node(std::vector<TEdge*>& edges) {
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
    std::vector<TEdge*> edges;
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
    order_.resize(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) order_[i] = {edges[i]->P1->x, static_cast<std::uint32_t>(i)};
    std::sort(order_.begin(), order_.end());
    for (std::size_t a = 0; a < order_.size(); ++a) {
      const std::size_t i = order_[a].second;
      const TEdge& s = *edges[i];
      if (fresh_[i] && Near(*s.P1, *s.P2)) nearPoints_ = true;
      const double reach = std::max(SnapDistance(*s.P1), SnapDistance(*s.P2));
      const double right = s.P2->x + reach, low = LowY(s) - reach, high = HighY(s) + reach;
      for (std::size_t b = a + 1; b < order_.size() && order_[b].first <= right; ++b) {
        const std::size_t j = order_[b].second;
        if (!fresh_[i] && !fresh_[j]) continue;
        const TEdge& t = *edges[j];
        if (LowY(t) > high || HighY(t) < low) continue;
        TestPair(edges, i, j);
      }
    }
  }

  void Cut(const std::vector<TEdge*>& edges, std::size_t edge, TPoint* p) {
    const TEdge& e = *edges[edge];
    if (!SamePlace(*p, *e.P1) && !SamePlace(*p, *e.P2)) cuts_.push_back({edge, p});
  }

  void TestPair(const std::vector<TEdge*>& edges, std::size_t i, std::size_t j) {
    const TEdge& s = *edges[i];
    const TEdge& t = *edges[j];
    if (Near(*s.P1, *t.P1) || Near(*s.P1, *t.P2) || Near(*s.P2, *t.P1) || Near(*s.P2, *t.P2)) nearPoints_ = true;
    if (SameEnds(s, t)) {
      equalEdges_ = true;
      return;
    }
    const double tStart = Orientation(*s.P1, *s.P2, *t.P1), tEnd = Orientation(*s.P1, *s.P2, *t.P2);
    const double sStart = Orientation(*t.P1, *t.P2, *s.P1), sEnd = Orientation(*t.P1, *t.P2, *s.P2);
    if (Opposite(tStart, tEnd) && Opposite(sStart, sEnd)) {
      TPoint* p = CrossingPoint(s, t, sStart, sEnd);
      Cut(edges, i, p);
      Cut(edges, j, p);
      return;
    }
    if (InInterior(s, *t.P1, tStart)) Cut(edges, i, t.P1);
    if (InInterior(s, *t.P2, tEnd)) Cut(edges, i, t.P2);
    if (InInterior(t, *s.P1, sStart)) Cut(edges, j, s.P1);
    if (InInterior(t, *s.P2, sEnd)) Cut(edges, j, s.P2);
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
  std::vector<std::pair<double, std::uint32_t>> order_;
  std::vector<TCut> cuts_;
  std::vector<char> fresh_;  // per edge: made or moved since the last sweep
  std::size_t budget_ = 0;
  bool nearPoints_ = false;
  bool equalEdges_ = false;
};

}  // namespace

std::vector<TEdge*> MakeNodedEdges(TPool& pool, const TKelpTriangulationPolygons& polygons) {
  return TNoder(pool).MakeNodedEdges(polygons);
}

}  // namespace kelp::trapezoidal
