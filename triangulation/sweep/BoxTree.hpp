// Dynamic AABB tree over untyped payloads: leaves carry a box and a payload,
// internal nodes the union of their two children. New leaves go where the
// added area is smallest; AVL-style rotations keep it balanced.
//
// Nodes live in one array and are addressed by index. A leaf keeps its index
// until it is removed (records store it as their proxy), and freed nodes are
// recycled through a free list chained by their parent field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelp::sweep {

struct TBox {
  double minx;
  double miny;
  double maxx;
  double maxy;
};

TBox Union(const TBox& a, const TBox& b);
double Area(const TBox& b);
// Touching boxes overlap; a NaN anywhere makes them not overlap. Inline, as
// every node a query visits asks it.
inline bool Overlaps(const TBox& a, const TBox& b) {
  return a.maxx >= b.minx && a.minx <= b.maxx && a.maxy >= b.miny && a.miny <= b.maxy;
}

struct TBoxTreeNode {
  TBox box;
  void* payload;
  std::int32_t child1;  // -1 for a leaf
  std::int32_t child2;
  std::int32_t height;  // 0 leaf, -1 free
  std::int32_t parent;  // next free node while on the free list
};

struct TBoxTree {
  // TreeCreate: empty, 16 nodes on the free list, a query stack of 16.
  TBoxTree();

  std::int32_t root = -1;
  std::vector<TBoxTreeNode> nodes;  // its size is the capacity
  std::int32_t nodeCount = 0;
  std::int32_t freeHead = -1;
  std::vector<std::int32_t> stack;
};

inline bool IsLeaf(const TBoxTree& tree, std::int32_t i) { return tree.nodes[i].child1 == -1; }

std::int32_t TreeAdd(TBoxTree& tree, const TBox& box, void* payload);
void TreeRemove(TBoxTree& tree, std::int32_t leaf);
// Takes a leaf out of the hierarchy but keeps it allocated, so that its box
// can be rewritten and the leaf attached again under the same index.
void TreeDetach(TBoxTree& tree, std::int32_t leaf);
void TreeAttach(TBoxTree& tree, std::int32_t leaf);

// The way a TreeQuery with this box goes down to the leaf, one letter per
// level; routes compare in the order the query meets their leaves. False
// when the query never reaches the leaf.
bool TreeRoute(const TBoxTree& tree, std::int32_t leaf, const TBox& query, std::string& route);

std::int32_t TreeNewNode(TBoxTree& tree);
void TreeFreeNode(TBoxTree& tree, std::int32_t i);
std::int32_t TreeRebalance(TBoxTree& tree, std::int32_t a);

// Calls visitor(leafIndex) for each leaf whose box overlaps the query box;
// the visitor returns true to end the query. child2's subtree comes first.
template <class TVisitor>
void TreeQuery(TBoxTree& tree, const TBox& query, TVisitor&& visitor) {
  std::int32_t count = 0;
  tree.stack[count++] = tree.root;
  while (count > 0) {
    const std::int32_t i = tree.stack[--count];
    if (i == -1 || !Overlaps(tree.nodes[i].box, query)) continue;
    if (IsLeaf(tree, i)) {
      if (visitor(i)) return;
      continue;
    }
    if (!(static_cast<std::size_t>(count) + 2 < tree.stack.size()))
      tree.stack.resize((static_cast<std::size_t>(count) + 2) * 2);
    tree.stack[count++] = tree.nodes[i].child1;
    tree.stack[count++] = tree.nodes[i].child2;
  }
}

}  // namespace kelp::sweep
