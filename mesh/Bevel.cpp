// The bands share the layers' ring points, integers on the grid, so merging
// them by exact position joins them; points a triangulator added on a ring
// edge exist in one band only and are joined by conforming the merged face.
// Where rings touch, merging by position puts several fans of triangles on
// one point; each fan then gets a point of its own, so the solid stays a
// 2-manifold as the flat face does.
#include "mesh/Bevel.hpp"

#include "mesh/NearPoints.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <unordered_map>

namespace kelp {
namespace {

using TIndex = std::uint32_t;
using TPoint = TKelpTriangulationPoint;

constexpr TIndex Unknown = std::numeric_limits<TIndex>::max();
// Clipper's default; only miter joins use it.
constexpr double MiterLimit = 2;

std::uint64_t EdgeKey(TIndex from, TIndex to) { return (static_cast<std::uint64_t>(from) << 32) | to; }

// Exact positions: layer ring points are integers.
struct TPositionKey {
  std::uint64_t x, y;
  bool operator==(const TPositionKey&) const = default;
};

struct TPositionHash {
  std::size_t operator()(const TPositionKey& k) const {
    return std::hash<std::uint64_t>()(k.x * 0x9E3779B97F4A7C15ull ^ k.y);
  }
};

using TLayerHeights = std::unordered_map<TPositionKey, double, TPositionHash>;

// + 0.0 makes -0.0 the same key as 0.0.
TPositionKey Key(TPoint p) {
  return {std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0)};
}
TPoint AsPoint(const ClipperLib::IntPoint& p) { return {static_cast<double>(p.X), static_cast<double>(p.Y)}; }

// Strictly simple, as the region's own pieces are; collinear points kept,
// so neighbouring bands keep the same points on the ring they share.
void Prepare(ClipperLib::Clipper& clipper, const ClipperLib::Paths& subject, const ClipperLib::Paths& clip) {
  clipper.StrictlySimple(true);
  clipper.PreserveCollinear(true);
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  clipper.AddPaths(clip, ClipperLib::ptClip, true);
}

TRegion Pieces(const ClipperLib::Paths& subject, const ClipperLib::Paths& clip, ClipperLib::ClipType operation) {
  ClipperLib::Clipper clipper;
  Prepare(clipper, subject, clip);
  ClipperLib::PolyTree tree;
  clipper.Execute(operation, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return PiecesOf(tree);
}

// The edges used once, each from its start point to its end point.
std::unordered_map<TIndex, TIndex> BoundaryNext(const TFace& face) {
  std::unordered_map<std::uint64_t, int> uses;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k) uses[EdgeKey(t[k], t[(k + 1) % 3])] = 1;
  std::unordered_map<TIndex, TIndex> next;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k)
      if (!uses.contains(EdgeKey(t[(k + 1) % 3], t[k]))) next[t[k]] = t[(k + 1) % 3];
  return next;
}

// Heights of a band's points: a layer ring point has its layer's; a point
// added on a ring edge, the ring point it runs to along the boundary; a
// point added inside, the mean of its neighbours' (they lie around it on
// the plane of the triangle it was added in).
std::vector<double> BandHeights(const TFace& face, const TLayerHeights& layerHeights, double fallbackMm) {
  constexpr double None = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> heights(face.points.size(), None);
  for (std::size_t i = 0; i < face.points.size(); ++i)
    if (const auto found = layerHeights.find(Key(face.points[i])); found != layerHeights.end())
      heights[i] = found->second;
  const std::unordered_map<TIndex, TIndex> next = BoundaryNext(face);
  for (const auto& [from, to] : next) {
    if (!std::isnan(heights[from])) continue;
    TIndex at = to;
    for (std::size_t steps = 0; std::isnan(heights[at]) && steps < next.size(); ++steps) at = next.at(at);
    heights[from] = std::isnan(heights[at]) ? fallbackMm : heights[at];
  }
  std::vector<double> sum(face.points.size(), 0);
  std::vector<int> count(face.points.size(), 0);
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k)
      for (int j = 1; j < 3; ++j)
        if (!std::isnan(heights[t[(k + j) % 3]])) sum[t[k]] += heights[t[(k + j) % 3]], ++count[t[k]];
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (std::isnan(heights[i])) heights[i] = count[i] ? sum[i] / count[i] : fallbackMm;
  return heights;
}

// Points within the touch tolerance are one: neighbouring bands add their
// own points on a ring edge they share, at the same place up to rounding.
class TMergedFace {
 public:
  explicit TMergedFace(double tolerance) : filed_(tolerance) {}

