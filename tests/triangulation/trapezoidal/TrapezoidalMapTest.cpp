// The trapezoidal map of the trapezoidal triangulator: its structural cases, and
// after every insertion the neighbour-link pairing, the walls, the sinks and
// point location, on the reference shapes and on every glyph of the program's set.
#include "triangulation/trapezoidal/TrapezoidalMap.hpp"
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"
#include "triangulation/trapezoidal/TrapezoidalRegion.hpp"
#include "checking/GlyphOutlines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

std::string GlyphName(std::uint32_t code) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", code);
  return name;
}

using namespace kelp::trapezoidal;
using Polygons = TKelpTriangulationPolygons;

constexpr double Inf = std::numeric_limits<double>::infinity();

// Where the line of e has abscissa x (e not vertical).
double YAt(const TEdge& e, double x) {
  return e.P1->y + (x - e.P1->x) * (e.P2->y - e.P1->y) / (e.P2->x - e.P1->x);
}

// Everything the map promises between insertions; empty when it holds.
std::string MapFaults(const TTrapezoidMap& map) {
  std::ostringstream faults;
  if (map.LastTop != nullptr || map.LastBottom != nullptr) faults << "LastTop/LastBottom set between insertions; ";
  std::size_t listed = 0;
  for (const TTrapezoid* t = map.First; t != nullptr; t = t->Next) {
    if (++listed > map.TrapezoidCount) {
      faults << "list longer than the trapezoids made; ";
      break;
    }
    if (t->Next != nullptr && t->Next->Previous != t) faults << "list links broken; ";
    if (t->Deleted) continue;
    const auto id = reinterpret_cast<std::uintptr_t>(t);
    // Pairing: a link in one direction has its partner in the other.
    if (t->UpperLeft != nullptr && t->UpperLeft->UpperRight != t) faults << "UpperLeft unpaired at " << id << "; ";
    if (t->LowerLeft != nullptr && t->LowerLeft->LowerRight != t) faults << "LowerLeft unpaired at " << id << "; ";
    if (t->UpperRight != nullptr && t->UpperRight->UpperLeft != t) faults << "UpperRight unpaired at " << id << "; ";
    if (t->LowerRight != nullptr && t->LowerRight->LowerLeft != t) faults << "LowerRight unpaired at " << id << "; ";
    for (const TTrapezoid* left : {t->UpperLeft, t->LowerLeft})
      if (left != nullptr && (left->Deleted || left->RightPoint->x != t->LeftPoint->x))
        faults << "left neighbour off the wall at " << id << "; ";
    for (const TTrapezoid* right : {t->UpperRight, t->LowerRight})
      if (right != nullptr && (right->Deleted || right->LeftPoint->x != t->RightPoint->x))
        faults << "right neighbour off the wall at " << id << "; ";
    if (!(t->LeftPoint->x <= t->RightPoint->x)) faults << "walls crossed at " << id << "; ";
    if (t->Sink == nullptr || t->Sink->Trapezoid != t) faults << "no leaf for " << id << "; ";
  }
  return faults.str();
}

// A point strictly inside t, if t is wide and tall enough to hold one.
bool InteriorPoint(const TTrapezoid& t, TPoint& p) {
  const double left = t.LeftPoint->x, right = t.RightPoint->x;
  p.x = std::isinf(left) ? (std::isinf(right) ? 0 : right - 1) : std::isinf(right) ? left + 1 : (left + right) / 2;
  const bool topInfinite = std::isinf(t.Top->P1->y), bottomInfinite = std::isinf(t.Bottom->P1->y);
  if (!topInfinite && std::isinf(t.Top->Slope)) return false;
  if (!bottomInfinite && std::isinf(t.Bottom->Slope)) return false;
  const double top = topInfinite ? Inf : YAt(*t.Top, p.x);
  const double bottom = bottomInfinite ? -Inf : YAt(*t.Bottom, p.x);
  p.y = topInfinite ? (bottomInfinite ? 0 : bottom + 1) : bottomInfinite ? top - 1 : (top + bottom) / 2;
  return IsInside(t, p);
}

// Every live trapezoid that holds an interior point is found by Locate.
std::string LocateFaults(const TTrapezoidMap& map, int& located) {
  std::ostringstream faults;
  for (TTrapezoid* t = map.First; t != nullptr; t = t->Next) {
    TPoint p{};
    if (t->Deleted || !InteriorPoint(*t, p)) continue;
    ++located;
    if (Locate(map, p, 0) != t) faults << "(" << p.x << ", " << p.y << ") located elsewhere; ";
  }
  return faults.str();
}

