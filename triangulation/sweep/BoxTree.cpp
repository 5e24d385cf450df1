/*
 * Keeps a height-balanced binary tree of boxes, where leaves carry payloads and an interior node's
 * box covers its two children. Nodes live in one growing array and refer to each other by index,
 * with -1 for none; unused nodes form a free list threaded through their parent field. Adding a
 * leaf picks a cheap sibling, puts a new interior node over the two, then walks to the root
 * rebalancing and refitting. Detaching splices out the leaf's parent and makes the same walk from
 * the grandparent. Growth moves the array, so indices outlive it and references do not.
 */
#include "triangulation/sweep/BoxTree.hpp"

#include "triangulation/sweep/SweepNumeric.hpp"

#include <algorithm>

namespace kelp::sweep {
namespace {

constexpr std::size_t InitialCapacity = 16;

// Chains nodes [from, nodes.size()) into the free list in index order.
void ChainFreeNodes(TBoxTree& tree, std::size_t from) {
  // The head is overwritten below, so the free list must be empty on entry and from must be a
  // valid index. Growing from 16 to 32 nodes links 16 to 17 and so on up to 31, which ends the
  // list.
  for (std::size_t i = from; i < tree.nodes.size(); ++i) {
    tree.nodes[i] = TBoxTreeNode{};
    tree.nodes[i].parent = (i + 1 < tree.nodes.size()) ? static_cast<std::int32_t>(i + 1) : -1;
    tree.nodes[i].height = -1;
  }
  tree.freeHead = static_cast<std::int32_t>(from);
}

// Refits one node to its children after they changed.
void Refit(TBoxTree& tree, std::int32_t i) {
  TBoxTreeNode& node = tree.nodes[i];
  const TBoxTreeNode& c1 = tree.nodes[node.child1];
  const TBoxTreeNode& c2 = tree.nodes[node.child2];
  node.box = Union(c1.box, c2.box);
  node.height = 1 + std::max(c1.height, c2.height);
}

// Each node is rebalanced before its refit, so its own height may still be stale then; the balance
// is read from its children, which are already up to date. After a rotation the walk goes on from
// the lifted node.
void RefitUpwards(TBoxTree& tree, std::int32_t i) {
  while (i != -1) {
    i = TreeRebalance(tree, i);
    Refit(tree, i);
    i = tree.nodes[i].parent;
  }
}

// The cost of descending into child c when placing a leaf with box leafBox.
double DescentCost(const TBoxTree& tree, std::int32_t c, const TBox& leafBox, double inherited) {
  const TBoxTreeNode& child = tree.nodes[c];
  const double grown = Area(Union(leafBox, child.box));
  // Pairing with a leaf makes a new parent of the whole grown area; an interior child already has
  // its box, so just the growth counts.
  if (IsLeaf(tree, c)) return grown + inherited;
  return grown - Area(child.box) + inherited;
}

// Greedy descent that stops where pairing with the whole subtree is strictly cheaper than entering
// either child. Over unit squares at x 0 to 1 and 1 to 2, a new one at x 9 to 10 gives combined
// 10, cost 20, inherited 16 and child costs 26 and 25, so it pairs with the root. Equal child
// costs lead to child2. The tree must not be empty.
std::int32_t ChooseSibling(const TBoxTree& tree, const TBox& leafBox) {
  std::int32_t index = tree.root;
  while (!IsLeaf(tree, index)) {
    const TBoxTreeNode& node = tree.nodes[index];
    const double combined = Area(Union(node.box, leafBox));
    const double cost = 2 * combined;
    const double inherited = 2 * (combined - Area(node.box));
    const double cost1 = DescentCost(tree, node.child1, leafBox, inherited);
    const double cost2 = DescentCost(tree, node.child2, leafBox, inherited);
    if (cost < cost1 && cost < cost2) break;
    index = (cost1 < cost2) ? node.child1 : node.child2;
  }
  return index;
}

// In the parent of oldChild (or at the root) puts newChild instead.
void ReplaceChild(TBoxTree& tree, std::int32_t parent, std::int32_t oldChild, std::int32_t newChild) {
  if (parent == -1) {
    tree.root = newChild;
    return;
  }
  TBoxTreeNode& p = tree.nodes[parent];
  if (p.child1 == oldChild)
    p.child1 = newChild;
  else
    p.child2 = newChild;
}

// Lifts a's child2 (raisingSecond) or child1 above a; the lifted node keeps
// its higher child and hands the lower one down to a.
std::int32_t RotateUp(TBoxTree& tree, std::int32_t a, bool raisingSecond) {
  TBoxTreeNode& A = tree.nodes[a];
  const std::int32_t up = raisingSecond ? A.child2 : A.child1;
  const std::int32_t other = raisingSecond ? A.child1 : A.child2;
  TBoxTreeNode& U = tree.nodes[up];
  const std::int32_t f = U.child1;
  const std::int32_t g = U.child2;

  U.child1 = a;
  U.parent = A.parent;
  A.parent = up;
  ReplaceChild(tree, U.parent, a, up);

  // With heights 0 for other, 1 for f and 0 for g, a drops to height 1 and the lifted node ends at
  // 2, where a stood at 3. On a tie g stays up.
  const bool fHigher = tree.nodes[f].height > tree.nodes[g].height;
  const std::int32_t high = fHigher ? f : g;
  const std::int32_t low = fHigher ? g : f;
  U.child2 = high;
  if (raisingSecond)
    A.child2 = low;
  else
    A.child1 = low;
  tree.nodes[low].parent = a;
  // a is refitted first, since the lifted node's box and height are built from it.
  A.box = Union(tree.nodes[other].box, tree.nodes[low].box);
  U.box = Union(A.box, tree.nodes[high].box);
  A.height = 1 + std::max(tree.nodes[other].height, tree.nodes[low].height);
  U.height = 1 + std::max(A.height, tree.nodes[high].height);
  return up;
}

}  // namespace

TBox Union(const TBox& a, const TBox& b) {
  return {Min(a.minx, b.minx), Min(a.miny, b.miny), Max(a.maxx, b.maxx), Max(a.maxy, b.maxy)};
}

double Area(const TBox& b) { return (b.maxx - b.minx) * (b.maxy - b.miny); }

// Climbs from leaf to root and then reverses the letters, so routes compared as strings sort in
// the order a query reaches the leaves. A leaf that is the root gets an empty route. On false,
// route may hold a partial, unreversed path.
bool TreeRoute(const TBoxTree& tree, std::int32_t leaf, const TBox& query, std::string& route) {
  route.clear();
  for (std::int32_t i = leaf; i != -1; i = tree.nodes[i].parent) {
    if (!Overlaps(tree.nodes[i].box, query)) return false;
    const std::int32_t parent = tree.nodes[i].parent;
    // A query takes child2 before child1.
    if (parent != -1) route.push_back(tree.nodes[parent].child2 == i ? 'a' : 'b');
  }
  std::reverse(route.begin(), route.end());
  return true;
}

TBoxTree::TBoxTree() : nodes(InitialCapacity), stack(InitialCapacity) { ChainFreeNodes(*this, 0); }

std::int32_t TreeNewNode(TBoxTree& tree) {
  if (tree.freeHead == -1) {
    const std::size_t old = tree.nodes.size();
    tree.nodes.resize(old * 2);
    ChainFreeNodes(tree, old);
  }
  const std::int32_t i = tree.freeHead;
  // Bound after any resize, which would have left it dangling. The box is not reset here, so the
  // caller must set it.
  TBoxTreeNode& node = tree.nodes[i];
  tree.freeHead = node.parent;
  node.parent = node.child1 = node.child2 = -1;
  node.height = 0;
  node.payload = nullptr;
  ++tree.nodeCount;
  return i;
}

void TreeFreeNode(TBoxTree& tree, std::int32_t i) {
  tree.nodes[i].parent = tree.freeHead;
  tree.nodes[i].height = -1;
  tree.freeHead = i;
  --tree.nodeCount;
}

std::int32_t TreeAdd(TBoxTree& tree, const TBox& box, void* payload) {
  const std::int32_t i = TreeNewNode(tree);
  TBoxTreeNode& node = tree.nodes[i];
  node.box = {box.minx - LeafMargin, box.miny - LeafMargin, box.maxx + LeafMargin, box.maxy + LeafMargin};
  node.payload = payload;
  node.height = 0;
  // This may grow the array, so node must not be used afterwards; the index stays valid.
  TreeAttach(tree, i);
  return i;
}

void TreeRemove(TBoxTree& tree, std::int32_t leaf) {
  // Detaching must come first: it reads the leaf's parent, which freeing overwrites with the
  // free-list link.
  TreeDetach(tree, leaf);
  TreeFreeNode(tree, leaf);
}

void TreeAttach(TBoxTree& tree, std::int32_t leaf) {
  if (tree.root == -1) {
    tree.root = leaf;
    tree.nodes[leaf].parent = -1;
    return;
  }
  const TBox leafBox = tree.nodes[leaf].box;
  const std::int32_t sibling = ChooseSibling(tree, leafBox);
  const std::int32_t oldParent = tree.nodes[sibling].parent;
  const std::int32_t newParent = TreeNewNode(tree);  // may move the node array
  TBoxTreeNode& parent = tree.nodes[newParent];
  parent.parent = oldParent;
  parent.payload = nullptr;
  parent.box = Union(leafBox, tree.nodes[sibling].box);
  // The attached leaf has height 0, so the sibling's height alone decides.
  parent.height = tree.nodes[sibling].height + 1;
  ReplaceChild(tree, oldParent, sibling, newParent);
  parent.child1 = sibling;
  parent.child2 = leaf;
  tree.nodes[sibling].parent = newParent;
  tree.nodes[leaf].parent = newParent;
  RefitUpwards(tree, newParent);
}

// The leaf is not freed and keeps its box and payload, so TreeAttach can put it back. Its parent
// is freed, as the sibling takes that place.
void TreeDetach(TBoxTree& tree, std::int32_t leaf) {
  if (leaf == tree.root) {
    tree.root = -1;
    return;
  }
  const std::int32_t p = tree.nodes[leaf].parent;
  const std::int32_t g = tree.nodes[p].parent;
  const std::int32_t s = (tree.nodes[p].child1 == leaf) ? tree.nodes[p].child2 : tree.nodes[p].child1;
  if (g != -1) {
    ReplaceChild(tree, g, p, s);
    tree.nodes[s].parent = g;
    TreeFreeNode(tree, p);
    RefitUpwards(tree, g);
  } else {
    tree.root = s;
    tree.nodes[s].parent = -1;
    TreeFreeNode(tree, p);
  }
}

std::int32_t TreeRebalance(TBoxTree& tree, std::int32_t a) {
  const TBoxTreeNode& A = tree.nodes[a];
  if (IsLeaf(tree, a) || A.height < 2) return a;
  // A difference of one is tolerated; child heights 0 and 2 trigger a rotation.
  const std::int32_t balance = tree.nodes[A.child2].height - tree.nodes[A.child1].height;
  if (balance > 1) return RotateUp(tree, a, true);
  if (balance < -1) return RotateUp(tree, a, false);
  return a;
}

}  // namespace kelp::sweep
