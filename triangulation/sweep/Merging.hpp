// Merging (modes 1 to 4): trapezoids that continue each other straight
// across a whole side become one trapezoid, and triangle pairs whose union is
// a triangle become that triangle (modes 2 and 4).
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <cstddef>

namespace kelp::sweep {

void MergeQuads(TTriangulatorState& state);
void MergeTriangleNodes(TTriangulatorState& state);
// The same walks; after plainQueryLimit refusals of the box query (at once
// for 0) they look among the records sharing two corners (the result does
// not depend on the limit).
void MergeQuads(TTriangulatorState& state, std::size_t plainQueryLimit);
void MergeTriangleNodes(TTriangulatorState& state, std::size_t plainQueryLimit);
// Hands every triangle node left to the output.
void EmitTriangleNodes(TTriangulatorState& state);

// When B can be absorbed by A: moves corners of A and returns true.
bool TryMergeQuads(TQuad& A, const TQuad& B);
bool TryMergeTriangles(TTriangleNode& A, const TTriangleNode& B);

}  // namespace kelp::sweep
