// Ear clipping shared by the sweep and the delaunay-clip triangulators;
// included by KelpTriangulationShared.hpp.
#pragma once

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

inline TKelpTriangulationPoint PointOf(const TVertex& v) { return {v.x, v.y}; }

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

// Does any remaining vertex other than the ear's own corners lie inside the
// ear P, V, N or on its border? Copies of a corner never block (a ring may
// touch itself there).
inline bool EarIsBlocked(const TVertices& ring, std::int32_t p, std::int32_t v, std::int32_t n) {
  const TVertex& P = ring[p];
  const TVertex& V = ring[v];
  const TVertex& N = ring[n];
  const std::int32_t last = P.PreviousCCW;
  if (last == n) return false;  // only the ear itself remains
  for (std::int32_t q = N.NextCCW;; q = ring[q].NextCCW) {
    const TVertex& Q = ring[q];
    if (!SamePlace(Q, P) && !SamePlace(Q, V) && !SamePlace(Q, N) && TwiceArea(V, N, Q) >= -EarTolerance &&
        TwiceArea(P, V, Q) >= -EarTolerance && TwiceArea(N, P, Q) >= -EarTolerance)
      return true;
    if (q == last) return false;
  }
}

// Does a remaining vertex lie strictly inside the ear P, V, N? EarIsBlocked
// without its tolerance, for when no vertex passes the test with it.
inline bool EarHoldsAPointInside(const TVertices& ring, std::int32_t p, std::int32_t v, std::int32_t n) {
  const TVertex& P = ring[p];
  const TVertex& V = ring[v];
  const TVertex& N = ring[n];
  const std::int32_t last = P.PreviousCCW;
  if (last == n) return false;
  for (std::int32_t q = N.NextCCW;; q = ring[q].NextCCW) {
    const TVertex& Q = ring[q];
    if (!SamePlace(Q, P) && !SamePlace(Q, V) && !SamePlace(Q, N) && TwiceArea(V, N, Q) > 0.0 &&
        TwiceArea(P, V, Q) > 0.0 && TwiceArea(N, P, Q) > 0.0)
      return true;
    if (q == last) return false;
  }
}

inline double Turn(const TVertices& ring, std::int32_t v) {
  const TVertex& P = ring[ring[v].PreviousCCW];
  const TVertex& V = ring[v];
  const TVertex& N = ring[ring[v].NextCCW];
  return Cross(V.x - P.x, V.y - P.y, N.x - V.x, N.y - V.y);
}

// The vertex to cut when a whole pass found no ear. The tolerances can
// refuse every ear of a simple ring whose points lie closer than they are
// (a simple ring always has an ear), so the ear of the largest turn that
// holds no vertex strictly inside goes first, then the one of the largest
// turn at all; -1 when every turn is of rounding size (its sine at most
// FallbackSine): what is left is a sliver of collinear points with nothing
// to cover.
inline std::int32_t BestCandidate(const TVertices& ring, std::int32_t start) {
  std::int32_t clear = -1, any = -1;
  double clearTurn = 0.0, anyTurn = 0.0;
  std::int32_t v = start;
  do {
    const double turn = Turn(ring, v);
    const TVertex& V = ring[v];
    const TVertex& P = ring[V.PreviousCCW];
    const TVertex& N = ring[V.NextCCW];
    if (!(turn > FallbackSine * std::hypot(V.x - P.x, V.y - P.y) * std::hypot(N.x - V.x, N.y - V.y))) {
      v = V.NextCCW;
      continue;
    }
    if (turn > anyTurn) {
      anyTurn = turn;
      any = v;
    }
    if (turn > clearTurn && !EarHoldsAPointInside(ring, ring[v].PreviousCCW, v, ring[v].NextCCW)) {
      clearTurn = turn;
      clear = v;
    }
    v = ring[v].NextCCW;
  } while (v != start);
  return clear >= 0 ? clear : any;
}

}  // namespace ear_clip_detail

template <class TEmit>
void EarClipPolygon(std::span<const TKelpTriangulationPoint> Ring, TEmit&& Emit) {
  using namespace ear_clip_detail;
  if (Ring.size() < 3) return;
  if (Ring.size() == 3) {
    Emit(Ring[0], Ring[1], Ring[2]);
    return;
  }
  TVertices ring = BuildRing(Ring);
  std::int32_t cur = 0;
  std::int32_t stop = cur;
  while (ring[cur].PreviousCCW != ring[cur].NextCCW) {
    const std::int32_t p = ring[cur].PreviousCCW;
    const std::int32_t n = ring[cur].NextCCW;
    const bool candidate = Turn(ring, cur) > EarTolerance;
    bool cut = candidate && !EarIsBlocked(ring, p, cur, n);
    if (!cut && ring[cur].NextCCW == stop) {
      // A whole pass found no ear.
      const std::int32_t best = BestCandidate(ring, stop);
      if (best < 0) return;
      cur = best;
      cut = true;
    }
    if (cut) {
      const std::int32_t cp = ring[cur].PreviousCCW;
      const std::int32_t cn = ring[cur].NextCCW;
      Emit(PointOf(ring[cp]), PointOf(ring[cur]), PointOf(ring[cn]));
      ring[cp].NextCCW = cn;
      ring[cn].PreviousCCW = cp;
      cur = cn;
      stop = cn;
    } else {
      cur = ring[cur].NextCCW;
    }
  }
}

}  // namespace kelp
