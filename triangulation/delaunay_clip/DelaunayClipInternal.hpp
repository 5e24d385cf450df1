// Internal entry of the delaunay-clip triangulator that lets tests compare its ways of
// cutting a Delaunay triangle down to the filled region.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

namespace kelp::delaunay_clip {

enum class TClipStrategy {
  // Every Delaunay triangle goes through Clipper.
  ClipperForEveryTriangle,
  // A triangle that no contour crosses is decided by one winding test;
  // only crossed triangles go through Clipper. Same triangles, much faster.
  WindingTestWhereUncrossed,
  // As above, and a crossed triangle is clipped against a stand-in that
  // has only the contour edges near it (the same inside its bounding box).
  // Same triangles wherever the contours do not cross each other; where
  // they do, Clipper may round crossing points a grid unit differently.
  WindingTestAndLocalClip,
};

bool TriangulateDelaunayClipWith(TClipStrategy Strategy, TKelpTriangulationTriangles& OutputTriangles,
                                 TFillRule FillRule, const TKelpTriangulationPolygons& InputPolygons);

}  // namespace kelp::delaunay_clip
