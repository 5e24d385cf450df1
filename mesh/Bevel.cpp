// The face is built from the foot up with every point held once, by index.
// Each layer is the piece's inset clipped to the layer below. Where a layer
// keeps the shape of the one below (as many rings, each inside its own), the
// band between them is a set of annuli zipped ring to ring (BandZip.hpp);
// where the shape changes (a part vanishes or splits off, a hole opens) the
// band is triangulated as the layer below with the layer above's rings as
// holes, and must be bounded by exactly those rings; the top is
// triangulated. Every triangle is counter-clockwise and the face's
// boundary is the piece's rings, so the face covers the piece once and the
// layers nest. A band whose rings cross fails that check; the piece is then
// built by clipping each band out and merging the bands by position.
//
// In that construction the bands share the layers' ring points, integers on
// the grid, so merging them by exact position joins them; points a
// triangulator added on a ring edge exist in one band only and are joined by
// conforming the merged face. Where rings touch, merging by position puts
// several fans of triangles on one point; each fan then gets a point of its
// own, so the solid stays a 2-manifold as the flat face does.
#include "mesh/Bevel.hpp"

#include "mesh/BandZip.hpp"
#include "mesh/DelaunayFlips.hpp"
#include "mesh/DirectedEdges.hpp"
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
  const TDirectedEdges edges(face.triangles);
  std::unordered_map<TIndex, TIndex> next;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k)
      if (edges.OnBoundary(t[k], t[(k + 1) % 3])) next[t[k]] = t[(k + 1) % 3];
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

// The insets' rounded joins stray from true arcs as far as the outline's
// chords stray from its curves: finer joins would carry points through every
// layer, band and top without making the bevel truer to the glyph.
double BevelArcTolerance(double flatteningTolerance) { return flatteningTolerance; }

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

namespace {

struct TRingBounds {
  ClipperLib::IntPoint low, high;
  bool Holds(const ClipperLib::IntPoint& p) const {
    return low.X <= p.X && p.X <= high.X && low.Y <= p.Y && p.Y <= high.Y;
  }
};

std::vector<TRingBounds> BoundsOf(const ClipperLib::Paths& rings) {
  std::vector<TRingBounds> bounds;
  for (const ClipperLib::Path& ring : rings) {
    TRingBounds& b = bounds.emplace_back(TRingBounds{ring.front(), ring.front()});
    for (const ClipperLib::IntPoint& p : ring) {
      b.low.X = std::min(b.low.X, p.X), b.low.Y = std::min(b.low.Y, p.Y);
      b.high.X = std::max(b.high.X, p.X), b.high.Y = std::max(b.high.Y, p.Y);
    }
  }
  return bounds;
}

bool FirstPointInside(const ClipperLib::Path& inner, const ClipperLib::Path& outer, const TRingBounds& outerBounds) {
  return outerBounds.Holds(inner.front()) && ClipperLib::PointInPolygon(inner.front(), outer) == 1;
}

bool IsOuter(const ClipperLib::Path& ring) { return ClipperLib::Area(ring) > 0; }

}  // namespace

