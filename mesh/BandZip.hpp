// The band between two nested rings, triangulated by walking both rings at
// once: every triangle has one ring edge and a corner on the other ring, so
// it runs across the band from one ring to the other.
//
// Why a walk that only checks each triangle's orientation is enough: the
// triangles' edges across the band cancel in pairs, so as a chain their
// boundary is the outer ring less the inner one, and at any point the number
// of triangles covering it is the outer ring's winding there less the inner
// ring's. Both rings are simple and counter-clockwise, so that difference is
// -1, 0 or 1; with every triangle counter-clockwise it cannot be -1, so the
// inner ring lies inside the outer one and the triangles cover the band
// once, without overlap. Where the walk finds no counter-clockwise triangle
// the rings are not a plain annulus there (they touch, cross, or correspond
// too loosely) and the band is left to a general triangulator.
#pragma once

#include "Face.hpp"

#include <cstdint>
#include <vector>

namespace kelp {

// Appends the band's triangles and returns true, or appends nothing and
// returns false. `outer` and `inner` index `points`, both counter-clockwise;
// a triangle counts as counter-clockwise when its corners stand more than
// `tolerance` from the line through the other two, as a face's must.
bool ZipBand(const std::vector<TKelpTriangulationPoint>& points, const std::vector<std::uint32_t>& outer,
             const std::vector<std::uint32_t>& inner, double tolerance, std::vector<TFaceTriangle>& triangles);

}  // namespace kelp
