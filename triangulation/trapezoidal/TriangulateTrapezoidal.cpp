// The trapezoidal triangulator, entry and second stage: the inside region of the
// trapezoidal map (TrapezoidalMap.hpp), one monotone mountain per edge, and
// the mountains cut into triangles. The edges reach the map cut where they
// cross or touch (TrapezoidalNoding.hpp): real glyphs do both.
//
// Region selection (a single seeded fill would fill one face only and fail
// on some point orders): a flood fill across
// vertical walls only labels every face of the edge arrangement; crossing an
// edge flips the even-odd parity, and the unbounded face (the one touching
// the infinite top and bottom edges) has parity 0. Every bounded face of odd
// parity is inside. No orientation, point order or start point is involved.
//
// Per-call state: the pool and the map of stage one, the edge list, the fill
// stack, the face table and one ear queue reused by every mountain.
// Between steps: after selection no edge has inside trapezoids on both sides
// (its two faces differ in parity), so each edge's chain lies on one side and
// edge plus chain form an x-monotone mountain.
// Output x is the sheared x (x + 10^-10 y in the input's frame) of the map's
// points (crossing points included). An ear whose area is within the
// rounding noise of its coordinates is clipped without emitting a triangle
// (EmitEar): its orientation would be noise.
#include "triangulation/KelpTriangulationShared.hpp"
#include "triangulation/kernel/InputFrame.hpp"
#include "triangulation/trapezoidal/TrapezoidalMap.hpp"
#include "triangulation/trapezoidal/TrapezoidalNoding.hpp"
#include "triangulation/trapezoidal/TrapezoidalRegion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kelp::trapezoidal {

struct TPolygonNode {
  TPoint* Point;  // shared with the map, not copied
  TPolygonNode* Next;
  TPolygonNode* Previous;
  TLongBool Queued;
};

// The mountain chain of one edge: P1, the attached points, P2, in the map's
// order of points (Before).
struct TPolygon {
  std::int32_t Count;
  TPolygonNode* First;
  TPolygonNode* Last;
};

namespace {

using TFillStack = std::vector<TTrapezoid*>;

using TChainList = TIntrusiveList<TPolygonNode, &TPolygonNode::Previous, &TPolygonNode::Next>;

TPolygonNode* NewPolygonNode(TPool& pool, TPoint* p) {
  auto* node = pool.PoolAlloc<TPolygonNode>();
  node->Point = p;
  return node;
}

void InsertBefore(TPolygon& chain, TPolygonNode* node, TPolygonNode* before) {
  TChainList::LinkBefore(chain.First, chain.Last, before, node);
  ++chain.Count;
}

void Append(TPolygon& chain, TPolygonNode* node) {
  TChainList::Append(chain.First, chain.Last, node);
  ++chain.Count;
}

void Remove(TPolygon& chain, TPolygonNode* node) {
  if (chain.Count <= 0) return;
  TChainList::Unlink(chain.First, chain.Last, node);
  --chain.Count;
}

// Adds p to e's chain, keeping it sorted by x; exact duplicates of a point
// already there (such as the second record of a contour's first point) are
// dropped.
void Attach(TPool& pool, TPoint* p, TEdge* e) {
  if (e->Polygon != nullptr) {
    TPolygon& chain = *e->Polygon;
    for (TPolygonNode* node = chain.First; node != nullptr; node = node->Next) {
      if (SamePlace(*node->Point, *p)) return;
      if (Before(*p, *node->Point)) {
        InsertBefore(chain, NewPolygonNode(pool, p), node);
        return;
      }
    }
    Append(chain, NewPolygonNode(pool, p));
    return;
  }
  if (SamePlace(*p, *e->P1) || SamePlace(*p, *e->P2)) return;
  auto* chain = pool.PoolAlloc<TPolygon>();
  Append(*chain, NewPolygonNode(pool, e->P1));
  Append(*chain, NewPolygonNode(pool, p));
  Append(*chain, NewPolygonNode(pool, e->P2));
  e->Polygon = chain;
}

void Push(TFillStack& stack, std::size_t& count, TTrapezoid* t) {
  if (stack.size() <= count) stack.resize(2 * (count + 1));
  stack[count++] = t;
}

// Walls-only flood fill: gives every trapezoid reachable from start across
// vertical walls the face number. Returns true when the face touches the
// infinite top or bottom edge, that is, when it is the unbounded face.
bool LabelFace(const TTrapezoidMap& map, TTrapezoid* start, std::int32_t face, TFillStack& stack) {
  TTrapezoid absent{};  // stands for a missing neighbour: never to label
  absent.Deleted = LongTrue;
  bool unbounded = false;
  std::size_t count = 0;
  Push(stack, count, start);
  while (count > 0) {
    TTrapezoid* t = stack[--count];
    if (t->Face != 0) continue;
    t->Face = face;
    // The second test only matters for maps that crossing or zero-width
    // edges have cut open: then a face may reach infinity along a wall.
    if (!unbounded && (t->Top == map.Bounding->Top || t->Bottom == map.Bounding->Bottom ||
                       !IsFinitePoint(*t->LeftPoint) || !IsFinitePoint(*t->RightPoint)))
      unbounded = true;
    // A labelled neighbour would be passed over when popped. Each is
    // written and kept by a count, not by a branch: which neighbours exist
    // and are still to label follows no pattern.
    if (stack.size() < count + 4) stack.resize(2 * (count + 4));
    for (TTrapezoid* neighbour : {t->UpperLeft, t->LowerLeft, t->UpperRight, t->LowerRight}) {
      const TTrapezoid& seen = neighbour != nullptr ? *neighbour : absent;
      stack[count] = neighbour;
      count += static_cast<std::size_t>(!seen.Deleted & (seen.Face == 0));
    }
  }
  return unbounded;
}

// Even-odd parity of every face: 0 for the unbounded face, flipped across
// each edge. Breadth first over the faces, each edge joining the face above
// it to the face below it.
std::vector<std::int8_t> FaceParities(const std::vector<TEdge*>& edges, const std::vector<char>& unbounded) {
  const std::size_t faces = unbounded.size();  // face numbers 1..faces-1; 0 is unused
  std::vector<std::size_t> start(faces + 1, 0);
  for (const TEdge* e : edges)
    if (e->FaceAbove != 0 && e->FaceBelow != 0) {
      ++start[static_cast<std::size_t>(e->FaceAbove) + 1];
      ++start[static_cast<std::size_t>(e->FaceBelow) + 1];
    }
  for (std::size_t f = 1; f <= faces; ++f) start[f] += start[f - 1];  // face f owns [start[f], start[f + 1])
  std::vector<std::int32_t> across(start[faces]);
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (const TEdge* e : edges)
    if (e->FaceAbove != 0 && e->FaceBelow != 0) {
      across[fill[static_cast<std::size_t>(e->FaceAbove)]++] = e->FaceBelow;
      across[fill[static_cast<std::size_t>(e->FaceBelow)]++] = e->FaceAbove;
    }

  std::vector<std::int8_t> parity(faces, -1);
  std::vector<std::int32_t> queue;
  for (std::size_t f = 1; f < faces; ++f)
    if (unbounded[f]) {
      parity[f] = 0;
      queue.push_back(static_cast<std::int32_t>(f));
    }
  for (std::size_t read = 0; read < queue.size(); ++read) {
    const auto f = static_cast<std::size_t>(queue[read]);
    for (std::size_t k = start[f]; k < start[f + 1]; ++k) {
      const auto g = static_cast<std::size_t>(across[k]);
      if (parity[g] >= 0) continue;  // first assignment wins on inconsistent input
      parity[g] = static_cast<std::int8_t>(parity[f] ^ 1);
      queue.push_back(across[k]);
    }
  }
  return parity;
}

}  // namespace

