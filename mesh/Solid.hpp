// A face extruded into a closed solid: the face at z = depth (normal +z),
// its mirror at z = 0 (normal -z), and a wall along every boundary edge.
// Front, back and walls share their points, so the solid is watertight by
// construction and needs no welding.
#pragma once

#include "mesh/Face.hpp"
#include "mesh/Model.hpp"

namespace kelp {

struct TExtrusion {
  double depthMm = 2;
  double mmPerGridUnit = 1;
};

// Appends the solid to the object's vertices and triangles.
void AppendSolid(const TFace& face, const TExtrusion& extrusion, TMeshObject& object);

// The same with the front raised to its own height (mm) at each face point,
// as a bevelled front is; the walls rise from the back to those heights.
void AppendSolid(const TFace& face, const std::vector<double>& frontMm, const TExtrusion& extrusion,
                 TMeshObject& object);

}  // namespace kelp
