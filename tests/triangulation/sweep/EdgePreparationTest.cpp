#include "tests/triangulation/sweep/SweepTestSupport.hpp"
#include "triangulation/sweep/EdgeSequence.hpp"
#include "triangulation/sweep/KeyClusterSort.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

using namespace kelp::sweep;
using kelp::sweep::testing::At;
using kelp::sweep::testing::TEdgeView;
using kelp::sweep::testing::TPoint;
using kelp::sweep::testing::TPreparedState;

std::size_t EdgeCount(const TTriangulatorState& state) {
  std::size_t n = 0;
  for (const TSweepEdge* e = state.FirstEdge; e; e = e->next) ++n;
  return n;
}

TEST(PointStore, SharesExactlyEqualCoordinatesOnly) {
  TPreparedState s;
  TStorePoint* a = GetPoint(s.state, 1.5, -2);
  EXPECT_EQ(GetPoint(s.state, 1.5, -2), a);
  EXPECT_NE(GetPoint(s.state, 1.5 + 1e-13, -2), a);
  EXPECT_EQ(GetPoint(s.state, 0.0, 0.0), GetPoint(s.state, -0.0, 0.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GetPoint(s.state, nan, 1), GetPoint(s.state, nan, 1));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(GetPoint(s.state, inf, -inf), GetPoint(s.state, inf, -inf));
}

// Sub-unit and huge coordinates share few hash values; the store must still
// find each of many such points again as it grows.
TEST(PointStore, FindsEveryPointAgainAsItGrows) {
  TPreparedState s;
  std::vector<std::pair<double, double>> coordinates;
  for (int k = 0; k < 3000; ++k) {
    coordinates.push_back({k * 1e-3, 0.3});
    coordinates.push_back({1e300 * (k + 1), -1e19});
    coordinates.push_back({-0.0, k * 0.25});
  }
  std::vector<TStorePoint*> points;
  for (const auto& [x, y] : coordinates) points.push_back(GetPoint(s.state, x, y));
  EXPECT_EQ(std::set<TStorePoint*>(points.begin(), points.end()).size(), points.size());
  for (std::size_t k = 0; k < coordinates.size(); ++k) {
    const auto [x, y] = coordinates[k];
    ASSERT_EQ(GetPoint(s.state, x == 0 ? 0.0 : x, y), points[k]) << "point " << k;
  }
}

TEST(BuildEdges, ContoursOfSeveralShapesShareTheirCommonVertices) {
  TPreparedState s;
  BuildEdges(s.state, {{{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {2, 1}, {2, 2}}, {{1 + 1e-13, 1}, {3, 0}, {3, 3}}});
  const TSweepEdge* e = s.state.FirstEdge;
  // Contour 1: closing edge first (1,1)->(0,0), then (0,0)->(1,0), (1,0)->(1,1).
  const TStorePoint* firstCorner = e->from;
  for (int k = 0; k < 3; ++k) e = e->next;
  EXPECT_EQ(e->to, firstCorner) << "contour 2's closing edge ends at the shared (1,1)";
  for (int k = 0; k < 3; ++k) e = e->next;
  EXPECT_NE(e->to, firstCorner) << "a vertex 1e-13 away is a point of its own";
  EXPECT_EQ(EdgeCount(s.state), 9u);
}

TEST(BuildEdges, ClosingEdgeComesFirstAndRepeatedPointsAreDropped) {
  const std::vector<TEdgeView> expected{{{0, 2}, {0, 0}}, {{0, 0}, {2, 0}}, {{2, 0}, {0, 2}}};
  const TKelpTriangulationPolygons variants[] = {
      {{{0, 0}, {2, 0}, {0, 2}}},
      {{{0, 0}, {2, 0}, {2, 0}, {0, 2}}},
      {{{0, 0}, {2, 0}, {0, 2}, {1e-14, 2}}},
  };
  for (const auto& input : variants) {
    TPreparedState s;
    BuildEdges(s.state, input);
    EXPECT_EQ(s.Edges(), expected);
  }
  TPreparedState repeated;  // the last point repeats the first: same three edges, started elsewhere
  BuildEdges(repeated.state, {{{0, 0}, {2, 0}, {0, 2}, {0, 0}}});
  EXPECT_EQ(repeated.Edges(), (std::vector<TEdgeView>{{{0, 0}, {2, 0}}, {{2, 0}, {0, 2}}, {{0, 2}, {0, 0}}}));
}

TEST(BuildEdges, ContoursCollapsingBelowThreePointsContributeNothing) {
  TPreparedState s;
  BuildEdges(s.state, {{{0, 0}, {1, 1}, {1, 1}, {0, 0}}, {{5, 5}, {5, 5}, {5, 5}}});
  EXPECT_EQ(s.state.FirstEdge, nullptr);
}

TEST(EdgePreparation, CrossingEdgesAreSplitIntoFourAtOneNewPoint) {
  TPreparedState s;
  s.PrepareEdges({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}});  // bow-tie
  const auto& heights = s.state.Scanlines.Heights();
  EXPECT_TRUE(std::binary_search(heights.begin(), heights.end(), 1.0));
  std::vector<const TSweepEdge*> atCentre;
  const TStorePoint* centre = nullptr;
  for (const TSweepEdge* e = s.state.FirstEdge; e; e = e->next) {
    for (const TStorePoint* p : {e->from, e->to}) {
      if (p->x == 1 && p->y == 1) {
        if (!centre) centre = p;
        EXPECT_EQ(p, centre) << "one shared store point";
        atCentre.push_back(e);
      }
    }
  }
  EXPECT_EQ(atCentre.size(), 4u);
  EXPECT_EQ(EdgeCount(s.state), 8u) << "four diagonal pieces, and the two sides cut at the crossing height";
}

TEST(EdgePreparation, EdgesMeetingAtEndPointsOrParallelAreNotSplitAtIntersections) {
  TPreparedState s;
  // A square, a triangle whose vertex lies on the square's right side, and a
  // copy of the square's bottom running the other way.
  BuildEdges(s.state, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{4, 2}, {6, 1}, {6, 3}}, {{4, 0}, {0, 0}, {2, -1}}});
  SortEdges(s.state);
  const std::size_t before = EdgeCount(s.state);
  SplitAtIntersections(s.state);
  EXPECT_EQ(EdgeCount(s.state), before);
}

