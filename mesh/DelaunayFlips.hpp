// Edge flips that turn any triangulation of a face into its constrained
// Delaunay triangulation in the plane, keeping its points and boundary: an
// edge inside the face whose far corner lies within the circle of the
// triangle on the other side is swapped for the other diagonal of the two,
// until no such edge is left. On a sloped band this makes the triangles run
// across it from ring to ring rather than along it, whatever triangulated it.
#pragma once

#include "mesh/Face.hpp"

namespace kelp {

// Flips in place; returns the number of flips.
std::size_t FlipToDelaunay(TFace& face);

}  // namespace kelp
