// Large synthetic inputs for the triangulation benchmarks: contour sets far
// beyond a glyph's size, each deterministic (a fixed seed and a generator
// whose output the C++ standard fixes), each a simple region by construction.
// Coordinates span about 65,536 units, so the Delaunay-clip triangulator's
// 1/10000 output grid stays far below the checks' 1e-6 of the area.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstddef>

namespace kelp::bench {

// One polygon of about `points` points: a band wound outwards as a spiral
// and back along its inner side. Its turns grow with the square root of the
// points, so the spacing of the points relative to the band stays the same
// at every size.
TKelpTriangulationPolygons SpiralBand(std::size_t points);

// A square with `holes` small holes of varied shape (random star-shaped
// polygons, axis-aligned rectangles, many-sided near-circles), each inside
// its own cell of a grid so that none touches another; corners on integers,
// so many share a y coordinate, as in map data.
TKelpTriangulationPolygons SquareWithHoles(std::size_t holes);

// One polygon of `points` points around the origin whose radius is a
// smoothed random walk over the angle (closed into a loop): a coastline
// with bays at every scale. The angle strictly increases from point to
// point and the radius stays positive, so it cannot cross itself.
TKelpTriangulationPolygons RadialCoastline(std::size_t points);

std::size_t PointCount(const TKelpTriangulationPolygons& contours);

}  // namespace kelp::bench
