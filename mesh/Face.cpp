// Triangulators may return corners a little off the ring points (the
// trapezoidal one shears x by up to 1e-10 of the extent and back), add
// points on ring edges (the sweep's slab corners, the Delaunay-clip's cuts,
// rounded to 1e-4 units) and leave T-junctions where one triangle's corner
// lies inside another's edge. A solid needs none of that, so the result is
// made conforming here, whatever the triangulator:
//   1. corners are mapped to point indices: a corner within the touch
//      tolerance of a ring point is that point; where rings touch, several
//      ring points share a position and the one whose sector of the region
//      holds the triangle is taken; other corners become added points,
//      merged when within the tolerance of each other;
//   2. triangles that collapse (a repeated index, or no height beyond the
//      tolerance) are dropped;
//   3. an edge without its opposite twin is split at every point lying on
//      it, and its triangle is cut into triangles that use those points.
// The piece is moved to its own origin first, so the triangulators see small
// integers whatever the position of the text. Last, the face is held against
// the piece: the same area, and a boundary as long as the rings; a gap or an
// overlap that rounding cannot explain makes it unfaithful.
#include "mesh/Face.hpp"

#include "mesh/DirectedEdges.hpp"
#include "mesh/NearPoints.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

namespace kelp {
namespace {

using TIndex = std::uint32_t;
using TPoint = TKelpTriangulationPoint;

// Sweep mode 4 fuses trapezoids into as few triangles as it can.
constexpr std::int32_t SweepMode = 4;
// Rounding of added points changes area and boundary length far less.
constexpr double FaithfulnessTolerance = 1e-7;
// Ring points are integers at least 1 apart; a corner this near one is
// that point. Delaunay-clip returns some corners a few hundredths of a unit
// off a ring point, which kept apart leave slivers that fold.
constexpr double RingSnap = 0.1;

double Cross(TPoint o, TPoint a, TPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double Dot(TPoint o, TPoint a, TPoint b) { return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y); }
double SquaredDistance(TPoint a, TPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }
// Grid coordinates are far from overflowing a square, so hypot's care is not needed.
double Distance(TPoint a, TPoint b) { return std::sqrt(SquaredDistance(a, b)); }
bool ExactlyEqual(TPoint a, TPoint b) { return a.x == b.x && a.y == b.y; }


// The piece in its own frame: ring points as integers from the outer
// ring's lower left corner, with each ring point's neighbours.
class TPieceFrame {
 public:
  explicit TPieceFrame(const TRegionPiece& piece) {
    origin_ = piece.outer.front();
    ClipperLib::IntPoint top = origin_;
    for (const ClipperLib::IntPoint& p : piece.outer) {
      origin_.X = std::min(origin_.X, p.X), origin_.Y = std::min(origin_.Y, p.Y);
      top.X = std::max(top.X, p.X), top.Y = std::max(top.Y, p.Y);
    }
    extent_ = static_cast<double>(std::max(top.X - origin_.X, top.Y - origin_.Y));
    AddRing(piece.outer);
    for (const ClipperLib::Path& hole : piece.holes) AddRing(hole);
  }

  const TKelpTriangulationPolygons& Rings() const { return rings_; }
  const std::vector<TPoint>& Points() const { return points_; }
  TIndex Previous(TIndex i) const { return previous_[i]; }
  TIndex Next(TIndex i) const { return next_[i]; }
  double Extent() const { return extent_; }
  TPoint ToGrid(TPoint p) const {
    return {p.x + static_cast<double>(origin_.X), p.y + static_cast<double>(origin_.Y)};
  }

 private:
  void AddRing(const ClipperLib::Path& ring) {
    TKelpTriangulationPolygon& local = rings_.emplace_back();
    const auto first = static_cast<TIndex>(points_.size());
    const auto n = static_cast<TIndex>(ring.size());
    for (TIndex k = 0; k < n; ++k) {
      const TPoint p{static_cast<double>(ring[k].X - origin_.X), static_cast<double>(ring[k].Y - origin_.Y)};
      local.push_back(p);
      points_.push_back(p);
      previous_.push_back(first + (k + n - 1) % n);
      next_.push_back(first + (k + 1) % n);
    }
  }

  ClipperLib::IntPoint origin_;
  double extent_ = 0;
  TKelpTriangulationPolygons rings_;
  std::vector<TPoint> points_;
  std::vector<TIndex> previous_, next_;
};

// Ring points by their integer position, sorted so that the points sharing
// one (where rings touch) lie side by side, in ring order.
class TRingPointsByPosition {
 public:
  explicit TRingPointsByPosition(const std::vector<TPoint>& points) : points_(points), byPosition_(points.size()) {
    std::iota(byPosition_.begin(), byPosition_.end(), TIndex{0});
    std::sort(byPosition_.begin(), byPosition_.end(), [&](TIndex a, TIndex b) {
      return std::tuple(Key(points_[a]), a) < std::tuple(Key(points_[b]), b);
    });
  }