TEST(EdgePreparation, AnEdgeThroughAnotherContoursVertexIsSplitAtItsHeight) {
  // The triangle's vertex (6,2) lies inside the quadrilateral's side (4,0)->(8,4).
  const TKelpTriangulationPolygons input{{{0, 0}, {4, 0}, {8, 4}, {0, 4}}, {{6, 2}, {9, 1}, {9, 3}}};
  TPreparedState s;
  BuildEdges(s.state, input);
  SortEdges(s.state);
  SplitAtIntersections(s.state);
  EXPECT_EQ(EdgeCount(s.state), 7u) << "an end point on another edge is no crossing";
  SplitAtScanlines(s.state);
  std::vector<TEdgeView> side;
  for (const TEdgeView& e : s.Edges())
    if (e.from.x >= 4 && e.from.x <= 8 && e.to.x >= 4 && e.to.x <= 8 && e.to.x - e.from.x == e.to.y - e.from.y &&
        e.from.y != e.to.y)
      side.push_back(e);
  const std::vector<TEdgeView> expected{{{4, 0}, {5, 1}}, {{5, 1}, {6, 2}}, {{6, 2}, {7, 3}}, {{7, 3}, {8, 4}}};
  EXPECT_EQ(side, expected);
  int touchingVertex = 0;
  const TStorePoint* vertex = GetPoint(s.state, 6, 2);
  for (const TSweepEdge* e = s.state.FirstEdge; e; e = e->next) touchingVertex += (e->from == vertex) + (e->to == vertex);
  EXPECT_EQ(touchingVertex, 4) << "two pieces of the side and two triangle edges share the vertex";
}

