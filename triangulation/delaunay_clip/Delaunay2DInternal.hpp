// Internal entry of the Delaunay triangulation that lets tests compare its
// two ways of finding the triangles an insertion removes.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

namespace kelp::delaunay_clip {

enum class TConflictSearch {
  // Test every triangle in use, in slot order.
  ScanAllSlots,
  // Walk from the previous insertion to the point and grow the conflict
  // region over neighbours; falls back to the scan when the walk fails.
  WalkAndGrow,
};

bool Delaunay2DTriangulateWith(TConflictSearch Search, TDelaunay2DTriangles& Output,
                               const TDelaunay2DVertices& Input);

}  // namespace kelp::delaunay_clip
