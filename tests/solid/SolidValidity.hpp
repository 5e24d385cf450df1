// Independent check that a triangle mesh is a valid solid, built on CGAL's
// Polygon Mesh Processing so it shares no code with the mesh producers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mesh/Model.hpp"

namespace kelp::testing {

struct TSolidValidity {
  // Every field starts at its failing value; a check that could not run
  // (earlier failure, or CGAL threw) leaves it there.
  bool polygonMesh = false;       // consistently oriented 2-manifold, at least one triangle
  bool finiteCoordinates = false; // geometric checks below only run when true
  bool closed = false;
  bool outward = false;           // every component, cavities inward (only when closed)
  // Faces that cross or overlap (CGAL), beyond positions they share: where
  // rings or solids touch, separate vertices stand at one position and the
  // faces around them meet there only; those pairs count as touching.
  bool selfIntersecting = true;
  std::size_t touchingPairs = 0;  // face pairs that meet only at shared positions
  bool degenerateFaces = true;
  double volume = 0;              // CGAL, only when closed
  double signedVolume = 0;        // MeshVolume, whenever indices are in range
  std::size_t components = 0;     // edge-connected
  std::size_t coincidentVertexPairs = 0; // distinct indices, exactly equal coordinates
  std::size_t unusedVertices = 0;        // not referenced by any triangle; harmless
  std::string failure;            // why checking stopped early, if it did

  bool Valid() const;
  std::string Describe() const;
};

TSolidValidity CheckSolid(const kelp::TMeshObject& mesh);
TSolidValidity CheckSolid(const std::vector<kelp::TMeshVertex>& vertices,
                          const std::vector<kelp::TMeshTriangle>& triangles);

// Divergence-theorem volume, usable on open or broken meshes for diagnostics.
// NaN when a triangle refers to a missing vertex.
double MeshVolume(const std::vector<kelp::TMeshVertex>& vertices,
                  const std::vector<kelp::TMeshTriangle>& triangles);

}  // namespace kelp::testing
