// The walk keeps one corner on each ring; a step takes the next edge of one
// ring and closes a triangle with the corner on the other. Of two steps that
// both give a counter-clockwise triangle it takes the one with the shorter
// new edge across the band, which keeps the two corners abreast as the rings
// run, so the walk rarely runs into a dead end where neither step is left.
//
// Where a part of the band vanished between its rings (a stroke that the
// inner ring no longer holds), one ring runs out and back while the other
// goes straight on, and single steps cannot follow it. With a reach given,
// corners of one ring farther than it from every edge of the other are
// pockets: the walk closes each off with the corner of the other ring
// nearest its far end and cuts it into ears. Ears keep the covering
// argument: their edges add up to the pocket's, and each is checked
// counter-clockwise like any step.
#include "mesh/BandZip.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace kelp {
namespace {

using TIndex = std::uint32_t;
using TPoint = TKelpTriangulationPoint;

// Pockets up to this many corners are cut into ears (quadratic in them);
// a longer one leaves the band to a general triangulator.
constexpr std::size_t MaxPocket = 512;

double Cross(TPoint o, TPoint a, TPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double SquaredDistance(TPoint a, TPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

double SquaredDistanceToSegment(TPoint p, TPoint a, TPoint b) {
  const double length = SquaredDistance(a, b);
  if (!(length > 0)) return SquaredDistance(p, a);
  const double t = std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / length, 0.0, 1.0);
  return SquaredDistance(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
}

// Counter-clockwise, and no corner within the tolerance of the line through
// the other two: the smallest height stands on the longest edge.
bool HasHeight(TPoint a, TPoint b, TPoint c, double tolerance) {
  const double cross = Cross(a, b, c);
  if (!(cross > 0)) return false;
  const double longest = std::max({SquaredDistance(a, b), SquaredDistance(b, c), SquaredDistance(c, a)});
  return cross * cross > tolerance * tolerance * longest;
}

// The inner corner nearest the outer ring's first point: the walk's first
// edge across the band.
std::size_t NearestInner(const std::vector<TPoint>& points, TPoint from, const std::vector<TIndex>& inner) {
  std::size_t nearest = 0;
  double nearestDistance = SquaredDistance(from, points[inner[0]]);
  for (std::size_t j = 1; j < inner.size(); ++j)
    if (const double d = SquaredDistance(from, points[inner[j]]); d < nearestDistance) nearest = j, nearestDistance = d;
  return nearest;
}

// Where one chain comes nearest another: (place in the first, place in the
// second, squared distance).
struct TNearest {
  std::size_t first = 0, second = 0;
  double distance = std::numeric_limits<double>::infinity();
};

TNearest NearestPair(const std::vector<TPoint>& points, const std::vector<TIndex>& a, const std::vector<TIndex>& b) {
  TNearest nearest;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      if (const double d = SquaredDistance(points[a[i]], points[b[j]]); d < nearest.distance) nearest = {i, j, d};
  return nearest;
}

// Which corners of `ring` lie within `reach` of some edge of `other`: the
// edges filed in square cells as wide as the reach, so a corner looks in
// the nine cells round its own.
std::vector<bool> WithinReach(const std::vector<TPoint>& points, const std::vector<TIndex>& ring,
                              const std::vector<TIndex>& other, double reach) {
  auto cell = [reach](double v) { return static_cast<std::int64_t>(std::floor(v / reach)); };
  auto key = [](std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(y));
  };
  std::vector<std::pair<std::uint64_t, std::uint32_t>> filed;  // (cell, edge)
  for (std::size_t e = 0; e < other.size(); ++e) {
    const TPoint a = points[other[e]], b = points[other[(e + 1) % other.size()]];
    for (std::int64_t x = cell(std::min(a.x, b.x)); x <= cell(std::max(a.x, b.x)); ++x)
      for (std::int64_t y = cell(std::min(a.y, b.y)); y <= cell(std::max(a.y, b.y)); ++y)
        filed.emplace_back(key(x, y), static_cast<std::uint32_t>(e));
  }
  std::sort(filed.begin(), filed.end());
  std::vector<bool> near(ring.size(), false);
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const TPoint p = points[ring[i]];
    for (std::int64_t dx = -1; dx <= 1 && !near[i]; ++dx)
      for (std::int64_t dy = -1; dy <= 1 && !near[i]; ++dy) {
        const std::uint64_t k = key(cell(p.x) + dx, cell(p.y) + dy);
        for (auto it = std::lower_bound(filed.begin(), filed.end(), std::pair{k, std::uint32_t{0}});
             it != filed.end() && it->first == k && !near[i]; ++it) {
          const TPoint a = points[other[it->second]], b = points[other[(it->second + 1) % other.size()]];
          near[i] = SquaredDistanceToSegment(p, a, b) <= reach * reach;
        }
      }
  }
  return near;
}

// Cuts a polygon into ears, each counter-clockwise with height and holding
// no other corner of the polygon; false where it runs out of ears, as a
// polygon that is not simple and counter-clockwise may.
bool CutEars(const std::vector<TPoint>& points, std::vector<TIndex> polygon, double tolerance,
             std::vector<TFaceTriangle>& triangles) {
  auto same = [](TPoint a, TPoint b) { return a.x == b.x && a.y == b.y; };
  while (polygon.size() > 2) {
    const std::size_t k = polygon.size();
    bool cut = false;
    for (std::size_t i = 0; i < k && !cut; ++i) {
      const TIndex u = polygon[(i + k - 1) % k], v = polygon[i], w = polygon[(i + 1) % k];
      const TPoint a = points[u], b = points[v], c = points[w];
      if (!HasHeight(a, b, c, tolerance)) continue;
      bool empty = true;
      for (std::size_t j = 0; j < k && empty; ++j) {
        const TPoint o = points[polygon[j]];
        if (same(o, a) || same(o, b) || same(o, c)) continue;
        empty = !(Cross(a, b, o) >= 0 && Cross(b, c, o) >= 0 && Cross(c, a, o) >= 0);
      }
      if (!empty) continue;
      triangles.push_back({u, v, w});
      polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    if (!cut) return false;
  }
  return true;
}

class TWalk {
 public:
  TWalk(const std::vector<TPoint>& points, const std::vector<TIndex>& outer, const std::vector<TIndex>& inner,
        double tolerance, double reach)
      : points_(points), outer_(outer), inner_(inner), m_(outer.size()), n_(inner.size()), tolerance_(tolerance) {
    if (reach > 0) {
      nearOuter_ = WithinReach(points, outer, inner, reach);
      nearInner_ = WithinReach(points, inner, outer, reach);
      const TNearest start = NearestPair(points, outer, inner);
      outerStart_ = start.first, innerStart_ = start.second;
    } else {
      innerStart_ = NearestInner(points, points[outer[0]], inner);
    }
  }

  bool Run(std::vector<TFaceTriangle>& triangles) {
    std::size_t a = 0, b = 0;  // steps taken along each ring
    while (a < m_ || b < n_) {
      if (a < m_ && !NearOuter(a + 1)) {
        if (!CutOuterPocket(a, b, triangles)) return false;
        continue;
      }
      if (b < n_ && !NearInner(b + 1)) {
        if (!CutInnerPocket(a, b, triangles)) return false;
        continue;
      }
      const TIndex p = OuterAt(a), nextP = OuterAt(a + 1), q = InnerAt(b), nextQ = InnerAt(b + 1);
      const bool outerStep = a < m_ && HasHeight(points_[p], points_[nextP], points_[q], tolerance_);
      const bool innerStep = b < n_ && HasHeight(points_[p], points_[nextQ], points_[q], tolerance_);
      bool takeOuter = outerStep;
      if (outerStep && innerStep)
        takeOuter = SquaredDistance(points_[nextP], points_[q]) <= SquaredDistance(points_[p], points_[nextQ]);
      if (takeOuter) {
        triangles.push_back({p, nextP, q});
        ++a;
      } else if (innerStep) {
        triangles.push_back({p, nextQ, q});
        ++b;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  TIndex OuterAt(std::size_t step) const { return outer_[(outerStart_ + step) % m_]; }
  TIndex InnerAt(std::size_t step) const { return inner_[(innerStart_ + step) % n_]; }
  bool NearOuter(std::size_t step) const { return nearOuter_.empty() || nearOuter_[(outerStart_ + step) % m_]; }
  bool NearInner(std::size_t step) const { return nearInner_.empty() || nearInner_[(innerStart_ + step) % n_]; }

  // The outer ring's far corners from a + 1 on, closed by the inner corner
  // (from b, within a pocket's length) nearest the first near one.
  bool CutOuterPocket(std::size_t& a, std::size_t& b, std::vector<TFaceTriangle>& triangles) const {
    std::size_t end = a + 1;
    while (end < m_ && !NearOuter(end)) ++end;
    const std::size_t across = NearestStep(OuterAt(end), b, n_, [&](std::size_t s) { return InnerAt(s); });
    return CutPocket(a, end, b, across, triangles);
  }

  bool CutInnerPocket(std::size_t& a, std::size_t& b, std::vector<TFaceTriangle>& triangles) const {
    std::size_t end = b + 1;
    while (end < n_ && !NearInner(end)) ++end;
    const std::size_t across = NearestStep(InnerAt(end), a, m_, [&](std::size_t s) { return OuterAt(s); });
    return CutPocket(a, across, b, end, triangles);
  }

  template <class TAt>
  std::size_t NearestStep(TIndex to, std::size_t from, std::size_t count, const TAt& at) const {
    std::size_t nearest = from;
    for (std::size_t s = from; s <= count && s <= from + MaxPocket; ++s)
      if (SquaredDistance(points_[at(s)], points_[to]) < SquaredDistance(points_[at(nearest)], points_[to]))
        nearest = s;
    return nearest;
  }

  // The polygon of the outer ring from a to outerEnd and the inner one back
  // from innerEnd to b, cut into ears; the walk goes on from its far edge.
  bool CutPocket(std::size_t& a, std::size_t outerEnd, std::size_t& b, std::size_t innerEnd,
                 std::vector<TFaceTriangle>& triangles) const {
    if (outerEnd - a + innerEnd - b + 2 > MaxPocket) return false;
    std::vector<TIndex> pocket;
    for (std::size_t s = a; s <= outerEnd; ++s) pocket.push_back(OuterAt(s));
    for (std::size_t s = innerEnd + 1; s-- > b;) pocket.push_back(InnerAt(s));
    if (!CutEars(points_, pocket, tolerance_, triangles)) return false;
    a = outerEnd;
    b = innerEnd;
    return true;
  }

  const std::vector<TPoint>& points_;
  const std::vector<TIndex>& outer_;
  const std::vector<TIndex>& inner_;
  std::size_t m_, n_;
  double tolerance_;
  std::vector<bool> nearOuter_, nearInner_;  // empty: every corner near
  std::size_t outerStart_ = 0, innerStart_ = 0;
};

}  // namespace

bool ZipBand(const std::vector<TPoint>& points, const std::vector<TIndex>& outer, const std::vector<TIndex>& inner,
             double tolerance, std::vector<TFaceTriangle>& triangles, double reach) {
  if (outer.size() < 3 || inner.size() < 3) return false;
  const std::size_t before = triangles.size();
  triangles.reserve(before + outer.size() + inner.size());
  if (TWalk(points, outer, inner, tolerance, reach).Run(triangles)) return true;
  triangles.resize(before);
  return false;
}

std::vector<TIndex> JoinedChain(const std::vector<TPoint>& points, const std::vector<std::vector<TIndex>>& rings) {
  if (rings.empty()) return {};
  std::vector<TIndex> chain = rings.front();
  std::vector<bool> joined(rings.size(), false);
  joined[0] = true;
  // Each time the ring nearest the chain so far, so bridges stay short.
  for (std::size_t count = 1; count < rings.size(); ++count) {
    std::size_t next = rings.size();
    TNearest best;
    for (std::size_t r = 0; r < rings.size(); ++r) {
      if (joined[r]) continue;
      const TNearest n = NearestPair(points, chain, rings[r]);
      if (next == rings.size() || n.distance < best.distance) best = n, next = r;
    }
    joined[next] = true;
    const std::vector<TIndex>& ring = rings[next];
    std::vector<TIndex> detour;  // from the chain's corner round the ring and back to it
    for (std::size_t j = 0; j <= ring.size(); ++j) detour.push_back(ring[(best.second + j) % ring.size()]);
    detour.push_back(chain[best.first]);
    chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(best.first) + 1, detour.begin(), detour.end());
  }
  return chain;
}

}  // namespace kelp
