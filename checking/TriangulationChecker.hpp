// Independent check of a triangulation against the region a fill rule selects
// from the input contours. The region and the areas are computed by Clipper's
// union and difference on a fine integer grid, not by any triangulator.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <polyclipping/clipper.hpp>

#include <string>

namespace kelp::checking {

struct TRegionCheck {
  double regionArea = 0;     // what the fill rule selects
  double triangleArea = 0;   // sum of the triangles' absolute areas
  double coveredArea = 0;    // area of the union of the triangles
  double missedArea = 0;     // region not covered
  double spilledArea = 0;    // covered outside the region
  double overlapArea = 0;    // covered more than once (sum minus union)
  int clockwiseTriangles = 0;  // beyond rounding; slivers within it count as zero-area
  int zeroAreaTriangles = 0;
  int nonFiniteTriangles = 0;

  // The worst of missed, spilled and overlapped area, relative to the region
  // (absolute when the region is empty).
  double WorstRelativeError() const;

  // Union equals the region within the tolerance, nothing overlaps, no
  // triangle is clockwise or non-finite. Zero-area triangles are tolerated.
  bool Holds(double relativeTolerance) const;

  std::string Describe() const;
};

// The triangles are taken as they are stored; a clockwise one is counted and
// then measured with its absolute area.
TRegionCheck CheckTriangulation(const TKelpTriangulationPolygons& contours, ClipperLib::PolyFillType fillRule,
                                const TKelpTriangulationTriangles& triangles);

// The same check against the region a fill-rule code selects when winding is
// counted the other way round from Clipper (crossing an edge that runs towards
// increasing y adds +1, so a clockwise contour has winding +1 inside): code 0
// even-odd, 1 non-zero, 2 winding > 0, 3 winding < 0, any other |winding| >= 2.
TRegionCheck CheckTriangulationByUpwardWinding(const TKelpTriangulationPolygons& contours, TFillRule code,
                                               const TKelpTriangulationTriangles& triangles);

// The Clipper fill type that a triangulator's fill-rule code selects for the
// Delaunay-clip triangulator (codes above 3 mean even-odd there).
ClipperLib::PolyFillType ClipperFillForCode(TFillRule code);

// One Clipper operation on closed paths.
ClipperLib::Paths Combine(ClipperLib::ClipType operation, const ClipperLib::Paths& subject,
                          const ClipperLib::Paths& clip, ClipperLib::PolyFillType subjectFill,
                          ClipperLib::PolyFillType clipFill);

double TriangleArea(const TKelpTriangulationTriangle& triangle);  // signed, positive counter-clockwise

}  // namespace kelp::checking

