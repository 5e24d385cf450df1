#include "triangulation/delaunay_clip/SlabTriangulator.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kelp::delaunay_clip {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using TWide = __int128;

// n / d rounded to the nearest integer, halves up; d > 0. The remainder
// test avoids doubling n, which may be near the 128-bit limit.
TWide RoundedQuotient(TWide n, TWide d) {
  TWide q = n / d, r = n % d;
  if (r < 0) {
    --q;
    r += d;
  }
  return r >= d - r ? q + 1 : q;
}

// The edge's x at height y (within its y range), rounded to the grid.
cInt XAt(const IntPoint& low, const IntPoint& high, cInt y) {
  if (y == low.Y) return low.X;
  if (y == high.Y) return high.X;
  const TWide offset = RoundedQuotient((TWide{high.X} - low.X) * (TWide{y} - low.Y), TWide{high.Y} - low.Y);
  return static_cast<cInt>(low.X + offset);
}

// Where the lines through two edges meet, to the nearest integer y (within
// the rounding of long double, which only decides where a slab is cut).
cInt CrossingY(const TSlabTriangulator::TEdge& e, const TSlabTriangulator::TEdge& f) {
  using TLong = long double;
  const TLong ex = TLong(e.high.X) - e.low.X, ey = TLong(e.high.Y) - e.low.Y;
  const TLong fx = TLong(f.high.X) - f.low.X, fy = TLong(f.high.Y) - f.low.Y;
  const TLong denominator = ex * fy - ey * fx;
  if (denominator == 0) return e.low.Y;
  const TLong t = ((TLong(f.low.X) - e.low.X) * fy - (TLong(f.low.Y) - e.low.Y) * fx) / denominator;
  const TLong y = e.low.Y + t * ey;
  if (!(std::fabs(y) < 0x1p62L)) return e.low.Y;
  return static_cast<cInt>(std::llround(y));
}

}  // namespace

void TSlabTriangulator::Triangulate(const ClipperLib::Paths& rings, std::vector<TGridTriangle>& triangles) {
  triangles.clear();
  triangles_ = &triangles;
  edges_.clear();
  levels_.clear();
  for (const ClipperLib::Path& ring : rings) {
    if (ring.size() < 3) continue;
    for (std::size_t k = 0; k < ring.size(); ++k) {
      const IntPoint& a = ring[k];
      const IntPoint& b = ring[(k + 1) % ring.size()];
      levels_.push_back(a.Y);
      // Horizontal edges bound no slab's inside.
      if (a.Y != b.Y) edges_.push_back(a.Y < b.Y ? TEdge{a, b} : TEdge{b, a});
    }
  }
  std::sort(levels_.begin(), levels_.end());
  levels_.erase(std::unique(levels_.begin(), levels_.end()), levels_.end());
  std::sort(edges_.begin(), edges_.end(), [](const TEdge& e, const TEdge& f) { return e.low.Y < f.low.Y; });
  active_.clear();
  std::size_t next = 0;
  for (std::size_t k = 0; k + 1 < levels_.size(); ++k) {
    const cInt bottom = levels_[k];
    // An edge spans every slab between its ends' y and meets no other.
    std::erase_if(active_, [&](const TEdge& e) { return e.high.Y <= bottom; });
    for (; next < edges_.size() && edges_[next].low.Y == bottom; ++next) active_.push_back(edges_[next]);
    while (!EmitSlab(bottom, levels_[k + 1])) levels_.insert(levels_.begin() + static_cast<std::ptrdiff_t>(k + 1), split_);
  }
}

bool TSlabTriangulator::EmitSlab(cInt bottom, cInt top) {
  spans_.clear();
  for (const TEdge& e : active_) spans_.push_back({XAt(e.low, e.high, bottom), XAt(e.low, e.high, top), &e});
  std::sort(spans_.begin(), spans_.end(), [](const TSpan& s, const TSpan& t) {
    return s.bottomX != t.bottomX ? s.bottomX < t.bottomX : s.topX < t.topX;
  });
  // Rounding keeps the order of edges that do not cross inside the slab;
  // edges out of order at the top cross there (Clipper rounds its crossing
  // points, so its rings can cross by a grid unit). The slab is cut at the
  // crossing until it is one unit high.
  if (top - bottom > 1)
    for (std::size_t i = 0; i + 1 < spans_.size(); ++i)
      if (spans_[i].topX > spans_[i + 1].topX) {
        split_ = std::clamp(CrossingY(*spans_[i].edge, *spans_[i + 1].edge), bottom + 1, top - 1);
        return false;
      }
  // Even-odd: inside between the first and second edge, the third and
  // fourth, ...; in a unit slab where edges cross, a twisted trapezoid keeps
  // only its untwisted half.
  for (std::size_t i = 0; i + 1 < spans_.size(); i += 2) {
    const TSpan &left = spans_[i], &right = spans_[i + 1];
    const IntPoint a{left.bottomX, bottom}, b{right.bottomX, bottom};
    const IntPoint c{right.topX, top}, d{left.topX, top};
    if (a.X < b.X) triangles_->push_back({a, b, c});
    if (d.X < c.X) triangles_->push_back({a, c, d});
  }
  return true;
}

}  // namespace kelp::delaunay_clip
