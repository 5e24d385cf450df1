// Triangulator A: slab sweep into trapezoids, then by mode
//   0  each trapezoid cut into two triangles,
//   1  neighbouring trapezoids merged first,
//   2  as 1, then triangle pairs whose union is a triangle fused,
//   3, 4  fused ring polygons (not available yet: such calls report failure).
#include "triangulation/sweep/SweepInternal.hpp"

namespace kelp::sweep {
namespace {

bool IsRingMode(TTrapezoidMode mode) {
  return mode == TTrapezoidMode::RingPolygons || mode == TTrapezoidMode::RingPolygonsThenFuse;
}

void PrepareEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input) {
  BuildEdges(state, input);
  SortEdges(state);
  SplitAtIntersections(state);
  SplitAtScanlines(state);
}

// Trapezoids of the filled region, turned into triangles by mode.
void RunSweep(TTriangulatorState& state, const TKelpTriangulationPolygons& input) {
  // Splitting alone never looks for neighbours, so mode 0 goes without the tree.
  if (state.MergeMode != TTrapezoidMode::Split) state.QuadTree.emplace();
  PrepareEdges(state, input);
  SweepSlabs(state);
  if (state.MergeMode != TTrapezoidMode::Split) MergeQuads(state);
  SplitQuads(state);
  state.QuadTree.reset();
  state.Scanlines.FreeScanlines();
}

}  // namespace

bool Triangulate(TKelpTriangulationTriangles& output, TFillRule fillRule, std::int32_t mergeMode,
                 const TKelpTriangulationPolygons& input) {
  if (input.size() == 1 && input[0].size() == 3) {
    TTriangleEmitter emitter(output);
    emitter.AddTriangle(input[0][0], input[0][1], input[0][2]);
    return emitter.Finish();
  }
  const TTrapezoidMode mode = ClampMode(mergeMode);
  if (IsRingMode(mode)) return false;

  TTriangulatorState state(output, fillRule, mode);
  if (state.MergeTriangles) state.TriangleTree.emplace();
  RunSweep(state, input);
  if (state.MergeTriangles) {
    MergeTriangleNodes(state);
    EmitTriangleNodes(state);
    state.TriangleTree.reset();
  }
  state.Buckets.reset();
  return state.Emitter.Finish();
}

}  // namespace kelp::sweep

bool TriangulateSweep(TKelpTriangulationTriangles& OutputTriangles, TFillRule FillRule, std::int32_t MergeMode,
                      const TKelpTriangulationPolygons& InputPolygons) {
  if (!kelp::IsValidContourSet(InputPolygons)) return false;
  return kelp::sweep::Triangulate(OutputTriangles, FillRule, MergeMode, InputPolygons);
}