  void Add(const TFace& band, const std::vector<double>& heights) {
    std::vector<TIndex> merged(band.points.size());
    for (std::size_t i = 0; i < band.points.size(); ++i) merged[i] = Merge(band.points[i], heights[i]);
    for (const TFaceTriangle& t : band.triangles)
      if (merged[t[0]] != merged[t[1]] && merged[t[1]] != merged[t[2]] && merged[t[2]] != merged[t[0]])
        face_.triangles.push_back({merged[t[0]], merged[t[1]], merged[t[2]]});
  }

  TFace& Face() { return face_; }
  std::vector<double>& Heights() { return heights_; }

 private:
  TIndex Merge(TPoint p, double height) {
    if (const std::optional<TIndex> near = filed_.Find(p, face_.points)) return *near;
    const auto index = static_cast<TIndex>(face_.points.size());
    face_.points.push_back(p);
    heights_.push_back(height);
    filed_.File(p, index);
    return index;
  }

  TFace face_;
  std::vector<double> heights_;
  TNearPoints filed_;
};

// Triangles around a point that meet across its edges form one fan; every
// fan but the first gets a copy of the point.
void SeparateFans(TFace& face, std::vector<double>& heights) {
  const std::size_t corners = 3 * face.triangles.size();
  std::unordered_map<std::uint64_t, TIndex> cornerLeaving;  // edge -> the corner it leaves
  cornerLeaving.reserve(corners);
  for (std::size_t t = 0; t < face.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k)
      cornerLeaving[EdgeKey(face.triangles[t][k], face.triangles[t][(k + 1) % 3])] = static_cast<TIndex>(3 * t + k);
  std::vector<TIndex> parent(corners);
  std::iota(parent.begin(), parent.end(), TIndex{0});
  auto root = [&](TIndex c) {
    while (parent[c] != c) c = parent[c] = parent[parent[c]];
    return c;
  };
  for (std::size_t t = 0; t < face.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const TIndex at = face.triangles[t][k], from = face.triangles[t][(k + 2) % 3];
      if (const auto across = cornerLeaving.find(EdgeKey(at, from)); across != cornerLeaving.end())
        parent[root(static_cast<TIndex>(3 * t + k))] = root(across->second);
    }
  std::vector<TIndex> firstFan(face.points.size(), Unknown);
  std::unordered_map<TIndex, TIndex> copyOfFan;
  for (std::size_t t = 0; t < face.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      TIndex& point = face.triangles[t][k];
      const TIndex fan = root(static_cast<TIndex>(3 * t + k));
      if (firstFan[point] == Unknown) firstFan[point] = fan;
      if (firstFan[point] == fan) continue;
      const auto [copy, added] = copyOfFan.try_emplace(fan, static_cast<TIndex>(face.points.size()));
      if (added) {
        face.points.push_back(face.points[point]);
        heights.push_back(heights[point]);
      }
      point = copy->second;
    }
}

}  // namespace

std::optional<TBevelProfile> BevelProfileByName(std::string_view name) {
  if (name == "round") return TBevelProfile::Round;
  if (name == "chamfer") return TBevelProfile::Chamfer;
  return std::nullopt;
}

// The insets' rounded joins stray far less from true arcs than the chords
// stray from the outline's curves.
double BevelArcTolerance(double flatteningTolerance) { return 0.1 * flatteningTolerance; }

std::vector<TBevelLayer> BevelLayers(const TBevel& bevel, double depthMm) {
  const int n = bevel.profile == TBevelProfile::Chamfer ? 1 : bevel.segments;
  const double footMm = depthMm - bevel.depthMm;
  std::vector<TBevelLayer> layers{{0, footMm}};
  for (int k = 1; k < n; ++k) {
    const double theta = k * std::numbers::pi / (2 * n);
    layers.push_back({bevel.inset * (1 - std::cos(theta)), footMm + bevel.depthMm * std::sin(theta)});
  }
  layers.push_back({bevel.inset, depthMm});
  return layers;
}

ClipperLib::Paths ShrinkRings(const ClipperLib::Paths& rings, double inset, double arcTolerance) {
  ClipperLib::ClipperOffset offset(MiterLimit, arcTolerance);
  offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths shrunk;
  offset.Execute(shrunk, -inset);
  return shrunk;
}

// Clipper finds crossings by rounding where edges stand at the top of each
// scanbeam, so where two edges of a thin sliver converge it can report a
// crossing that is not there and cut the sliver's tip off short of its
// point, in one result and not in another. Every true corner of a band is a
// layer point (the crossings of inset and layer are the next layer's), so a
// band point that is not goes back to the nearest layer point, and the
// bands meet point for point.
constexpr double StrayPointReach = 64;  // grid units; the strays seen are within 11

