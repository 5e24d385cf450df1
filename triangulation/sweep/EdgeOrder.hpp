// The list order of edges as numbers, for the scanline passes of
// EdgePreparation.cpp.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

namespace kelp::sweep {

// Numbers the edge list in list order and keeps the numbers so while edges
// are linked (every link goes through it while it lives), so that the list
// order of a few edges is known without walking the list.
class TEdgeOrder {
 public:
  explicit TEdgeOrder(TTriangulatorState& state);
  ~TEdgeOrder();
  TEdgeOrder(const TEdgeOrder&) = delete;
  TEdgeOrder& operator=(const TEdgeOrder&) = delete;

  // e has just been linked between its neighbours.
  void Linked(TSweepEdge* e);
  // The whole list has been linked anew.
  void NumberAll();

  static bool Before(const TSweepEdge* a, const TSweepEdge* b) { return a->order < b->order; }

 private:
  TTriangulatorState& state_;
};

}  // namespace kelp::sweep
