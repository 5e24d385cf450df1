#include "square_with_hole.hpp"

#include <kelp/triangulation/KelpTriangulation.hpp>

#include <cmath>

double SquareWithHoleArea(char triangulator) {
  // Outer boundary counter-clockwise, hole clockwise; the triangulators take
  // any orientation, but this is how fonts give them.
  const TKelpTriangulationPolygons contours = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
      {{4, 4}, {4, 6}, {6, 6}, {6, 4}},
  };
  TKelpTriangulationTriangles triangles;
  bool ok = false;
  switch (triangulator) {
    case 'A': ok = TriangulateSweep(triangles, 0, 1, contours); break;
    case 'B': ok = TriangulateDelaunayClip(triangles, 0, contours); break;
    case 'C': ok = TriangulateTrapezoidal(triangles, contours); break;
  }
  if (!ok) return -1;
  double area = 0;
  for (const TKelpTriangulationTriangle& t : triangles) {
    area += std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
  }
  return area;
}
