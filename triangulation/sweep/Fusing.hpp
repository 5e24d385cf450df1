// Fusing trapezoids into ring polygons (modes 3 and 4), and the outline tests
// a union has to pass.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <cstddef>

namespace kelp::sweep {

// Fuses the trapezoids (merged already) into as few simple polygons as it
// can within FuseBudget(inputPoints) and returns them; the trapezoids are
// all consumed.
TRingPolygonList* FuseQuads(TTriangulatorState& state, std::size_t inputPoints);
// Fuses other into current when their union is one simple polygon keeping
// both areas; current then is the union.
bool TryFuse(TTriangulatorState& state, TRingPolygon*& current, TRingPolygon& other);
// The union of A and B (Greiner-Hormann); null when a T-junction abandons it.
TRingPolygonList* UnionRings(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B);

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by);
// A corner of one on an edge of the other, or an edge shared.
bool Touches(const TRingPolygon& A, const TRingPolygon& B);
bool CrossesProperly(const TRingPolygon& A, const TRingPolygon& B);
// Self checks of a fused outline; both prune by x and answer as the plain
// comparison of every pair would.
bool CrossesItself(const TRingPolygon& ring);
bool TouchesItself(const TRingPolygon& ring);
bool PointInRing(double px, double py, const TRingPolygon& ring);

}  // namespace kelp::sweep
