// The walk keeps one corner on each ring; a step takes the next edge of one
// ring and closes a triangle with the corner on the other. Of two steps that
// both give a counter-clockwise triangle it takes the one with the shorter
// new edge across the band, which keeps the two corners abreast as the rings
// run, so the walk rarely runs into a dead end where neither step is left.
#include "mesh/BandZip.hpp"

#include <algorithm>
#include <cmath>

namespace kelp {
namespace {

using TIndex = std::uint32_t;
using TPoint = TKelpTriangulationPoint;

double SquaredDistance(TPoint a, TPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The inner corner nearest the outer ring's first point: the walk's first
// edge across the band.
std::size_t NearestInner(const std::vector<TPoint>& points, TPoint from, const std::vector<TIndex>& inner) {
  std::size_t nearest = 0;
  double nearestDistance = SquaredDistance(from, points[inner[0]]);
  for (std::size_t j = 1; j < inner.size(); ++j)
    if (const double d = SquaredDistance(from, points[inner[j]]); d < nearestDistance) nearest = j, nearestDistance = d;
  return nearest;
}

}  // namespace

bool ZipBand(const std::vector<TPoint>& points, const std::vector<TIndex>& outer, const std::vector<TIndex>& inner,
             double tolerance, std::vector<TFaceTriangle>& triangles) {
  const std::size_t m = outer.size(), n = inner.size();
  if (m < 3 || n < 3) return false;
  const std::size_t before = triangles.size();
  triangles.reserve(before + m + n);
  const std::size_t innerStart = NearestInner(points, points[outer[0]], inner);
  // Steps taken along each ring, and where on it they stand, kept apart:
  // a division a step would cost more than the step.
  std::size_t a = 0, b = 0, pAt = 0, qAt = innerStart;
  auto following = [](std::size_t at, std::size_t size) { return at + 1 == size ? 0 : at + 1; };
  while (a < m || b < n) {
    const std::size_t nextPAt = following(pAt, m), nextQAt = following(qAt, n);
    const TIndex p = outer[pAt], nextP = outer[nextPAt], q = inner[qAt], nextQ = inner[nextQAt];
    const bool outerStep = a < m && HasHeight(points[p], points[nextP], points[q], tolerance);
    const bool innerStep = b < n && HasHeight(points[p], points[nextQ], points[q], tolerance);
    bool takeOuter = outerStep;
    if (outerStep && innerStep)
      takeOuter = SquaredDistance(points[nextP], points[q]) <= SquaredDistance(points[p], points[nextQ]);
    if (takeOuter) {
      triangles.push_back({p, nextP, q});
      ++a;
      pAt = nextPAt;
    } else if (innerStep) {
      triangles.push_back({p, nextQ, q});
      ++b;
      qAt = nextQAt;
    } else {
      triangles.resize(before);
      return false;
    }
  }
  return true;
}

}  // namespace kelp
