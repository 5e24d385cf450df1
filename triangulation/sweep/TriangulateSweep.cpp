// The slab-sweep triangulator: slab sweep into trapezoids, then by mode
//   0  each trapezoid cut into two triangles,
//   1  neighbouring trapezoids merged first,
//   2  as 1, then triangle pairs whose union is a triangle merged,
//   3  merged trapezoids fused into simple polygons, each cut by a fan or by
//      ear clipping,
//   4  as 3, then triangle pairs merged; a single contour that neither
//      crosses nor touches itself skips the sweep and is cut as one polygon.
// The per-call state and what holds between the steps: SweepState.hpp; every
// tolerance and work budget: SweepNumeric.hpp.
#include "triangulation/sweep/EdgePreparation.hpp"
#include "triangulation/sweep/Fusing.hpp"
#include "triangulation/sweep/Merging.hpp"
#include "triangulation/sweep/PointSnapping.hpp"
#include "triangulation/sweep/RingPolygon.hpp"
#include "triangulation/sweep/SlabSweep.hpp"
#include "triangulation/kernel/InputFrame.hpp"

namespace kelp::sweep {
namespace {

TTrapezoidMode ClampMode(std::int32_t mergeMode) {
  if (mergeMode < 0) return TTrapezoidMode::Split;
  if (mergeMode > 4) return TTrapezoidMode::RingPolygonsThenMergeTriangles;
  return static_cast<TTrapezoidMode>(mergeMode);
}

bool IsRingMode(TTrapezoidMode mode) {
  return mode == TTrapezoidMode::RingPolygons || mode == TTrapezoidMode::RingPolygonsThenMergeTriangles;
}

// Trapezoids of the filled region, turned into triangles by mode.
void RunSweep(TTriangulatorState& state, const TKelpTriangulationPolygons& input, std::vector<double> heights) {
  // Splitting alone never looks for neighbours, so mode 0 goes without the tree.
  if (state.MergeMode != TTrapezoidMode::Split) state.TrapezoidTree.emplace();
  PrepareEdges(state, input, std::move(heights));
  SweepSlabs(state);
  if (state.MergeMode != TTrapezoidMode::Split) MergeQuads(state);
  if (IsRingMode(state.MergeMode))
    TriangulateRings(state, *FuseQuads(state, PointCount(input)));
  else
    SplitQuads(state);
  state.TrapezoidTree.reset();
  state.Scanlines.FreeScanlines();
}

// Mode 4 with one contour that neither crosses nor touches itself: the
// contour is the polygon.
bool TriangulateSimpleContour(TTriangulatorState& state, const TKelpTriangulationPolygons& input) {
  if (state.MergeMode != TTrapezoidMode::RingPolygonsThenMergeTriangles || input.size() != 1 ||
      !IsSimpleContour(input[0]) || TouchesItself(input[0]))
    return false;
  TRingPolygon* ring = NewRingPolygon(state);
  for (const TKelpTriangulationPoint& p : input[0]) AppendVertex(*ring, NewRingVertex(state, p.x, p.y));
  TriangulateRing(state, *ring);
  FreeRingPolygon(state, ring);
  return true;
}

// The whole call after the input check; the single-triangle shortcut included.
// Every step after the shortcut sees the input with its near-coincident
// points merged.
bool Triangulate(TKelpTriangulationTriangles& output, TFillRule fillRule, std::int32_t mergeMode,
                 const TKelpTriangulationPolygons& input) {
  if (input.size() == 1 && input[0].size() == 3) {
    TTriangleEmitter emitter(output);
    emitter.AddTriangle(input[0][0], input[0][1], input[0][2]);
    return emitter.Finish();
  }
  TSnappedInput snapped = SnapNearPoints(input);
  const TKelpTriangulationPolygons& contours = snapped.contours ? *snapped.contours : input;
  TTriangulatorState state(output, fillRule, ClampMode(mergeMode));
  if (state.MergeTriangles) state.TriangleTree.emplace();
  if (!TriangulateSimpleContour(state, contours)) RunSweep(state, contours, std::move(snapped.heights));
  if (state.MergeTriangles) {
    MergeTriangleNodes(state);
    EmitTriangleNodes(state);
    state.TriangleTree.reset();
  }
  state.Points.Release();
  return state.Emitter.Finish();
}

}  // namespace

}  // namespace kelp::sweep

bool TriangulateSweep(TKelpTriangulationTriangles& OutputTriangles, TFillRule FillRule, std::int32_t MergeMode,
                      const TKelpTriangulationPolygons& InputPolygons) {
  if (!kelp::IsValidContourSet(InputPolygons)) return false;
  return kelp::TriangulateInFrame(OutputTriangles, InputPolygons,
                                  [&](TKelpTriangulationTriangles& output, const TKelpTriangulationPolygons& input) {
                                    return kelp::sweep::Triangulate(output, FillRule, MergeMode, input);
                                  });
}
