#include "triangulation/sweep/MergeCandidates.hpp"

namespace kelp::sweep {
namespace {

// Coordinates further apart than this are never ApproxEqual: its tolerance is
// at most max(|a|, |b|, 1) × 1e-12, and the factor 4 covers rounding.
double TwinReach(double a, double b) { return 4 * Max(Max(std::fabs(a), std::fabs(b)) * Tolerance, Tolerance); }

}  // namespace

// Points in x order fall into runs whose neighbours lie within reach of each
// other; twins share a run. Within a run, a scan in y order stops at the
// first point out of reach.
std::vector<std::vector<std::uint32_t>> FindTwins(const std::vector<const TStorePoint*>& points) {
  std::vector<std::vector<std::uint32_t>> twins(points.size());
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < points.size(); ++i)
    if (std::isfinite(points[i]->x) && std::isfinite(points[i]->y)) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return points[a]->x < points[b]->x; });
  for (std::size_t start = 0, end = 0; start < order.size(); start = end) {
    for (end = start + 1; end < order.size(); ++end) {
      const double previous = points[order[end - 1]]->x, x = points[order[end]]->x;
      if (!(x - previous <= TwinReach(previous, x))) break;
    }
    if (end - start < 2) continue;
    const auto run = order.begin() + static_cast<std::ptrdiff_t>(start);
    const auto runEnd = order.begin() + static_cast<std::ptrdiff_t>(end);
    std::sort(run, runEnd, [&](std::uint32_t a, std::uint32_t b) { return points[a]->y < points[b]->y; });
    for (auto a = run; a != runEnd; ++a) {
      const TStorePoint& p = *points[*a];
      for (auto b = a + 1; b != runEnd && points[*b]->y - p.y <= TwinReach(p.y, points[*b]->y); ++b) {
        if (!SamePoint(p, *points[*b])) continue;
        twins[*a].push_back(*b);
        twins[*b].push_back(*a);
      }
    }
  }
  return twins;
}

}  // namespace kelp::sweep
