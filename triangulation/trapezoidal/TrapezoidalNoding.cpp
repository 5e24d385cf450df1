// Cutting the edges where they touch. See TrapezoidalNoding.hpp.
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace kelp::trapezoidal {
namespace {

// Rounding can make each cut touch a neighbour anew; real glyphs settle in
// two or three passes, the bound only stops hostile input.
constexpr int MaxPasses = 12;

// Points this close (relative to their size) become one: flattening and
// crossing points leave pairs an ulp or so apart, and the map needs every
// two distinct points to differ clearly in sheared x.
constexpr double SnapTolerance = 1e-12;

struct TCut {
  std::size_t edge;
  TPoint* point;
};

bool SamePlace(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

double LowY(const TEdge& e) { return std::min(e.P1->y, e.P2->y); }
double HighY(const TEdge& e) { return std::max(e.P1->y, e.P2->y); }

bool Opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// p on e's line (side 0) and strictly between its ends.
bool InInterior(const TEdge& e, const TPoint& p, double side) {
  if (side != 0) return false;
  if (e.P1->x != e.P2->x) return e.P1->x < p.x && p.x < e.P2->x;
  return p.x == e.P1->x && LowY(e) < p.y && p.y < HighY(e);
}

// Where s crosses t, given the sides of s's ends with respect to t; kept
// within both edges' boxes, so that rounding cannot move it off both.
TPoint* CrossingPoint(TPool& pool, const TEdge& s, const TEdge& t, double side1, double side2) {
  long double u = static_cast<long double>(side1) / (static_cast<long double>(side1) - side2);
  if (!std::isfinite(u)) u = 0.5L;
  const long double x = s.P1->x + u * (static_cast<long double>(s.P2->x) - s.P1->x);
  const long double y = s.P1->y + u * (static_cast<long double>(s.P2->y) - s.P1->y);
  const double lowX = std::max(s.P1->x, t.P1->x), highX = std::min(s.P2->x, t.P2->x);
  const double lowY = std::max(LowY(s), LowY(t)), highY = std::min(HighY(s), HighY(t));
  auto* p = pool.PoolAlloc<TPoint>();
  p->x = std::clamp(static_cast<double>(x), std::min(lowX, highX), std::max(lowX, highX));
  p->y = std::clamp(static_cast<double>(y), std::min(lowY, highY), std::max(lowY, highY));
  return p;
}

class TCutter {
 public:
  TCutter(TPool& pool, const std::vector<TEdge*>& edges) : pool_(pool), edges_(edges) {}

  // Every contact between two edges whose x ranges overlap, found by a
  // sweep over the edges sorted by left end.
  std::vector<TCut> FindCuts() {
    std::vector<std::size_t> order(edges_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return edges_[a]->P1->x < edges_[b]->P1->x; });
    cuts_.clear();
    for (std::size_t a = 0; a < order.size(); ++a) {
      const TEdge& s = *edges_[order[a]];
      for (std::size_t b = a + 1; b < order.size(); ++b) {
        const TEdge& t = *edges_[order[b]];
        if (t.P1->x > s.P2->x) break;
        if (LowY(t) > HighY(s) || LowY(s) > HighY(t)) continue;
        TestPair(order[a], order[b]);
      }
    }
    return std::move(cuts_);
  }

 private:
  void Cut(std::size_t edge, TPoint* p) {
    const TEdge& e = *edges_[edge];
    if (!SamePlace(*p, *e.P1) && !SamePlace(*p, *e.P2)) cuts_.push_back({edge, p});
  }

  void TestPair(std::size_t i, std::size_t j) {
    const TEdge& s = *edges_[i];
    const TEdge& t = *edges_[j];
    const double tStart = Orientation(*s.P1, *s.P2, *t.P1), tEnd = Orientation(*s.P1, *s.P2, *t.P2);
    const double sStart = Orientation(*t.P1, *t.P2, *s.P1), sEnd = Orientation(*t.P1, *t.P2, *s.P2);
    if (Opposite(tStart, tEnd) && Opposite(sStart, sEnd)) {
      TPoint* p = CrossingPoint(pool_, s, t, sStart, sEnd);
      Cut(i, p);
      Cut(j, p);
      return;
    }
    if (InInterior(s, *t.P1, tStart)) Cut(i, t.P1);
    if (InInterior(s, *t.P2, tEnd)) Cut(i, t.P2);
    if (InInterior(t, *s.P1, sStart)) Cut(j, s.P1);
    if (InInterior(t, *s.P2, sEnd)) Cut(j, s.P2);
  }

  TPool& pool_;
  const std::vector<TEdge*>& edges_;
  std::vector<TCut> cuts_;
};

TEdge* OrderedEdge(TPool& pool, TPoint* a, TPoint* b) {
  return CurrentIsFirst(*a, *b) ? NewEdge(pool, a, b) : NewEdge(pool, b, a);
}

// Cut points in the order met when walking the edge from P1 to P2.
bool AlongEdge(const TEdge& e, const TPoint& a, const TPoint& b) {
  if (a.x != b.x) return a.x < b.x;
  return e.P1->y <= e.P2->y ? a.y < b.y : a.y > b.y;
}

std::vector<TEdge*> ApplyCuts(TPool& pool, const std::vector<TEdge*>& edges, std::vector<TCut>& cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [&](const TCut& a, const TCut& b) {
    if (a.edge != b.edge) return a.edge < b.edge;
    return AlongEdge(*edges[a.edge], *a.point, *b.point);
  });
  std::vector<TEdge*> pieces;
  pieces.reserve(edges.size() + 2 * cuts.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    TEdge* e = edges[i];
    if (next >= cuts.size() || cuts[next].edge != i) {
      pieces.push_back(e);
      continue;
    }
    TPoint* from = e->P1;
    for (; next < cuts.size() && cuts[next].edge == i; ++next) {
      TPoint* to = cuts[next].point;
      if (SamePlace(*from, *to)) continue;
      pieces.push_back(OrderedEdge(pool, from, to));
      from = to;
    }
    if (!SamePlace(*from, *e->P2)) pieces.push_back(OrderedEdge(pool, from, e->P2));
  }
  return pieces;
}

// Ends as a lexicographically ordered pair, so that an edge and its
// reverse compare equal whatever tie rule ordered them.
std::tuple<double, double, double, double> EndsKey(const TEdge& e) {
  std::pair<double, double> a{e.P1->x, e.P1->y}, b{e.P2->x, e.P2->y};
  if (b < a) std::swap(a, b);
  return {a.first, a.second, b.first, b.second};
}

// Equal edges cancel in pairs: crossing both flips the even-odd parity
// twice. One of an odd group stays, the first in input order.
std::vector<TEdge*> CancelEqualEdges(std::vector<TEdge*> edges) {
  std::vector<std::size_t> order(edges.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return EndsKey(*edges[a]) < EndsKey(*edges[b]); });
  bool anyCancelled = false;
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && EndsKey(*edges[order[end]]) == EndsKey(*edges[order[start]])) ++end;
    for (std::size_t k = start + ((end - start) % 2); k < end; ++k) {
      edges[order[k]] = nullptr;
      anyCancelled = true;
    }
    start = end;
  }
  if (anyCancelled) std::erase(edges, nullptr);
  return edges;
}

