// Ear clipping shared by the sweep and the delaunay-clip triangulators;
// included by KelpTriangulationShared.hpp.
#pragma once

#include <algorithm>
#include <cmath>

namespace kelp {

namespace ear_clip_detail {

// Cross products are compared with an absolute tolerance in squared
// coordinate units: a candidate needs a turn above 1e-14 to be an ear, and a
// point within 1e-14 of the ear's border blocks it.
inline constexpr double EarTolerance = 1e-14;
// When no ear passes, a vertex is cut anyway only where its edges turn by a
// sine above 1e-10: the slivers rounding leaves along a curve turn by 1e-12
// and less, and have no area to cover.
inline constexpr double FallbackSine = 1e-10;

// Rings from this size on find the vertices near an ear through a grid;
// shorter ones walk the ring, which costs less on them.
inline constexpr std::size_t GridFrom = 64;
// The unit roundoff of double arithmetic.
inline constexpr double Roundoff = 0x1.0p-53;

inline TKelpTriangulationPoint PointOf(const TVertex& v) { return {v.x, v.y}; }

// The vertices of a ring by the cell of a grid over its box (about one
// vertex per cell), so that the vertices near an ear are found without a
// walk of the whole ring. Unusable for short rings and for rings with a
// non-finite coordinate.
class TVertexGrid {
 public:
  TVertexGrid(const TVertices& ring, std::size_t gridFrom) : removed_(ring.size(), 0) {
    if (ring.size() < gridFrom) return;
    minx_ = maxx_ = ring[0].x;
    miny_ = maxy_ = ring[0].y;
    for (const TVertex& v : ring) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
      minx_ = std::min(minx_, v.x), maxx_ = std::max(maxx_, v.x);
      miny_ = std::min(miny_, v.y), maxy_ = std::max(maxy_, v.y);
    }
    const double w = maxx_ - minx_, h = maxy_ - miny_;
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return;
    const double cells = static_cast<double>(ring.size());
    columns_ = static_cast<std::int32_t>(std::clamp(std::sqrt(cells * w / h), 1.0, cells));
    rows_ = static_cast<std::int32_t>(std::clamp(cells / columns_, 1.0, cells));
    scaleX_ = columns_ / w;
    scaleY_ = rows_ / h;
    Fill(ring);
  }

  bool Usable() const { return !start_.empty(); }
  void Remove(std::int32_t v) { removed_[static_cast<std::size_t>(v)] = 1; }

  // Whether test(q) holds for a vertex q not removed whose cell meets the
  // box; the query box must be finite.
  template <class TTest>
  bool AnyInBox(double minx, double miny, double maxx, double maxy, TTest&& test) const {
    const std::int32_t c0 = Column(minx), c1 = Column(maxx), r0 = Row(miny), r1 = Row(maxy);
    for (std::int32_t r = r0; r <= r1; ++r)
      for (std::int32_t c = c0; c <= c1; ++c) {
        const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + c;
        for (std::int32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
          const std::int32_t q = items_[static_cast<std::size_t>(k)];
          if (!removed_[static_cast<std::size_t>(q)] && test(q)) return true;
        }
      }
    return false;
  }

 private:
  // Non-decreasing in the coordinate, so a box's cells lie between those of
  // its corners.
  std::int32_t Column(double x) const {
    return static_cast<std::int32_t>(std::clamp((x - minx_) * scaleX_, 0.0, columns_ - 1.0));
  }
  std::int32_t Row(double y) const {
    return static_cast<std::int32_t>(std::clamp((y - miny_) * scaleY_, 0.0, rows_ - 1.0));
  }
  std::size_t CellOf(const TVertex& v) const {
    return static_cast<std::size_t>(Row(v.y)) * static_cast<std::size_t>(columns_) + Column(v.x);
  }

  void Fill(const TVertices& ring) {
    start_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
    for (const TVertex& v : ring) ++start_[CellOf(v) + 1];
    for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    items_.resize(ring.size());
    std::vector<std::int32_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t v = 0; v < ring.size(); ++v)
      items_[static_cast<std::size_t>(next[CellOf(ring[v])]++)] = static_cast<std::int32_t>(v);
  }

  std::vector<std::uint8_t> removed_;
  std::vector<std::int32_t> start_;  // per cell, then the end; empty when unusable
  std::vector<std::int32_t> items_;
  double minx_ = 0, miny_ = 0, maxx_ = 0, maxy_ = 0, scaleX_ = 0, scaleY_ = 0;
  std::int32_t columns_ = 0, rows_ = 0;
};

