// Triangulator C (trapezoidal map). Not built yet: it checks its input and
// reports that it produced nothing, leaving the caller's array as it was.
#include "triangulation/KelpTriangulationShared.hpp"

bool TriangulateTrapezoidal(TKelpTriangulationTriangles& /*OutputTriangles*/,
                            const TKelpTriangulationPolygons& InputPolygons) {
  if (!kelp::IsValidContourSet(InputPolygons)) return false;
  return false;
}
