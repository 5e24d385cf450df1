// Decides, exactly and without Clipper, whether a Delaunay triangle lies
// wholly inside or wholly outside the region the contours select, or is
// crossed by a contour and must be clipped.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <vector>

namespace kelp::delaunay_clip {

enum class TTriangleClass { Inside, Outside, Crossed };

class TWindingClassifier {
 public:
  // Exact integer predicates need coordinates well inside 128-bit products.
  static bool Supports(const ClipperLib::Paths& contours);

  TWindingClassifier(const ClipperLib::Paths& contours, TFillRule fillRule);

  // A zero-area triangle is Outside: Clipper ignores it as a subject.
  TTriangleClass Classify(const ClipperLib::Path& triangle) const;

 private:
  struct TEdge {
    ClipperLib::IntPoint from;
    ClipperLib::IntPoint to;
    ClipperLib::cInt minX, minY, maxX, maxY;
  };

  int WindingAtCentroid(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                        const ClipperLib::IntPoint& c) const;
  bool Selects(int winding) const;
  void BuildBands();
  std::size_t BandOf(double y) const;

  std::vector<TEdge> edges_;
  TFillRule fillRule_;
  // Horizontal bands of equal height over the contours' y range; each lists
  // the edges whose y range meets it, so a query reads only nearby edges.
  double bandBottom_ = 0;
  double bandScale_ = 0;  // bands per unit of y
  std::size_t bandCount_ = 0;
  std::vector<std::uint32_t> bandStart_;  // band b holds bandEdges_[bandStart_[b] .. bandStart_[b + 1])
  std::vector<std::uint32_t> bandEdges_;
  std::vector<std::uint32_t> firstBand_;  // per edge
};

}  // namespace kelp::delaunay_clip
