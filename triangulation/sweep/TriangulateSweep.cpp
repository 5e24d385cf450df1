// Triangulator A (slab sweep). Not built yet: it checks its input and reports
// that it produced nothing, leaving the caller's array as it was.
#include "triangulation/KelpTriangulationShared.hpp"

bool TriangulateSweep(TKelpTriangulationTriangles& /*OutputTriangles*/, TFillRule /*FillRule*/,
                      std::int32_t /*MergeMode*/, const TKelpTriangulationPolygons& InputPolygons) {
  if (!kelp::IsValidContourSet(InputPolygons)) return false;
  return false;
}
