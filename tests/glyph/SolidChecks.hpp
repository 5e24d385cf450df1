// Consistency checks of a glyph solid shared by the hand-built and the real
// glyph tests.
#pragma once

#include "glyph/zv_3d_Font.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kelp::testing {

inline std::size_t TotalPolygonPoints(const T3D_Glyph& glyph) {
  std::size_t total = 0;
  for (const TGlyph_polygon& polygon : glyph.Polygons) total += polygon.Points.size();
  return total;
}

inline bool SamePoint(const Vertex3& a, const Vertex3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A zero-length normal cannot be scaled to length one; dividing by its length gives NaN. Since NaN
// != 1 is true, such triangles must be kept out of the normal checks.
inline bool HasArea(const TDreieck& t) { return std::isfinite(t.Normal.x); }

// Solid_triangles: per front triangle its copy and its mirror (B, A, C) at
// Depth, then two walls per polygon edge, closing edge included.
inline ::testing::AssertionResult SolidIsExtrudedFront(const T3D_Glyph& glyph) {
  const std::size_t fronts = glyph.Front_triangles.size();
  // A square front of 2 triangles and 4 points gives 2 * 2 + 2 * 4 = 12. Checking the count first
  // keeps the indexing below within range.
  const std::size_t expected = 2 * fronts + 2 * TotalPolygonPoints(glyph);
  if (glyph.Solid_triangles.size() != expected)
    return ::testing::AssertionFailure() << glyph.Solid_triangles.size() << " solid triangles, expected " << expected;
  for (std::size_t i = 0; i < fronts; ++i) {
    const TDreieck& front = glyph.Front_triangles[i];
    const TDreieck& copy = glyph.Solid_triangles[2 * i];
    const TDreieck& back = glyph.Solid_triangles[2 * i + 1];
    if (!SamePoint(copy.P1, front.P1) || !SamePoint(copy.P2, front.P2) || !SamePoint(copy.P3, front.P3))
      return ::testing::AssertionFailure() << "copy of front triangle " << i << " differs";
    // Swapping the first two corners reverses the winding, so the back faces -z while covering the
    // same area as the front.
    const Vertex3 b1{front.P2.x, front.P2.y, glyph.Depth}, b2{front.P1.x, front.P1.y, glyph.Depth},
        b3{front.P3.x, front.P3.y, glyph.Depth};
    if (!SamePoint(back.P1, b1) || !SamePoint(back.P2, b2) || !SamePoint(back.P3, b3))
      return ::testing::AssertionFailure() << "back triangle " << i << " is not the mirror of its front";
    if (HasArea(front) && (front.Normal.z != 1 || copy.Normal.z != 1 || back.Normal.z != -1))
      return ::testing::AssertionFailure() << "front/back normals of triangle " << i << " are not +z/-z";
  }
  // The walls follow the front and back triangles; w runs on from polygon to polygon and does not
  // restart.
  std::size_t w = 2 * fronts;
  for (const TGlyph_polygon& polygon : glyph.Polygons) {
    const std::size_t n = polygon.Points.size();
    for (std::size_t j = 0; j < n; ++j, w += 2) {
      const TPolygon_punkt& a = polygon.Points[j];
      const TPolygon_punkt& b = polygon.Points[(j + 1) % n];
      const Vertex3 a0{a.X, a.Y, 0}, b0{b.X, b.Y, 0}, aD{a.X, a.Y, glyph.Depth}, bD{b.X, b.Y, glyph.Depth};
      const TDreieck& first = glyph.Solid_triangles[w];
      const TDreieck& second = glyph.Solid_triangles[w + 1];
      if (!SamePoint(first.P1, a0) || !SamePoint(first.P2, b0) || !SamePoint(first.P3, aD) ||
          !SamePoint(second.P1, b0) || !SamePoint(second.P2, bD) || !SamePoint(second.P3, aD))
        return ::testing::AssertionFailure() << "walls of edge " << j << " have the wrong corners";
      const double length = std::hypot(b.X - a.X, b.Y - a.Y);
      // Coincident neighbours still own two wall triangles, so their corners are checked above,
      // but an edge of length 0 has no perpendicular to compare.
      if (length == 0) continue;
      // An edge going up from (0, 0) to (0, 30) gives (-1, 0), which points away from a clockwise
      // outline that has its inside on the right.
      const double nx = -(b.Y - a.Y) / length, ny = (b.X - a.X) / length;
      for (const TDreieck* wall : {&first, &second})
        if (std::abs(wall->Normal.x - nx) > 1e-12 || std::abs(wall->Normal.y - ny) > 1e-12 || wall->Normal.z != 0)
          return ::testing::AssertionFailure() << "wall normal of edge " << j << " is not its left perpendicular";
    }
  }
  return ::testing::AssertionSuccess();
}

// Enclosed volume by the divergence theorem; with outward normals it is the
// front area times the depth.
inline double EnclosedVolume(const T3D_Glyph& glyph) {
  // Each term is six times the signed volume of the tetrahedron from the origin to the triangle,
  // so one division at the end is enough. Terms with opposite winding subtract.
  double volume = 0;
  for (const TDreieck& t : glyph.Solid_triangles)
    volume += t.P1.x * (t.P2.y * t.P3.z - t.P2.z * t.P3.y) + t.P1.y * (t.P2.z * t.P3.x - t.P2.x * t.P3.z) +
              t.P1.z * (t.P2.x * t.P3.y - t.P2.y * t.P3.x);
  return volume / 6;
}

inline TKelpTriangulationTriangles FrontAsTriangles(const T3D_Glyph& glyph) {
  TKelpTriangulationTriangles triangles;
  // Drops z and keeps the corner order, so the winding survives.
  for (const TDreieck& t : glyph.Front_triangles)
    triangles.push_back({{{t.P1.x, t.P1.y}, {t.P2.x, t.P2.y}, {t.P3.x, t.P3.y}}});
  return triangles;
}

}  // namespace kelp::testing
