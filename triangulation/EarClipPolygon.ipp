// Ear clipping shared by the sweep and the delaunay-clip triangulators;
// included by KelpTriangulationShared.hpp.
#pragma once

namespace kelp {

namespace ear_clip_detail {

// Cross products are compared with an absolute tolerance in squared
// coordinate units: a candidate needs a turn above 1e-14 to be an ear, and a
// point within 1e-14 of the ear's border blocks it.
inline constexpr double EarTolerance = 1e-14;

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
    const TVertex& P = ring[p];
    const TVertex& V = ring[cur];
    const TVertex& N = ring[n];
    const bool candidate = Cross(V.x - P.x, V.y - P.y, N.x - V.x, N.y - V.y) > EarTolerance;
    if (candidate && !EarIsBlocked(ring, p, cur, n)) {
      Emit(PointOf(P), PointOf(V), PointOf(N));
      ring[p].NextCCW = n;
      ring[n].PreviousCCW = p;
      cur = n;
      stop = n;
    } else {
      cur = ring[cur].NextCCW;
      if (cur == stop) return;  // a whole pass found no ear
    }
  }
}

}  // namespace kelp