// Builds the map of a contour set edge by edge, checking it after each edge.
class CheckedMap {
 public:
  explicit CheckedMap(const Polygons& contours) : edges(MakeNodedEdges(pool, contours).Edges), map(InitMap(pool)) {}

  // Inserts every edge; false (with a failure recorded) at the first fault.
  bool InsertAllChecked() {
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (!InsertEdge(pool, map, edges[i])) {
        ADD_FAILURE() << "edge " << i << " could not be threaded";
        return false;
      }
      const std::string faults = MapFaults(map);
      if (!faults.empty()) {
        ADD_FAILURE() << "after edge " << i << ": " << faults;
        return false;
      }
      if (map.Bounding->Top->P1->y != Inf || map.Bounding->Bottom->P1->y != -Inf || map.Bounding->Deleted ||
          map.Bounding->LeftPoint->x != -Inf) {
        ADD_FAILURE() << "bounding trapezoid lost its infinite edges after edge " << i;
        return false;
      }
    }
    int located = 0;
    const std::string faults = LocateFaults(map, located);
    if (!faults.empty()) {
      ADD_FAILURE() << faults;
      return false;
    }
    return located > 0;
  }

  std::size_t LiveTrapezoids() const {
    std::size_t live = 0;
    for (const TTrapezoid* t = map.First; t != nullptr; t = t->Next) live += !t->Deleted;
    return live;
  }

  TPool pool;
  std::vector<TEdge*> edges;
  TTrapezoidMap map;
};

TEST(TrapezoidalMap, StartsAsOneTrapezoidBetweenInfiniteEdges) {
  TPool pool;
  const TTrapezoidMap map = InitMap(pool);
  ASSERT_NE(map.Bounding, nullptr);
  EXPECT_EQ(map.First, map.Bounding);
  EXPECT_EQ(map.Last, map.Bounding);
  EXPECT_EQ(map.Root->Trapezoid, map.Bounding);
  EXPECT_EQ(map.Bounding->Top->P1->y, Inf);
  EXPECT_EQ(map.Bounding->Bottom->P1->y, -Inf);
  EXPECT_EQ(map.Bounding->Top->Slope, Inf);
  EXPECT_EQ(map.Bounding->Bottom->Slope, Inf);
  EXPECT_EQ(map.Bounding->LeftPoint->x, -Inf);
  EXPECT_EQ(map.Bounding->RightPoint->x, Inf);
  // The stop marker is all nil and never in the list.
  ASSERT_NE(map.StopMarker, nullptr);
  EXPECT_EQ(map.StopMarker->LeftPoint, nullptr);
  EXPECT_EQ(map.StopMarker->Top, nullptr);
  EXPECT_NE(map.StopMarker, map.Bounding);
  EXPECT_EQ(MapFaults(map), "");
}

TEST(TrapezoidalMap, FirstEdgeGoesThroughTheFourWaySplit) {
  TPool pool;
  TTrapezoidMap map = InitMap(pool);
  TEdge* e = NewEdge(pool, NewPoint(pool, {1, 2}), NewPoint(pool, {5, 3}));
  ASSERT_TRUE(InsertEdge(pool, map, e));
  TTrapezoid* t = map.Bounding;
  ASSERT_EQ(map.First, t);
  TTrapezoid* q = t->Next;
  ASSERT_NE(q, nullptr);
  TTrapezoid* r = q->Next;
  ASSERT_NE(r, nullptr);
  TTrapezoid* s = r->Next;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, map.Last);

  EXPECT_EQ(t->RightPoint, e->P1);
  EXPECT_EQ(q->LeftPoint, e->P1);
  EXPECT_EQ(q->RightPoint, e->P2);
  EXPECT_EQ(q->Top, t->Top);
  EXPECT_EQ(q->Bottom, e);
  EXPECT_EQ(r->Top, e);
  EXPECT_EQ(r->Bottom, t->Bottom);
  EXPECT_EQ(s->LeftPoint, e->P2);
  EXPECT_EQ(s->RightPoint->x, Inf);
  EXPECT_EQ(s->Top, t->Top);
  EXPECT_EQ(s->Bottom, t->Bottom);

  EXPECT_EQ(t->UpperRight, q);
  EXPECT_EQ(t->LowerRight, r);
  EXPECT_EQ(s->UpperLeft, q);
  EXPECT_EQ(s->LowerLeft, r);

  // Search structure: P1 | (P2 | (e: q over r), s).
  const TNode* root = map.Root;
  EXPECT_EQ(root->Point, e->P1);
  EXPECT_EQ(root->Left->Trapezoid, t);
  ASSERT_EQ(root->Right->Point, e->P2);
  EXPECT_EQ(root->Right->Right->Trapezoid, s);
  ASSERT_EQ(root->Right->Left->Edge, e);
  EXPECT_EQ(root->Right->Left->Left->Trapezoid, q);
  EXPECT_EQ(root->Right->Left->Right->Trapezoid, r);
  EXPECT_EQ(MapFaults(map), "");
}