inline double Turn(const TVertices& ring, std::int32_t v) {
  const TVertex& P = ring[ring[v].PreviousCCW];
  const TVertex& V = ring[v];
  const TVertex& N = ring[ring[v].NextCCW];
  return Cross(V.x - P.x, V.y - P.y, N.x - V.x, N.y - V.y);
}

// How far outside the box of the ear P, V, N a vertex can lie and still
// pass the three turn tests at tolerance EarTolerance (or less), rounding
// included; negative when the ear is too thin to tell, so that every vertex
// must be tested. The three exact twice-areas of Q with the ear's sides add
// up to the ear's A, so a test passed with tolerance e gives Q a barycentric
// coordinate of at least -e / A, and Q lies within 2 e / A box sizes of the
// box. Each computed area misses the exact one by at most some 6u·L·|Q - V|
// for sides up to L, which the bound takes in (twice over).
inline double EarReach(const TVertex& P, const TVertex& V, const TVertex& N, double turn) {
  const double size = std::max({std::hypot(V.x - P.x, V.y - P.y), std::hypot(N.x - V.x, N.y - V.y),
                                std::hypot(P.x - N.x, P.y - N.y)});
  const double rounding = Roundoff * size * size;
  const double area = turn - 6 * rounding;
  if (!(area >= 64 * rounding) || !std::isfinite(area)) return -1;
  return 8 * size * (EarTolerance + 10 * rounding) / area;
}

// Whether test(q) holds for a remaining vertex q other than p, v and n: by
// the grid where the ear's reach is known, else by a walk of the ring.
template <class TTest>
bool AnyOtherVertex(const TVertices& ring, const TVertexGrid& grid, std::int32_t p, std::int32_t v, std::int32_t n,
                    TTest&& test) {
  const std::int32_t last = ring[p].PreviousCCW;
  if (last == n) return false;  // only the ear itself remains
  const TVertex& P = ring[p];
  const TVertex& V = ring[v];
  const TVertex& N = ring[n];
  const double reach = grid.Usable() ? EarReach(P, V, N, Turn(ring, v)) : -1;
  if (reach >= 0) {
    const double minx = std::min({P.x, V.x, N.x}) - reach, maxx = std::max({P.x, V.x, N.x}) + reach;
    const double miny = std::min({P.y, V.y, N.y}) - reach, maxy = std::max({P.y, V.y, N.y}) + reach;
    if (std::isfinite(minx) && std::isfinite(maxx) && std::isfinite(miny) && std::isfinite(maxy))
      return grid.AnyInBox(minx, miny, maxx, maxy,
                           [&](std::int32_t q) { return q != p && q != v && q != n && test(ring[q]); });
  }
  for (std::int32_t q = N.NextCCW;; q = ring[q].NextCCW) {
    if (test(ring[q])) return true;
    if (q == last) return false;
  }
}

// Does any remaining vertex other than the ear's own corners lie inside the
// ear P, V, N or on its border? Copies of a corner never block (a ring may
// touch itself there).
inline bool EarIsBlocked(const TVertices& ring, const TVertexGrid& grid, std::int32_t p, std::int32_t v,
                         std::int32_t n) {
  const TVertex& P = ring[p];
  const TVertex& V = ring[v];
  const TVertex& N = ring[n];
  return AnyOtherVertex(ring, grid, p, v, n, [&](const TVertex& Q) {
    return !SamePlace(Q, P) && !SamePlace(Q, V) && !SamePlace(Q, N) && TwiceArea(V, N, Q) >= -EarTolerance &&
           TwiceArea(P, V, Q) >= -EarTolerance && TwiceArea(N, P, Q) >= -EarTolerance;
  });
}

// Does a remaining vertex lie strictly inside the ear P, V, N? EarIsBlocked
// without its tolerance, for when no vertex passes the test with it.
inline bool EarHoldsAPointInside(const TVertices& ring, const TVertexGrid& grid, std::int32_t p, std::int32_t v,
                                 std::int32_t n) {
  const TVertex& P = ring[p];
  const TVertex& V = ring[v];
  const TVertex& N = ring[n];
  return AnyOtherVertex(ring, grid, p, v, n, [&](const TVertex& Q) {
    return !SamePlace(Q, P) && !SamePlace(Q, V) && !SamePlace(Q, N) && TwiceArea(V, N, Q) > 0.0 &&
           TwiceArea(P, V, Q) > 0.0 && TwiceArea(N, P, Q) > 0.0;
  });
}

