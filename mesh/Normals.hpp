// Shading normals for a closed mesh: at each vertex, a triangle is smoothed
// with those it meets across edges at no more than a crease angle, so curved
// surfaces (a round bevel, the walls along a curve) look smooth while sharp
// edges (a wall against the front, a bevel's mitre) stay sharp. The flat
// front and back and the walls keep their own directions where a round
// bevel meets them.
#pragma once

#include "Model.hpp"

namespace kelp {

// Largest crease angle a caller may ask for; at 180 every edge is smoothed.
constexpr double MaxCreaseDegrees = 180;

// Fills the object's corner normals. At 0 every triangle keeps its own
// normal; above, edges within a few degrees more than the angle are smoothed
// too (see Normals.cpp).
void SmoothNormals(TMeshObject& object, double creaseDegrees);

}  // namespace kelp