  // The ring points at an integer position, empty where there are none.
  std::span<const TIndex> At(TPoint p) const {
    const std::pair<std::int64_t, std::int64_t> key = Key(p);
    const auto low = std::lower_bound(byPosition_.begin(), byPosition_.end(), key,
                                      [&](TIndex i, const auto& k) { return Key(points_[i]) < k; });
    const auto high = std::upper_bound(low, byPosition_.end(), key,
                                       [&](const auto& k, TIndex i) { return k < Key(points_[i]); });
    return {byPosition_.data() + (low - byPosition_.begin()), static_cast<std::size_t>(high - low)};
  }

 private:
  static std::pair<std::int64_t, std::int64_t> Key(TPoint p) {
    return {static_cast<std::int64_t>(p.x), static_cast<std::int64_t>(p.y)};
  }

  const std::vector<TPoint>& points_;  // the frame's ring points, which stay as they are
  std::vector<TIndex> byPosition_;
};

// Step 1: triangle corners to point indices.
class TCornerMapper {
 public:
  TCornerMapper(const TPieceFrame& frame, double tolerance)
      : frame_(frame), tolerance_(tolerance), points_(frame.Points()), ringPoints_(frame.Points()), addedPoints_(tolerance) {}

  TIndex Map(TPoint corner, TPoint other1, TPoint other2) {
    const TPoint rounded{std::nearbyint(corner.x), std::nearbyint(corner.y)};
    if (Distance(corner, rounded) <= std::max(tolerance_, RingSnap)) {
      const std::span<const TIndex> found = ringPoints_.At(rounded);
      if (!found.empty()) return PickByWedge(found, {(other1.x + other2.x) / 2, (other1.y + other2.y) / 2});
    }
    return AddedPoint(corner);
  }

  // The ring point at i's position that a triangle reaching out towards
  // `toward` may use, where rings touch.
  TIndex AtTouch(TIndex i, TPoint toward) const {
    if (i >= frame_.Points().size()) return i;
    const std::span<const TIndex> sharing = ringPoints_.At(points_[i]);
    return sharing.size() == 1 ? i : PickByWedge(sharing, toward);
  }

  std::vector<TPoint>& Points() { return points_; }

  // Rings touching at a point split the region around it into sectors,
  // each running counter-clockwise from a ring point's leaving edge to the
  // next arriving edge of any ring there. A sector is that ring point's: so
  // every point of the solid has one fan of triangles around it.
  TIndex PickByWedge(std::span<const TIndex> candidates, TPoint toward) const {
    if (candidates.size() == 1) return candidates.front();
    const TPoint at = points_[candidates.front()];
    for (TIndex i : candidates) {
      const double leaving = Angle(at, points_[frame_.Next(i)]);
      double sectorEnd = 2 * std::numbers::pi;
      for (TIndex j : candidates) sectorEnd = std::min(sectorEnd, TurnFrom(leaving, Angle(at, points_[frame_.Previous(j)])));
      if (TurnFrom(leaving, Angle(at, toward)) < sectorEnd) return i;
    }
    return candidates.front();
  }

 private:
  static double Angle(TPoint from, TPoint to) { return std::atan2(to.y - from.y, to.x - from.x); }
  // Counter-clockwise turn from one direction to another, in (0, 2 pi].
  static double TurnFrom(double from, double to) {
    const double turn = std::fmod(to - from + 4 * std::numbers::pi, 2 * std::numbers::pi);
    return turn > 0 ? turn : 2 * std::numbers::pi;
  }

  TIndex AddedPoint(TPoint p) {
    if (const std::optional<TIndex> near = addedPoints_.Find(p, points_)) return *near;
    const auto index = static_cast<TIndex>(points_.size());
    points_.push_back(p);
    addedPoints_.File(p, index);
    return index;
  }

  const TPieceFrame& frame_;
  double tolerance_;
  std::vector<TPoint> points_;
  TRingPointsByPosition ringPoints_;
  TNearPoints addedPoints_;
};

bool RunTriangulator(TTriangulator triangulator, const TKelpTriangulationPolygons& rings,
                     TKelpTriangulationTriangles& triangles) {
  switch (triangulator) {
    case TTriangulator::Trapezoidal: return TriangulateTrapezoidal(triangles, rings);
    case TTriangulator::DelaunayClip: return TriangulateDelaunayClip(triangles, 0, rings);
    case TTriangulator::Sweep: return TriangulateSweep(triangles, 0, SweepMode, rings);
  }
  return false;
}

// Step 3: the points lying inside an edge, found through the points sorted by x.
class TEdgePoints {
 public:
  TEdgePoints(const std::vector<TPoint>& points, double tolerance) : points_(points), tolerance_(tolerance) {
    byX_.resize(points.size());
    std::iota(byX_.begin(), byX_.end(), TIndex{0});
    std::sort(byX_.begin(), byX_.end(), [&](TIndex a, TIndex b) { return points[a].x < points[b].x; });
  }