std::int32_t SelectEvenOddRegion(const TTrapezoidMap& map, const std::vector<TEdge*>& edges) {
  TFillStack stack;
  std::vector<char> unbounded{false};
  std::int32_t face = 0;
  for (TTrapezoid* t = map.First; t != nullptr; t = t->Next) {
    if (t->Deleted || t->Face != 0) continue;
    unbounded.push_back(LabelFace(map, t, ++face, stack));
  }
  for (TTrapezoid* t = map.First; t != nullptr; t = t->Next) {
    if (t->Deleted) continue;
    t->Top->FaceBelow = t->Face;
    t->Bottom->FaceAbove = t->Face;
  }
  std::vector<std::int8_t> inside = FaceParities(edges, unbounded);
  for (std::size_t f = 0; f < inside.size(); ++f) inside[f] = inside[f] == 1 && !unbounded[f];
  for (TTrapezoid* t = map.First; t != nullptr; t = t->Next)
    if (!t->Deleted && inside[static_cast<std::size_t>(t->Face)]) t->Inside = LongTrue;
  return face;
}

namespace {

// Attaches each inside trapezoid's wall points to its top and bottom edges,
// which turns every edge with inside trapezoids on its side into a mountain.
// False when an inside trapezoid reaches the unbounded face.
bool AttachDiagonals(TPool& pool, const TTrapezoidMap& map) {
  for (TTrapezoid* t = map.First; t != nullptr; t = t->Next) {
    if (!t->Inside || t->Deleted) continue;
    if (std::isinf(t->Top->P1->y)) return false;
    if (!IsFinitePoint(*t->LeftPoint) || !IsFinitePoint(*t->RightPoint) || !IsFinitePoint(*t->Bottom->P1))
      return false;
    if (t->Bottom->P1 != t->LeftPoint) Attach(pool, t->LeftPoint, t->Bottom);
    if (t->Bottom->P2 != t->RightPoint) Attach(pool, t->RightPoint, t->Bottom);
    if (t->Top->P1 != t->LeftPoint) Attach(pool, t->LeftPoint, t->Top);
    if (t->Top->P2 != t->RightPoint) Attach(pool, t->RightPoint, t->Top);
  }
  return true;
}

TKelpTriangulationPoint Corner(const TPoint* p) { return {p->x, p->y}; }

// Twice the area an ear may show from rounding alone: every sheared x
// (and every crossing point) is off by up to half an ulp of its size.
double CoordinateNoise(const TKelpTriangulationPoint& p0, const TKelpTriangulationPoint& p1,
                       const TKelpTriangulationPoint& p2) {
  const double largestX = std::max({std::fabs(p0.x), std::fabs(p1.x), std::fabs(p2.x)});
  const double largestY = std::max({std::fabs(p0.y), std::fabs(p1.y), std::fabs(p2.y)});
  const double spanX = std::max({p0.x, p1.x, p2.x}) - std::min({p0.x, p1.x, p2.x});
  const double spanY = std::max({p0.y, p1.y, p2.y}) - std::min({p0.y, p1.y, p2.y});
  return CoordinateNoiseFactor * std::numeric_limits<double>::epsilon() * (largestX * spanY + largestY * spanX);
}

// Emits an ear unless its area is below the rounding noise, of the emission
// rule's own area formula (a few ulp, bound taken 45 ulp wide) or of the
// coordinates. Such an ear arises where the shear has rounded exactly
// collinear input points (three points on one vertical, say) a hair off
// their line: it covers nothing, and no reader could tell its orientation,
// so it is clipped without a triangle.
void EmitEar(TTriangleEmitter& emitter, const TPoint* a, const TPoint* v, const TPoint* b) {
  const TKelpTriangulationPoint p0 = Corner(a), p1 = Corner(v), p2 = Corner(b);
  const double magnitude = std::fabs(p1.x - p0.x) * (std::fabs(p0.y) + std::fabs(p1.y)) +
                           std::fabs(p2.x - p1.x) * (std::fabs(p1.y) + std::fabs(p2.y)) +
                           std::fabs(p0.x - p2.x) * (std::fabs(p2.y) + std::fabs(p0.y));
  const double area = std::fabs(MinusTwiceSignedArea(p0, p1, p2));
  if (area <= DegenerateEar * magnitude || area <= CoordinateNoise(p0, p1, p2)) return;
  emitter.AddTriangle(p0, p1, p2);
}

// Cuts the mountain of edge e: every convex chain vertex is an ear, and
// removing an ear never makes a convex neighbour reflex in an x-monotone
// chain, so a first-in-first-out queue clips each without a second test.
void CutMountain(const TEdge& e, TTriangleEmitter& emitter, std::vector<TPolygonNode*>& queue) {
  TPolygon& chain = *e.Polygon;
  if (chain.Count <= 2) return;
  if (chain.Count == 3) {
    EmitEar(emitter, e.P1, chain.First->Next->Point, e.P2);
    return;
  }
  TPolygonNode* s = chain.First->Next;
  const bool side = RoundedOrientation(*s->Point, *e.P2, *e.P1) > 0;
  queue.clear();
  auto check = [&](TPolygonNode* v) {
    if (v->Queued || v == chain.First || v == chain.Last) return;
    const bool convex = RoundedOrientation(*v->Next->Point, *v->Previous->Point, *v->Point) > 0;
    if (convex != side) return;
    v->Queued = LongTrue;
    queue.push_back(v);
  };
  for (TPolygonNode* v = s; v != nullptr && v != chain.Last; v = v->Next) check(v);
  for (std::size_t read = 0; read < queue.size(); ++read) {
    TPolygonNode* v = queue[read];
    TPolygonNode* a = v->Previous;
    TPolygonNode* b = v->Next;
    EmitEar(emitter, a->Point, v->Point, b->Point);
    Remove(chain, v);
    check(a);
    check(b);
  }
  queue.clear();
}

bool Triangulate(TKelpTriangulationTriangles& OutputTriangles, const TKelpTriangulationPolygons& InputPolygons) {

  TPool pool;  // releases every record on every path
  const auto [edges, settled] = MakeNodedEdges(pool, InputPolygons);
  TTrapezoidMap map = InitMap(pool);
  map.SearchFromVertices = settled;
  for (TEdge* e : InsertionOrder(edges, settled))
    if (!InsertEdge(pool, map, e)) return false;

  SelectEvenOddRegion(map, edges);
  if (!AttachDiagonals(pool, map)) return false;

  kelp::TTriangleEmitter emitter(OutputTriangles);
  std::vector<TPolygonNode*> queue;
  for (const TEdge* e : edges)
    if (e->Polygon != nullptr && e->Polygon->Count > 0) CutMountain(*e, emitter, queue);
  return emitter.Finish();
}

}  // namespace
}  // namespace kelp::trapezoidal

bool TriangulateTrapezoidal(TKelpTriangulationTriangles& OutputTriangles,
                            const TKelpTriangulationPolygons& InputPolygons) {
  if (!kelp::IsValidContourSet(InputPolygons)) return false;
  // Points at infinity would coincide with the bounding box and NaN has no
  // place in the map: no map can be built, so the output stays untouched.
  if (!kelp::AllFinite(InputPolygons)) return false;
  return kelp::TriangulateInFrame(OutputTriangles, InputPolygons, kelp::trapezoidal::Triangulate);
}
