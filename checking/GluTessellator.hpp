// The GLU tessellator (odd winding rule, triangles only) behind the same
// interface as the project's triangulators: the peer of the benchmarks and of
// font_check.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <memory>

namespace kelp::checking {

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
  std::unique_ptr<TState> state_;
};

}  // namespace kelp::checking
