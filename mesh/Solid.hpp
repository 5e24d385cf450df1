// A face extruded into a closed solid: the face at z = depth (normal +z),
// its mirror at z = 0 (normal -z), and a wall along every boundary edge.
// Front, back and walls share their points, so the solid is watertight by
// construction and needs no welding.
#pragma once

#include "Face.hpp"
#include "Model.hpp"

namespace kelp {

struct TExtrusion {
  double depthMm = 2;
  double mmPerGridUnit = 1;
};

// Appends the solid to the object's vertices and triangles.
void AppendSolid(const TFace& face, const TExtrusion& extrusion, TMeshObject& object);

// Heights (mm) of the front and the back at each face point, as a bevel
// shapes them; an empty list leaves that side flat at the depth or at 0.
// The walls run from the back's height to the front's.
struct TSideHeights {
  std::vector<double> frontMm;
  std::vector<double> backMm;
};

void AppendSolid(const TFace& face, const TSideHeights& heights, const TExtrusion& extrusion, TMeshObject& object);

}  // namespace kelp
