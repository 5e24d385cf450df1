// The edge list as a sequence indexed by position, for the re-sort after a
// split pass when pieces lie far from where they belong: the plain insertion
// walk passes every edge that compares greater, one by one, which is
// quadratic when tens of thousands of pieces are out of place.
//
// Edges whose lower height lies clearly above a height (beyond the tolerance
// of ApproxEqual, with room to spare) compare greater than every edge of that
// height whatever their other keys, so the walk may jump over them in one
// step; every other edge is still compared, in the walk's order. A treap by
// position whose subtrees know their lowest lower height finds the next edge
// that must be compared in O(log n).
#pragma once

#include "triangulation/sweep/SweepInternal.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelp::sweep {

// True when every edge whose ymin is at least `ymin` compares greater than
// every edge whose ymin is `height`. Never true for NaN or infinite heights.
bool ClearlyAbove(double ymin, double height);

class TEdgeSequence {
 public:
  explicit TEdgeSequence(std::size_t capacity);

  std::size_t Size() const { return root_ < 0 ? 0 : nodes_[root_].size; }

  // Makes the sequence the edges from first up to (not including) end of the
  // list, in linear time.
  void Assign(TSweepEdge* first, TSweepEdge* end);

  void InsertAt(std::size_t position, TSweepEdge* edge);

  struct TFound {
    std::size_t position;
    TSweepEdge* edge;
  };
  // The last edge before `end` that is not ClearlyAbove `height`; nullptr
  // edge when there is none.
  TFound LastNotClearlyAbove(std::size_t end, double height) const;

  // Relinks the state's edge list in sequence order.
  void Relink(TTriangulatorState& state) const;

 private:
  struct TNode {
    TSweepEdge* edge;
    std::int32_t left, right;
    std::uint32_t priority;
    std::uint32_t size;
    double key;     // the edge's ymin; NaN as -inf, so such edges are never jumped
    double lowest;  // the least key of the subtree
  };

  std::uint32_t SizeOf(std::int32_t t) const { return t < 0 ? 0 : nodes_[t].size; }
  std::int32_t NewNode(TSweepEdge* edge);
  void Update(std::int32_t t);
  void UpdateSubtree(std::int32_t t);
  void Split(std::int32_t t, std::size_t count, std::int32_t& first, std::int32_t& rest);
  std::int32_t Merge(std::int32_t a, std::int32_t b);
  TFound Find(std::int32_t t, std::size_t end, double height) const;
  std::uint32_t NextPriority();

  std::vector<TNode> nodes_;
  std::int32_t root_ = -1;
  std::uint32_t random_ = 2463534242u;  // xorshift state; priorities only shape the tree
};

}  // namespace kelp::sweep