TEST(TrapezoidalMap, EqualXIsSeparatedByTheShear) {
  TPool pool;
  TPoint* low = NewPoint(pool, {3, 1});
  TPoint* high = NewPoint(pool, {3, 2});
  EXPECT_GT(high->x, low->x);  // the greater y lies further right
  EXPECT_EQ(high->y, 2);
  EXPECT_EQ(high->x, static_cast<double>(3.0L + 2.0L * 1e-10L));
  TEdge* steep = NewEdge(pool, low, high);
  EXPECT_TRUE(std::isfinite(steep->Slope));
  EXPECT_NEAR(steep->Slope, 1e10, 1e5);

  // A y difference of about 0.01 or less leaves at most 1e-12 in x: vertical.
  TPoint* a = NewPoint(pool, {3, 0});
  TPoint* b = NewPoint(pool, {3, 0.005});
  EXPECT_GT(b->x, a->x);
  EXPECT_EQ(NewEdge(pool, a, b)->Slope, Inf);
  TPoint* c = NewPoint(pool, {3, 0.02});
  EXPECT_TRUE(std::isfinite(NewEdge(pool, a, c)->Slope));

  // Both ends get walls of their own: two points of equal input x.
  TTrapezoidMap map = InitMap(pool);
  ASSERT_TRUE(InsertEdge(pool, map, steep));
  EXPECT_EQ(MapFaults(map), "");
}

TEST(TrapezoidalMap, LeftEndOnAnExistingVertexIsLocatedBySlope) {
  TPool pool;
  TTrapezoidMap map = InitMap(pool);
  TPoint* origin = NewPoint(pool, {0, 0});
  TEdge* flat = NewEdge(pool, origin, NewPoint(pool, {4, 0}));
  ASSERT_TRUE(InsertEdge(pool, map, flat));
  const TPoint again = *NewPoint(pool, {0, 0});  // same place, another record

  TTrapezoid* below = Locate(map, again, -0.5);
  TTrapezoid* above = Locate(map, again, 0.5);
  ASSERT_NE(below, nullptr);
  ASSERT_NE(above, nullptr);
  EXPECT_EQ(below->Top, flat);
  EXPECT_EQ(above->Bottom, flat);

  // A second edge from the vertex with the smaller slope runs below the first.
  TEdge* falling = NewEdge(pool, NewPoint(pool, {0, 0}), NewPoint(pool, {4, -2}));
  ASSERT_TRUE(InsertEdge(pool, map, falling));
  EXPECT_EQ(MapFaults(map), "");
  const TPoint between{2, -0.5};
  TTrapezoid* wedge = Locate(map, between, 0);
  ASSERT_NE(wedge, nullptr);
  EXPECT_EQ(wedge->Top, flat);
  EXPECT_EQ(wedge->Bottom, falling);
}

TEST(TrapezoidalMap, FirstPointOfAContourExistsTwice) {
  TPool pool;
  const std::vector<TEdge*> edges = MakeNodedEdges(pool, {{{0, 0}, {1, 0}, {0, 1}}}).Edges;
  ASSERT_EQ(edges.size(), 3u);
  const TPoint* start = edges[0]->P1;      // (0, 0) as the first edge's start
  const TPoint* closing = edges[2]->P1;    // (0, 0) as the closing edge's end
  EXPECT_NE(start, closing);
  EXPECT_EQ(start->x, closing->x);
  EXPECT_EQ(start->y, closing->y);
  // The closing edge runs from (1e-10, 1) to (0, 0): its ends are swapped.
  EXPECT_EQ(edges[2]->P2->y, 1);
  // n edges and n + 1 points for a contour of n points.
  EXPECT_EQ(edges[0]->P2, edges[1]->P2);  // (1, 0), shared
  EXPECT_EQ(edges[1]->P1, edges[2]->P2);  // (1e-10, 1), shared
}

