/*
 * Checks the stage that joins neighbouring records, first trapezoids and then the triangles they
 * are split into. The tests share one pattern: a TPreparedState holds the lists and box trees, and
 * the stages run on it in the order PrepareEdges, SweepSlabs, MergeQuads, SplitQuads,
 * MergeTriangleNodes, each working on what the one before left behind. Pair tests build two
 * records by hand and skip the sweep. List tests check that an absorbed record leaves both list
 * and tree. The last tests compare the indexed merge walk and its twin search with exhaustive
 * versions on seeded random input.
 */
#include "tests/triangulation/sweep/SweepTestSupport.hpp"
#include "triangulation/sweep/MergeCandidates.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using namespace kelp::sweep;
using kelp::sweep::testing::At;
using kelp::sweep::testing::TPoint;
using kelp::sweep::testing::TPreparedState;
using kelp::sweep::testing::TTrapezoidView;

struct TrapezoidCounts {
  std::size_t swept;
  std::size_t merged;
};

TrapezoidCounts CountTrapezoids(const TKelpTriangulationPolygons& input, TFillRule rule) {
  TPreparedState s(rule, TTrapezoidMode::MergeThenSplit);
  s.PrepareEdges(input);
  SweepSlabs(s.state);
  // The count has to be taken here, because MergeQuads shortens the same list in place.
  const std::size_t swept = s.Trapezoids().size();
  MergeQuads(s.state);
  return {swept, s.Trapezoids().size()};
}

// The height 2 cuts both shapes, giving 2 + 2 trapezoids. The rectangle's pair joins, while the
// triangle's left side turns at (5,2), so 1 + 2 remain.
TEST(MergeQuads, StackedTrapezoidsOfOneRectangleBecomeOne) {
  // The triangle on the right adds the height 2 that cuts the rectangle.
  const auto counts = CountTrapezoids({{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {{5, 2}, {6, 0}, {6, 4}}}, 0);
  EXPECT_EQ(counts.swept, 4u);
  EXPECT_EQ(counts.merged, 3u) << "the triangle's two halves do not continue straight";
}

// Under rule 1 the band from y = 0 to 1 is cut at x = 1 and x = 2 into three trapezoids, which
// join step by step into one from x = 0 to 3.
TEST(MergeQuads, SideBySideTrapezoidsOfOverlappingRectanglesBecomeOne) {
  const TKelpTriangulationPolygons input{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}};
  const auto counts = CountTrapezoids(input, 1);
  EXPECT_EQ(counts.swept, 3u);
  EXPECT_EQ(counts.merged, 1u);
  TKelpTriangulationTriangles out;
  ASSERT_TRUE(TriangulateSweep(out, 1, 1, input));
  EXPECT_EQ(out.size(), 2u);
  // Mode 0 leaves the three trapezoids apart, so they give 3 * 2 triangles where mode 1 gave 2.
  // The count of 6 also shows that the call replaces the earlier contents of out.
  ASSERT_TRUE(TriangulateSweep(out, 1, 0, input));
  EXPECT_EQ(out.size(), 6u);
}

// The heights 1, 2 and 3 of the triangle cut the rectangle into four trapezoids, so the first one
// must absorb three others. It starts lowest, at y = 0, and therefore heads the list.
TEST(MergeQuads, MergedTrapezoidIsOneTreeLeafWithTheNewBounds) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplit);
  s.PrepareEdges({{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {{5, 2}, {6, 1}, {6, 3}}});
  SweepSlabs(s.state);
  MergeQuads(s.state);
  const TQuad* rectangle = s.state.FirstTrapezoid;
  EXPECT_EQ((TTrapezoidView{At(rectangle->P0), At(rectangle->P1), At(rectangle->P2), At(rectangle->P3)}),
            (TTrapezoidView{{0, 0}, {2, 0}, {2, 4}, {0, 4}}));
  // Leaf boxes are one unit wider than the record on each side: minx is 0 - 1 and maxy is 4 + 1. A
  // box left over from the lowest piece would end at y = 2.
  const TBox& leaf = s.state.TrapezoidTree->nodes[rectangle->proxy].box;
  EXPECT_EQ(leaf.minx, -1);
  EXPECT_EQ(leaf.maxy, 5);
  EXPECT_EQ(s.state.TrapezoidTree->nodes[rectangle->proxy].payload, rectangle);
}

