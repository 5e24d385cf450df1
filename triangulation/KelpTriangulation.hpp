// Triangulation of planar contour sets (outer boundaries and holes, any
// orientation) into counter-clockwise triangles.
//
// Three independent triangulators share the records below:
//   TriangulateSweep        (sweep) slab sweep into trapezoids, merged or
//                           fused into polygons by mode
//   TriangulateDelaunayClip (delaunay-clip) Delaunay triangles cut to the
//                           region by Clipper
//   TriangulateTrapezoidal  (trapezoidal) Seidel trapezoidal map and monotone
//                           mountains
//
// Common contract: a contour of fewer than 3 points, or fewer than 3 points in
// all, returns false. The sweep and the delaunay-clip triangulator return a
// single 3-point contour as one triangle.
// After a true return OutputTriangles holds exactly this call's triangles; no
// call keeps state between calls or reports errors other than by its result.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct TKelpTriangulationPoint {
  double x;
  double y;
};
using TKelpTriangulationPolygon = std::vector<TKelpTriangulationPoint>;
using TKelpTriangulationPolygons = std::vector<TKelpTriangulationPolygon>;
using TKelpTriangulationTriangle = std::array<TKelpTriangulationPoint, 3>;
using TKelpTriangulationTriangles = std::vector<TKelpTriangulationTriangle>;

// Fill-rule codes: 0 even-odd, 1 non-zero, 2 positive, 3 negative winding.
// Other codes: the sweep fills where |winding| >= 2, the delaunay-clip
// triangulator falls back to even-odd.
using TFillRule = std::uint8_t;

// MergeMode is clamped to 0..4 (0: trapezoids split in two; 1: merged
// trapezoids; 2: also merged triangle pairs; 3: trapezoids fused into
// polygons; 4: as 3, also merged triangle pairs).
bool TriangulateSweep(TKelpTriangulationTriangles& OutputTriangles, TFillRule FillRule, std::int32_t MergeMode,
                      const TKelpTriangulationPolygons& InputPolygons);

// Output coordinates lie on a 1/10000 grid of the input units; for a contour
// set whose box is smaller than 1 unit, on the grid of 1/10000 of the power
// of two that brings the box's larger side to 1 to 2 units, counted from the
// box's centre rounded to that power of two.
bool TriangulateDelaunayClip(TKelpTriangulationTriangles& OutputTriangles, TFillRule FillRule,
                             const TKelpTriangulationPolygons& InputPolygons);

// Fills the even-odd region of the contours.
bool TriangulateTrapezoidal(TKelpTriangulationTriangles& OutputTriangles,
                            const TKelpTriangulationPolygons& InputPolygons);

struct TDelaunay2DVector {
  double x;
  double y;
};
using TDelaunay2DVertices = std::vector<TDelaunay2DVector>;
// Corner indices into the input list; element 3 is always 0.
using TDelaunay2DTriangleIndices = std::array<std::int32_t, 4>;
using TDelaunay2DTriangles = std::vector<TDelaunay2DTriangleIndices>;

// Delaunay triangulation of the (deterministically jittered) points covering
// their convex hull. False when no triangle results, e.g. for collinear points.
bool Delaunay2DTriangulate(TDelaunay2DTriangles& Output, const TDelaunay2DVertices& Input);
