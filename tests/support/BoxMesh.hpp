// A box as a closed mesh for tests: corner b lies at (b & 1, b >> 1 & 1,
// b >> 2 & 1) of its extent; triangles counter-clockwise seen from outside.
#pragma once

#include "mesh/Model.hpp"

#include <string>

namespace kelp::testing {

inline TMeshObject BoxMesh(TMeshVertex low, TMeshVertex high, std::string name = "box") {
  static constexpr TMeshTriangle Triangles[12] = {
      {0, 2, 3}, {0, 3, 1},  // -z
      {4, 5, 7}, {4, 7, 6},  // +z
      {0, 1, 5}, {0, 5, 4},  // -y
      {2, 6, 7}, {2, 7, 3},  // +y
      {0, 4, 6}, {0, 6, 2},  // -x
      {1, 3, 7}, {1, 7, 5},  // +x
  };
  TMeshObject box{std::move(name), {}, {std::begin(Triangles), std::end(Triangles)}, {}};
  for (int b = 0; b < 8; ++b)
    box.vertices.push_back({(b & 1) ? high[0] : low[0], (b & 2) ? high[1] : low[1], (b & 4) ? high[2] : low[2]});
  return box;
}

inline TMeshVertex Plus(TMeshVertex a, TMeshVertex b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

}  // namespace kelp::testing