TEST(TrapezoidalMap, RepeatedConsecutivePointsMakeNoEdge) {
  TPool pool;
  const std::vector<TEdge*> edges = MakeNodedEdges(pool, {{{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}}).Edges;
  EXPECT_EQ(edges.size(), 3u);
}

struct ShapeCase {
  const char* name;
  Polygons contours;
  std::int32_t faces;  // of the edge arrangement, the unbounded one included
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

const Polygons SquareWithHole{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}};

const std::vector<ShapeCase>& Shapes() {
  static const std::vector<ShapeCase> shapes{
      {"Square", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 2},
      {"ClockwiseSquare", {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, 2},
      {"RingWithHole", SquareWithHole, 3},
      {"IslandInAHole",
       {{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}},
       4},
      {"Comb",
       {{{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
       2},
      {"OrderDependentContour", {{{6, 1}, {4, 0}, {2, 1}, {4, 1}, {1, 6}}}, 2},
      {"OrderDependentContourFromItsSecondPoint", {{{4, 0}, {2, 1}, {4, 1}, {1, 6}, {6, 1}}}, 2},
      {"TwoSeparateSquares", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}}, 3},
      {"SquaresTouchingAtACorner", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}, 3},
      {"ContourThroughOneVertexTwice", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}}, 3},
      {"EqualXColumns", {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}}, 2},
  };
  return shapes;
}

class MapOfShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MapOfShape, KeepsItsInvariantsAfterEveryInsertion) {
  CheckedMap built(GetParam().contours);
  ASSERT_TRUE(built.InsertAllChecked());
  // Seidel's bound for edges in general position: at most 3n + 1 trapezoids.
  EXPECT_LE(built.LiveTrapezoids(), 3 * built.edges.size() + 1);
  EXPECT_EQ(SelectEvenOddRegion(built.map, built.edges), GetParam().faces);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MapOfShape, ::testing::ValuesIn(Shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrapezoidalMap, EveryEdgeSeparatesFacesOfOppositeParity) {
  CheckedMap built({{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{1, 1}, {1, 5}, {5, 5}, {5, 1}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}});
  ASSERT_TRUE(built.InsertAllChecked());
  ASSERT_EQ(SelectEvenOddRegion(built.map, built.edges), 4);
  for (const TEdge* e : built.edges) {
    EXPECT_NE(e->FaceAbove, 0);
    EXPECT_NE(e->FaceBelow, 0);
    EXPECT_NE(e->FaceAbove, e->FaceBelow);
  }
  // Inside exactly where the face is the ring or the island.
  for (const TTrapezoid* t = built.map.First; t != nullptr; t = t->Next) {
    TPoint p{};
    if (t->Deleted || !InteriorPoint(*t, p) || t->RightPoint->x - t->LeftPoint->x < 1e-6) continue;
    const double x = p.x - 1e-10 * p.y;  // undo the shear
    const double d = std::max(std::fabs(x - 3), std::fabs(p.y - 3));
    EXPECT_EQ(t->Inside != 0, d < 1 || (d > 2 && d < 3)) << p.x << ", " << p.y;
  }
}

TEST(TrapezoidalMap, EveryGlyphOfTheCharacterSetKeepsItsInvariants) {
  const auto glyphs = kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath());
  ASSERT_EQ(glyphs.size(), 149u);
  for (const auto& glyph : glyphs) {
    if (glyph.contours.empty()) continue;
    SCOPED_TRACE(GlyphName(glyph.code));
    CheckedMap built(glyph.contours);
    ASSERT_TRUE(built.InsertAllChecked());
    EXPECT_LE(built.LiveTrapezoids(), 3 * built.edges.size() + 1);
    SelectEvenOddRegion(built.map, built.edges);
    for (const TEdge* e : built.edges) EXPECT_NE(e->FaceAbove, e->FaceBelow);
  }
}

// --- Near-degenerate input --------------------------------------------------

// (100, 5e-6) and (100, 0) shear to the same x: the map still needs one of
// them left of the other, the same way in every step.
TEST(TrapezoidalMap, PointsOfEqualShearedXAreOrderedByY) {
  TPool pool;
  TPoint* high = NewPoint(pool, {100, 5e-6});
  TPoint* low = NewPoint(pool, {100, 0});
  ASSERT_EQ(high->x, low->x);
  EXPECT_TRUE(Before(*low, *high));
  EXPECT_FALSE(Before(*high, *low));
  EXPECT_FALSE(CurrentIsFirst(*high, *low));
  TTrapezoidMap map = InitMap(pool);
  TEdge* wall = NewEdge(pool, low, high);
  ASSERT_TRUE(InsertEdge(pool, map, wall));
  EXPECT_EQ(MapFaults(map), "");
  const TTrapezoid* right = Locate(map, TPoint{101, 1e-6}, 0);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->LeftPoint, high);  // right of both walls
}

