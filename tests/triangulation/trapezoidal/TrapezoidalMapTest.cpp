// The trapezoidal map of the trapezoidal triangulator: its structural cases, and
// after every insertion the neighbour-link pairing, the walls, the sinks and
// point location, on the reference shapes and on every glyph of the program's set.
#include "triangulation/trapezoidal/TrapezoidalMap.hpp"
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"
#include "triangulation/trapezoidal/TrapezoidalRegion.hpp"
#include "checking/GlyphOutlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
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
  explicit CheckedMap(const Polygons& contours) : edges(MakeNodedEdges(pool, contours)), map(InitMap(pool)) {}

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
  const std::vector<TEdge*> edges = MakeNodedEdges(pool, {{{0, 0}, {1, 0}, {0, 1}}});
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
  const std::vector<TEdge*> edges = MakeNodedEdges(pool, {{{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}});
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
