// Helpers for the sweep triangulator's tests: a per-call state prepared up to
// a chosen step, and readable views of its records.
#pragma once

#include "triangulation/sweep/EdgeOrder.hpp"
#include "triangulation/sweep/EdgePreparation.hpp"
#include "triangulation/sweep/Fusing.hpp"
#include "triangulation/sweep/Merging.hpp"
#include "triangulation/sweep/RingPolygon.hpp"
#include "triangulation/sweep/SlabSweep.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kelp::sweep::testing {

struct TPoint {
  double x;
  double y;
  friend bool operator==(const TPoint&, const TPoint&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TPoint& p) { return out << '(' << p.x << ", " << p.y << ')'; }
};

inline TPoint At(const TStorePoint* p) { return {p->x, p->y}; }

struct TEdgeView {
  TPoint from;
  TPoint to;
  friend bool operator==(const TEdgeView&, const TEdgeView&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TEdgeView& e) { return out << e.from << "->" << e.to; }
};

using TTrapezoidView = std::vector<TPoint>;  // P0, P1, P2, P3

// A state with its trees, as TriangulateSweep sets it up for the general path.
struct TPreparedState {
  TKelpTriangulationTriangles output;
  TTriangulatorState state;

  explicit TPreparedState(TFillRule rule = 0, TTrapezoidMode mode = TTrapezoidMode::Split)
      : state(output, rule, mode) {
    state.TrapezoidTree.emplace();
    if (state.MergeTriangles) state.TriangleTree.emplace();
  }

  void PrepareEdges(const TKelpTriangulationPolygons& input) { kelp::sweep::PrepareEdges(state, input); }

  std::vector<TEdgeView> Edges() const {
    std::vector<TEdgeView> edges;
    for (const TSweepEdge* e = state.FirstEdge; e; e = e->next) edges.push_back({At(e->from), At(e->to)});
    return edges;
  }

  std::vector<TTrapezoidView> Trapezoids() const {
    std::vector<TTrapezoidView> trapezoids;
    for (const TQuad* q = state.FirstTrapezoid; q; q = q->next) trapezoids.push_back({At(q->P0), At(q->P1), At(q->P2), At(q->P3)});
    return trapezoids;
  }
};

}  // namespace kelp::sweep::testing
