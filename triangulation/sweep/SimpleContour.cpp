// The two tests a contour passes before mode 4 cuts it as one polygon. Both
// answer as comparing every pair of edges (and of points) would; on long
// contours they compare only the pairs whose boxes come near each other,
// plus the nearly parallel pairs for the crossing test.
//
// Reaches, from the rounding of the predicates (u = 2^-53):
//   crossing  for two edges whose directions differ by a sine of at least
//             NearlyParallelSine, the computed parameters of InteriorCrossing
//             miss the exact ones by at most 8u / 1e-6 of the contour's box
//             size each; both lying in [0, 1] puts the edges within 1e-8 box
//             sizes of each other. CrossingReach is ten times that. Nearly
//             parallel edges can pass from any distance (their denominator
//             may be all rounding), so they are paired by direction;
//             edges both exactly horizontal or both exactly vertical have a
//             denominator of exactly 0 and never pass.
//   touching  ApproxSamePlace reaches 1e-12 of the larger magnitude (at
//             least 1e-12); TouchesSegment 1e-12 plus some 4e-15 of the
//             largest magnitude. TouchReachPerMagnitude covers both.
// Magnitudes from PairedUpTo on may overflow the squares and products these
// bounds assume finite, so such contours are compared pairwise; in the input
// frame (InputFrame.hpp) coordinates stay far below it.
#include "triangulation/sweep/RingPolygon.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace kelp::sweep {
namespace {

// Contours shorter than this compare every pair: sorting would cost more.
constexpr std::size_t PairwiseBelow = 64;
constexpr double NearlyParallelSine = 1e-6;
// Twice the angle of that sine, for the rounding of the angles themselves.
constexpr double ParallelWindow = 2e-6;
constexpr double CrossingReach = 1e-7;
constexpr double TouchReachPerMagnitude = 4e-12;
constexpr double PairedUpTo = 1e150;
// Nearly parallel pairs beyond this are compared pairwise after all.
constexpr std::size_t ParallelPairBudget(std::size_t edges) { return 32 * edges + 1024; }

using TPoint = TKelpTriangulationPoint;

// Whether the edges a->b and c->d cross away from their end points
// (parallel and collinear edges never do), as the edge preparation decides it.
bool EdgesCrossInside(const TPoint& a, const TPoint& b, const TPoint& c, const TPoint& d) {
  return InteriorCrossing(a, b, c, d, Tolerance, TSegmentEnds::Closed, TPointAlong::Blend).has_value();
}

// Whether p lies on the segment a->b, ends excepted, within Tolerance of it.
bool TouchesSegment(const TPoint& p, const TPoint& a, const TPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double along = (p.x - a.x) * dx + (p.y - a.y) * dy;
  const double squared = dx * dx + dy * dy;
  if (!(along > 0 && along < squared)) return false;
  const double across = Cross(dx, dy, p.x - a.x, p.y - a.y);
  return across * across <= Tolerance * Tolerance * squared;
}

// Edge k runs from point k to the next; the closing edge is the last.
class TContourEdges {
 public:
  explicit TContourEdges(const TKelpTriangulationPolygon& contour) : c_(contour), n_(contour.size()) {}

  std::size_t Count() const { return n_; }
  const TPoint& From(std::size_t k) const { return c_[k]; }
  const TPoint& To(std::size_t k) const { return c_[k + 1 == n_ ? 0 : k + 1]; }

  // The crossing test of edges i < j, in the argument order of the pairwise
  // walk: the closing edge first, else the earlier edge first.
  bool Cross(std::size_t i, std::size_t j) const {
    if (i > j) std::swap(i, j);
    if (j == n_ - 1) return EdgesCrossInside(From(j), To(j), From(i), To(i));
    return EdgesCrossInside(From(i), To(i), From(j), To(j));
  }

 private:
  const TKelpTriangulationPolygon& c_;
  std::size_t n_;
};

struct TSpan {
  double minx, maxx, miny, maxy;
  std::size_t index;
};

std::vector<TSpan> EdgeSpans(const TContourEdges& edges) {
  std::vector<TSpan> spans;
  spans.reserve(edges.Count());
  for (std::size_t k = 0; k < edges.Count(); ++k) {
    const TPoint &a = edges.From(k), &b = edges.To(k);
    spans.push_back({Min(a.x, b.x), Max(a.x, b.x), Min(a.y, b.y), Max(a.y, b.y), k});
  }
  std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.minx < b.minx; });
  return spans;
}