// The trapezoid a is the one that grows and b the one offered to it. The result is read only when
// merges is true, so refused cases leave it empty.
struct TrapezoidPairCase {
  const char* name;
  TTrapezoidView a;
  TTrapezoidView b;
  bool merges;
  TTrapezoidView result;
};

void PrintTo(const TrapezoidPairCase& c, std::ostream* out) { *out << c.name; }

class TrapezoidPair : public ::testing::TestWithParam<TrapezoidPairCase> {};

// Works on two hand-made quads without edges or a sweep, so the geometric decision is tested apart
// from the list and tree upkeep.
TEST_P(TrapezoidPair, MergesOnlyAlongAWholeStraightSide) {
  TPreparedState s;
  auto make = [&](const TTrapezoidView& v) {
    TQuad* q = NewQuad(s.state);
    q->P0 = GetPoint(s.state, v[0].x, v[0].y);
    q->P1 = GetPoint(s.state, v[1].x, v[1].y);
    q->P2 = GetPoint(s.state, v[2].x, v[2].y);
    q->P3 = GetPoint(s.state, v[3].x, v[3].y);
    return q;
  };
  TQuad* a = make(GetParam().a);
  const TQuad* b = make(GetParam().b);
  ASSERT_EQ(TryMergeQuads(*a, *b), GetParam().merges);
  const TTrapezoidView after{At(a->P0), At(a->P1), At(a->P2), At(a->P3)};
  // A refused merge must leave all four corners of a as they were, since the walk goes on to offer
  // the same record further partners.
  EXPECT_EQ(after, GetParam().merges ? GetParam().result : GetParam().a);
}

