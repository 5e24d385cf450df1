// Decides, exactly and without Clipper, whether a Delaunay triangle lies
// wholly inside or wholly outside the region the contours select, or is
// crossed by a contour and must be clipped.
//
// A whole triangulation is classified with one winding test per connected
// stretch of uncrossed triangles: across an edge between two of them the
// winding number changes only by the contour edges that lie on it, which
// are known by index. That holds on a proper tiling (every triangle of
// positive area, no two points alike); otherwise each triangle is tested
// alone, as it is where a winding test reads only a few edges (a glyph's
// horizontal line meets a handful) and carrying costs more than it saves.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <polyclipping/clipper.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelp::delaunay_clip {

enum class TTriangleClass { Inside, Outside, Crossed };

using TGridTriangle = std::array<ClipperLib::IntPoint, 3>;
struct TOrientedTriangle;

// Per point of the contours (contour by contour, point by point): the index
// of the next point of its contour.
std::vector<std::int32_t> NextPoints(const ClipperLib::Paths& contours);

class TWindingClassifier {
 public:
  // Exact integer predicates need coordinates well inside 128-bit products.
  static bool Supports(const ClipperLib::Paths& contours);

  // mayCross holds one flag per contour edge (paths in order, edge k of a
  // path runs from its point k to the next): false for an edge known to
  // enter no triangle that will be classified, such as an edge of the
  // triangulation itself. Empty: every edge may cross.
  TWindingClassifier(const ClipperLib::Paths& contours, TFillRule fillRule, const std::vector<bool>& mayCross = {});

  // A zero-area triangle is Outside: Clipper ignores it as a subject.
  TTriangleClass Classify(const TGridTriangle& triangle) const;

  // Whether carrying windings across a triangulation costs less than a
  // winding test per triangle.
  bool CarryingPays() const;

  // Classify for every triangle of a triangulation whose corners index the
  // contours' points (contour by contour, point by point), in its order;
  // nextPoint as NextPoints gives it. Windings are carried where that pays,
  // or on every proper tiling.
  enum class TCarrying { WherePaying, OnEveryTiling };
  std::vector<TTriangleClass> ClassifyMesh(const TDelaunay2DTriangles& triangles,
                                           const std::vector<std::int32_t>& nextPoint,
                                           TCarrying carrying = TCarrying::WherePaying) const;

 private:
  struct TEdge {
    ClipperLib::IntPoint from;
    ClipperLib::IntPoint to;
    ClipperLib::cInt minX, minY, maxX, maxY;
  };

  // Some of the edges, bucketed by horizontal bands of equal height over
  // their y range, so that a query reads only the edges near it.
  class TEdgeBands {
   public:
    TEdgeBands(const std::vector<TEdge>& edges, const std::vector<std::uint32_t>& members);
    // The edges listed in the band holding y: every member whose y range holds y.
    std::span<const std::uint32_t> At(double y) const;
    // Calls found(edge) once for each member whose band range meets
    // [minY, maxY], until it returns true.
    template <class TFound>
    bool AnyMeeting(double minY, double maxY, TFound found) const;
    // How many edges a query at one height reads, on average over the bands.
    double MeanListed() const;

   private:
    static constexpr std::size_t FewEdges = 12;
    static std::size_t BandCount(std::size_t edgeCount, double height, double totalSpan);
    std::size_t BandOf(double y) const;

    double bottom_ = 0;
    double scale_ = 0;  // bands per unit of y
    std::size_t count_ = 0;
    std::vector<std::uint32_t> start_;  // band b holds edges_[start_[b] .. start_[b + 1])
    std::vector<std::uint32_t> edges_;
    std::vector<std::uint32_t> firstBand_;  // per edge of the whole set; unused with one band
  };

  static std::vector<TEdge> EdgesOf(const ClipperLib::Paths& contours);
  TGridTriangle CornersOf(const TDelaunay2DTriangleIndices& triangle) const;
  bool HasRepeatedPoints() const;
  bool Crossed(const TOrientedTriangle& t) const;
  int WindingStep(std::int32_t u, std::int32_t v, std::int32_t beyond, const std::vector<std::int32_t>& nextPoint) const;
  bool LiesOnEdgeOffTheMesh(const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q) const;
  int WindingAtCentroid(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                        const ClipperLib::IntPoint& c) const;
  bool Selects(int winding) const;

  std::vector<TEdge> edges_;  // edge k runs from point k of the contours
  TFillRule fillRule_;
  TEdgeBands allEdges_;       // for the winding number
  TEdgeBands crossingEdges_;  // for the crossing test
};

}  // namespace kelp::delaunay_clip