// Calls visit(i, j) for every pair of edges whose boxes, grown by reach,
// overlap; stops at the first true.
template <class TVisit>
bool AnyPairOfNearEdges(const std::vector<TSpan>& spans, double reach, TVisit&& visit) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TSpan& e = spans[i];
    for (std::size_t j = i + 1; j < spans.size() && spans[j].minx <= e.maxx + reach; ++j) {
      const TSpan& f = spans[j];
      if (f.miny > e.maxy + reach || e.miny > f.maxy + reach) continue;
      if (visit(e.index, f.index)) return true;
    }
  }
  return false;
}

struct TDirection {
  double angle;  // in [0, π], a line's direction whichever way it runs
  std::size_t index;
};

// The pairs of edges whose directions lie within ParallelWindow (the ends
// of [0, π] meeting), apart from pairs both exactly horizontal or both
// exactly vertical. Returns false when they are more than the budget.
bool NearlyParallelPairs(const TContourEdges& edges, std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  std::vector<TDirection> directions;
  for (std::size_t k = 0; k < edges.Count(); ++k) {
    const double dx = edges.To(k).x - edges.From(k).x, dy = edges.To(k).y - edges.From(k).y;
    double angle = std::atan2(dy, dx);
    if (angle < 0) angle += std::numbers::pi;
    directions.push_back({angle, k});
    if (angle < ParallelWindow) directions.push_back({angle + std::numbers::pi, k});
  }
  std::sort(directions.begin(), directions.end(),
            [](const TDirection& a, const TDirection& b) { return a.angle < b.angle; });
  auto axisAlike = [&](std::size_t i, std::size_t j) {
    const TPoint &a = edges.From(i), &b = edges.To(i), &c = edges.From(j), &d = edges.To(j);
    return (a.y == b.y && c.y == d.y) || (a.x == b.x && c.x == d.x);
  };
  const std::size_t budget = ParallelPairBudget(edges.Count());
  for (std::size_t i = 0; i < directions.size(); ++i)
    for (std::size_t j = i + 1; j < directions.size() && directions[j].angle - directions[i].angle <= ParallelWindow;
         ++j) {
      const std::size_t a = directions[i].index, b = directions[j].index;
      if (a == b || axisAlike(a, b)) continue;
      if (pairs.size() == budget) return false;
      pairs.emplace_back(a, b);
    }
  return true;
}

double LargestMagnitude(const TKelpTriangulationPolygon& contour) {
  double largest = 0;
  for (const TPoint& p : contour) largest = Max(largest, Max(std::fabs(p.x), std::fabs(p.y)));
  return largest;
}

double BoxSize(const TKelpTriangulationPolygon& contour) {
  double minx = contour[0].x, maxx = minx, miny = contour[0].y, maxy = miny;
  for (const TPoint& p : contour) {
    minx = Min(minx, p.x), maxx = Max(maxx, p.x);
    miny = Min(miny, p.y), maxy = Max(maxy, p.y);
  }
  return Max(maxx - minx, maxy - miny);
}

bool AnyEdgesCross(const TContourEdges& edges, const TKelpTriangulationPolygon& contour) {
  const auto cross = [&](std::size_t i, std::size_t j) { return edges.Cross(i, j); };
  if (AnyPairOfNearEdges(EdgeSpans(edges), CrossingReach * BoxSize(contour), cross)) return true;
  std::vector<std::pair<std::size_t, std::size_t>> parallel;
  if (!NearlyParallelPairs(edges, parallel)) return !IsSimpleContourByEveryPair(contour);
  return std::any_of(parallel.begin(), parallel.end(), [&](const auto& p) { return cross(p.first, p.second); });
}

bool NoPointRepeatsItsPredecessor(const TKelpTriangulationPolygon& contour) {
  const std::size_t n = contour.size();
  for (std::size_t k = 0; k < n; ++k)
    if (ApproxSamePlace(contour[k], contour[(k + n - 1) % n], Tolerance)) return false;
  return true;
}

