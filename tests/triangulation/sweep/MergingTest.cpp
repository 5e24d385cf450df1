#include "tests/triangulation/sweep/SweepTestSupport.hpp"

namespace {

using namespace kelp::sweep;
using kelp::sweep::testing::At;
using kelp::sweep::testing::TPoint;
using kelp::sweep::testing::TPreparedState;
using kelp::sweep::testing::TQuadView;

struct QuadCounts {
  std::size_t swept;
  std::size_t merged;
};

QuadCounts CountQuads(const TKelpTriangulationPolygons& input, TFillRule rule) {
  TPreparedState s(rule, TTrapezoidMode::MergeThenSplit);
  s.PrepareEdges(input);
  SweepSlabs(s.state);
  const std::size_t swept = s.Quads().size();
  MergeQuads(s.state);
  return {swept, s.Quads().size()};
}

TEST(MergeQuads, StackedTrapezoidsOfOneRectangleBecomeOne) {
  // The triangle on the right adds the height 2 that cuts the rectangle.
  const auto counts = CountQuads({{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {{5, 2}, {6, 0}, {6, 4}}}, 0);
  EXPECT_EQ(counts.swept, 4u);
  EXPECT_EQ(counts.merged, 3u) << "the triangle's two halves do not continue straight";
}

TEST(MergeQuads, SideBySideTrapezoidsOfOverlappingRectanglesBecomeOne) {
  const TKelpTriangulationPolygons input{{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}};
  const auto counts = CountQuads(input, 1);
  EXPECT_EQ(counts.swept, 3u);
  EXPECT_EQ(counts.merged, 1u);
  TKelpTriangulationTriangles out;
  ASSERT_TRUE(TriangulateSweep(out, 1, 1, input));
  EXPECT_EQ(out.size(), 2u);
  ASSERT_TRUE(TriangulateSweep(out, 1, 0, input));
  EXPECT_EQ(out.size(), 6u);
}

TEST(MergeQuads, MergedTrapezoidIsOneTreeLeafWithTheNewBounds) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplit);
  s.PrepareEdges({{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {{5, 2}, {6, 1}, {6, 3}}});
  SweepSlabs(s.state);
  MergeQuads(s.state);
  const TQuad* rectangle = s.state.FirstQuad;
  EXPECT_EQ((TQuadView{At(rectangle->P0), At(rectangle->P1), At(rectangle->P2), At(rectangle->P3)}),
            (TQuadView{{0, 0}, {2, 0}, {2, 4}, {0, 4}}));
  const TBox& leaf = s.state.QuadTree->nodes[rectangle->proxy].box;
  EXPECT_EQ(leaf.minx, -1);
  EXPECT_EQ(leaf.maxy, 5);
  EXPECT_EQ(s.state.QuadTree->nodes[rectangle->proxy].payload, rectangle);
}

struct QuadPairCase {
  const char* name;
  TQuadView a;
  TQuadView b;
  bool merges;
  TQuadView result;
};

void PrintTo(const QuadPairCase& c, std::ostream* out) { *out << c.name; }

class QuadPair : public ::testing::TestWithParam<QuadPairCase> {};

TEST_P(QuadPair, MergesOnlyAlongAWholeStraightSide) {
  TPreparedState s;
  auto make = [&](const TQuadView& v) {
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
  const TQuadView after{At(a->P0), At(a->P1), At(a->P2), At(a->P3)};
  EXPECT_EQ(after, GetParam().merges ? GetParam().result : GetParam().a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadPair,
    ::testing::Values(
        QuadPairCase{"Above", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1}, {2, 1}, {2, 2}, {0, 2}}, true,
                     {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        QuadPairCase{"Below", {{0, 1}, {2, 1}, {3, 2}, {0, 2}}, {{0, 0}, {1, 0}, {2, 1}, {0, 1}}, true,
                     {{0, 0}, {1, 0}, {3, 2}, {0, 2}}},
        QuadPairCase{"Right", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {3, 0}, {3, 1}, {1, 1}}, true,
                     {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
        QuadPairCase{"Left", {{1, 0}, {3, 0}, {3, 1}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true,
                     {{0, 0}, {3, 0}, {3, 1}, {0, 1}}},
        QuadPairCase{"AboveButSideBends", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{0, 1}, {2, 1}, {3, 2}, {0, 2}}, false,
                     {}},
        QuadPairCase{"OnlyACornerShared", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false,
                     {}},
        QuadPairCase{"PartOfASideShared", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false,
                     {}},
        QuadPairCase{"CollapsedBottomNeverMergesSideways", {{0, 0}, {0, 0}, {0, 1}, {-1, 1}},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using TriangleView = std::vector<TPoint>;

TTriangleNode* MakeTriangle(TTriangulatorState& state, const TriangleView& v) {
  PutTriangle(state, v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
  return state.LastTriangle;
}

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

TEST_P(TrianglePair, FusesWhenTheUnionIsATriangle) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenFuse);
  TTriangleNode* a = MakeTriangle(s.state, GetParam().a);
  const TTriangleNode* b = MakeTriangle(s.state, GetParam().b);
  ASSERT_EQ(TryMergeTriangles(*a, *b), GetParam().fuses);
  EXPECT_EQ(View(a), GetParam().fuses ? GetParam().result : GetParam().a);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrianglePair,
    ::testing::Values(
        TrianglePairCase{"SharedEdgeWithStraightBase", {{0, 0}, {1, 0}, {1, 1}}, {{1, 0}, {2, 0}, {1, 1}}, true,
                         {{0, 0}, {2, 0}, {1, 1}}},
        TrianglePairCase{"HalvesOfARectangle", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}, false, {}},
        TrianglePairCase{"ZeroAreaTwinOfATrapezoid", {{1, 2}, {2, 0}, {0, 0}}, {{1, 2}, {0, 0}, {1, 2}}, false, {}},
        TrianglePairCase{"OnlyACornerShared", {{0, 0}, {1, 0}, {1, 1}}, {{1, 0}, {2, 0}, {2, 1}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergeTriangleNodes, FusedPartnerLeavesListAndTree) {
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenFuse);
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
  TPreparedState s(0, TTrapezoidMode::MergeThenSplitThenFuse);
  MakeTriangle(s.state, {{0, 0}, {1, 0}, {1, 1}});
  MakeTriangle(s.state, {{1, 0}, {2, 0}, {1, 1}});
  MakeTriangle(s.state, {{2, 0}, {4, 0}, {1, 1}});
  MergeTriangleNodes(s.state);
  ASSERT_EQ(s.state.FirstTriangle, s.state.LastTriangle);
  EXPECT_EQ(View(s.state.FirstTriangle), (TriangleView{{0, 0}, {4, 0}, {1, 1}}));
}

}  // namespace
