/*
 * Exercises the box tree that the sweep uses to find overlapping boxes, first on small hand-made
 * trees and then with a long random run. Boxes go in through TreeAdd, which hands back a leaf
 * index, and that index stays the leaf's handle until TreeRemove. CheckStructure reads the node
 * array directly to verify links, heights, unions and the free list, while QueryAll looks at the
 * tree only through its queries. The random test uses both against a map of the expected leaves.
 */
#include "triangulation/sweep/BoxTree.hpp"
#include "triangulation/sweep/SweepNumeric.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using kelp::sweep::TBox;
using kelp::sweep::TBoxTree;
using namespace kelp::sweep;

// The 1 added keeps id 0 from becoming a null pointer, which CheckStructure expects on internal
// nodes only.
void* PayloadOf(int id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id + 1)); }

std::set<std::int32_t> QueryAll(TBoxTree& tree, const TBox& box) {
  std::set<std::int32_t> found;
  // Returning false lets the query go on to further leaves; true would end it.
  TreeQuery(tree, box, [&](std::int32_t leaf) {
    found.insert(leaf);
    return false;
  });
  return found;
}

// Exact comparison is right here, since a union only picks among existing coordinates and rounds
// nothing.
bool SameBox(const TBox& a, const TBox& b) {
  return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

// Walks the hierarchy from the root and checks every structural invariant;
// returns the leaves reached.
std::set<std::int32_t> CheckStructure(const TBoxTree& tree) {
  std::set<std::int32_t> leaves;
  if (tree.root == -1) {
    EXPECT_EQ(tree.nodeCount, 0);
    return leaves;
  }
  EXPECT_EQ(tree.nodes[tree.root].parent, -1);
  std::int32_t reached = 0;
  std::vector<std::int32_t> pending{tree.root};
  while (!pending.empty()) {
    const std::int32_t i = pending.back();
    pending.pop_back();
    ++reached;
    const TBoxTreeNode& node = tree.nodes[i];
    // A missing first child marks a leaf, so the second must be missing too and the height 0.
    if (node.child1 == -1) {
      EXPECT_EQ(node.child2, -1) << "leaf " << i;
      EXPECT_EQ(node.height, 0) << "leaf " << i;
      leaves.insert(i);
      continue;
    }
    const TBoxTreeNode& c1 = tree.nodes[node.child1];
    const TBoxTreeNode& c2 = tree.nodes[node.child2];
    EXPECT_EQ(c1.parent, i);
    EXPECT_EQ(c2.parent, i);
    EXPECT_EQ(node.payload, nullptr);
    EXPECT_EQ(node.height, 1 + std::max(c1.height, c2.height)) << "node " << i;
    EXPECT_TRUE(SameBox(node.box, Union(c1.box, c2.box))) << "node " << i;
    pending.push_back(node.child1);
    pending.push_back(node.child2);
  }
  // A node linked in twice or dropped from the hierarchy would make these counts differ.
  EXPECT_EQ(reached, tree.nodeCount);
  std::int32_t freeNodes = 0;
  // Free nodes are chained through their parent field and carry height -1.
  for (std::int32_t i = tree.freeHead; i != -1; i = tree.nodes[i].parent) {
    EXPECT_EQ(tree.nodes[i].height, -1);
    ++freeNodes;
  }
  // Each slot of the array is either in the tree or on the free list, so none leaks.
  EXPECT_EQ(freeNodes + tree.nodeCount, static_cast<std::int32_t>(tree.nodes.size()));
  return leaves;
}

TEST(BoxTree, SingleLeafIsTheRootAndRemovingItEmptiesTheTree) {
  TBoxTree tree;
  const std::int32_t leaf = TreeAdd(tree, {0, 0, 1, 1}, PayloadOf(0));
  EXPECT_EQ(tree.root, leaf);
  // The stored box is the given one grown by LeafMargin on its sides.
  EXPECT_EQ(tree.nodes[leaf].box.minx, -LeafMargin);
  EXPECT_EQ(tree.nodes[leaf].box.maxy, 1 + LeafMargin);
  TreeRemove(tree, leaf);
  EXPECT_EQ(tree.root, -1);
  EXPECT_EQ(tree.nodeCount, 0);
  EXPECT_EQ(tree.freeHead, leaf);
  EXPECT_EQ(tree.nodes[leaf].height, -1);
}

TEST(BoxTree, GrowingPastSixteenNodesDoublesCapacityAndKeepsIndices) {
  TBoxTree tree;
  ASSERT_EQ(tree.nodes.size(), 16u);
  std::vector<std::int32_t> leaves;
  for (int k = 0; k < 9; ++k) leaves.push_back(TreeAdd(tree, {k * 2.0, 0, k * 2.0 + 1, 1}, PayloadOf(k)));
  // The seventeenth node no longer fits into 16 slots, so the array doubles once, to 32.
  EXPECT_EQ(tree.nodeCount, 17);  // 9 leaves and 8 internal nodes
  EXPECT_EQ(tree.nodes.size(), 32u);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(tree.nodes[leaves[k]].payload, PayloadOf(k));
    EXPECT_EQ(tree.nodes[leaves[k]].box.minx, k * 2.0 - LeafMargin);
  }
  CheckStructure(tree);
}