double SnapDistance(const TPoint& p) { return SnapTolerance * std::max(std::fabs(p.x), std::fabs(p.y)); }

// Moves every point onto an earlier one (in x order) that lies within the
// snap distance in both x and y. True when any point moved.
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
    const double reach = SnapDistance(p);
    for (std::size_t j = i + 1; j < points.size() && points[j]->x - p.x <= reach; ++j) {
      TPoint& q = *points[j];
      if (SamePlace(p, q) || std::fabs(q.y - p.y) > std::max(reach, SnapDistance(q))) continue;
      q.x = p.x;
      q.y = p.y;
      moved = true;
    }
  }
  return moved;
}

// Edges again after points moved: ends reordered, slopes recomputed, and
// edges whose ends now coincide left out.
std::vector<TEdge*> RemakeEdges(TPool& pool, const std::vector<TEdge*>& edges) {
  std::vector<TEdge*> remade;
  remade.reserve(edges.size());
  for (TEdge* e : edges)
    if (!SamePlace(*e->P1, *e->P2)) remade.push_back(OrderedEdge(pool, e->P1, e->P2));
  return remade;
}

// The contour edges over points in input coordinates, laid out as
// MakeEdges lays them out (a contour's first point has two records).
std::vector<TEdge*> MakeUnshearedEdges(TPool& pool, const TKelpTriangulationPolygons& polygons) {
  auto newPoint = [&pool](const TKelpTriangulationPoint& p) {
    auto* point = pool.PoolAlloc<TPoint>();
    point->x = p.x;
    point->y = p.y;
    return point;
  };
  std::vector<TEdge*> edges;
  for (const auto& contour : polygons) {
    if (contour.empty()) continue;
    TPoint* current = newPoint(contour[0]);
    for (std::size_t i = 0; i < contour.size(); ++i) {
      TPoint* next = newPoint(contour[(i + 1) % contour.size()]);
      if (SamePlace(*current, *next)) continue;
      edges.push_back(OrderedEdge(pool, current, next));
      current = next;
    }
  }
  return edges;
}

// Applies the shear to every point record once, exactly as NewPoint does.
void ShearPoints(const std::vector<TEdge*>& edges) {
  std::vector<TPoint*> points;
  points.reserve(2 * edges.size());
  for (TEdge* e : edges) {
    points.push_back(e->P1);
    points.push_back(e->P2);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (TPoint* p : points)
    p->x = static_cast<double>(static_cast<long double>(p->x) + static_cast<long double>(p->y) * ShearFactor);
}

}  // namespace

std::vector<TEdge*> NodeEdges(TPool& pool, std::vector<TEdge*> edges) {
  for (int pass = 0; pass < MaxPasses; ++pass) {
    const bool moved = SnapPoints(edges);
    if (moved) edges = RemakeEdges(pool, edges);
    std::vector<TCut> cuts = TCutter(pool, edges).FindCuts();
    if (cuts.empty() && !moved) break;
    edges = ApplyCuts(pool, edges, cuts);
  }
  return CancelEqualEdges(std::move(edges));
}

std::vector<TEdge*> MakeNodedEdges(TPool& pool, const TKelpTriangulationPolygons& polygons) {
  std::vector<TEdge*> edges = NodeEdges(pool, MakeUnshearedEdges(pool, polygons));
  ShearPoints(edges);
  return NodeEdges(pool, RemakeEdges(pool, edges));
}

}  // namespace kelp::trapezoidal