void ReturnStrayPoints(TRegion& band, const std::vector<ClipperLib::Paths>& layerRings,
                       const TLayerHeights& layerHeights) {
  std::vector<TPoint> layerPoints;
  TNearPoints filed(StrayPointReach);
  auto stray = [&](const ClipperLib::IntPoint& p) { return !layerHeights.contains(Key(AsPoint(p))); };
  auto restore = [&](ClipperLib::Path& ring) {
    if (std::none_of(ring.begin(), ring.end(), stray)) return;
    if (layerPoints.empty())
      for (const ClipperLib::Paths& rings : layerRings)
        for (const ClipperLib::Path& layerRing : rings)
          for (const ClipperLib::IntPoint& p : layerRing) {
            filed.File(AsPoint(p), static_cast<TIndex>(layerPoints.size()));
            layerPoints.push_back(AsPoint(p));
          }
    ClipperLib::Path restored;
    for (const ClipperLib::IntPoint& p : ring) {
      ClipperLib::IntPoint q = p;
      if (stray(p))
        if (const std::optional<TIndex> near = filed.Nearest(AsPoint(p), layerPoints))
          q = {static_cast<ClipperLib::cInt>(layerPoints[*near].x), static_cast<ClipperLib::cInt>(layerPoints[*near].y)};
      if (restored.empty() || !(restored.back() == q)) restored.push_back(q);
    }
    while (restored.size() > 1 && restored.back() == restored.front()) restored.pop_back();
    ring = std::move(restored);
  };
  // A sliver that shrinks to a point or a line covers nothing.
  auto collapsed = [](const ClipperLib::Path& ring) { return ring.size() < 3 || ClipperLib::Area(ring) == 0; };
  for (TRegionPiece& piece : band) {
    restore(piece.outer);
    for (ClipperLib::Path& hole : piece.holes) restore(hole);
    std::erase_if(piece.holes, collapsed);
  }
  std::erase_if(band, [&](const TRegionPiece& piece) { return collapsed(piece.outer); });
}

TFace BevelledFace(const TRegionPiece& piece, const TBevel& bevel, double depthMm,
                   const TPieceTriangulation& triangulate, std::vector<double>& frontMm) {
  const std::vector<TBevelLayer> layers = BevelLayers(bevel, depthMm);
  ClipperLib::Paths rings{piece.outer};
  rings.insert(rings.end(), piece.holes.begin(), piece.holes.end());
  // Layer k + 1 is the inset clipped to layer k, the band between them layer
  // k less the inset. Clipping rounds the points where the inset crosses
  // layer k to the grid; both come from one clipper, so both round them
  // alike and the band's inner rings and the next layer's rings are the
  // same, point for point.
  std::vector<ClipperLib::Paths> layerRings{rings};
  std::vector<TRegion> bands;
  for (std::size_t k = 0; k + 1 < layers.size(); ++k) {
    ClipperLib::Clipper clipper;
    Prepare(clipper, layerRings[k], ShrinkRings(rings, layers[k + 1].inset, bevel.arcTolerance));
    ClipperLib::PolyTree band;
    clipper.Execute(ClipperLib::ctDifference, band, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    bands.push_back(PiecesOf(band));
    clipper.Execute(ClipperLib::ctIntersection, layerRings.emplace_back(), ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
  }
  bands.push_back(Pieces(layerRings.back(), {}, ClipperLib::ctUnion));
  // Where layers share a position, the higher one holds it.
  TLayerHeights layerHeights;
  for (std::size_t k = 0; k < layers.size(); ++k)
    for (const ClipperLib::Path& ring : layerRings[k])
      for (const ClipperLib::IntPoint& p : ring) layerHeights[Key(AsPoint(p))] = layers[k].heightMm;
  for (TRegion& band : bands) ReturnStrayPoints(band, layerRings, layerHeights);

  ClipperLib::IntPoint low = piece.outer.front(), high = low;
  for (const ClipperLib::IntPoint& p : piece.outer) {
    low.X = std::min(low.X, p.X), low.Y = std::min(low.Y, p.Y);
    high.X = std::max(high.X, p.X), high.Y = std::max(high.Y, p.Y);
  }
  const double tolerance = TouchTolerance(static_cast<double>(std::max(high.X - low.X, high.Y - low.Y)));
  TMergedFace merged(tolerance);
  for (std::size_t k = 0; k < layers.size(); ++k)
    for (const TRegionPiece& bandPiece : bands[k]) {
      const TFace face = triangulate(bandPiece);
      merged.Add(face, BandHeights(face, layerHeights, layers[k].heightMm));
    }
  ConformFace(merged.Face(), merged.Heights(), tolerance);
  SeparateFans(merged.Face(), merged.Heights());
  frontMm = std::move(merged.Heights());
  return std::move(merged.Face());
}

}  // namespace kelp