// (1 + 2^-52)^2 - (1 + 2^-51) = 2^-104: extended-precision products round
// it to zero.
TEST(TrapezoidalMap, OrientationSignIsExact) {
  const double a = 1 + 0x1p-52, b = 1 + 0x1p-51;
  const TPoint origin{0, 0}, p{a, 1}, q{b, a};
  EXPECT_GT(Orientation(p, q, origin), 0);
  EXPECT_LT(Orientation(q, p, origin), 0);
  EXPECT_EQ(Orientation(p, p, origin), 0);
}

struct SignCase {
  const char* name;
  TPoint a, b, c;
};

void PrintTo(const SignCase& c, std::ostream* out) { *out << c.name; }

// Triples at the edges of OrientationSign's double filter: exact zeros,
// signs below the rounding of doubles and of extended precision, products
// that underflow or overflow, and the infinite bounding edges.
const std::vector<SignCase>& SignCases() {
  const double a = 1 + 0x1p-52, b = 1 + 0x1p-51;
  static const std::vector<SignCase> cases{
      {"Counterclockwise", {0, 0}, {1, 0}, {0, 1}},
      {"Clockwise", {0, 0}, {0, 1}, {1, 0}},
      {"SharedEnd", {3, 7}, {5, 11}, {5, 11}},
      {"OnAVertical", {2, 0}, {2, 5}, {2, 9}},
      {"OnAHorizontal", {-4, 3}, {8, 3}, {1, 3}},
      {"CollinearOffAxis", {1, 1}, {3, 5}, {2, 3}},
      {"BelowExtendedRounding", {a, 1}, {b, a}, {0, 0}},
      {"BelowExtendedRoundingReversed", {b, a}, {a, 1}, {0, 0}},
      {"OneUlpOffALine", {0, 0}, {3, 1}, {1.5, std::nextafter(0.5, 1.0)}},
      {"OneUlpUnderALine", {0, 0}, {3, 1}, {1.5, std::nextafter(0.5, 0.0)}},
      {"SubnormalProducts", {0, 0}, {1e-170, 1e-170}, {2e-170, 3e-170}},
      {"SubnormalCollinear", {0, 0}, {1e-170, 1e-170}, {2e-170, 2e-170}},
      {"OverflowingProducts", {-1e200, -1e200}, {1e200, -1e200}, {0, 1e200}},
      {"FiniteUnderTheTopEdge", {-Inf, Inf}, {Inf, Inf}, {5, 5}},
      {"FiniteOverTheBottomEdge", {-Inf, -Inf}, {Inf, -Inf}, {5, 5}},
  };
  return cases;
}

class OrientationSignCase : public ::testing::TestWithParam<SignCase> {};

