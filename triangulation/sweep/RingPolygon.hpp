// Ring polygons (modes 3 and 4): circular vertex lists in the arena, and
// their triangulation.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

namespace kelp::sweep {

TRingPolygon* NewRingPolygon(TTriangulatorState& state);
TRingVertex* NewRingVertex(TTriangulatorState& state, double x, double y);
void AppendVertex(TRingPolygon& polygon, TRingVertex* v);
// q must not be the polygon's first vertex.
void RemoveRingVertex(TTriangulatorState& state, TRingPolygon& polygon, TRingVertex* q);
void FreeRingPolygon(TTriangulatorState& state, TRingPolygon* polygon);
TRingPolygonList* NewRingPolygonList(TTriangulatorState& state);
void AppendPolygon(TRingPolygonList& list, TRingPolygon* polygon);
void FreeRingPolygonList(TTriangulatorState& state, TRingPolygonList* list);

// A contour of at least three points, no point ApproxSamePlace to its
// predecessor, and no two edges crossing away from their ends.
bool IsSimpleContour(const TKelpTriangulationPolygon& contour);
// Two points ApproxSamePlace, or a point on another edge away from its ends
// (within Tolerance): a contour that doubles back or passes one place twice.
// Ear clipping it as one polygon would cover some ground twice or cover the
// empty inside of a spike, so mode 4 cuts as one polygon only a contour
// that is simple and does not touch itself.
bool TouchesItself(const TKelpTriangulationPolygon& contour);
// The same two tests comparing every pair, as short contours and contours
// with non-finite points are tested (SimpleContour.cpp).
bool IsSimpleContourByEveryPair(const TKelpTriangulationPolygon& contour);
bool TouchesItselfByEveryPair(const TKelpTriangulationPolygon& contour);
// Drops the vertices that repeat their successor or lie straight between
// their neighbours (never the first).
void SimplifyRing(TTriangulatorState& state, TRingPolygon& polygon);
// Simplified, then one triangle, a fan for a convex ring, else ear clipping;
// every triangle through PutTriangle.
void TriangulateRing(TTriangulatorState& state, TRingPolygon& polygon);
void TriangulateRings(TTriangulatorState& state, TRingPolygonList& list);

}  // namespace kelp::sweep