// A ring's continuation is the only ring of its kind inside it (an outer
// ring) or around it (a hole) that lies inside or around no other ring.
std::vector<std::size_t> ContinuingRings(const ClipperLib::Paths& below, const ClipperLib::Paths& above) {
  const std::vector<TRingBounds> belowBounds = BoundsOf(below), aboveBounds = BoundsOf(above);
  std::vector<bool> outerBelow, outerAbove;
  for (const ClipperLib::Path& ring : below) outerBelow.push_back(IsOuter(ring));
  for (const ClipperLib::Path& ring : above) outerAbove.push_back(IsOuter(ring));
  std::vector<std::size_t> continuing(below.size(), NoRing);
  std::vector<int> relatedBelow(below.size(), 0), relatedAbove(above.size(), 0);
  for (std::size_t r = 0; r < below.size(); ++r)
    for (std::size_t a = 0; a < above.size(); ++a) {
      const bool outer = outerBelow[r];
      if (outerAbove[a] != outer || below[r].size() < 3 || above[a].size() < 3) continue;
      if (outer ? FirstPointInside(above[a], below[r], belowBounds[r])
                : FirstPointInside(below[r], above[a], aboveBounds[a])) {
        ++relatedBelow[r], ++relatedAbove[a];
        continuing[r] = a;
      }
    }
  for (std::size_t r = 0; r < below.size(); ++r)
    if (relatedBelow[r] != 1 || relatedAbove[continuing[r]] != 1) continuing[r] = NoRing;
  for (std::size_t h = 0; h < below.size(); ++h) {
    if (outerBelow[h] || continuing[h] != NoRing) continue;
    for (std::size_t r = 0; r < below.size(); ++r)
      if (continuing[r] != NoRing && outerBelow[r] && FirstPointInside(below[h], below[r], belowBounds[r]))
        continuing[r] = NoRing;
  }
  return continuing;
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

namespace {

// The largest outer ring, where there is one: it stands for its layer, as
// a piece's outer ring does.
std::size_t LargestRing(const ClipperLib::Paths& rings) {
  return static_cast<std::size_t>(
      std::max_element(rings.begin(), rings.end(),
                       [](const auto& a, const auto& b) { return ClipperLib::Area(a) < ClipperLib::Area(b); }) -
      rings.begin());
}

// The inset's rings in the order of the layer below that they continue
// (ContinuingRings). None when the inset changed the layer's shape: a part
// vanished or split off, holes merged or opened.
std::optional<ClipperLib::Paths> RingsInOrder(const ClipperLib::Paths& inset,
                                              const std::vector<std::size_t>& continuing) {
  if (inset.size() != continuing.size()) return std::nullopt;
  ClipperLib::Paths ordered;
  for (const std::size_t a : continuing) {
    if (a == NoRing) return std::nullopt;
    ordered.push_back(inset[a]);
  }
  return ordered;
}

// The rings of a face's piece as its triangulation bounds them: each
// ring's points with the points the triangulator added on its edges, as
// indices into the face. None unless the edges used once run along the
// rings, point to point, and nowhere else.
std::optional<std::vector<std::vector<TIndex>>> BoundaryChains(const TFace& face,
                                                               const std::vector<std::size_t>& ringSizes) {
  std::vector<std::vector<TIndex>> chains;
  TIndex first = 0;
  for (const std::size_t size : ringSizes) {
    std::vector<TIndex>& chain = chains.emplace_back(size);
    std::iota(chain.begin(), chain.end(), first);
    first += static_cast<TIndex>(size);
  }
  const TDirectedEdges edges(face.triangles);
  std::vector<TIndex> next(face.points.size(), Unknown);
  std::size_t boundaryEdges = 0;
  for (const TFaceTriangle& t : face.triangles)
    for (int k = 0; k < 3; ++k) {
      const TIndex from = t[k], to = t[(k + 1) % 3];
      if (!edges.OnBoundary(from, to)) continue;
      if (next[from] != Unknown) return std::nullopt;
      next[from] = to;
      ++boundaryEdges;
    }
  std::size_t chainEdges = 0;
  for (std::vector<TIndex>& chain : chains) {
    std::vector<TIndex> withAdded;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const TIndex end = chain[(i + 1) % chain.size()];
      withAdded.push_back(chain[i]);
      TIndex at = next[chain[i]];
      for (std::size_t steps = 0; at != end; ++steps) {
        if (at == Unknown || at < first || steps > face.points.size()) return std::nullopt;
        withAdded.push_back(at);
        at = next[at];
      }
    }
    chain = std::move(withAdded);
    chainEdges += chain.size();
  }
  if (chainEdges != boundaryEdges) return std::nullopt;
  return chains;
}

// The covering argument needs it of every triangle, and conforming can turn
// one over where a point it split an edge at lies a little off that edge.
bool AllCounterClockwise(const TFace& face) {
  return std::all_of(face.triangles.begin(), face.triangles.end(), [&](const TFaceTriangle& t) {
    const TPoint a = face.points[t[0]], b = face.points[t[1]], c = face.points[t[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
  });
}

std::vector<TIndex> Reversed(std::vector<TIndex> ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

// Grid units: how far rounding moves a point of an inset, at most.
constexpr double InsetRounding = 1;

// The piece's insets, one per layer, each shrunk from the piece's rings and
// computed when first asked for: past an inset that takes the whole piece
// every larger one does too, and offsetting is the dearest step.
class TInsets {
 public:
  TInsets(const ClipperLib::Paths& rings, const std::vector<TBevelLayer>& layers, double arcTolerance)
      : rings_(rings), layers_(layers), arcTolerance_(arcTolerance), insets_(layers.size()) {}

  const ClipperLib::Paths& operator[](std::size_t layer) {
    if (!insets_[layer]) {
      const bool gone = layer > 1 && (*this)[layer - 1].empty();
      insets_[layer] = gone ? ClipperLib::Paths{} : ShrinkRings(rings_, layers_[layer].inset, arcTolerance_);
    }
    return *insets_[layer];
  }

  // Whether the inset of layer `upper` lies inside that of layer `lower`
  // with room to spare, whatever their rounding: each stands within its
  // arc tolerance and a unit of the true erosion, whose boundaries lie the
  // difference of the insets apart.
  bool Nest(std::size_t lower, std::size_t upper) const {
    const double upperInset = layers_[upper].inset;
    const double arcError = std::min(arcTolerance_, 0.25 * upperInset);
    return upperInset - layers_[lower].inset > arcError + 2 * InsetRounding;
  }

 private:
  const ClipperLib::Paths& rings_;
  const std::vector<TBevelLayer>& layers_;
  double arcTolerance_;
  std::vector<std::optional<ClipperLib::Paths>> insets_;
};

// The face built from the foot up (see the top of this file). Its triangles
// form a chain whose boundary is the piece's rings: the zipped bands' by
// construction, the triangulated faces' as checked against their rings. So
// with every triangle counter-clockwise it covers the piece once (the
// argument of BandZip.hpp), whatever the layers' rings look like.
class TLayeredFace {
 public:
  TLayeredFace(const std::vector<TBevelLayer>& layers, TInsets& insets,
               const TPieceTriangulation& triangulate, double tolerance)
      : layers_(layers), insets_(insets), triangulate_(triangulate), tolerance_(tolerance) {}

  // False when a triangulated band is not bounded by its rings: its rings
  // cross, and the band is left to clipping.
  bool Build(const ClipperLib::Paths& rings) {
    // The piece's top: the last layer before the inset takes the whole piece.
    std::size_t top = 0;
    while (top + 1 < layers_.size() && !insets_[top + 1].empty()) ++top;
    rings_ = rings;
    if (top == 0) return AddTriangulated({}, 0, false);
    AddLayerPoints(0);
    top_ = top;
    for (std::size_t k = 0; k < top_; ++k)
      if (!AddBand(k, k + 1 == top_)) return false;
    if (needsConform_) ConformFace(face_, heights_, tolerance_);
    return true;
  }

  TFace& Face() { return face_; }
  std::vector<double>& Heights() { return heights_; }

 private:
  // The layer's rings: their points in face_, and with the points a
  // triangulator added on them.
  struct TRingPoints {
    std::vector<std::vector<TIndex>> ringPoints, chains;
    bool added = false;
  };

  // The inset clipped to this layer, or the inset itself where the two
  // cannot meet. Clipping moves a few points by rounding where edges
  // converge (a crossing reported at a spike's tip), and the layers are
  // defined as clipping leaves them.
  ClipperLib::Paths LayerAbove(std::size_t k) {
    if (insets_.Nest(k, k + 1)) return insets_[k + 1];
    ClipperLib::Paths clipped;
    ClipperLib::Clipper clipper;
    Prepare(clipper, rings_, insets_[k + 1]);
    clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return clipped;
  }

  bool AddBand(std::size_t k, bool aboveIsTop) {
    ClipperLib::Paths clipped = LayerAbove(k);
    if (clipped.empty()) {
      top_ = k;
      return AddTriangulated({}, k, true);
    }
    const std::vector<std::size_t> continuing = ContinuingRings(rings_, clipped);
    if (std::optional<ClipperLib::Paths> above = RingsInOrder(clipped, continuing)) {
      const std::size_t pointsBefore = face_.points.size();
      TRingPoints below = std::move(points_);
      ClipperLib::Paths belowRings = std::move(rings_);
      rings_ = std::move(*above);
      AddLayerPoints(k + 1);
      std::vector<TFaceTriangle> band;
      if (ZipAnnuli(below, band)) {
        if (aboveIsTop) {
          // Where the top's triangulator adds points on its rings, the band
          // is zipped again through them, or else conformed.
          const bool conformBefore = needsConform_;
          if (!AddTriangulated({}, k + 1, true)) return false;
          std::vector<TFaceTriangle> through;
          if (points_.added && ZipAnnuli(below, through)) {
            band = std::move(through);
            needsConform_ = conformBefore;
          }
        }
        face_.triangles.insert(face_.triangles.end(), band.begin(), band.end());
        return true;
      }
      face_.points.resize(pointsBefore);
      heights_.resize(pointsBefore);
      rings_ = std::move(belowRings);
      points_ = std::move(below);
    }
    if (AddPartlyZipped(k, clipped, continuing)) return !aboveIsTop || AddTriangulated({}, k + 1, true);
    // The band: the layer below with the layer above's rings turned about,
    // the even-odd region of them all. The largest outer ring above comes
    // first, to stand for its layer.
    std::swap(clipped[0], clipped[LargestRing(clipped)]);
    ClipperLib::Paths turned = clipped;
    for (ClipperLib::Path& ring : turned) std::reverse(ring.begin(), ring.end());
    if (!AddTriangulated(turned, k, true)) return false;
    rings_ = std::move(clipped);
    return !aboveIsTop || AddTriangulated({}, k + 1, true);
  }

  // A band where some rings continue (ContinuingRings): those are zipped to
  // their continuations, and the rest, the rings below that change with
  // the changed rings above as holes, are triangulated. False, with nothing
  // added, where no ring continues or a part fails.
  bool AddPartlyZipped(std::size_t k, const ClipperLib::Paths& above, const std::vector<std::size_t>& continuing) {
    std::vector<std::size_t> changingBelow, kept;
    std::vector<bool> continues(above.size(), false);
    for (std::size_t r = 0; r < rings_.size(); ++r) {
      if (continuing[r] == NoRing) {
        changingBelow.push_back(r);
      } else {
        kept.push_back(r);
        continues[continuing[r]] = true;
      }
    }
    if (kept.empty()) return false;
    // The changing part's largest outer ring stands for it.
    const auto largest = std::max_element(changingBelow.begin(), changingBelow.end(), [&](std::size_t a, std::size_t b) {
      return ClipperLib::Area(rings_[a]) < ClipperLib::Area(rings_[b]);
    });
    if (largest == changingBelow.end() || !IsOuter(rings_[*largest])) return false;
    std::iter_swap(changingBelow.begin(), largest);
    ClipperLib::Paths changedAbove;
    for (std::size_t a = 0; a < above.size(); ++a)
      if (!continues[a]) changedAbove.push_back(above[a]);

    const std::size_t pointsBefore = face_.points.size(), trianglesBefore = face_.triangles.size();
    const bool conformBefore = needsConform_;
    ClipperLib::Paths belowRings = std::move(rings_);
    TRingPoints below = std::move(points_);
    auto undo = [&] {
      face_.points.resize(pointsBefore);
      heights_.resize(pointsBefore);
      face_.triangles.resize(trianglesBefore);
      needsConform_ = conformBefore;
      rings_ = std::move(belowRings);
      points_ = std::move(below);
      return false;
    };
    auto subset = [&](const std::vector<std::size_t>& indices) {
      TRingPoints part;
      part.added = below.added;
      for (const std::size_t r : indices) {
        part.ringPoints.push_back(below.ringPoints[r]);
        part.chains.push_back(below.chains[r]);
      }
      return part;
    };

    rings_.clear();
    for (const std::size_t r : changingBelow) rings_.push_back(belowRings[r]);
    points_ = subset(changingBelow);
    ClipperLib::Paths turned = changedAbove;
    for (ClipperLib::Path& ring : turned) std::reverse(ring.begin(), ring.end());
    if (!AddTriangulated(turned, k, true)) return undo();
    // Without rings above, the changing part closes at this layer.
    const TRingPoints changed = turned.empty() ? TRingPoints{} : std::move(points_);

    rings_.clear();
    for (const std::size_t r : kept) rings_.push_back(above[continuing[r]]);
    AddLayerPoints(k + 1);
    std::vector<TFaceTriangle> band;
    if (!ZipAnnuli(subset(kept), band)) return undo();
    face_.triangles.insert(face_.triangles.end(), band.begin(), band.end());

    // The layer above, its largest outer ring first.
    rings_.insert(rings_.end(), changedAbove.begin(), changedAbove.end());
    points_.ringPoints.insert(points_.ringPoints.end(), changed.ringPoints.begin(), changed.ringPoints.end());
    points_.chains.insert(points_.chains.end(), changed.chains.begin(), changed.chains.end());
    points_.added = points_.added || changed.added;
    const std::size_t first = LargestRing(rings_);
    std::swap(rings_[0], rings_[first]);
    std::swap(points_.ringPoints[0], points_.ringPoints[first]);
    std::swap(points_.chains[0], points_.chains[first]);
    return true;
  }

  // Outer rings zip from the layer below to the one above; holes, which
  // grow, from the hole above to the one below, both counter-clockwise.
  bool ZipAnnuli(const TRingPoints& below, std::vector<TFaceTriangle>& band) const {
    for (std::size_t r = 0; r < rings_.size(); ++r) {
      const bool zipped =
          IsOuter(rings_[r])
              ? ZipBand(face_.points, below.chains[r], points_.chains[r], tolerance_, band)
              : ZipBand(face_.points, Reversed(points_.chains[r]), Reversed(below.chains[r]), tolerance_, band);
      if (!zipped) return false;
    }
    return true;
  }

  void AddLayerPoints(std::size_t layer) {
    points_ = {};
    for (const ClipperLib::Path& ring : rings_) {
      std::vector<TIndex>& indices = points_.ringPoints.emplace_back();
      for (const ClipperLib::IntPoint& p : ring) {
        indices.push_back(static_cast<TIndex>(face_.points.size()));
        face_.points.push_back(AsPoint(p));
        heights_.push_back(layers_[layer].heightMm);
      }
    }
    points_.chains = points_.ringPoints;
  }

  // Triangulates the layer's rings (layer `layer`) with `above` as further
  // holes, whose points are new and stand on the layer above and which
  // become the layer's rings; without them the layer is a top. The layer's
  // own points are new too unless `onLayerPoints`.
  bool AddTriangulated(const ClipperLib::Paths& above, std::size_t layer, bool onLayerPoints) {
    TRegionPiece piece{rings_[0], {rings_.begin() + 1, rings_.end()}};
    piece.holes.insert(piece.holes.end(), above.begin(), above.end());
    std::vector<std::size_t> ringSizes{piece.outer.size()};
    for (const ClipperLib::Path& hole : piece.holes) ringSizes.push_back(hole.size());
    TFace face;
    try {
      face = triangulate_(piece);
    } catch (const std::runtime_error&) {
      return false;  // no triangulator covers it: its rings cross
    }
    if (!above.empty()) FlipToDelaunay(face);
    const std::optional<std::vector<std::vector<TIndex>>> chains = BoundaryChains(face, ringSizes);
    if (!chains || !AllCounterClockwise(face)) return false;
    const std::size_t own = rings_.size();
    const std::size_t ringPointCount = std::accumulate(ringSizes.begin(), ringSizes.end(), std::size_t{0});
    // Face point to face_ point: the layer's own points where they exist.
    std::vector<TIndex> global(face.points.size(), Unknown);
    if (onLayerPoints)
      for (std::size_t r = 0, first = 0; r < own; first += ringSizes[r], ++r) {
        for (std::size_t i = 0; i < ringSizes[r]; ++i) global[first + i] = points_.ringPoints[r][i];
        if (points_.added) JoinAddedPoints(face, (*chains)[r], points_.chains[r], global);
      }
    // Ring points and points added on ring edges stand at their ring's
    // layer; points added inside, on the plane of the triangle they were
    // added in, between their neighbours.
    std::vector<double> heights(face.points.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t r = 0; r < chains->size(); ++r)
      for (const TIndex i : (*chains)[r]) heights[i] = layers_[r < own ? layer : layer + 1].heightMm;
    std::vector<double> sum(face.points.size(), 0);
    std::vector<int> count(face.points.size(), 0);
    for (const TFaceTriangle& t : face.triangles)
      for (int c = 0; c < 3; ++c)
        for (int j = 1; j < 3; ++j)
          if (const double h = heights[t[(c + j) % 3]]; !std::isnan(h)) sum[t[c]] += h, ++count[t[c]];
    for (std::size_t i = 0; i < face.points.size(); ++i) {
      if (std::isnan(heights[i])) heights[i] = count[i] ? sum[i] / count[i] : layers_[layer].heightMm;
      if (global[i] != Unknown) continue;
      global[i] = static_cast<TIndex>(face_.points.size());
      face_.points.push_back(face.points[i]);
      heights_.push_back(heights[i]);
    }
    for (const TFaceTriangle& t : face.triangles) face_.triangles.push_back({global[t[0]], global[t[1]], global[t[2]]});
    auto hasAdded = [&](std::size_t r) {
      return std::any_of((*chains)[r].begin(), (*chains)[r].end(), [&](TIndex i) { return i >= ringPointCount; });
    };
    // On rings the face below holds too, points added by either face leave
    // T-junctions (the foot's rings hold the walls, which follow the face).
    if (onLayerPoints && layer > 0)
      for (std::size_t r = 0; r < own; ++r) needsConform_ = needsConform_ || points_.added || hasAdded(r);
    // The layer's rings as they continue: the added holes turned back.
    TRingPoints next;
    const std::size_t from = above.empty() ? 0 : own;
    for (std::size_t r = from, first = std::accumulate(ringSizes.begin(), ringSizes.begin() + from, std::size_t{0});
         r < chains->size(); first += ringSizes[r], ++r) {
      std::vector<TIndex>& ringPoints = next.ringPoints.emplace_back();
      std::vector<TIndex>& chain = next.chains.emplace_back();
      for (std::size_t i = 0; i < ringSizes[r]; ++i) ringPoints.push_back(global[first + i]);
      for (const TIndex i : (*chains)[r]) chain.push_back(global[i]);
      if (!above.empty()) {
        std::reverse(ringPoints.begin(), ringPoints.end());
        std::reverse(chain.begin(), chain.end());
        std::rotate(chain.begin(), std::find(chain.begin(), chain.end(), ringPoints[0]), chain.end());
      }
      next.added = next.added || hasAdded(r);
    }
    points_ = std::move(next);
    return true;
  }

  // Both faces on a ring may add a point at the same place on one of its
  // edges: the face's point is then the one already held. `chain` runs
  // along the face's ring, `held` along the same ring in face_, both from
  // the ring's first point.
  void JoinAddedPoints(const TFace& face, const std::vector<TIndex>& chain, const std::vector<TIndex>& held,
                       std::vector<TIndex>& global) const {
    std::size_t h = 0;
    for (std::size_t c = 0; c < chain.size();) {
      std::size_t end = c + 1;
      while (end < chain.size() && global[chain[end]] == Unknown) ++end;
      const TIndex from = global[chain[c]], to = global[chain[end % chain.size()]];
      while (h < held.size() && held[h] != from) ++h;
      std::size_t heldEnd = h + 1;
      while (heldEnd < held.size() && held[heldEnd] != to) ++heldEnd;
      for (std::size_t a = c + 1; a < end; ++a)
        for (std::size_t j = h + 1; j < heldEnd; ++j)
          if (std::hypot(face_.points[held[j]].x - face.points[chain[a]].x,
                         face_.points[held[j]].y - face.points[chain[a]].y) <= tolerance_) {
            global[chain[a]] = held[j];
            break;
          }
      c = end;
    }
  }

  const std::vector<TBevelLayer>& layers_;
  TInsets& insets_;
  const TPieceTriangulation& triangulate_;
  double tolerance_;
  TFace face_;
  std::vector<double> heights_;
  std::size_t top_ = 0;
  ClipperLib::Paths rings_;  // the layer reached
  TRingPoints points_;       // its points
  bool needsConform_ = false;
};

// The general construction for layers that change shape where a band's
// rings cross: each layer clipped to the one below, the bands between them
// triangulated, merged by position and conformed.
TFace ClippedFace(const ClipperLib::Paths& rings, const std::vector<TBevelLayer>& layers,
                  TInsets& insets, const TPieceTriangulation& triangulate,
                  double tolerance, std::vector<double>& frontMm) {
  // Layer k + 1 is the inset clipped to layer k, the band between them layer
  // k less the inset. Clipping rounds the points where the inset crosses
  // layer k to the grid; both come from one clipper, so both round them
  // alike and the band's inner rings and the next layer's rings are the
  // same, point for point.
  std::vector<ClipperLib::Paths> layerRings{rings};
  std::vector<TRegion> bands;
  for (std::size_t k = 0; k + 1 < layers.size(); ++k) {
    ClipperLib::Clipper clipper;
    Prepare(clipper, layerRings[k], insets[k + 1]);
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

  TMergedFace merged(tolerance);
  for (std::size_t k = 0; k < layers.size(); ++k)
    for (const TRegionPiece& bandPiece : bands[k]) {
      TFace face = triangulate(bandPiece);
      if (k + 1 < layers.size()) FlipToDelaunay(face);
      merged.Add(face, BandHeights(face, layerHeights, layers[k].heightMm));
    }
  ConformFace(merged.Face(), merged.Heights(), tolerance);
  SeparateFans(merged.Face(), merged.Heights());
  frontMm = std::move(merged.Heights());
  return std::move(merged.Face());
}

}  // namespace

TFace BevelledFace(const TRegionPiece& piece, const TBevel& bevel, double depthMm,
                   const TPieceTriangulation& triangulate, std::vector<double>& frontMm) {
  const std::vector<TBevelLayer> layers = BevelLayers(bevel, depthMm);
  ClipperLib::Paths rings{piece.outer};
  rings.insert(rings.end(), piece.holes.begin(), piece.holes.end());
  TInsets insets(rings, layers, bevel.arcTolerance);
  ClipperLib::IntPoint low = piece.outer.front(), high = low;
  for (const ClipperLib::IntPoint& p : piece.outer) {
    low.X = std::min(low.X, p.X), low.Y = std::min(low.Y, p.Y);
    high.X = std::max(high.X, p.X), high.Y = std::max(high.Y, p.Y);
  }
  const double tolerance = TouchTolerance(static_cast<double>(std::max(high.X - low.X, high.Y - low.Y)));
  TLayeredFace layered(layers, insets, triangulate, tolerance);
  if (layered.Build(rings)) {
    frontMm = std::move(layered.Heights());
    return std::move(layered.Face());
  }
  return ClippedFace(rings, layers, insets, triangulate, tolerance, frontMm);
}

}  // namespace kelp