// OrientationSign answers where Orientation's value is not needed: the two
// must never disagree, or the map and the noding would decide differently.
TEST_P(OrientationSignCase, AgreesWithOrientationInEveryOrder) {
  const SignCase& c = GetParam();
  const TPoint* p[] = {&c.a, &c.b, &c.c};
  for (const auto& [i, j, k] : {std::array{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}}) {
    const double value = Orientation(*p[i], *p[j], *p[k]);
    EXPECT_EQ(OrientationSign(*p[i], *p[j], *p[k]), (value > 0) - (value < 0)) << i << j << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Triples, OrientationSignCase, ::testing::ValuesIn(SignCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrapezoidalMap, OrientationSignAgreesWithOrientationNearLines) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-2048, 2048);
  std::uniform_int_distribution<int> ulps(-4, 4);
  int zeros = 0;
  for (int k = 0; k < 20000; ++k) {
    const TPoint a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
    // A point of the segment rounded to doubles, nudged by a few ulps: the
    // sign is at the rounding of the filter there.
    const double t = std::ldexp(static_cast<double>(k % 1024), -10);
    TPoint c{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    for (int n = ulps(random); n != 0; n += n > 0 ? -1 : 1) c.y = std::nextafter(c.y, n > 0 ? Inf : -Inf);
    const double value = Orientation(a, b, c);
    zeros += value == 0;
    ASSERT_EQ(OrientationSign(a, b, c), (value > 0) - (value < 0)) << k;
  }
  EXPECT_GT(zeros, 0);  // exact zeros were among them
}

// Edges that meet only at shared ends have one map whatever their order:
// the shuffled insertion gives the trapezoids of the input order.
using TTrapezoidShape = std::array<double, 12>;

std::vector<TTrapezoidShape> TrapezoidShapes(const TTrapezoidMap& map) {
  std::vector<TTrapezoidShape> shapes;
  for (const TTrapezoid* t = map.First; t != nullptr; t = t->Next)
    if (!t->Deleted)
      shapes.push_back({t->LeftPoint->x, t->LeftPoint->y, t->RightPoint->x, t->RightPoint->y, t->Top->P1->x,
                        t->Top->P1->y, t->Top->P2->x, t->Top->P2->y, t->Bottom->P1->x, t->Bottom->P1->y,
                        t->Bottom->P2->x, t->Bottom->P2->y});
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

std::vector<TTrapezoidShape> MapShapes(const Polygons& contours, bool shuffled) {
  TPool pool;
  const TNodedEdges noded = MakeNodedEdges(pool, contours);
  EXPECT_TRUE(noded.Settled);
  TTrapezoidMap map = InitMap(pool);
  for (TEdge* e : InsertionOrder(noded.Edges, shuffled && noded.Settled))
    if (!InsertEdge(pool, map, e)) ADD_FAILURE() << "edge could not be threaded";
  return TrapezoidShapes(map);
}

TEST(TrapezoidalMap, ShuffledInsertionGivesTheSameTrapezoids) {
  for (const ShapeCase& shape : Shapes())
    EXPECT_EQ(MapShapes(shape.contours, true), MapShapes(shape.contours, false)) << shape.name;
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath())) {
    if (glyph.contours.empty()) continue;
    EXPECT_EQ(MapShapes(glyph.contours, true), MapShapes(glyph.contours, false)) << GlyphName(glyph.code);
  }
}

TEST(TrapezoidalMap, InsertionOrderShufflesOnlySettledEdges) {
  TPool pool;
  std::vector<TEdge*> edges;
  for (int i = 0; i < 50; ++i)
    edges.push_back(NewEdge(pool, NewPoint(pool, {0, double(i)}), NewPoint(pool, {1, double(i)})));
  EXPECT_EQ(InsertionOrder(edges, false), edges);
  std::vector<TEdge*> shuffled = InsertionOrder(edges, true);
  EXPECT_NE(shuffled, edges);
  std::sort(shuffled.begin(), shuffled.end());
  std::vector<TEdge*> sorted = edges;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(shuffled, sorted);  // a permutation
  EXPECT_EQ(InsertionOrder(edges, true), InsertionOrder(edges, true));  // the same every call
}

// --- Noding --------------------------------------------------------------

// A sawtooth of `teeth` teeth under a bar that crosses every tooth twice:
// enough edges for the noding's strips, each crossing in a strip of its own.
Polygons SawtoothUnderABar(int teeth) {
  TKelpTriangulationPolygon saw{{0, -1}};
  for (int i = 0; i < teeth; ++i) {
    saw.push_back({2.0 * i, 0});
    saw.push_back({2.0 * i + 1, 10});
  }
  saw.push_back({2.0 * teeth, 0});
  saw.push_back({2.0 * teeth, -1});
  const double right = 2.0 * teeth + 1;
  return {saw, {{-1, 4}, {right, 4}, {right, 6}, {-1, 6}}};
}

// rows x rows bow ties, each a quad whose diagonals cross once: spread over
// y, so that the noding's strips each hold a few.
Polygons GridOfBowTies(int rows) {
  Polygons ties;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < rows; ++j) {
      const double x = 10.0 * i, y = 10.0 * j;
      ties.push_back({{x, y}, {x + 4, y}, {x, y + 4}, {x + 4, y + 4}});
    }
  return ties;
}

struct CrossingCase {
  const char* name;
  Polygons contours;
  std::size_t edges;  // after the cutting
};

void PrintTo(const CrossingCase& c, std::ostream* out) { *out << c.name; }

