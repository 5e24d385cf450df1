// Ring polygons, their triangulation and the fusing of trapezoids (modes 3, 4).
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/sweep/SweepTestSupport.hpp"

#include <algorithm>
#include <limits>
#include <random>

namespace {

using namespace kelp::sweep;
using kelp::sweep::testing::TPoint;
using kelp::sweep::testing::TPreparedState;
using Ring = std::vector<TPoint>;

TRingPolygon* MakeRing(TTriangulatorState& state, const Ring& points) {
  TRingPolygon* ring = NewRingPolygon(state);
  for (const TPoint& p : points) AppendVertex(*ring, NewRingVertex(state, p.x, p.y));
  return ring;
}

Ring Points(const TRingPolygon& ring) {
  Ring points;
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) points.push_back({v->x, v->y});
  return points;
}

TKelpTriangulationPolygons AsInput(const Ring& ring) {
  TKelpTriangulationPolygon contour;
  for (const TPoint& p : ring) contour.push_back({p.x, p.y});
  return {contour};
}

// Triangulates one ring on its own and returns what reached the output.
TKelpTriangulationTriangles TriangulateOneRing(const Ring& points) {
  TPreparedState s;
  TriangulateRing(s.state, *MakeRing(s.state, points));
  s.state.Emitter.Finish();
  return s.output;
}

bool HasCorner(const TKelpTriangulationTriangle& t, const TPoint& p) {
  return std::any_of(t.begin(), t.end(), [&](const auto& c) { return c.x == p.x && c.y == p.y; });
}

TEST(TriangulateRing, ConvexPentagonIsAFanFromItsFirstVertexInEitherOrientation) {
  const Ring pentagon{{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}};
  Ring reversed(pentagon.rbegin(), pentagon.rend());
  for (const Ring& ring : {pentagon, reversed}) {
    const auto out = TriangulateOneRing(ring);
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(HasCorner(out[k], ring[0]));
      EXPECT_TRUE(HasCorner(out[k], ring[k + 1]));
      EXPECT_TRUE(HasCorner(out[k], ring[k + 2]));
    }
    const auto check = kelp::checking::CheckTriangulation(AsInput(ring), ClipperLib::pftNonZero, out);
    EXPECT_TRUE(check.Holds(1e-12)) << check.Describe();
  }
}