inline TVertices BuildRing(std::span<const TKelpTriangulationPoint> Ring) {
  const auto n = static_cast<std::int32_t>(Ring.size());
  TVertices vertices(Ring.size());
  double twiceArea = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t next = (i + 1 == n) ? 0 : i + 1;
    vertices[i] = {(i == 0) ? n - 1 : i - 1, next, 0, 0, Ring[i].x, Ring[i].y};
    twiceArea += (Ring[i].x - Ring[next].x) * (Ring[i].y + Ring[next].y);
  }
  const bool clockwise = twiceArea < 0.0;
  for (TVertex& v : vertices) {
    v.PreviousCCW = clockwise ? v.Next : v.Previous;
    v.NextCCW = clockwise ? v.Previous : v.Next;
  }
  return vertices;
}

// The vertex to cut when a whole pass found no ear. The tolerances can
// refuse every ear of a simple ring whose points lie closer than they are
// (a simple ring always has an ear), so the ear of the largest turn that
// holds no vertex strictly inside goes first, then the one of the largest
// turn at all; -1 when every turn the ring's way is of rounding size (its
// sine at most FallbackSine). What is left is then a sliver of collinear
// points with nothing to cover, unless some corner turns back by more
// (turnsBack): an earlier cut went across ground outside the ring.
inline std::int32_t BestCandidate(const TVertices& ring, const TVertexGrid& grid, std::int32_t start,
                                  bool& turnsBack) {
  std::int32_t clear = -1, any = -1;
  double clearTurn = 0.0, anyTurn = 0.0;
  std::int32_t v = start;
  do {
    const double turn = Turn(ring, v);
    const TVertex& V = ring[v];
    const TVertex& P = ring[V.PreviousCCW];
    const TVertex& N = ring[V.NextCCW];
    const double rounding = FallbackSine * std::hypot(V.x - P.x, V.y - P.y) * std::hypot(N.x - V.x, N.y - V.y);
    if (!(turn > rounding)) {
      turnsBack = turnsBack || turn < -rounding;
      v = V.NextCCW;
      continue;
    }
    if (turn > anyTurn) {
      anyTurn = turn;
      any = v;
    }
    if (turn > clearTurn && !EarHoldsAPointInside(ring, grid, ring[v].PreviousCCW, v, ring[v].NextCCW)) {
      clearTurn = turn;
      clear = v;
    }
    v = ring[v].NextCCW;
  } while (v != start);
  return clear >= 0 ? clear : any;
}

// EarClipPolygon with the grid from rings of gridFrom vertices on; the
// triangles do not depend on it.
template <class TEmit>
bool ClipEars(std::span<const TKelpTriangulationPoint> Ring, TEmit&& Emit, std::size_t gridFrom) {
  if (Ring.size() < 3) return true;
  if (Ring.size() == 3) {
    Emit(Ring[0], Ring[1], Ring[2]);
    return true;
  }
  TVertices ring = BuildRing(Ring);
  TVertexGrid grid(ring, gridFrom);
  std::int32_t cur = 0;
  std::int32_t stop = cur;
  while (ring[cur].PreviousCCW != ring[cur].NextCCW) {
    const std::int32_t p = ring[cur].PreviousCCW;
    const std::int32_t n = ring[cur].NextCCW;
    const bool candidate = Turn(ring, cur) > EarTolerance;
    bool cut = candidate && !EarIsBlocked(ring, grid, p, cur, n);
    if (!cut && ring[cur].NextCCW == stop) {
      // A whole pass found no ear.
      bool turnsBack = false;
      const std::int32_t best = BestCandidate(ring, grid, stop, turnsBack);
      if (best < 0) return !turnsBack;
      cur = best;
      cut = true;
    }
    if (cut) {
      const std::int32_t cp = ring[cur].PreviousCCW;
      const std::int32_t cn = ring[cur].NextCCW;
      Emit(PointOf(ring[cp]), PointOf(ring[cur]), PointOf(ring[cn]));
      ring[cp].NextCCW = cn;
      ring[cn].PreviousCCW = cp;
      grid.Remove(cur);
      cur = cn;
      stop = cn;
    } else {
      cur = ring[cur].NextCCW;
    }
  }
  return true;
}

}  // namespace ear_clip_detail

template <class TEmit>
bool EarClipPolygon(std::span<const TKelpTriangulationPoint> Ring, TEmit&& Emit) {
  return ear_clip_detail::ClipEars(Ring, Emit, ear_clip_detail::GridFrom);
}

}  // namespace kelp
