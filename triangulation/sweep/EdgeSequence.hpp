// The edge list as a sequence indexed by position, for the re-sort after a
// split pass when pieces lie far from where they belong: the plain insertion
// walk passes every edge that compares greater, one by one, which is
// quadratic when tens of thousands of pieces are out of place.
//
// Some edges compare greater than r whatever their other keys: those whose
// lower height lies clearly above r's (beyond the tolerance of ApproxEqual,
// with room to spare), and those starting at exactly r's height whose xmin
// lies clearly right of r's. The walk may jump over them in one step; every
// other edge is still compared, in the walk's order. A treap by position
// whose subtrees summarise their keys finds the next edge that must be
// compared in O(log n).
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelp::sweep {

// True when every value of at least `value` is not ApproxEqual to `reference`
// and lies above it. Never true for NaN or infinite references.
bool ClearlyAbove(double value, double reference);

class TEdgeSequence {
 public:
  std::size_t Size() const { return root_ < 0 ? 0 : nodes_[root_].size; }

  // Appends the edges from first up to (not including) end of the list, in
  // time linear in their number.
  void Append(TSweepEdge* first, TSweepEdge* end);

  void InsertAt(std::size_t position, TSweepEdge* edge);

  struct TFound {
    std::size_t position;
    TSweepEdge* edge;
  };
  // The last edge before `end` that might not compare greater than r (see
  // above); nullptr edge when there is none.
  TFound LastNotClearlyAfter(std::size_t end, const TSweepEdge& r) const;

 private:
  // The keys of a set of edges, as far as jumping needs them. NaN keys count
  // as -inf, so such edges are never jumped.
  struct TSummary {
    double lowest;     // least ymin
    double leftmost;   // least xmin among the edges whose ymin is the least
    double nextLowest; // least ymin above the least (+inf when none)
  };

  struct TNode {
    TSweepEdge* edge;
    std::int32_t left, right;
    std::uint32_t priority;
    std::uint32_t size;
    TSummary own;
    TSummary subtree;
  };

  static TSummary Combine(const TSummary& a, const TSummary& b);
  static bool AllClearlyAfter(const TSummary& s, const TSweepEdge& r);

  std::uint32_t SizeOf(std::int32_t t) const { return t < 0 ? 0 : nodes_[t].size; }
  std::int32_t NewNode(TSweepEdge* edge);
  void Update(std::int32_t t);
  void UpdateSubtree(std::int32_t t);
  void Split(std::int32_t t, std::size_t count, std::int32_t& first, std::int32_t& rest);
  std::int32_t Merge(std::int32_t a, std::int32_t b);
  std::int32_t Insert(std::int32_t t, std::size_t position, std::int32_t x);
  TFound Find(std::int32_t t, std::size_t end, const TSweepEdge& r) const;
  std::uint32_t NextPriority();

  std::vector<TNode> nodes_;
  std::int32_t root_ = -1;
  std::uint32_t random_ = 2463534242u;  // xorshift state; priorities only shape the tree
};

}  // namespace kelp::sweep