TEST(EdgePreparation, HorizontalEdgesAreNeverSplitAndOthersSpanOneBand) {
  TPreparedState s;
  s.PrepareEdges({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{6, 1}, {8, 3}, {5, 3.5}}, {{-3, 2}, {-1, 0.5}, {-1, 2}}});
  std::vector<TEdgeView> horizontal;
  for (const TSweepEdge* e = s.state.FirstEdge; e; e = e->next) {
    if (e->from->y == e->to->y) {
      horizontal.push_back({At(e->from), At(e->to)});
      continue;
    }
    const auto& heights = s.state.Scanlines.Heights();
    auto lower = std::find(heights.begin(), heights.end(), e->ymin);
    ASSERT_NE(lower, heights.end());
    ASSERT_NE(std::next(lower), heights.end());
    EXPECT_EQ(*std::next(lower), e->ymax) << "edge from " << e->ymin << " to " << e->ymax << " spans several bands";
  }
  EXPECT_EQ(horizontal, (std::vector<TEdgeView>{{{0, 0}, {4, 0}}, {{-1, 2}, {-3, 2}}, {{4, 4}, {0, 4}}}));
}

TEST(EdgePreparation, EdgeListIsSortedByLowerHeightThenLeftToRight) {
  TPreparedState s;
  s.PrepareEdges({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {2, 6}}, {{-2, 3}, {5, -1}, {6, 5}}});
  const TSweepEdge* previous = nullptr;
  for (const TSweepEdge* e = s.state.FirstEdge; e; previous = e, e = e->next) {
    if (!previous) continue;
    EXPECT_LE(CompareEdges(*previous, *e), 0) << TEdgeView{At(previous->from), At(previous->to)} << " before "
                                              << TEdgeView{At(e->from), At(e->to)};
    EXPECT_LE(previous->ymin, e->ymin);
  }
}

TEST(EdgePreparation, SplitPiecesKeepTheDirectionOfTheirEdge) {
  TPreparedState s;
  // Bow-tie: its diagonals run upwards, its vertical sides downwards; the
  // small triangle adds the heights 0.5 and 1.5.
  s.PrepareEdges({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {{5, 0.5}, {6, 0.5}, {6, 1.5}}});
  int pieces = 0;
  for (const TEdgeView& e : s.Edges()) {
    if (e.from.x > 2 || e.to.x > 2) continue;
    ++pieces;
    const bool vertical = e.from.x == e.to.x;
    EXPECT_EQ(e.to.y > e.from.y, !vertical) << e;
  }
  EXPECT_EQ(pieces, 16);  // each of the four sides in four bands
}

// How FillScrambledEdges moves keys off their heights and columns.
struct TScramble {
  bool nonFinite = true;  // some NaN and infinite coordinates
  std::vector<double> nudges = {0, 0, 0, 1e-13, -1e-13, 6e-13, -6e-13, 1.5e-12, -1.5e-12, 1e-9};
};