// Each crossing adds a piece to both of its edges. A sawtooth of n teeth has
// 2n + 3 edges and the bar crosses 4 per tooth; a bow tie has 4 edges and one
// crossing.
const std::vector<CrossingCase>& CrossingCases() {
  static const std::vector<CrossingCase> cases{
      {"FewTeethUnderABar", SawtoothUnderABar(4), 2 * 4 + 3 + 4 + 8 * 4},
      // Teeth as tall as the whole input: the strips would list each many
      // times over, so the sweep keeps one strip.
      {"ManyTeethUnderABar", SawtoothUnderABar(200), 2 * 200 + 3 + 4 + 8 * 200},
      // 400 edges over 20 strips, each in one or two.
      {"GridOfBowTies", GridOfBowTies(10), 100 * 6},
  };
  return cases;
}

class NodingOf : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(NodingOf, CutsEveryCrossingAndSettles) {
  TPool pool;
  const TNodedEdges noded = MakeNodedEdges(pool, GetParam().contours);
  EXPECT_TRUE(noded.Settled);
  EXPECT_EQ(noded.Edges.size(), GetParam().edges);
}

INSTANTIATE_TEST_SUITE_P(Crossings, NodingOf, ::testing::ValuesIn(CrossingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrapezoidalNoding, CuttingStoppedByItsBoundIsNotSettled) {
  // A {101/50} star: every edge crosses nearly every other, far more pieces
  // than the edge budget allows.
  TKelpTriangulationPolygon star;
  for (int i = 0; i < 101; ++i) {
    const double angle = 2 * 3.14159265358979 * ((50 * i) % 101) / 101;
    star.push_back({100 * std::cos(angle), 100 * std::sin(angle)});
  }
  TPool pool;
  EXPECT_FALSE(MakeNodedEdges(pool, {star}).Settled);
  EXPECT_TRUE(MakeNodedEdges(pool, {{{0, 0}, {4, 0}, {0, 4}, {4, 4}}}).Settled);  // a bow tie settles
}

// What settled edges promise the map, checked over every pair: no two
// distinct ends closer than half the snap distance, no equal edges, and no
// contact but at shared ends. Empty when it holds.
std::string ContactOf(const std::vector<TEdge*>& edges) {
  auto near = [](const TPoint& a, const TPoint& b) {
    const double reach = SnapTolerance / 2 * std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    return (a.x != b.x || a.y != b.y) && std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach;
  };
  // p, on the line of ab, strictly between a and b.
  auto between = [](const TPoint& a, const TPoint& b, const TPoint& p) {
    if (a.x != b.x) return std::min(a.x, b.x) < p.x && p.x < std::max(a.x, b.x);
    return p.x == a.x && std::min(a.y, b.y) < p.y && p.y < std::max(a.y, b.y);
  };
  auto same = [](const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; };
  for (std::size_t i = 0; i < edges.size(); ++i)
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      const TEdge& s = *edges[i];
      const TEdge& t = *edges[j];
      auto fault = [&](const char* what) {
        std::ostringstream text;
        text.precision(17);
        text << what << " between (" << s.P1->x << ", " << s.P1->y << ")-(" << s.P2->x << ", " << s.P2->y
             << ") and (" << t.P1->x << ", " << t.P1->y << ")-(" << t.P2->x << ", " << t.P2->y << ")";
        return text.str();
      };
      for (const TPoint* a : {s.P1, s.P2})
        for (const TPoint* b : {t.P1, t.P2})
          if (near(*a, *b)) return fault("near ends");
      if ((same(*s.P1, *t.P1) && same(*s.P2, *t.P2)) || (same(*s.P1, *t.P2) && same(*s.P2, *t.P1)))
        return fault("equal edges");
      const int tStart = OrientationSign(*s.P1, *s.P2, *t.P1), tEnd = OrientationSign(*s.P1, *s.P2, *t.P2);
      const int sStart = OrientationSign(*t.P1, *t.P2, *s.P1), sEnd = OrientationSign(*t.P1, *t.P2, *s.P2);
      if (tStart * tEnd < 0 && sStart * sEnd < 0) return fault("crossing");
      if ((tStart == 0 && between(*s.P1, *s.P2, *t.P1)) || (tEnd == 0 && between(*s.P1, *s.P2, *t.P2)) ||
          (sStart == 0 && between(*t.P1, *t.P2, *s.P1)) || (sEnd == 0 && between(*t.P1, *t.P2, *s.P2)))
        return fault("an end inside an edge");
    }
  return {};
}