  // Indices strictly between from and to, in order from `from`.
  std::vector<TIndex> Inside(TIndex from, TIndex to) const {
    const TPoint a = points_[from], b = points_[to];
    const double length = Distance(a, b);
    const double minY = std::min(a.y, b.y) - tolerance_, maxY = std::max(a.y, b.y) + tolerance_;
    const double maxX = std::max(a.x, b.x) + tolerance_;
    auto it = std::lower_bound(byX_.begin(), byX_.end(), std::min(a.x, b.x) - tolerance_,
                               [&](TIndex i, double x) { return points_[i].x < x; });
    std::vector<std::pair<double, TIndex>> found;
    for (; it != byX_.end() && points_[*it].x <= maxX; ++it) {
      const TPoint p = points_[*it];
      if (*it == from || *it == to || p.y < minY || p.y > maxY) continue;
      const double along = Dot(a, b, p);
      if (std::fabs(Cross(a, b, p)) <= tolerance_ * length && along > tolerance_ * length &&
          along < length * (length - tolerance_))
        found.emplace_back(along, *it);
    }
    std::sort(found.begin(), found.end());
    std::vector<TIndex> inside;
    for (const auto& [along, i] : found)
      if (inside.empty() || !ExactlyEqual(points_[inside.back()], points_[i])) inside.push_back(i);
    return inside;
  }

 private:
  const std::vector<TPoint>& points_;
  double tolerance_;
  std::vector<TIndex> byX_;
};

bool HasHeight(const TFaceTriangle& t, const std::vector<TPoint>& points, double tolerance) {
  return kelp::HasHeight(points[t[0]], points[t[1]], points[t[2]], tolerance);
}

// Step 2: triangles without area are left out; a clockwise one is turned.
bool KeepTriangle(TFaceTriangle& t, const std::vector<TPoint>& points, double tolerance) {
  if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) return false;
  if (Cross(points[t[0]], points[t[1]], points[t[2]]) < 0) std::swap(t[1], t[2]);
  return HasHeight(t, points, tolerance);
}

// Without a mapper every position holds one point; with heights, each
// added point gets one.
class TConformer {
 public:
  TConformer(std::vector<TPoint>& points, const TCornerMapper* mapper, std::vector<double>* heights, double tolerance)
      : mapper_(mapper), points_(points), heights_(heights), tolerance_(tolerance) {}

  std::vector<TFaceTriangle> Conform(const std::vector<TFaceTriangle>& triangles) {
    const TDirectedEdges edges(triangles);
    const TEdgePoints edgePoints(points_, tolerance_);
    std::vector<TFaceTriangle> result;
    result.reserve(triangles.size());
    for (const TFaceTriangle& t : triangles) {
      std::array<std::vector<TIndex>, 3> inside;
      for (int k = 0; k < 3; ++k)
        if (edges.OnBoundary(t[k], t[(k + 1) % 3])) inside[k] = edgePoints.Inside(t[k], t[(k + 1) % 3]);
      Split(t, inside, result);
    }
    return result;
  }

 private:
  // A triangle with points inside its edges: fanned from the corner facing
  // the only split edge where that gives no sliver (a point found within
  // the tolerance of the edge but off it can line up with that corner), or
  // else from an added centroid, which no edge passes near.
  void Split(const TFaceTriangle& t, const std::array<std::vector<TIndex>, 3>& inside,
             std::vector<TFaceTriangle>& out) {
    const int splitEdges = !inside[0].empty() + !inside[1].empty() + !inside[2].empty();
    if (splitEdges == 0) {
      out.push_back(t);
      return;
    }
    const TPoint a = points_[t[0]], b = points_[t[1]], c = points_[t[2]];
    const TPoint centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
    std::vector<TIndex> ring;
    for (int k = 0; k < 3; ++k) {
      ring.push_back(t[k]);
      for (TIndex i : inside[k]) ring.push_back(mapper_ ? mapper_->AtTouch(i, centroid) : i);
    }
    if (splitEdges == 1) {
      const int k = !inside[0].empty() ? 0 : !inside[1].empty() ? 1 : 2;
      const std::size_t before = out.size();
      if (Fan(t[(k + 2) % 3], ring, out)) return;
      out.resize(before);
    }
    const auto middle = static_cast<TIndex>(points_.size());
    points_.push_back(centroid);
    if (heights_) heights_->push_back(((*heights_)[t[0]] + (*heights_)[t[1]] + (*heights_)[t[2]]) / 3);
    Fan(middle, ring, out);
  }

