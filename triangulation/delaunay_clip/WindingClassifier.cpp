#include "triangulation/delaunay_clip/WindingClassifier.hpp"

#include "triangulation/KelpTriangulationShared.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kelp::delaunay_clip {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using TWide = __int128;

// With |coordinates| below 2^58 even the centroid test (coordinates times 3)
// keeps every cross product below 2^124.
constexpr cInt ExactLimit = cInt{1} << 58;

int Sign(TWide value) { return (value > 0) - (value < 0); }

// Sign of the turn a -> b -> c; positive counter-clockwise (y up).
int Orientation(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return Sign(TWide(b.X - a.X) * (c.Y - a.Y) - TWide(b.Y - a.Y) * (c.X - a.X));
}

struct TTriangle {
  IntPoint a, b, c;  // counter-clockwise
  cInt minX, minY, maxX, maxY;
};

bool StrictlyInside(const TTriangle& t, const IntPoint& p) {
  return Orientation(t.a, t.b, p) > 0 && Orientation(t.b, t.c, p) > 0 && Orientation(t.c, t.a, p) > 0;
}

bool BothOnOuterSide(const IntPoint& from, const IntPoint& to, const IntPoint& u, const IntPoint& v) {
  return Orientation(from, to, u) <= 0 && Orientation(from, to, v) <= 0;
}

// Does the closed segment uv meet the open triangle? It does not exactly when
// one of the four candidate lines (the segment's and the triangle's edges)
// separates them, touching allowed.
bool EntersInterior(const TTriangle& t, const IntPoint& u, const IntPoint& v) {
  if (u == v) return StrictlyInside(t, u);
  const int sa = Orientation(u, v, t.a), sb = Orientation(u, v, t.b), sc = Orientation(u, v, t.c);
  if ((sa >= 0 && sb >= 0 && sc >= 0) || (sa <= 0 && sb <= 0 && sc <= 0)) return false;
  return !BothOnOuterSide(t.a, t.b, u, v) && !BothOnOuterSide(t.b, t.c, u, v) && !BothOnOuterSide(t.c, t.a, u, v);
}

IntPoint Tripled(const IntPoint& p) { return {3 * p.X, 3 * p.Y}; }

}  // namespace

bool TWindingClassifier::Supports(const ClipperLib::Paths& contours) {
  for (const ClipperLib::Path& path : contours)
    for (const IntPoint& p : path)
      if (std::llabs(p.X) >= ExactLimit || std::llabs(p.Y) >= ExactLimit) return false;
  return true;
}

TWindingClassifier::TWindingClassifier(const ClipperLib::Paths& contours, TFillRule fillRule) : fillRule_(fillRule) {
  for (const ClipperLib::Path& path : contours)
    for (std::size_t i = 0; i < path.size(); ++i) {
      const IntPoint& from = path[i];
      const IntPoint& to = path[(i + 1) % path.size()];
      edges_.push_back({from, to, std::min(from.X, to.X), std::min(from.Y, to.Y), std::max(from.X, to.X),
                        std::max(from.Y, to.Y)});
    }
}

TTriangleClass TWindingClassifier::Classify(const ClipperLib::Path& corners) const {
  TTriangle t{corners[0], corners[1], corners[2], 0, 0, 0, 0};
  const int orientation = Orientation(t.a, t.b, t.c);
  if (orientation == 0) return TTriangleClass::Outside;
  if (orientation < 0) std::swap(t.b, t.c);
  t.minX = std::min({t.a.X, t.b.X, t.c.X});
  t.maxX = std::max({t.a.X, t.b.X, t.c.X});
  t.minY = std::min({t.a.Y, t.b.Y, t.c.Y});
  t.maxY = std::max({t.a.Y, t.b.Y, t.c.Y});
  for (const TEdge& e : edges_) {
    // The open interior lies strictly within the bounding box.
    if (e.maxX <= t.minX || e.minX >= t.maxX || e.maxY <= t.minY || e.minY >= t.maxY) continue;
    if (EntersInterior(t, e.from, e.to)) return TTriangleClass::Crossed;
  }
  return Selects(WindingAtCentroid(t.a, t.b, t.c)) ? TTriangleClass::Inside : TTriangleClass::Outside;
}

// Winding number of the contours around (a + b + c) / 3, counter-clockwise
// positive; evaluated on coordinates tripled so the centroid is integral. The
// centroid lies on no contour edge, since no edge enters the triangle.
int TWindingClassifier::WindingAtCentroid(const IntPoint& a, const IntPoint& b, const IntPoint& c) const {
  const IntPoint g{a.X + b.X + c.X, a.Y + b.Y + c.Y};
  int winding = 0;
  for (const TEdge& e : edges_) {
    const IntPoint u = Tripled(e.from), v = Tripled(e.to);
    if (u.Y <= g.Y) {
      if (v.Y > g.Y && Orientation(u, v, g) > 0) ++winding;
    } else if (v.Y <= g.Y && Orientation(u, v, g) < 0) {
      --winding;
    }
  }
  return winding;
}

bool TWindingClassifier::Selects(int winding) const {
  switch (fillRule_) {
    case FillNonZero: return winding != 0;
    case FillPositive: return winding > 0;
    case FillNegative: return winding < 0;
    default: return (winding & 1) != 0;
  }
}

}  // namespace kelp::delaunay_clip
