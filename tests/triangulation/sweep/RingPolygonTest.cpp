// Ring polygons, their triangulation and the fusing of trapezoids (modes 3, 4).
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/shared/NeckedRing.hpp"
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

// The fused outlines of two differential cases, each one simple polygon
// whose parts lie 1e-10 to 1e-7 apart. The checker's grid unit is about
// 1e-12 of their size, and 1e-9 of the area (what a fused union may change)
// is far below either fault.
TEST(TriangulateRing, CornersBesideShortEdgesThatBendTheRingBackKeepItFromTheFan) {
  // Corners beside edges 1.2e-7 long pass as straight by their distance
  // from their neighbours' lines, yet bend the sides back by 6e-8: fanned as
  // convex, the ring was covered twice over 4e-5 of its area.
  const Ring star{{16.241708521649294, 40},
                  {39.084547299999997, 21.1099441},
                  {39.084547420925176, 21.109943999999999},
                  {55.724096027836389, 7.3497417222389689},
                  {100, 20},
                  {97.22514000000001, 21.109943999999999},
                  {97.225139750000011, 21.1099441},
                  {50, 40},
                  {4.2023933995621316, 49.956001434877798}};
  const auto out = TriangulateOneRing(star);
  const auto check = kelp::checking::CheckTriangulation(AsInput(star), ClipperLib::pftNonZero, out);
  EXPECT_TRUE(check.Holds(1e-9)) << check.Describe();
}

