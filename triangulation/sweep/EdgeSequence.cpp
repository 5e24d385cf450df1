#include "triangulation/sweep/EdgeSequence.hpp"

#include <cmath>
#include <limits>

namespace kelp::sweep {

// ApproxEqual(a, reference) uses a tolerance no larger than margin below,
// and rounding keeps a − reference ≥ value − reference for every a ≥ value.
bool ClearlyAbove(double value, double reference) {
  const double margin = Max(std::fabs(reference) * Tolerance, Tolerance);
  return value - reference > margin;
}

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

double KeyOf(double v) { return std::isnan(v) ? -Infinity : v; }

}  // namespace

TEdgeSequence::TSummary TEdgeSequence::Combine(const TSummary& a, const TSummary& b) {
  if (a.lowest < b.lowest) return {a.lowest, a.leftmost, Min(a.nextLowest, b.lowest)};
  if (b.lowest < a.lowest) return {b.lowest, b.leftmost, Min(b.nextLowest, a.lowest)};
  return {a.lowest, Min(a.leftmost, b.leftmost), Min(a.nextLowest, b.nextLowest)};
}

// Each edge summarised either starts clearly above r (CompareEdges decides on
// ymin), or starts at exactly r's height and clearly right of it (ymin is
// ApproxEqual, xmin decides).
bool TEdgeSequence::AllClearlyAfter(const TSummary& s, const TSweepEdge& r) {
  if (ClearlyAbove(s.lowest, r.ymin)) return true;
  return s.lowest == r.ymin && ClearlyAbove(s.leftmost, r.xmin) && ClearlyAbove(s.nextLowest, r.ymin);
}

std::uint32_t TEdgeSequence::NextPriority() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

void TEdgeSequence::Update(std::int32_t t) {
  TNode& n = nodes_[t];
  n.size = 1 + SizeOf(n.left) + SizeOf(n.right);
  n.subtree = n.own;
  if (n.left >= 0) n.subtree = Combine(nodes_[n.left].subtree, n.subtree);
  if (n.right >= 0) n.subtree = Combine(n.subtree, nodes_[n.right].subtree);
}

void TEdgeSequence::Split(std::int32_t t, std::size_t count, std::int32_t& first, std::int32_t& rest) {
  if (t < 0) {
    first = rest = -1;
    return;
  }
  const std::size_t leftSize = SizeOf(nodes_[t].left);
  if (count <= leftSize) {
    Split(nodes_[t].left, count, first, nodes_[t].left);
    rest = t;
  } else {
    Split(nodes_[t].right, count - leftSize - 1, nodes_[t].right, rest);
    first = t;
  }
  Update(t);
}

std::int32_t TEdgeSequence::Merge(std::int32_t a, std::int32_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  if (nodes_[a].priority > nodes_[b].priority) {
    nodes_[a].right = Merge(nodes_[a].right, b);
    Update(a);
    return a;
  }
  nodes_[b].left = Merge(a, nodes_[b].left);
  Update(b);
  return b;
}

std::int32_t TEdgeSequence::NewNode(TSweepEdge* edge) {
  const TSummary own{KeyOf(edge->ymin), KeyOf(edge->xmin), Infinity};
  nodes_.push_back(TNode{edge, -1, -1, NextPriority(), 1, own, own});
  return static_cast<std::int32_t>(nodes_.size() - 1);
}

void TEdgeSequence::UpdateSubtree(std::int32_t t) {
  if (t < 0) return;
  UpdateSubtree(nodes_[t].left);
  UpdateSubtree(nodes_[t].right);
  Update(t);
}

// The treap of the appended edges at once: each new node goes at the end of
// the right spine, above the nodes of lower priority it passes.
void TEdgeSequence::Append(TSweepEdge* first, TSweepEdge* end) {
  std::vector<std::int32_t> spine;
  for (TSweepEdge* e = first; e != end; e = e->next) {
    const std::int32_t t = NewNode(e);
    std::int32_t below = -1;
    while (!spine.empty() && nodes_[spine.back()].priority < nodes_[t].priority) {
      below = spine.back();
      spine.pop_back();
    }
    nodes_[t].left = below;
    if (!spine.empty()) nodes_[spine.back()].right = t;
    spine.push_back(t);
  }
  if (spine.empty()) return;
  UpdateSubtree(spine.front());
  root_ = Merge(root_, spine.front());
}

void TEdgeSequence::InsertAt(std::size_t position, TSweepEdge* edge) { root_ = Insert(root_, position, NewNode(edge)); }

// Down to where the new node's priority puts it, and only the subtree there
// is split: most new nodes land near the leaves.
std::int32_t TEdgeSequence::Insert(std::int32_t t, std::size_t position, std::int32_t x) {
  if (t < 0) return x;
  if (nodes_[x].priority > nodes_[t].priority) {
    Split(t, position, nodes_[x].left, nodes_[x].right);
    Update(x);
    return x;
  }
  const std::size_t leftSize = SizeOf(nodes_[t].left);
  if (position <= leftSize) {
    const std::int32_t left = Insert(nodes_[t].left, position, x);
    nodes_[t].left = left;
  } else {
    const std::int32_t right = Insert(nodes_[t].right, position - leftSize - 1, x);
    nodes_[t].right = right;
  }
  Update(t);
  return t;
}

// A subtree whose edges are not all clearly after r holds such an edge, so
// the descent never backtracks out of a subtree lying wholly before `end`.
TEdgeSequence::TFound TEdgeSequence::Find(std::int32_t t, std::size_t end, const TSweepEdge& r) const {
  if (t < 0 || end == 0 || AllClearlyAfter(nodes_[t].subtree, r)) return {0, nullptr};
  const TNode& n = nodes_[t];
  const std::size_t leftSize = SizeOf(n.left);
  if (end > leftSize + 1) {
    const TFound right = Find(n.right, end - leftSize - 1, r);
    if (right.edge) return {leftSize + 1 + right.position, right.edge};
  }
  if (end > leftSize && !AllClearlyAfter(n.own, r)) return {leftSize, n.edge};
  return Find(n.left, end < leftSize ? end : leftSize, r);
}

TEdgeSequence::TFound TEdgeSequence::LastNotClearlyAfter(std::size_t end, const TSweepEdge& r) const {
  return Find(root_, end, r);
}

}  // namespace kelp::sweep
