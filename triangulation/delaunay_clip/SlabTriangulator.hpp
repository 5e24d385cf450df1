// Triangles that cover exactly the region a set of rings bounds (even-odd),
// every corner on the integer grid, whatever holes, touching corners or
// edges running back on themselves the rings have.
//
// Cut by horizontal lines at the rings' distinct y, the region has no corner
// inside a slab: within one it is a row of trapezoids between the edges that
// span the slab. Each edge's x at a line is rounded to the nearest integer
// (exact integer arithmetic), the same value in both slabs the line bounds,
// and rounding keeps the order of edges that do not cross, so the trapezoids
// neither overlap nor leave gaps; no corner moves by more than half a grid
// unit.
#pragma once

#include "triangulation/delaunay_clip/WindingClassifier.hpp"

#include <polyclipping/clipper.hpp>

#include <vector>

namespace kelp::delaunay_clip {

class TSlabTriangulator {
 public:
  // Rings as Clipper outputs them: touching, but crossing at most by the
  // rounding of its crossing points; fewer than 3 points make no ring. `triangles` gets
  // counter-clockwise triangles of non-zero area.
  void Triangulate(const ClipperLib::Paths& rings, std::vector<TGridTriangle>& triangles);

 struct TEdge {
    ClipperLib::IntPoint low, high;  // low.Y < high.Y
  };

 private:
  struct TSpan {
    ClipperLib::cInt bottomX, topX;  // the edge's x at the slab's lines, rounded
    const TEdge* edge;
  };

  // Emits the slab's trapezoids; false, with split_ set to a level strictly
  // inside it, when edges cross inside a slab more than one unit high.
  bool EmitSlab(ClipperLib::cInt bottom, ClipperLib::cInt top);

  std::vector<TGridTriangle>* triangles_ = nullptr;
  std::vector<TEdge> edges_;  // by low.Y
  std::vector<ClipperLib::cInt> levels_;
  std::vector<TEdge> active_;
  std::vector<TSpan> spans_;
  ClipperLib::cInt split_ = 0;
};

}  // namespace kelp::delaunay_clip
