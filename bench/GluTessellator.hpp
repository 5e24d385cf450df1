// The GLU tessellator (odd winding rule, triangles only) behind the same
// interface as the project's triangulators, as the benchmarks' peer.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

namespace kelp::bench {

// True when at least one triangle results. Reuse one instance across calls.
class TGluTessellator {
 public:
  TGluTessellator();
  ~TGluTessellator();
  TGluTessellator(const TGluTessellator&) = delete;
  TGluTessellator& operator=(const TGluTessellator&) = delete;

  bool Triangulate(TKelpTriangulationTriangles& output, const TKelpTriangulationPolygons& input);

  struct TState;  // GLU's callbacks see it

 private:
  TState* state_;
};

}  // namespace kelp::bench