// Edges whose keys sit on a few heights and columns, each nudged by less or
// more than the comparison's tolerance (so that the order is not transitive),
// with some NaN and infinite keys, in sorted runs that are then cut apart and
// shuffled, as split passes leave the list.
void FillScrambledEdges(TTriangulatorState& state, std::mt19937& random, const TScramble& scramble = {}) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::uniform_int_distribution<int> level(0, 12), rare(0, 60);
  std::uniform_int_distribution<std::size_t> nudge(0, scramble.nudges.size() - 1);
  auto coordinate = [&](double scale) {
    switch (scramble.nonFinite ? rare(random) : 60) {
      case 0: return nan;
      case 1: return inf;
      case 2: return -inf;
      default: break;
    }
    const double base = (level(random) - 6) * scale;
    return base + scramble.nudges[nudge(random)] * std::max(1.0, std::fabs(base));
  };
  const double scale = std::uniform_int_distribution<int>(0, 1)(random) ? 1.0 : 1e15;
  const int count = std::uniform_int_distribution<int>(2, 400)(random);
  for (int k = 0; k < count; ++k) {
    TStorePoint* a = GetPoint(state, coordinate(scale), coordinate(scale));
    TStorePoint* b = GetPoint(state, coordinate(scale), coordinate(scale));
    NewEdge(state, a, b, true);
  }
  SortEdges(state);
  // Cut the sorted list into runs and put them back in a shuffled order.
  std::vector<TSweepEdge*> runStarts;
  for (TSweepEdge* e = state.FirstEdge; e; e = e->next)
    if (runStarts.empty() || rare(random) < 4) runStarts.push_back(e);
  std::shuffle(runStarts.begin(), runStarts.end(), random);
  std::vector<TSweepEdge*> order;
  for (TSweepEdge* start : runStarts) {
    order.push_back(start);
    for (TSweepEdge* e = start->next; e && std::find(runStarts.begin(), runStarts.end(), e) == runStarts.end(); e = e->next)
      order.push_back(e);
  }
  state.FirstEdge = state.LastEdge = nullptr;
  for (TSweepEdge* e : order) {
    e->prev = e->next = nullptr;
    AppendEdge(state, e);
  }
}

// The list as the bits of its coordinates, so that NaN compares equal.
std::vector<std::uint64_t> EdgeBits(const TTriangulatorState& state) {
  std::vector<std::uint64_t> bits;
  for (const TSweepEdge* e = state.FirstEdge; e; e = e->next)
    for (double v : {e->from->x, e->from->y, e->to->x, e->to->y}) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

TEST(ResortEdges, JumpingOverEdgesThatCompareGreaterGivesThePlainInsertionPass) {
  const std::size_t plain = std::numeric_limits<std::size_t>::max();
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    std::vector<std::vector<std::uint64_t>> results;
    for (const TResortWalk walk : {TResortWalk{plain, 0}, {0, 0}, {7, 3}, {150, 0}, {0, 32}}) {
      std::mt19937 random(seed);
      TPreparedState s;
      FillScrambledEdges(s.state, random);
      ResortEdges(s.state, walk);
      results.push_back(EdgeBits(s.state));
      // The list must also be whole in both directions.
      std::size_t backwards = 0;
      for (const TSweepEdge* e = s.state.LastEdge; e; e = e->prev) ++backwards;
      EXPECT_EQ(4 * backwards, results.back().size());
    }
    for (std::size_t k = 1; k < results.size(); ++k)
      ASSERT_EQ(results[k], results[0]) << "seed " << seed << ", variant " << k;
  }
}

