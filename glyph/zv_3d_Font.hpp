// One glyph of a TrueType outline as a closed triangulated solid: a front
// face at z = 0, its mirror at z = Depth and two wall triangles per polygon
// edge, every triangle with its unit normal.
//
// Coordinates stay in the font engine's 26.6 units, y up. Degenerate
// triangles are kept and get non-finite normals; nothing here divides
// defensively because callers only compare or draw the values.
#pragma once

#include "zv_bezier.hpp"

#include "../triangulation/KelpTriangulation.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

struct Vertex3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

Vertex3 operator-(const Vertex3& a, const Vertex3& b);
Vertex3 Cross(const Vertex3& a, const Vertex3& b);
// No test for zero length: a zero vector becomes NaNs.
Vertex3 Normalize(const Vertex3& v);

struct TPolygon_punkt {
  double X = 0;
  double Y = 0;
  std::int32_t Control = 0;   // 1 off-curve control point, 0 on the curve
  std::int32_t Position = 0;  // 0 first, 1 last (wins for one point), 2 inner
};

class TGlyph_polygon {
 public:
  std::vector<TPolygon_punkt> Points;  // closed implicitly, first not repeated
  std::int32_t Tag = 0;

  // Last point to the front; positions renumbered.
  void Rotate_start();

  // The contour with its quadratic arcs sampled at Steps - 1 inner points
  // each and its control points dropped. A contour that does not start on
  // the curve is read as its rotation that does.
  TGlyph_polygon Flatten(std::int32_t Steps) const;
};

struct TDreieck {
  Vertex3 P1;
  Vertex3 P2;
  Vertex3 P3;
  Vertex3 Normal;

  void Compute_normal();
};

// A triangulator's triangle at z = 0, turned counter-clockwise (normal +z)
// when it came clockwise; degenerate ones keep their order.
TDreieck Front_triangle(const TKelpTriangulationTriangle& corners);

class T3D_Glyph {
 public:
  // Mode: 0 flatten only; 1 Delaunay-clip, 2 sweep, 3 trapezoidal
  // triangulation; 4..255 walls without faces. The outline is read during
  // the call only.
  T3D_Glyph(const FT_Outline& Outline, std::int32_t Steps, std::uint8_t Mode);

  const FT_Outline* Outline;  // not owned; valid only while constructing
  Vertex3 Bbox_min;
  Vertex3 Bbox_max;
  std::uint32_t Colour = 0;
  double Depth = 0;
  std::vector<TDreieck> Front_triangles;  // z = 0, counter-clockwise
  std::vector<TDreieck> Solid_triangles;  // per front: copy, back; then walls
  std::int32_t Contour_count = 0;         // usable contours of the outline
  std::vector<TGlyph_polygon> Contours;   // with control points, start on curve
  std::vector<TGlyph_polygon> Polygons;   // flattened, one per contour

  // The polygons of three or more points, as the triangulators take them.
  TKelpTriangulationPolygons Build_polygon_set() const;

 private:
  void Compute_bounds();
  void Extract_contours();
  void Triangulate_front(std::uint8_t Mode);
  void Add_back_faces();
  void Add_walls();
};