TEST(BoxTree, QueriesReportTouchingBoxesButNotSeparateOnes) {
  TBoxTree tree;
  const std::int32_t left = TreeAdd(tree, {0, 0, 1, 1}, PayloadOf(0));
  const std::int32_t far = TreeAdd(tree, {5, 5, 6, 6}, PayloadOf(1));
  // Its left side equals the stored right side of the first leaf exactly, so sharing just an edge
  // counts as overlap.
  const TBox touching{1 + LeafMargin, 0, 2, 1};
  EXPECT_EQ(QueryAll(tree, touching), std::set<std::int32_t>{left});
  EXPECT_EQ(QueryAll(tree, {3, 3, 4, 4}), std::set<std::int32_t>{});
  EXPECT_EQ(QueryAll(tree, {0, 0, 6, 6}), (std::set<std::int32_t>{left, far}));
  // Comparisons with NaN are false, and such a box must match nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(QueryAll(tree, {nan, 0, 6, 6}).empty());
}

TEST(BoxTree, VisitorEndsTheQuery) {
  TBoxTree tree;
  for (int k = 0; k < 5; ++k) TreeAdd(tree, {0, 0, 1, 1}, PayloadOf(k));
  int visits = 0;
  // All five boxes overlap the query, so only the visitor's true on its second call can stop the
  // count at 2.
  TreeQuery(tree, {0, 0, 1, 1}, [&](std::int32_t) { return ++visits == 2; });
  EXPECT_EQ(visits, 2);
}

// Random adds, removes and box moves (detach, rewrite, attach) against a
// plain map of what the tree should hold.
TEST(BoxTree, RandomOperationsKeepUnionsHeightsAndIndices) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<double> coordinate(-100, 100);
  std::uniform_real_distribution<double> extent(0, 10);
  auto randomBox = [&] {
    const double x = coordinate(random), y = coordinate(random);
    return TBox{x, y, x + extent(random), y + extent(random)};
  };
  TBoxTree tree;
  std::map<std::int32_t, std::pair<void*, TBox>> expected;  // leaf -> payload, box as stored
  int nextId = 0;
  for (int step = 0; step < 3000; ++step) {
    // Of ten actions, 0 to 4 add, 5 to 7 remove and 8 to 9 move, so the tree tends to grow.
    const int action = static_cast<int>(random() % 10);
    if (expected.empty() || action < 5) {
      const TBox box = randomBox();
      void* payload = PayloadOf(nextId++);
      const std::int32_t leaf = TreeAdd(tree, box, payload);
      // An index may come back after its removal, but never while its leaf is still live.
      ASSERT_EQ(expected.count(leaf), 0u) << "index handed out twice";
      // The box is read back from the node because TreeAdd stores it with the margin.
      expected[leaf] = {payload, tree.nodes[leaf].box};
      continue;
    }
    auto it = std::next(expected.begin(), static_cast<long>(random() % expected.size()));
    if (action < 8) {
      TreeRemove(tree, it->first);
      expected.erase(it);
    } else {
      TreeDetach(tree, it->first);
      const TBox box = randomBox();
      // Written while the leaf is detached, so no ancestor's union goes stale; this box gets no
      // margin, and the map records it as it is.
      tree.nodes[it->first].box = box;
      TreeAttach(tree, it->first);
      it->second.second = box;
    }
    if (step % 100 == 0) {
      const auto leaves = CheckStructure(tree);
      ASSERT_EQ(leaves.size(), expected.size());
    }
  }
  const auto leaves = CheckStructure(tree);
  ASSERT_EQ(leaves.size(), expected.size());
  for (const auto& [leaf, entry] : expected) {
    ASSERT_TRUE(leaves.count(leaf));
    EXPECT_EQ(tree.nodes[leaf].payload, entry.first);
    EXPECT_TRUE(SameBox(tree.nodes[leaf].box, entry.second));
    EXPECT_TRUE(QueryAll(tree, entry.second).count(leaf)) << "leaf " << leaf << " not found by its own box";
  }
}

}  // namespace