// After a pass, edges are cut and pieces put next to them, as a split pass
// does; a pass comparing only changed neighbours must then give what a full
// pass gives, whether it walks the list or takes the changed edges from a
// heap by their numbers (walking back one step at a time, or through the
// position tree from the first step).
TEST(ResortEdges, ComparingOnlyChangedNeighboursGivesTheFullPass) {
  const std::size_t plain = std::numeric_limits<std::size_t>::max();
  enum class TPass { Full, OnlyChanged, ChangedHeap, ChangedHeapThroughTree };
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    std::vector<std::vector<std::uint64_t>> results;
    for (const TPass variant : {TPass::Full, TPass::OnlyChanged, TPass::ChangedHeap, TPass::ChangedHeapThroughTree}) {
      std::mt19937 random(seed);
      TPreparedState s;
      FillScrambledEdges(s.state, random);
      ResortEdges(s.state, {plain, 0});
      TEdgeOrder order(s.state);
      std::vector<TSweepEdge*> edges, changed;
      for (TSweepEdge* e = s.state.FirstEdge; e; e = e->next) edges.push_back(e);
      std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
      std::uniform_int_distribution<int> coordinate(-6, 6), cuts(1, 12);
      for (int cut = cuts(random); cut > 0; --cut) {
        TSweepEdge* p = edges[pick(random)];
        TStorePoint* P = GetPoint(s.state, coordinate(random), coordinate(random));
        TSweepEdge* rest = NewEdge(s.state, P, p->to, false);
        p->to = P;
        UpdateEdgeBounds(*p);
        InsertEdgeNear(s.state, p, rest);
        changed.insert(changed.end(), {rest, p});
      }
      switch (variant) {
        case TPass::Full: ResortEdges(s.state, {plain, 0}); break;
        case TPass::OnlyChanged: ResortEdges(s.state, {9, 2}, true); break;
        case TPass::ChangedHeap: ResortChanged(s.state, changed, {plain, 0}); break;
        case TPass::ChangedHeapThroughTree: ResortChanged(s.state, changed, {0, 0}); break;
      }
      results.push_back(EdgeBits(s.state));
      for (const TSweepEdge* e = s.state.FirstEdge; e && e->next; e = e->next)
        ASSERT_LT(e->order, e->next->order) << "seed " << seed;
    }
    for (std::size_t k = 1; k < results.size(); ++k)
      ASSERT_EQ(results[k], results[0]) << "seed " << seed << ", variant " << k;
  }
}

// Where the keys cluster, the sort by clusters must give the insertion
// pass's list; where they do not (chains of nudges within the tolerance of
// their neighbours, NaN and infinite keys), it must leave the list alone.
// Clusters of up to three values within the tolerance are the case where a
// sort by the exact values would give another order.
TEST(ResortEdges, SortingByClusteredKeysGivesTheInsertionPassOrRefuses) {
  const std::size_t plain = std::numeric_limits<std::size_t>::max();
  const TScramble clustered{false, {0, 0, 1e-13, -1e-13, 1e-9, 2e-9}};
  const TScramble chained{false, {0, 0, 0, 1e-13, -1e-13, 6e-13, -6e-13, 1.5e-12, -1.5e-12, 1e-9}};
  int sorted = 0, refused = 0;
  for (const TScramble& scramble : {clustered, chained, TScramble{}}) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
      std::mt19937 random(seed), again(seed);
      TPreparedState byPass, byKeys;
      FillScrambledEdges(byPass.state, random, scramble);
      FillScrambledEdges(byKeys.state, again, scramble);
      const std::vector<std::uint64_t> before = EdgeBits(byKeys.state);
      TEdgeOrder order(byKeys.state);
      if (!SortByKeyClusters(byKeys.state, 0)) {
        ASSERT_EQ(EdgeBits(byKeys.state), before) << "seed " << seed;
        ++refused;
        continue;
      }
      ResortEdges(byPass.state, {plain, 0});
      ASSERT_EQ(EdgeBits(byKeys.state), EdgeBits(byPass.state)) << "seed " << seed;
      std::size_t backwards = 0;
      for (const TSweepEdge* e = byKeys.state.LastEdge; e; e = e->prev) ++backwards;
      EXPECT_EQ(4 * backwards, before.size());
      for (const TSweepEdge* e = byKeys.state.FirstEdge; e; e = e->next) {
        EXPECT_FALSE(e->changed);
        if (e->next) {
          ASSERT_LT(e->order, e->next->order);
        }
      }
      ++sorted;
    }
  }
  EXPECT_GT(sorted, 150);
  EXPECT_GT(refused, 150);
}