// Corners run bottom left, bottom right, top right, top left. In "Below" the right side passes
// (1,0), (2,1), (3,2) without a bend, so the shared corners vanish. In the collapsed case the
// union would still be a trapezoid, with bottom 0 to 1 and top -1 to 1, yet it is refused because
// the bottom of a has no length.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapezoidPair,
    ::testing::Values(
        TrapezoidPairCase{"Above", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1}, {2, 1}, {2, 2}, {0, 2}}, true,
                     {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        TrapezoidPairCase{"Below", {{0, 1}, {2, 1}, {3, 2}, {0, 2}}, {{0, 0}, {1, 0}, {2, 1}, {0, 1}}, true,
                     {{0, 0}, {1, 0}, {3, 2}, {0, 2}}},
        TrapezoidPairCase{"Right", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}, true,
                     {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
        TrapezoidPairCase{"Left", {{1, 0}, {3, 0}, {3, 1}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true,
                     {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
        TrapezoidPairCase{"AboveButSideBends", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1}, {2, 1}, {3, 2}, {0, 2}}, false,
                     {}},
        TrapezoidPairCase{"OnlyACornerShared", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false,
                     {}},
        TrapezoidPairCase{"PartOfASideShared", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false,
                     {}},
        TrapezoidPairCase{"CollapsedBottomNeverMergesSideways", {{0, 0}, {0, 0}, {0, 1}, {-1, 1}},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using TriangleView = std::vector<TPoint>;

// Relies on PutTriangle appending a record to the triangle list, which the tests here get by
// choosing the mode that merges triangles. The pointer stays usable until that record is absorbed.
TTriangleNode* MakeTriangle(TTriangulatorState& state, const TriangleView& v) {
  PutTriangle(state, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
  return state.LastTriangle;
}

// Keeps the stored corner order, so the same triangle starting at another corner compares as
// different.
TriangleView View(const TTriangleNode* t) { return {At(t->P0), At(t->P1), At(t->P2)}; }

struct TrianglePairCase {
  const char* name;
  TriangleView a;
  TriangleView b;
  bool fuses;
  TriangleView result;
};

void PrintTo(const TrianglePairCase& c, std::ostream* out) { *out << c.name; }

class TrianglePair : public ::testing::TestWithParam<TrianglePairCase> {};

// As with trapezoids, only a may change, and a refusal must leave it untouched.
TEST_P(TrianglePair, FusesWhenTheUnionIsATriangle) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenMergeTriangles);
  TTriangleNode* a = MakeTriangle(s.state, GetParam().a);
  const TTriangleNode* b = MakeTriangle(s.state, GetParam().b);
  ASSERT_EQ(TryMergeTriangles(*a, *b), GetParam().fuses);
  EXPECT_EQ(View(a), GetParam().fuses ? GetParam().result : GetParam().a);
}

// In the fusing case (1,0) lies straight between (0,0) and (2,0), so the far corner of b takes its
// place in a. The rectangle's halves also share an edge, but their union keeps four corners. The
// zero-area twin is what splitting a trapezoid with a collapsed top yields, and it must not be
// absorbed.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrianglePair,
    ::testing::Values(
        TrianglePairCase{"SharedEdgeWithStraightBase", {{0, 0}, {1, 0}, {1, 1}}, {{1, 0}, {2, 0}, {1, 1}}, true,
                         {{0, 0}, {2, 0}, {1, 1}}},
        TrianglePairCase{"HalvesOfARectangle", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}, false, {}},
        TrianglePairCase{"ZeroAreaTwinOfATrapezoid", {{1, 2}, {2, 0}, {0, 0}}, {{1, 2}, {0, 0}, {1, 2}}, false, {}},
        TrianglePairCase{"OnlyACornerShared", {{0, 0}, {1, 0}, {1, 1}}, {{1, 0}, {2, 0}, {2, 1}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first two triangles fuse and the distant third stays. The tree must shrink from five nodes
// to three, because removing a leaf also removes its parent.
TEST(MergeTriangleNodes, FusedPartnerLeavesListAndTree) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenMergeTriangles);
  MakeTriangle(s.state, {{0, 0}, {1, 0}, {1, 1}});
  MakeTriangle(s.state, {{1, 0}, {2, 0}, {1, 1}});
  MakeTriangle(s.state, {{5, 5}, {6, 5}, {5, 6}});
  MergeTriangleNodes(s.state);
  ASSERT_EQ(s.state.FirstTriangle->next, s.state.LastTriangle);
  EXPECT_EQ(View(s.state.FirstTriangle), (TriangleView{{0, 0}, {2, 0}, {1, 1}}));
  EXPECT_EQ(s.state.TriangleTree->nodeCount, 3);  // two leaves and their parent
  EmitTriangleNodes(s.state);
  EXPECT_EQ(s.state.Emitter.Count(), 2);
}

TEST(MergeTriangleNodes, ChainOfThreeFusesIntoOne) {
  // A fan of three triangles over a straight base line.
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenMergeTriangles);
  MakeTriangle(s.state, {{0, 0}, {1, 0}, {1, 1}});
  MakeTriangle(s.state, {{1, 0}, {2, 0}, {1, 1}});
  // Shares just the corner (1,1) with the first triangle until that one has absorbed the second
  // and reaches (2,0). The walk must therefore try a grown record again before moving on.
  MakeTriangle(s.state, {{2, 0}, {4, 0}, {1, 1}});
  MergeTriangleNodes(s.state);
  ASSERT_EQ(s.state.FirstTriangle, s.state.LastTriangle);
  EXPECT_EQ(View(s.state.FirstTriangle), (TriangleView{{0, 0}, {4, 0}, {1, 1}}));
}

// The merge walk without the corner index: every record the box tree offers
// near A, in the tree's order, until A takes one.
template <class TRecord>
void PlainMergeWalk(TTriangulatorState& state, TRecord* first, TBoxTree& tree, bool (*tryMerge)(TRecord&, const TRecord&),
                    void (*freeRecord)(TTriangulatorState&, TRecord*), void (*updateBounds)(TRecord&)) {
  // The next pointer is read after the merges into A are done, so a successor that was absorbed
  // and freed meanwhile is not visited.
  for (TRecord* A = first; A; A = A->next) {
    // Starts the query afresh after each merge, because the larger A may now fit a record it
    // refused before.
    for (;;) {
      TRecord* absorbed = nullptr;
      // Returning true ends the query at the first taker. The tree is changed only afterwards,
      // never while it is being walked.
      TreeQuery(tree, TBox{A->minx, A->miny, A->maxx, A->maxy}, [&](std::int32_t leaf) {
        auto* B = static_cast<TRecord*>(tree.nodes[leaf].payload);
        // A is in the tree too and its own box matches, so it has to be skipped before trying a
        // merge.
        if (B == A || !tryMerge(*A, *B)) return false;
        absorbed = B;
        return true;
      });
      if (!absorbed) break;
      // The leaf must go before the record is freed, since its index is read from the record.
      TreeRemove(tree, absorbed->proxy);
      freeRecord(state, absorbed);
      // Brings the bounds in line with the new corners first, as both the box below and the next
      // query are built from them.
      updateBounds(*A);
      // The leaf is taken out while its box changes and put back under the same index, so A->proxy
      // remains valid.
      TreeDetach(tree, A->proxy);
      tree.nodes[A->proxy].box = {A->minx - 1, A->miny - 1, A->maxx + 1, A->maxy + 1};
      TreeAttach(tree, A->proxy);
    }
  }
}

// Crossing contours on a small grid, so that many corners and sides line up,
// at a plain scale or far out where the tolerance spans many units.
TKelpTriangulationPolygons CrossingGridContours(std::mt19937& random) {
  const double scale = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 1e15 : 1;
  std::uniform_int_distribution<int> grid(0, 8), size(3, 12), contours(1, 3);
  TKelpTriangulationPolygons input(contours(random));
  for (auto& contour : input) {
    contour.resize(size(random));
    // At the large scale x gets a further 0 to 800 units, so that points meant for one grid column
    // lie close together without being equal.
    for (auto& p : contour) p = {grid(random) * scale + (scale > 1 ? grid(random) * 100.0 : 0), grid(random) * scale};
  }
  return input;
}

// Compares bit patterns rather than values, so list order, corner order and even the sign of a
// zero must agree. A trapezoid adds eight words, a triangle below adds six.
std::vector<std::uint64_t> TrapezoidBits(const TTriangulatorState& state) {
  std::vector<std::uint64_t> bits;
  for (const TQuad* q = state.FirstTrapezoid; q; q = q->next)
    for (const TStorePoint* p : {q->P0, q->P1, q->P2, q->P3})
      for (double v : {p->x, p->y}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

std::vector<std::uint64_t> TriangleBits(const TTriangulatorState& state) {
  std::vector<std::uint64_t> bits;
  for (const TTriangleNode* t = state.FirstTriangle; t; t = t->next)
    for (const TStorePoint* p : {t->P0, t->P1, t->P2})
      for (double v : {p->x, p->y}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

struct MergedRecords {
  std::vector<std::uint64_t> trapezoids, triangles;
};

// Merges with the plain walk, or with the merge walk giving up on the box
// query after `limit` refusals.
MergedRecords MergeBoth(const TKelpTriangulationPolygons& input, TFillRule rule, bool plain, std::size_t limit) {
  TPreparedState s(rule, TTrapezoidMode::MergeThenSplitThenMergeTriangles);
  s.PrepareEdges(input);
  SweepSlabs(s.state);
  if (plain)
    PlainMergeWalk<TQuad>(s.state, s.state.FirstTrapezoid, *s.state.TrapezoidTree, TryMergeQuads, FreeQuad, UpdateQuadBounds);
  else
    MergeQuads(s.state, limit);
  // The trapezoids are recorded before SplitQuads turns them into triangles, so a difference can
  // be pinned to the first or the second merge.
  MergedRecords merged{TrapezoidBits(s.state), {}};
  SplitQuads(s.state);
  if (plain)
    PlainMergeWalk<TTriangleNode>(s.state, s.state.FirstTriangle, *s.state.TriangleTree, TryMergeTriangles,
                                  FreeTriangleNode, UpdateTriangleBounds);
  else
    MergeTriangleNodes(s.state, limit);
  merged.triangles = TriangleBits(s.state);
  return merged;
}

TEST(MergeWalk, RecordsSharingTwoCornersInTreeOrderMergeAsThePlainQueryDoes) {
  std::size_t merges = 0;
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    // A fresh generator for each seed lets the seed in a failure message reproduce that input
    // alone.
    std::mt19937 random(seed);
    const TKelpTriangulationPolygons input = CrossingGridContours(random);
    const TFillRule rule = static_cast<TFillRule>(seed % 4);
    const MergedRecords plain = MergeBoth(input, rule, true, 0);
    // Small limits push the walk off the box query early and 32 keeps it there longer; the result
    // must not depend on where the change happens.
    for (std::size_t limit : {0, 1, 3, 32}) {
      const MergedRecords indexed = MergeBoth(input, rule, false, limit);
      ASSERT_EQ(indexed.trapezoids, plain.trapezoids) << "seed " << seed << ", limit " << limit;
      ASSERT_EQ(indexed.triangles, plain.triangles) << "seed " << seed << ", limit " << limit;
    }
    TPreparedState unmerged(rule, TTrapezoidMode::MergeThenSplitThenMergeTriangles);
    unmerged.PrepareEdges(input);
    SweepSlabs(unmerged.state);
    // Counts words, not trapezoids: each absorbed trapezoid adds 8, so passing 1000 takes at least
    // 126 of them. Merging only removes records, so the unsigned difference cannot wrap.
    merges += TrapezoidBits(unmerged.state).size() - plain.trapezoids.size();
  }
  EXPECT_GT(merges, 1000u) << "the inputs must give the walk something to merge";
}

TEST(MergeWalk, TwinsAreExactlyThePointsSamePointTakesForEqual) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (std::uint32_t seed = 0; seed < 50; ++seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> base(-3, 3), nudge(-6, 6), rare(0, 40);
    const double scale = seed % 2 ? 1e15 : 1;
    auto coordinate = [&] {
      if (rare(random) == 0) return rare(random) % 2 ? nan : inf;
      const double b = base(random) * scale;
      // Moves the value by up to six steps of 3e-13, relative to its size once that exceeds 1, so
      // that pairs fall on both sides of the tolerance.
      return b + nudge(random) * 3e-13 * std::max(1.0, std::fabs(b));
    };
    TPreparedState s;
    std::vector<const TStorePoint*> points;
    for (int k = 0; k < 200; ++k) points.push_back(GetPoint(s.state, coordinate(), coordinate()));
    // Drops repeated pointers, so that j != i below means another store point and not the same one
    // again.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto twins = FindTwins(points);
    std::size_t pairs = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
      std::vector<std::uint32_t> expected;
      for (std::uint32_t j = 0; j < points.size(); ++j)
        if (j != i && SamePoint(*points[i], *points[j])) expected.push_back(j);
      // The expected indices are gathered in ascending order, whereas the order within a twin list
      // is not part of what is tested.
      std::sort(twins[i].begin(), twins[i].end());
      EXPECT_EQ(twins[i], expected) << "seed " << seed << ", point " << i;
      pairs += expected.size();
    }
    EXPECT_GT(pairs, 0u);
  }
}

}  // namespace
