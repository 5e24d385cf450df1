// Each triangle side is a half-edge, 3t + k running from corner k to corner
// k + 1 of triangle t, and knows its twin on the triangle across, if any.
// A stack holds the sides still to test; a flip rewrites both triangles in
// place and puts their four outer sides back on it.
//
// Numbers: the circle and turn tests are in doubles and act only when they
// clear their rounding by far (Margin of the sum of the terms' sizes), so
// nearly cocircular corners (the points of one arc) stay as they are and no
// flip makes a triangle of no area. Every flip lowers the triangles lifted
// onto the paraboloid, so none repeats; FlipBudget stands guard all the same.
#include "mesh/DelaunayFlips.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace kelp {
namespace {

using TIndex = std::uint32_t;
using TPoint = TKelpTriangulationPoint;

constexpr TIndex NoTwin = std::numeric_limits<TIndex>::max();
constexpr double Margin = 1e-9;
constexpr std::size_t FlipBudget = 64;  // flips per triangle

// Whether d lies clearly inside the circle through a, b, c (counter-clockwise).
bool ClearlyInCircle(TPoint a, TPoint b, TPoint c, TPoint d) {
  const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double aLift = adx * adx + ady * ady, bLift = bdx * bdx + bdy * bdy, cLift = cdx * cdx + cdy * cdy;
  const double bc = bdx * cdy - bdy * cdx, ca = cdx * ady - cdy * adx, ab = adx * bdy - ady * bdx;
  const double det = aLift * bc + bLift * ca + cLift * ab;
  if (!(det > 0)) return false;  // the size is never negative: most sides end here
  const double size = aLift * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx)) +
                      bLift * (std::fabs(cdx * ady) + std::fabs(cdy * adx)) +
                      cLift * (std::fabs(adx * bdy) + std::fabs(ady * bdx));
  return det > Margin * size;
}

bool ClearlyCounterClockwise(TPoint a, TPoint b, TPoint c) {
  const double l = (b.x - a.x) * (c.y - a.y), r = (b.y - a.y) * (c.x - a.x);
  return l - r > Margin * (std::fabs(l) + std::fabs(r));
}

// The twin of every half-edge: half-edges listed by the point they leave,
// so that the twin of u -> v is found among the few that leave v.
std::vector<TIndex> Twins(const std::vector<TFaceTriangle>& triangles, std::size_t pointCount) {
  const std::size_t halfEdges = 3 * triangles.size();
  std::vector<TIndex> from(halfEdges), to(halfEdges);
  for (std::size_t t = 0, h = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k, ++h) from[h] = triangles[t][k], to[h] = triangles[t][(k + 1) % 3];
  std::vector<TIndex> first(pointCount + 1, 0);
  for (const TIndex u : from) ++first[u + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<TIndex> leaving(halfEdges);
  std::vector<TIndex> filled(first.begin(), first.end() - 1);
  for (std::size_t h = 0; h < halfEdges; ++h) leaving[filled[from[h]]++] = static_cast<TIndex>(h);
  std::vector<TIndex> twins(halfEdges, NoTwin);
  for (std::size_t h = 0; h < halfEdges; ++h) {
    if (twins[h] != NoTwin) continue;
    for (TIndex i = first[to[h]]; i < first[to[h] + 1]; ++i)
      if (to[leaving[i]] == from[h]) {
        twins[h] = leaving[i];
        twins[leaving[i]] = static_cast<TIndex>(h);
        break;
      }
  }
  return twins;
}

class TFlipper {
 public:
  explicit TFlipper(TFace& face) : face_(face), twins_(Twins(face.triangles, face.points.size())) {}

  std::size_t Run() {
    for (TIndex h = 0; h < twins_.size(); ++h)
      if (twins_[h] != NoTwin && h < twins_[h]) pending_.push_back(h);
    const std::size_t budget = FlipBudget * face_.triangles.size();
    std::size_t flips = 0;
    while (!pending_.empty() && flips < budget) {
      const TIndex h = pending_.back();
      pending_.pop_back();
      if (twins_[h] != NoTwin && TryFlip(h)) ++flips;
    }
    return flips;
  }

 private:
  // Half-edge h runs a -> b in triangle (a, b, c); its twin b -> a in (b, a, d).
  bool TryFlip(TIndex h) {
    const TIndex g = twins_[h];
    const TIndex t = h - h % 3, s = g - g % 3;
    const TIndex hNext = t + (h - t + 1) % 3, hPrevious = t + (h - t + 2) % 3;
    const TIndex gNext = s + (g - s + 1) % 3, gPrevious = s + (g - s + 2) % 3;
    const TFaceTriangle& first = face_.triangles[t / 3];
    const TIndex a = first[h - t], b = first[hNext - t], c = first[hPrevious - t];
    const TIndex d = face_.triangles[s / 3][gPrevious - s];
    const std::vector<TPoint>& p = face_.points;
    if (!ClearlyInCircle(p[a], p[b], p[c], p[d])) return false;
    if (!ClearlyCounterClockwise(p[c], p[a], p[d]) || !ClearlyCounterClockwise(p[d], p[b], p[c])) return false;
    // The outer sides' twins, before the two triangles are rewritten.
    const TIndex ca = twins_[hPrevious], bc = twins_[hNext], ad = twins_[gNext], db = twins_[gPrevious];
    face_.triangles[t / 3] = {c, a, d};
    face_.triangles[s / 3] = {d, b, c};
    Link(t, ca);
    Link(t + 1, ad);
    Link(s, db);
    Link(s + 1, bc);
    Link(t + 2, s + 2);
    for (const TIndex side : {t, t + 1, s, s + 1}) pending_.push_back(side);
    return true;
  }

  void Link(TIndex h, TIndex twin) {
    twins_[h] = twin;
    if (twin != NoTwin) twins_[twin] = h;
  }

  TFace& face_;
  std::vector<TIndex> twins_;
  std::vector<TIndex> pending_;
};

}  // namespace

std::size_t FlipToDelaunay(TFace& face) { return TFlipper(face).Run(); }

}  // namespace kelp