// Edges linked again and again at one place, at both ends and anywhere must
// leave the numbers growing along the list.
TEST(EdgeOrder, NumbersGrowAlongTheListWhereverEdgesAreLinked) {
  TPreparedState s;
  s.PrepareEdges({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{6, 1}, {8, 3}, {5, 3.5}}});
  TEdgeOrder order(s.state);
  TSweepEdge* middle = s.state.FirstEdge->next->next;
  std::mt19937 random(7);
  auto expectGrowing = [&](const char* after) {
    std::size_t count = 0;
    for (const TSweepEdge* e = s.state.FirstEdge; e && e->next; e = e->next, ++count) {
      ASSERT_LT(e->order, e->next->order) << after << ", edge " << count;
    }
  };
  // A copy of an edge compares equal and goes after it; a lower one before it.
  auto copyOf = [&](const TSweepEdge* e) { return NewEdge(s.state, e->from, e->to, false); };
  auto lowered = [&](const TSweepEdge* e) {
    return NewEdge(s.state, GetPoint(s.state, e->from->x, e->from->y - 100), e->to, false);
  };
  for (int k = 0; k < 3000; ++k) InsertEdgeNear(s.state, middle, copyOf(middle));
  expectGrowing("after one place");
  for (int k = 0; k < 3000; ++k) InsertEdgeNear(s.state, middle, lowered(middle));
  expectGrowing("before one place");
  for (int k = 0; k < 3000; ++k) InsertEdgeNear(s.state, s.state.FirstEdge, lowered(s.state.FirstEdge));
  for (int k = 0; k < 3000; ++k) AppendEdge(s.state, copyOf(s.state.LastEdge));
  expectGrowing("at the ends");
  std::vector<TSweepEdge*> edges;
  for (TSweepEdge* e = s.state.FirstEdge; e; e = e->next) edges.push_back(e);
  for (int k = 0; k < 3000; ++k) {
    TSweepEdge* p = edges[std::uniform_int_distribution<std::size_t>(0, edges.size() - 1)(random)];
    InsertEdgeNear(s.state, p, k % 2 ? copyOf(p) : lowered(p));
  }
  expectGrowing("anywhere");
}

TEST(ResortEdges, OnlyHeightsBeyondTheToleranceCountAsClearlyAbove) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    double ymin, height;
    bool clearlyAbove;
  };
  for (const TCase& c : std::vector<TCase>{{1, 0, true},
                                           {1e-12, 0, false},
                                           {3e-12, 0, true},
                                           {1e15 + 500, 1e15, false},
                                           {1e15 + 2500, 1e15, true},
                                           {-1e15 + 500, -1e15, false},
                                           {0, 1, false},
                                           {inf, 0, true},
                                           {0, -inf, false},
                                           {inf, inf, false},
                                           {nan, 0, false},
                                           {0, nan, false}}) {
    EXPECT_EQ(ClearlyAbove(c.ymin, c.height), c.clearlyAbove) << c.ymin << " over " << c.height;
    if (!c.clearlyAbove) continue;
    // Whatever the other keys, such an edge compares greater.
    TPreparedState s;
    TSweepEdge* high = NewEdge(s.state, GetPoint(s.state, -5, c.ymin), GetPoint(s.state, -7, c.ymin), false);
    TSweepEdge* low = NewEdge(s.state, GetPoint(s.state, 9, c.height), GetPoint(s.state, 8, c.height), false);
    EXPECT_EQ(CompareEdges(*high, *low), 1);
  }
}

TEST(ScanlineSet, KeepsOneHeightPerExactValueInOrder) {
  TPreparedState s;
  for (double y : {3.0, 1.0, 2.0, 1.0, -0.0, 0.0, 1.0 + 1e-15}) AddScanline(s.state, y);
  EXPECT_EQ(s.state.Scanlines.Heights(), (std::vector<double>{0.0, 1.0, 1.0 + 1e-15, 2.0, 3.0}));
  AddScanline(s.state, 1.5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  AddScanline(s.state, nan);
  AddScanline(s.state, -1);
  const auto& heights = s.state.Scanlines.Heights();
  ASSERT_EQ(heights.size(), 8u);
  EXPECT_EQ(heights[0], -1);
  EXPECT_EQ(heights[3], 1.0 + 1e-15);
  EXPECT_EQ(heights[4], 1.5);
  EXPECT_TRUE(std::isnan(heights[7])) << "NaN sorts last and does not disturb the order";
}

}  // namespace