// Points in x order fall into runs whose neighbours lie within reach; two
// points ApproxSamePlace share a run, and within a run a scan in y order
// stops at the first point out of reach.
bool AnyTwoPointsAtOnePlace(const TKelpTriangulationPolygon& contour, double reach) {
  std::vector<const TPoint*> points;
  for (const TPoint& p : contour) points.push_back(&p);
  std::sort(points.begin(), points.end(), [](const TPoint* a, const TPoint* b) { return a->x < b->x; });
  for (auto run = points.begin(), runEnd = run; run != points.end(); run = runEnd) {
    for (runEnd = run + 1; runEnd != points.end() && (*runEnd)->x - (*(runEnd - 1))->x <= reach; ++runEnd) {
    }
    std::sort(run, runEnd, [](const TPoint* a, const TPoint* b) { return a->y < b->y; });
    for (auto a = run; a != runEnd; ++a)
      for (auto b = a + 1; b != runEnd && (*b)->y - (*a)->y <= reach; ++b)
        if (ApproxSamePlace(**a, **b, Tolerance)) return true;
  }
  return false;
}

// Every point against the edges whose boxes, grown by reach, hold it.
bool AnyPointOnAnotherEdge(const TContourEdges& edges, const TKelpTriangulationPolygon& contour, double reach) {
  std::vector<std::size_t> byX(contour.size());
  for (std::size_t k = 0; k < byX.size(); ++k) byX[k] = k;
  std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return contour[a].x < contour[b].x; });
  for (const TSpan& e : EdgeSpans(edges)) {
    auto k = std::lower_bound(byX.begin(), byX.end(), e.minx - reach,
                              [&](std::size_t p, double x) { return contour[p].x < x; });
    for (; k != byX.end() && contour[*k].x <= e.maxx + reach; ++k) {
      const TPoint& p = contour[*k];
      if (p.y < e.miny - reach || p.y > e.maxy + reach) continue;
      const std::size_t next = e.index + 1 == contour.size() ? 0 : e.index + 1;
      if (*k != e.index && *k != next && TouchesSegment(p, edges.From(e.index), edges.To(e.index))) return true;
    }
  }
  return false;
}

// Short contours and those these reaches do not hold for.
bool ComparedPairwise(const TKelpTriangulationPolygon& contour) {
  return contour.size() < PairwiseBelow || !AllFinite(contour) || !(LargestMagnitude(contour) < PairedUpTo);
}

}  // namespace

bool IsSimpleContourByEveryPair(const TKelpTriangulationPolygon& contour) {
  const std::size_t n = contour.size();
  if (n <= 2 || !NoPointRepeatsItsPredecessor(contour)) return false;
  // The closing edge against E(0) .. E(n-2), then E(k) against E(k+1) .. E(n-2).
  const TPoint& last = contour[n - 1];
  for (std::size_t j = 0; j <= n - 2; ++j)
    if (EdgesCrossInside(last, contour[0], contour[j], contour[j + 1])) return false;
  for (std::size_t k = 0; k <= n - 3; ++k)
    for (std::size_t j = k + 1; j <= n - 2; ++j)
      if (EdgesCrossInside(contour[k], contour[k + 1], contour[j], contour[j + 1])) return false;
  return true;
}

bool TouchesItselfByEveryPair(const TKelpTriangulationPolygon& contour) {
  const std::size_t n = contour.size();
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t next = (j + 1 == n) ? 0 : j + 1;
      if (j > k && ApproxSamePlace(contour[k], contour[j], Tolerance)) return true;
      if (j != k && next != k && TouchesSegment(contour[k], contour[j], contour[next])) return true;
    }
  return false;
}

bool IsSimpleContour(const TKelpTriangulationPolygon& contour) {
  if (ComparedPairwise(contour)) return IsSimpleContourByEveryPair(contour);
  if (!NoPointRepeatsItsPredecessor(contour)) return false;
  return !AnyEdgesCross(TContourEdges(contour), contour);
}

bool TouchesItself(const TKelpTriangulationPolygon& contour) {
  if (ComparedPairwise(contour)) return TouchesItselfByEveryPair(contour);
  const double reach = TouchReachPerMagnitude * Max(1, LargestMagnitude(contour));
  return AnyTwoPointsAtOnePlace(contour, reach) || AnyPointOnAnotherEdge(TContourEdges(contour), contour, reach);
}

}  // namespace kelp::sweep
