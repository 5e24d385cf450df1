// The slab sweep proper: bands between consecutive scanlines become
// trapezoids, trapezoids become triangles, and every triangle leaves through
// PutTriangle.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

namespace kelp::sweep {

void SweepSlabs(TTriangulatorState& state);
// Cuts every trapezoid along one diagonal (OrderQuadDiagonal) into two triangles.
void SplitQuads(TTriangulatorState& state);
// Orders the corners so that P0-P2 is the diagonal to cut along.
void OrderQuadDiagonal(TQuad& q);

// Straight to the output, or into the triangle list and tree when triangles
// are merged later.
void PutTriangle(TTriangulatorState& state, TStorePoint* a, TStorePoint* b, TStorePoint* c);
void PutTriangle(TTriangulatorState& state, double ax, double ay, double bx, double by, double cx, double cy);

// The trapezoid and triangle lists; a record in a box tree is its leaf
// there (proxy), with its box grown by TrapezoidBoxGrowth.
TQuad* NewQuad(TTriangulatorState& state);
void FreeQuad(TTriangulatorState& state, TQuad* q);
void UpdateQuadBounds(TQuad& q);
void FreeTriangleNode(TTriangulatorState& state, TTriangleNode* t);
void UpdateTriangleBounds(TTriangleNode& t);

template <class TRecord>
TBox GrownBounds(const TRecord& r) {
  return {r.minx - TrapezoidBoxGrowth, r.miny - TrapezoidBoxGrowth, r.maxx + TrapezoidBoxGrowth,
          r.maxy + TrapezoidBoxGrowth};
}

}  // namespace kelp::sweep
