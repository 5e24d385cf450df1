// A model as the files carry it: named closed objects, each an indexed
// triangle mesh in millimetres, y up, text read from +z. Triangles are
// counter-clockwise seen from outside (outward normals by the right-hand rule).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelp {

using TMeshVertex = std::array<double, 3>;
using TMeshTriangle = std::array<std::uint32_t, 3>;
using TMeshNormal = std::array<double, 3>;

struct TMeshObject {
  std::string name;
  std::vector<TMeshVertex> vertices;
  std::vector<TMeshTriangle> triangles;
  // Shading normals, unit length, three per triangle in corner order; empty
  // when the object is shaded flat. The vertices stay shared either way, so
  // the object stays one closed mesh.
  std::vector<TMeshNormal> cornerNormals;
};

struct TModel {
  std::vector<TMeshObject> objects;
};

}  // namespace kelp
