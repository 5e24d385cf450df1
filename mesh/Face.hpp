// The flat face of one region piece: its triangulation by a chosen
// triangulator, made conforming so that a closed solid can be built on it.
#pragma once

#include "Region.hpp"
#include "../triangulation/KelpTriangulation.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelp {

enum class TTriangulator { Trapezoidal, DelaunayClip, Sweep };

std::optional<TTriangulator> TriangulatorByName(std::string_view name);
std::string_view TriangulatorName(TTriangulator triangulator);

using TFaceTriangle = std::array<std::uint32_t, 3>;

struct TFace {
  // Grid units: the piece's ring points first (the outer ring, then each
  // hole, in ring order), then points the triangulator added.
  std::vector<TKelpTriangulationPoint> points;
  // Counter-clockwise. An edge inside the piece is used by two triangles in
  // opposite directions; the edges used once run along the rings and are
  // the piece's boundary, the region on their left.
  std::vector<TFaceTriangle> triangles;
};

enum class TFaceOutcome {
  Faithful,    // the triangles cover the piece exactly: its area, bounded by its rings
  Refused,     // the triangulator returned false
  Unfaithful,  // the triangles leave gaps or overlap: the area or boundary differs
};

TFaceOutcome TriangulatePiece(const TRegionPiece& piece, TTriangulator triangulator, TFace& face);

// How near two positions of a face whose piece spans `extent` grid units
// count as one.
double TouchTolerance(double extent);

// Counter-clockwise, and no corner within `tolerance` of the line through
// the other two: the smallest height, the one on the longest side.
// Inline: the band zip asks it twice a step.
inline bool HasHeight(TKelpTriangulationPoint a, TKelpTriangulationPoint b, TKelpTriangulationPoint c,
                      double tolerance) {
  const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (!(cross > 0)) return false;
  auto squared = [](TKelpTriangulationPoint u, TKelpTriangulationPoint v) {
    return (u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y);
  };
  const double longest = std::max({squared(a, b), squared(b, c), squared(c, a)});
  return cross * cross > tolerance * tolerance * longest;
}

// The conforming step of TriangulatePiece on a face whose points each hold
// one position and a height: every edge without its opposite twin is split
// at the points lying inside it. A point added inside a triangle gets the
// height of the triangle's plane there.
void ConformFace(TFace& face, std::vector<double>& heights, double tolerance);

}  // namespace kelp