  // False when a triangle of the fan has no height beyond the tolerance.
  bool Fan(TIndex apex, const std::vector<TIndex>& ring, std::vector<TFaceTriangle>& out) const {
    bool sound = true;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const TIndex from = ring[i], to = ring[(i + 1) % ring.size()];
      if (from == apex || to == apex) continue;
      out.push_back({apex, from, to});
      sound = sound && HasHeight(out.back(), points_, tolerance_);
    }
    return sound;
  }

  const TCornerMapper* mapper_;
  std::vector<TPoint>& points_;
  std::vector<double>* heights_;
  double tolerance_;
};

struct TMeasure {
  double twiceArea = 0;
  double boundaryLength = 0;
};

TMeasure MeasureRings(const TKelpTriangulationPolygons& rings) {
  TMeasure measure;
  for (const TKelpTriangulationPolygon& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      measure.twiceArea += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
      measure.boundaryLength += Distance(ring[j], ring[i]);
    }
  return measure;
}

TMeasure MeasureFace(const std::vector<TFaceTriangle>& triangles, const std::vector<TPoint>& points) {
  const TDirectedEdges edges(triangles);
  TMeasure measure;
  for (const TFaceTriangle& t : triangles) {
    measure.twiceArea += Cross(points[t[0]], points[t[1]], points[t[2]]);
    for (int k = 0; k < 3; ++k)
      if (edges.OnBoundary(t[k], t[(k + 1) % 3])) measure.boundaryLength += Distance(points[t[k]], points[t[(k + 1) % 3]]);
  }
  return measure;
}

bool Faithful(const TMeasure& face, const TMeasure& rings) {
  return std::fabs(face.twiceArea - rings.twiceArea) <= FaithfulnessTolerance * rings.twiceArea &&
         std::fabs(face.boundaryLength - rings.boundaryLength) <= FaithfulnessTolerance * rings.boundaryLength;
}

}  // namespace

// Ring points are integers, at least 1 apart; everything a triangulator
// moves or adds is within 1e-10 of the extent or 1e-4 units of where it
// belongs.
double TouchTolerance(double extent) { return std::max(1e-8 * extent, 1e-3); }

void ConformFace(TFace& face, std::vector<double>& heights, double tolerance) {
  face.triangles = TConformer(face.points, nullptr, &heights, tolerance).Conform(face.triangles);
}

std::optional<TTriangulator> TriangulatorByName(std::string_view name) {
  for (TTriangulator t : {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip, TTriangulator::Sweep})
    if (TriangulatorName(t) == name) return t;
  return std::nullopt;
}

std::string_view TriangulatorName(TTriangulator triangulator) {
  switch (triangulator) {
    case TTriangulator::Trapezoidal: return "trapezoidal";
    case TTriangulator::DelaunayClip: return "delaunay-clip";
    case TTriangulator::Sweep: return "sweep";
  }
  return "";
}

TFaceOutcome TriangulatePiece(const TRegionPiece& piece, TTriangulator triangulator, TFace& face) {
  face = {};
  const TPieceFrame frame(piece);
  TKelpTriangulationTriangles raw;
  if (!RunTriangulator(triangulator, frame.Rings(), raw)) return TFaceOutcome::Refused;
  const double tolerance = TouchTolerance(frame.Extent());
  TCornerMapper mapper(frame, tolerance);
  std::vector<TFaceTriangle> mapped;
  mapped.reserve(raw.size());
  for (const TKelpTriangulationTriangle& t : raw) {
    TFaceTriangle indices{mapper.Map(t[0], t[1], t[2]), mapper.Map(t[1], t[2], t[0]), mapper.Map(t[2], t[0], t[1])};
    if (KeepTriangle(indices, mapper.Points(), tolerance)) mapped.push_back(indices);
  }
  face.triangles = TConformer(mapper.Points(), &mapper, nullptr, tolerance).Conform(mapped);
  face.points.reserve(mapper.Points().size());
  for (const TPoint& p : mapper.Points()) face.points.push_back(frame.ToGrid(p));
  const bool faithful = Faithful(MeasureFace(face.triangles, mapper.Points()), MeasureRings(frame.Rings()));
  return faithful ? TFaceOutcome::Faithful : TFaceOutcome::Unfaithful;
}

}  // namespace kelp