// A stem along x = 1000 and small triangles whose corners lie a few ulps off
// it, or on it: contacts and crossings that only the shear's rounding makes
// or takes away, and runs of corners on one vertical, which the shear takes
// off their line.
Polygons TrianglesAtAStem(std::mt19937& random) {
  std::uniform_int_distribution<int> ulps(-3, 3), height(1, 999), count(1, 4), side(0, 1);
  Polygons contours{{{1000, 0}, {1100, 0}, {1100, 1000}, {1000, 1000}}};
  for (int k = count(random); k > 0; --k) {
    double x = 1000;
    for (int n = ulps(random); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, n > 0 ? Inf : -Inf);
    const double y = height(random), away = side(random) != 0 ? 50 : -50;
    if (side(random) != 0)
      contours.push_back({{x, y}, {1000 + away, y + 7}, {1000 + away, y - 5}});
    else
      contours.push_back({{x, y}, {1000 + away, y + 3}, {x, y + 9}});
  }
  return contours;
}

TEST(TrapezoidalNoding, SettledEdgesMeetOnlyAtSharedEnds) {
  std::mt19937 random(11);
  int settled = 0;
  for (int round = 0; round < 400; ++round) {
    const Polygons contours = TrianglesAtAStem(random);
    TPool pool;
    const TNodedEdges noded = MakeNodedEdges(pool, contours);
    if (!noded.Settled) continue;
    ++settled;
    EXPECT_EQ(ContactOf(noded.Edges), "") << "round " << round;
  }
  EXPECT_GT(settled, 300);
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath())) {
    TPool pool;
    const TNodedEdges noded = MakeNodedEdges(pool, glyph.contours);
    EXPECT_TRUE(noded.Settled) << GlyphName(glyph.code);
    EXPECT_EQ(ContactOf(noded.Edges), "") << GlyphName(glyph.code);
  }
}

// Locating an edge from its first end's vertex node finds the trapezoid the
// search from the root finds, so the map is the same, trapezoid for
// trapezoid in list order.
std::vector<TTrapezoidShape> TrapezoidsInOrder(const Polygons& contours, bool fromVertices) {
  TPool pool;
  const TNodedEdges noded = MakeNodedEdges(pool, contours);
  TTrapezoidMap map = InitMap(pool);
  map.SearchFromVertices = fromVertices;
  for (TEdge* e : InsertionOrder(noded.Edges, noded.Settled))
    if (!InsertEdge(pool, map, e)) ADD_FAILURE() << "edge could not be threaded";
  std::vector<TTrapezoidShape> shapes;
  for (const TTrapezoid* t = map.First; t != nullptr; t = t->Next)
    shapes.push_back({t->Deleted ? Inf : t->LeftPoint->x, t->LeftPoint->y, t->RightPoint->x, t->RightPoint->y,
                      t->Top->P1->x, t->Top->P1->y, t->Top->P2->x, t->Top->P2->y, t->Bottom->P1->x,
                      t->Bottom->P1->y, t->Bottom->P2->x, t->Bottom->P2->y});
  return shapes;
}

TEST(TrapezoidalMap, SearchFromAVertexGivesTheSameMap) {
  auto same = [](const Polygons& contours, const std::string& name) {
    EXPECT_EQ(TrapezoidsInOrder(contours, true), TrapezoidsInOrder(contours, false)) << name;
  };
  for (const ShapeCase& shape : Shapes()) same(shape.contours, shape.name);
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath()))
    if (!glyph.contours.empty()) same(glyph.contours, GlyphName(glyph.code));
  std::mt19937 random(5);
  for (int round = 0; round < 100; ++round) same(TrianglesAtAStem(random), "stem " + std::to_string(round));
}

// An edge leaving a vertex downwards within the vertical threshold gets
// slope +inf, as if it went up: the side of its far end places it.
TEST(TrapezoidalMap, EdgeLeavingAVertexIsPlacedByItsFarEnd) {
  TPool pool;
  TTrapezoidMap map = InitMap(pool);
  TPoint* origin = NewPoint(pool, {0, 0});
  TEdge* flat = NewEdge(pool, origin, NewPoint(pool, {4, 0}));
  ASSERT_TRUE(InsertEdge(pool, map, flat));
  auto* far = pool.PoolAlloc<TPoint>();
  *far = {5e-13, -1};
  TEdge* down = NewEdge(pool, NewPoint(pool, {0, 0}), far);
  ASSERT_EQ(down->Slope, Inf);
  const TTrapezoid* entered = LocateEdgeStart(map, *down);
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered->Top, flat);
  ASSERT_TRUE(InsertEdge(pool, map, down));
  EXPECT_EQ(MapFaults(map), "");
}

}  // namespace