TEST(TriangulateRing, PartsOfTheRingAHundredMillionthApartAreCoveredOnce) {
  // The ear clipper's fallback cut across the empty side of the triangle and
  // stopped where what was left had as much area as that cut, the two
  // undoing each other (NeckedRing.hpp).
  Ring necked;
  for (const TKelpTriangulationPoint& p : kelp::testing::NeckedTriangleAndStrip) necked.push_back({p.x, p.y});
  const auto out = TriangulateOneRing(necked);
  const auto check = kelp::checking::CheckTriangulation(AsInput(necked), ClipperLib::pftNonZero, out);
  EXPECT_TRUE(check.Holds(1e-9)) << check.Describe();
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

namespace {

// Long contours for the pruned contour tests: star-shaped (simple), with a
// corner moved onto or within rounding of another edge, with two corners
// swapped (crossing), with stretches on one slanted line far apart (nearly
// parallel edges whose crossing test rests on rounding), and on a coarse
// grid with nudges of rounding size.
TKelpTriangulationPolygon LongContour(std::mt19937& random, std::size_t n, int family, double scale) {
  std::uniform_real_distribution<double> radius(0.3, 1.0), unit(0.0, 1.0);
  std::uniform_int_distribution<std::size_t> corner(0, n - 1);
  TKelpTriangulationPolygon c;
  for (std::size_t k = 0; k < n; ++k) {
    const double angle = 2 * M_PI * (static_cast<double>(k) + 0.5 * unit(random)) / static_cast<double>(n);
    const double r = radius(random);
    c.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  switch (family) {
    case 1: {  // onto an edge, or a rounding beside it
      const std::size_t k = corner(random), j = corner(random);
      const auto& a = c[j];
      const auto& b = c[(j + 1) % n];
      const double t = unit(random), nudge = (unit(random) < 0.5 ? 0 : 4e-13);
      c[k] = {a.x + t * (b.x - a.x) + nudge, a.y + t * (b.y - a.y)};
      break;
    }
    case 2: std::swap(c[corner(random)], c[corner(random)]); break;
    case 3: {  // two stretches on the line y = 0.3 x + 2, one of them reversed
      for (std::size_t k = 0; k < 4; ++k) {
        const double x = -1.5 + 0.1 * static_cast<double>(k), far = 1.5 - 0.1 * static_cast<double>(k);
        c[k] = {x, 0.3 * x + 2};
        c[n / 2 + k] = {far, 0.3 * far + 2};
      }
      break;
    }
    case 4:  // nudged across the tolerance of horizontal and vertical edges too
      for (auto& p : c)
        p = {std::round(p.x * 4) / 4 + (unit(random) < 0.2 ? 6e-13 : 0),
             std::round(p.y * 4) / 4 + (unit(random) < 0.2 ? 6e-13 : 0)};
      break;
    default: break;
  }
  for (auto& p : c) p = {p.x * scale, p.y * scale};
  return c;
}

TEST(SimpleContour, PrunedTestsAgreeWithEveryPairOnLongContours) {
  std::mt19937 random(20261215);
  int simple = 0, notSimple = 0, touching = 0, notTouching = 0;
  for (double scale : {1.0, 1e-3, 1e5}) {
    for (std::size_t n : {64, 101, 300}) {
      for (int family = 0; family < 5; ++family) {
        for (int trial = 0; trial < 12; ++trial) {
          const TKelpTriangulationPolygon c = LongContour(random, n, family, scale);
          const bool isSimple = IsSimpleContourByEveryPair(c), touches = kelp::sweep::TouchesItselfByEveryPair(c);
          ASSERT_EQ(IsSimpleContour(c), isSimple) << "family " << family << ", scale " << scale << ", n " << n;
          ASSERT_EQ(TouchesItself(c), touches) << "family " << family << ", scale " << scale << ", n " << n;
          (isSimple ? simple : notSimple)++;
          (touches ? touching : notTouching)++;
        }
      }
    }
  }
  // Both answers of both tests came up often enough to mean something.
  EXPECT_GT(simple, 100);
  EXPECT_GT(notSimple, 100);
  EXPECT_GT(touching, 100);
  EXPECT_GT(notTouching, 100);
}

// Two edges on one line, 1400 units apart, whose crossing test passes on
// rounding alone (its denominator is all rounding): a test pruning by boxes
// alone would call the contour simple. The rest of the contour is a notch
// between them and an arc back, both on one side of the line.
TEST(SimpleContour, CollinearEdgesFarApartAreComparedThoughTheirBoxesAreApart) {
  const TKelpTriangulationPoint a{-1627.9473626610127, 1250.3111746000695}, b{-635.68067612571372, -48.269067164809599},
      c{785.70233056880056, -1908.4341956735266}, d{1260.7135357161919, -2530.0817567492177};
  const double length = std::hypot(d.x - a.x, d.y - a.y);
  const double nx = -(d.y - a.y) / length, ny = (d.x - a.x) / length;  // the side the contour keeps to
  auto along = [&](const TKelpTriangulationPoint& from, const TKelpTriangulationPoint& to, double s, double depth) {
    const double bulge = depth * std::sin(M_PI * s);
    return TKelpTriangulationPoint{from.x + (to.x - from.x) * s + nx * bulge, from.y + (to.y - from.y) * s + ny * bulge};
  };
  TKelpTriangulationPolygon contour{a, b};
  for (int k = 1; k <= 30; ++k) contour.push_back(along(b, c, k / 31.0, 100));
  contour.insert(contour.end(), {c, d});
  for (int k = 1; k <= 30; ++k) contour.push_back(along(d, a, k / 31.0, 2000));
  ASSERT_FALSE(IsSimpleContourByEveryPair(contour));
  EXPECT_FALSE(IsSimpleContour(contour));
}

// A corner a rounding above the middle of a horizontal edge touches it,
// though it lies outside the edge's box (of no height).
TEST(SimpleContour, CornerJustOffAnEdgesBoxStillTouchesIt) {
  std::mt19937 random(7);
  TKelpTriangulationPolygon contour = LongContour(random, 80, 0, 1.0);
  contour[10] = {-0.5, 0.25};
  contour[11] = {-0.25, 0.25};
  contour[40] = {-0.375, 0.25 + 5e-13};
  ASSERT_TRUE(kelp::sweep::TouchesItselfByEveryPair(contour));
  EXPECT_TRUE(TouchesItself(contour));
}

}  // namespace
