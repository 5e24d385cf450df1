// The unit normal of a mesh triangle by the right-hand rule, for tests that
// compare shading normals with the faces they shade.
#pragma once

#include "mesh/Model.hpp"

#include <cmath>
#include <cstddef>

namespace kelp::testing {

inline TMeshNormal FaceNormal(const TMeshObject& object, std::size_t t) {
  const TMeshVertex &a = object.vertices[object.triangles[t][0]], &b = object.vertices[object.triangles[t][1]],
                    &c = object.vertices[object.triangles[t][2]];
  const TMeshNormal u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const TMeshNormal n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {n[0] / length, n[1] / length, n[2] / length};
}

}  // namespace kelp::testing