TEST(TriangulateRing, PointInsideASideIsDroppedUnlessItIsTheFirst) {
  EXPECT_EQ(TriangulateOneRing({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}).size(), 2u);
  const auto kept = TriangulateOneRing({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  EXPECT_EQ(kept.size(), 3u) << "the first vertex is never removed; its straight turn still counts as convex";
  for (const auto& t : kept) EXPECT_TRUE(HasCorner(t, {1, 0}));
}

TEST(TriangulateRing, LShapedHexagonIsEarClippedIntoFourTriangles) {
  const Ring ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const auto out = TriangulateOneRing(ell);
  EXPECT_EQ(out.size(), 4u);
  const auto check = kelp::checking::CheckTriangulation(AsInput(ell), ClipperLib::pftNonZero, out);
  EXPECT_TRUE(check.Holds(1e-12)) << check.Describe();
}

TEST(TriangulateRing, CollapsedBottomKeepsItsRepeatAndCollapsedTopLosesIt) {
  const auto bottom = TriangulateOneRing({{0, 0}, {0, 0}, {1, 1}, {-1, 1}});
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_EQ(kelp::checking::TriangleArea(bottom[0]), 0.0);
  EXPECT_EQ(kelp::checking::TriangleArea(bottom[1]), 1.0);
  const auto top = TriangulateOneRing({{-1, 0}, {1, 0}, {0, 1}, {0, 1}});
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(kelp::checking::TriangleArea(top[0]), 1.0);
}

TEST(TriangulateRing, NearDuplicateAfterTheFirstVertexDoesNotLoseTheRing) {
  // A crossing and a scanline cut can put two store points a unit in the last
  // place apart; the ring must still count as convex and be fanned.
  const double third = 5.0 / 3.0;
  const auto out = TriangulateOneRing({{third, third}, {std::nextafter(third, 0.0), third}, {2, 2}, {1, 2}});
  double area = 0;
  for (const auto& t : out) area += kelp::checking::TriangleArea(t);
  EXPECT_NEAR(area, 0.5 * (2 - third), 1e-12);
}

struct SimpleCase {
  const char* name;
  TKelpTriangulationPolygon contour;
  bool simple;
};

void PrintTo(const SimpleCase& c, std::ostream* out) { *out << c.name; }

class SimpleContour : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleContour, AdmitsOnlyContoursWithoutCrossings) {
  EXPECT_EQ(IsSimpleContour(GetParam().contour), GetParam().simple);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleContour,
    ::testing::Values(SimpleCase{"Square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
                      SimpleCase{"BowTie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
                      SimpleCase{"TouchingItselfAtAVertex", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, true},
                      SimpleCase{"RepeatedPoint", {{0, 0}, {1, 0}, {1, 0}, {1, 1}}, false},
                      SimpleCase{"LastRepeatsFirst", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, false},
                      SimpleCase{"DoublingBackAlongItself", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, true},
                      SimpleCase{"TwoPoints", {{0, 0}, {1, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointSegmentDistance, SquaredDistanceIsReturnedWhenItIsNearZero) {
  EXPECT_DOUBLE_EQ(PointSegmentDistance(0.5, 1e-7, 0, 0, 1, 0), 1e-14);
  EXPECT_DOUBLE_EQ(PointSegmentDistance(0.5, 1e-5, 0, 0, 1, 0), 1e-5);
  EXPECT_DOUBLE_EQ(PointSegmentDistance(3, 4, 0, 0, 0, 0), 5);       // degenerate segment
  EXPECT_DOUBLE_EQ(PointSegmentDistance(-3, 4, 0, 0, 1, 0), 5);      // before the start
  EXPECT_DOUBLE_EQ(PointSegmentDistance(4, 4, 0, 0, 1, 0), 5);       // beyond the end
}

TEST(PointInRing, LeftSideIsOutsideAndRightSideInside) {
  TPreparedState s;
  const TRingPolygon* square = MakeRing(s.state, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_FALSE(PointInRing(0, 0.5, *square));
  EXPECT_TRUE(PointInRing(1, 0.5, *square));
  EXPECT_TRUE(PointInRing(0.5, 0.5, *square));
  EXPECT_FALSE(PointInRing(1.5, 0.5, *square));
}

TEST(Touches, SharedEdgeOrVertexOnEdgeButNotACornerAlone) {
  TPreparedState s;
  const TRingPolygon* a = MakeRing(s.state, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_TRUE(Touches(*a, *MakeRing(s.state, {{1, 0}, {2, 0}, {2, 1}, {1, 1}})));
  EXPECT_TRUE(Touches(*a, *MakeRing(s.state, {{1, 0.5}, {2, 0.5}, {2, 2}})));
  EXPECT_FALSE(Touches(*a, *MakeRing(s.state, {{1, 1}, {2, 1}, {2, 2}, {1, 2}})));
}

TEST(UnionRings, TJunctionAbandonsTheUnion) {
  TPreparedState s;
  TRingPolygon* a = MakeRing(s.state, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  TRingPolygon* b = MakeRing(s.state, {{2, 1}, {3, 1}, {3, 3}, {2, 3}});
  EXPECT_EQ(UnionRings(s.state, *a, *b), nullptr);
  TRingPolygon* current = MakeRing(s.state, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  TRingPolygon* before = current;
  EXPECT_FALSE(TryFuse(s.state, current, *b));
  EXPECT_EQ(current, before);
}

TEST(UnionRings, StackedTrapezoidsOfADiamondBecomeOneOutline) {
  TPreparedState s;
  TRingPolygon* current = MakeRing(s.state, {{0, -1}, {0, -1}, {1, 0}, {-1, 0}});
  TRingPolygon* upper = MakeRing(s.state, {{-1, 0}, {1, 0}, {0, 1}, {0, 1}});
  ASSERT_TRUE(TryFuse(s.state, current, *upper));
  SimplifyRing(s.state, *current);
  Ring corners = Points(*current);
  EXPECT_EQ(corners.size(), 4u);
  for (const TPoint& p : Ring{{0, -1}, {1, 0}, {0, 1}, {-1, 0}})
    EXPECT_EQ(std::count(corners.begin(), corners.end(), p), 1) << p;
}

TEST(UnionRings, OutlinesWithoutAreaAreNotFused) {
  TPreparedState s;
  // The trapezoid between two coincident edges next to a real one.
  TRingPolygon* current = MakeRing(s.state, {{3, 2}, {3, 2}, {2, 3}, {0, 3}});
  TRingPolygon* flat = MakeRing(s.state, {{3, 2}, {3, 2}, {3, 3}, {3, 3}});
  EXPECT_FALSE(TryFuse(s.state, current, *flat));
}

struct CountCase {
  const char* name;
  TKelpTriangulationPolygons input;
  std::size_t perMode[5];
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class TrianglesPerMode : public ::testing::TestWithParam<CountCase> {};

TEST_P(TrianglesPerMode, FusingGivesFewerTriangles) {
  for (std::int32_t mode = 0; mode <= 4; ++mode) {
    TKelpTriangulationTriangles out;
    ASSERT_TRUE(TriangulateSweep(out, 0, mode, GetParam().input));
    EXPECT_EQ(out.size(), GetParam().perMode[mode]) << "mode " << mode;
    const auto check = kelp::checking::CheckTriangulationByUpwardWinding(GetParam().input, 0, out);
    EXPECT_TRUE(check.Holds(1e-12)) << "mode " << mode << ": " << check.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TrianglesPerMode,
    ::testing::Values(
        // Cut at its widest height: two trapezoids with a collapsed side each.
        CountCase{"Diamond", {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}, {4, 4, 4, 2, 2}},
        // One trapezoid with a collapsed top; mode 4 instead fans the contour
        // from the point inside its base and fuses the two triangles again.
        CountCase{"TriangleWithPointOnItsBase", {{{1, 0}, {2, 0}, {0, 2}, {0, 0}}}, {2, 2, 2, 1, 1}},
        // Cut by the other contour's heights into a stack that mode 1 merges;
        // the triangle's halves fuse in modes 2 and 4.
        CountCase{"RectangleBesideATriangle",
                  {{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, {{5, 2}, {6, 0}, {6, 4}}},
                  {8, 6, 5, 4, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The pruned self checks must answer exactly as comparing every pair does.
bool TouchesItselfByEveryPair(const TRingPolygon& ring) {
  std::vector<const TRingVertex*> corners;
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (!kelp::ApproxSamePlace(*v, *v->next, Tolerance)) corners.push_back(v);
  for (std::size_t i = 0; i < corners.size(); ++i)
    for (std::size_t j = i + 1; j < corners.size(); ++j)
      if (kelp::ApproxSamePlace(*corners[i], *corners[j], Tolerance)) return true;
  return false;
}

// Small grids make touching corners, crossings and shared spans common; the
// offsets put positions within and just beyond rounding of each other.
Ring RandomRing(std::mt19937& random, double scale) {
  std::uniform_int_distribution<int> count(3, 14), cell(0, 4), nudge(-2, 2);
  Ring ring(count(random));
  for (TPoint& p : ring)
    p = {(cell(random) + nudge(random) * 6e-13) * scale, (cell(random) + nudge(random) * 6e-13) * scale};
  return ring;
}

TEST(FusedOutlineChecks, PrunedSelfChecksAgreeWithEveryPair) {
  std::mt19937 random(20261214);
  int crossing = 0, touching = 0;
  for (double scale : {1.0, 1e-3, 1e6, -1e12}) {
    for (int n = 0; n < 2000; ++n) {
      TPreparedState s;
      const Ring points = RandomRing(random, scale);
      const TRingPolygon* ring = MakeRing(s.state, points);
      const bool crosses = CrossesProperly(*ring, *ring), touches = TouchesItselfByEveryPair(*ring);
      ASSERT_EQ(CrossesItself(*ring), crosses) << ::testing::PrintToString(points);
      ASSERT_EQ(TouchesItself(*ring), touches) << ::testing::PrintToString(points);
      crossing += crosses, touching += touches;
    }
  }
  // Both answers came up often enough for the comparison to mean something.
  EXPECT_GT(crossing, 1000);
  EXPECT_GT(touching, 1000);
}

TEST(FusedOutlineChecks, NonFiniteCoordinatesAreComparedPairwise) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  TPreparedState s;
  const TRingPolygon* pinched = MakeRing(s.state, {{3, 0}, {1, 0}, {3, 0}, {1, 1}, {inf, 5}});
  EXPECT_TRUE(TouchesItself(*pinched));
  const TRingPolygon* bowTie = MakeRing(s.state, {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {-inf, 1}});
  EXPECT_TRUE(CrossesItself(*bowTie));
}

}  // namespace
