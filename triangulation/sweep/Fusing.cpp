// Fusing trapezoids into larger simple polygons: grow one polygon at a time
// by the union (Greiner-Hormann) with each neighbour that touches it along
// an edge. A union is kept only when it is one polygon without crossings;
// T-junctions, holes between the two and crossings leave them apart.
#include "triangulation/sweep/Fusing.hpp"

#include "triangulation/sweep/BoxTree.hpp"
#include "triangulation/sweep/RingPolygon.hpp"
#include "triangulation/sweep/SlabSweep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace kelp::sweep {
namespace {

bool Near(const TRingVertex& a, const TRingVertex& b) { return ApproxSamePlace(a, b, Tolerance); }

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The first vertex after v that is not an intersection vertex (v itself
// when there is no other).
TRingVertex* NextOriginal(TRingVertex* v, std::int32_t count) {
  TRingVertex* w = v->next;
  for (std::int32_t k = 0; k < count && w != v && w->intersection; ++k) w = w->next;
  return w->intersection ? v : w;
}

void MarkShared(TRingVertex* a, TRingVertex* b) {
  for (TRingVertex* v : {a, b}) {
    v->alpha = 0;
    v->entry = false;
    v->intersection = true;
  }
  a->neighbour = b;
  b->neighbour = a;
}

// Puts an intersection vertex between from and to, ordered by alpha among
// those already there.
void InsertByAlpha(TRingPolygon& ring, TRingVertex* from, TRingVertex* to, TRingVertex* v) {
  TRingVertex* at = from;
  while (at != to && at->alpha < v->alpha) at = at->next;
  TRing::LinkBefore(at, v);
  ++ring.count;
}

TRingVertex* NewIntersectionVertex(TTriangulatorState& state, double x, double y, double alpha) {
  TRingVertex* v = NewRingVertex(state, x, y);
  v->alpha = alpha;
  v->entry = false;
  v->intersection = true;
  return v;
}

struct TRingBox {
  double minx, miny, maxx, maxy;
};

TRingBox BoxOf(const TRingPolygon& ring) {
  TRingBox box{ring.first->x, ring.first->y, ring.first->x, ring.first->y};
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    box.minx = Min(box.minx, v->x), box.maxx = Max(box.maxx, v->x);
    box.miny = Min(box.miny, v->y), box.maxy = Max(box.maxy, v->y);
  }
  return box;
}

TRingBox Grown(const TRingBox& box, double reach) {
  return {box.minx - reach, box.miny - reach, box.maxx + reach, box.maxy + reach};
}

// Whether some edge of the ring comes near the box: Touches needs a corner of
// one outline within TouchReach of the other, so a ring with no edge near the
// other ring's box cannot touch it. The margin is generous for rounding, so
// the test only skips work and never changes an answer.
TRingBox Widened(const TRingBox& box) {
  const double size = Max(Max(std::fabs(box.minx), std::fabs(box.maxx)), Max(std::fabs(box.miny), std::fabs(box.maxy)));
  return Grown(box, RingBoxReachAbsolute + RingBoxReachRelative * size);
}

bool EdgeApartFromBox(const TRingVertex& v, const TRingVertex& w, const TRingBox& box) {
  return Max(v.x, w.x) < box.minx || box.maxx < Min(v.x, w.x) || Max(v.y, w.y) < box.miny || box.maxy < Min(v.y, w.y);
}

bool AnyEdgeNearBox(const TRingPolygon& ring, const TRingBox& box) {
  const TRingBox near = Widened(box);
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (!EdgeApartFromBox(*v, *v->next, near)) return true;
  return false;
}

// Which points may be Near some corner of a ring: those in the corners' box
// widened by the ring reach, far more than Near grants. A ring with a corner
// that is not finite answers yes for every point, as its box says nothing.
class TCornerReach {
 public:
  explicit TCornerReach(const TRingPolygon& ring)
      : box_(Widened(BoxOf(ring))), everywhere_(!AllFinite(VerticesOf(ring))) {}
  bool MayBeNear(const TRingVertex& p) const {
    return everywhere_ || (box_.minx <= p.x && p.x <= box_.maxx && box_.miny <= p.y && p.y <= box_.maxy);
  }

 private:
  TRingBox box_;
  bool everywhere_;
};

enum class TEdgeMeeting { None, Inserted, TJunction };

enum class TMeetKind { None, SharedSame, SharedOpposite, Crossing, TJunction };

struct TMeeting {
  TMeetKind kind;
  double tA = 0, tB = 0;
  TCrossingPoint X{};
};

// What phase one finds for the edge pair e->e2 of A and f->f2 of B, without
// marking anything. mayShareEnds false says neither end pairing can be Near,
// so those tests are skipped.
TMeeting ClassifyMeeting(const TRingVertex* e, const TRingVertex* e2, const TRingVertex* f, const TRingVertex* f2,
                         bool mayShareEnds) {
  if (mayShareEnds && Near(*e, *f) && Near(*e2, *f2)) return {TMeetKind::SharedSame};
  if (mayShareEnds && Near(*e, *f2) && Near(*e2, *f)) return {TMeetKind::SharedOpposite};
  const double dAx = e2->x - e->x, dAy = e2->y - e->y;
  const double dBx = f2->x - f->x, dBy = f2->y - f->y;
  const double wx = e->x - f->x, wy = e->y - f->y;
  const double den = dBy * dAx - dAy * dBx;
  if (NearZero(den)) return {TMeetKind::None};
  const double tA = (wy * dBx - dBy * wx) / den;
  const double tB = (wy * dAx - dAy * wx) / den;
  // A parameter within rounding of 0 or 1 is an end, even when it lies just
  // inside: corners that coincide up to rounding are corners, not T-junctions.
  const bool atEndA = NearZero(tA) || ApproxEqual(1, tA);
  const bool atEndB = NearZero(tB) || ApproxEqual(1, tB);
  const bool insideA = 0 < tA && tA < 1 && !atEndA;
  const bool insideB = 0 < tB && tB < 1 && !atEndB;
  if (insideA && insideB) {
    const TCrossingPoint X{e->x * (1 - tA) + e2->x * tA, e->y * (1 - tA) + e2->y * tA};
    for (const TRingVertex* end : {e, e2, f, f2})
      if (ApproxSamePlace(X, *end, Tolerance)) return {TMeetKind::None};
    return {TMeetKind::Crossing, tA, tB, X};
  }
  if ((atEndA && insideB) || (insideA && atEndB)) return {TMeetKind::TJunction};
  return {TMeetKind::None};
}

// Phase one for the edge pair e->e2 of A and f->f2 of B.
TEdgeMeeting MeetEdges(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B, TRingVertex* e, TRingVertex* e2,
                       TRingVertex* f, TRingVertex* f2, bool mayShareEnds) {
  const TMeeting meeting = ClassifyMeeting(e, e2, f, f2, mayShareEnds);
  switch (meeting.kind) {
    case TMeetKind::SharedSame:
      MarkShared(e, f);
      MarkShared(e2, f2);
      return TEdgeMeeting::None;
    case TMeetKind::SharedOpposite:
      MarkShared(e, f2);
      MarkShared(e2, f);
      return TEdgeMeeting::None;
    case TMeetKind::Crossing: {
      TRingVertex* U = NewIntersectionVertex(state, meeting.X.x, meeting.X.y, meeting.tA);
      TRingVertex* V = NewIntersectionVertex(state, meeting.X.x, meeting.X.y, meeting.tB);
      U->neighbour = V;
      V->neighbour = U;
      InsertByAlpha(A, e, e2, U);
      InsertByAlpha(B, f, f2, V);
      return TEdgeMeeting::Inserted;
    }
    case TMeetKind::TJunction:
      return TEdgeMeeting::TJunction;
    case TMeetKind::None:
      break;
  }
  return TEdgeMeeting::None;
}

// Which edges of A certainly meet no edge of B (MeetEdges finds nothing and
// marks nothing), so that phase one passes over the many edges of a large
// polygon that lie away from a small other one. For two edges at least
// MeetParallelSine off parallel the parameters MeetEdges computes put the
// meeting point within about 1e-8 × S of both edges (S the largest
// coordinate): beyond MeetReach × S from B's box an edge cannot meet any of
// B's, and Near ends lie far closer. Whatever corners of B phase one has
// marked, B's edges join two of its first corners, so an edge of A is
// passed over only when it is that far off parallel to every such chord, or
// flat (upright) like a flat (upright) chord, the determinant then being
// exactly 0. Coordinates that are not finite or so large that the products
// could overflow, and other rings than small ones, turn it off.
class TMeetPrune {
 public:
  TMeetPrune(const TRingPolygon& A, const TRingPolygon& B) : TMeetPrune(B, LargestOf(A), AllFinite(VerticesOf(A))) {}

  // For an A of which only the largest coordinate (or one above it) and
  // whether all are finite are known: a larger one only prunes less.
  TMeetPrune(const TRingPolygon& B, double largestOfA, bool finiteA) {
    if (B.count > MeetPruneCorners) return;
    const double largest = Max(largestOfA, LargestOf(B));
    const bool finite = finiteA && AllFinite(VerticesOf(B));
    if (!finite || !(largest < MeetPruneLargest)) return;
    const double reach = MeetReachAbsolute + MeetReachRelative * largest;
    box_ = Grown(BoxOf(B), reach);
    for (const TRingVertex* v = B.first; v->next != B.first; v = v->next)
      for (const TRingVertex* w = v->next; w != B.first; w = w->next) {
        const double cx = w->x - v->x, cy = w->y - v->y, length = std::hypot(cx, cy);
        chords_[chordCount_] = {length > 0 ? -cy / length : 0, length > 0 ? cx / length : 0, cx == 0, cy == 0};
        directions_[chordCount_++] = {cx, cy};
      }
    on_ = true;
  }

  bool On() const { return on_; }
  const TRingBox& Box() const { return box_; }
  // The chords of B, as the direction from one corner to another.
  std::span<const std::pair<double, double>> ChordDirections() const { return {directions_.data(), chordCount_}; }

  static double LargestOf(const TRingPolygon& ring) {
    double largest = 0;
    for (const TRingVertex& v : VerticesOf(ring)) largest = Max(largest, Max(std::fabs(v.x), std::fabs(v.y)));
    return largest;
  }

  bool Apart(const TRingVertex& e, const TRingVertex& e2) const {
    if (!on_ || !EdgeApartFromBox(e, e2, box_)) return false;
    const double ax = e2.x - e.x, ay = e2.y - e.y;
    // |a·n| above MeetParallelSine × (|ax| + |ay|) puts the sine above it.
    const double least = MeetParallelSine * (std::fabs(ax) + std::fabs(ay));
    for (const TChord& c : std::span(chords_.data(), chordCount_))
      if (!(std::fabs(ax * c.nx + ay * c.ny) > least) && !(c.upright && ax == 0) && !(c.flat && ay == 0)) return false;
    return true;
  }

 private:
  struct TChord {
    double nx, ny;  // unit normal
    bool upright, flat;
  };
  bool on_ = false;
  TRingBox box_{};
  static constexpr std::size_t MostChords = MeetPruneCorners * (MeetPruneCorners - 1) / 2;
  std::array<TChord, MostChords> chords_{};
  std::array<std::pair<double, double>, MostChords> directions_{};
  std::size_t chordCount_ = 0;
};

// Phase one over all edge pairs; false when a T-junction abandons the union.
// Shared corners are marked as intersection vertices as they are found, so
// B's edges can change from one edge of A to the next: an end is looked up
// again once it has been marked (new vertices are all intersection vertices,
// so an unmarked end is still the next original vertex).
bool FindIntersections(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B) {
  std::vector<std::pair<TRingVertex*, TRingVertex*>> edgesOfB;
  TRingVertex* f = B.first;
  do {
    edgesOfB.emplace_back(f, NextOriginal(f, B.count));
    f = f->next;
  } while (f != B.first);
  const TCornerReach nearB(B);
  const TMeetPrune prune(A, B);
  TRingVertex* e = A.first;
  do {
    TRingVertex* e2 = e->intersection ? nullptr : NextOriginal(e, A.count);
    if (e2 && !prune.Apart(*e, *e2)) {
      const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
      for (auto& [f1, f2] : edgesOfB) {
        if (f1->intersection) continue;
        if (f2->intersection) f2 = NextOriginal(f1, B.count);
        if (MeetEdges(state, A, B, e, e2, f1, f2, mayShareEnds) == TEdgeMeeting::TJunction) return false;
      }
    }
    e = e->next;
  } while (e != A.first);
  return true;
}

// Phase two: an intersection vertex is left forwards when the ring is outside
// the other outline just after it.
// inside: whether the ring's first vertex is inside the other outline.
void MarkEntriesFrom(TRingPolygon& ring, bool inside) {
  TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    if (!v->intersection) continue;
    v->entry = inside;
    inside = !inside;
  }
}

void MarkEntries(TRingPolygon& ring, const TRingPolygon& other) {
  MarkEntriesFrom(ring, PointInRing(ring.first->x, ring.first->y, other));
}

TRingVertex* FirstUnvisited(TRingPolygon& ring) {
  TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (v->intersection && !v->visited) return v;
  return nullptr;
}

// Phase three: one outline from the start vertex, switching rings at every
// intersection vertex.
// The vertex each outline vertex is copied from goes to sources, when given.
TRingPolygon* TraceOutline(TTriangulatorState& state, TRingVertex* v, std::int32_t longestWalk,
                           std::vector<TRingVertex*>* sources) {
  TRingPolygon* polygon = NewRingPolygon(state);
  AppendVertex(*polygon, NewRingVertex(state, v->x, v->y));
  if (sources) sources->push_back(v);
  while (v && !v->visited) {
    v->visited = true;
    if (v->neighbour && !v->neighbour->visited) v->neighbour->visited = true;
    TRingVertex* step = v;
    for (std::int32_t k = 0; k < longestWalk; ++k) {
      step = v->entry ? step->next : step->prev;
      AppendVertex(*polygon, NewRingVertex(state, step->x, step->y));
      if (sources) sources->push_back(step);
      if (step->intersection) break;
    }
    v = step->neighbour;
  }
  return polygon;
}

double Dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

// Cheap rejections that never change an answer: segments whose boxes are
// apart cannot cross, and a point farther than TouchReach from a segment's
// box is not NearZero from it.
bool BoxesApart(const TRingVertex& a, const TRingVertex& b, const TRingVertex& c, const TRingVertex& d) {
  return Max(a.x, b.x) < Min(c.x, d.x) || Max(c.x, d.x) < Min(a.x, b.x) || Max(a.y, b.y) < Min(c.y, d.y) ||
         Max(c.y, d.y) < Min(a.y, b.y);
}

bool FarFromSegmentBox(const TRingVertex& p, const TRingVertex& a, const TRingVertex& b) {
  return p.x < Min(a.x, b.x) - TouchReach || p.x > Max(a.x, b.x) + TouchReach || p.y < Min(a.y, b.y) - TouchReach ||
         p.y > Max(a.y, b.y) + TouchReach;
}

// Whether q->q2 and p->p2 cross at a point inside both, away from all four ends.
bool EdgesCross(const TRingVertex& q, const TRingVertex& q2, const TRingVertex& p, const TRingVertex& p2) {
  if (BoxesApart(q, q2, p, p2)) return false;
  return InteriorCrossing(q, q2, p, p2, Tolerance, TSegmentEnds::Open, TPointAlong::Step).has_value();
}

struct TEdgeSpan {
  const TRingVertex* from;
  const TRingVertex* to;
  double minx, maxx, miny, maxy;
};

struct TSpanKey {
  double minx;
  std::uint32_t index;
};

// Walks every non-intersection vertex q of a ring with the next such vertex.
template <class TVisit>
bool AnyOriginalEdge(const TRingPolygon& ring, TVisit&& visit) {
  TRingVertex* q = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, q = q->next) {
    if (q->intersection) continue;
    if (visit(*q, *NextOriginal(q, ring.count))) return true;
  }
  return false;
}

double RingTwiceArea(const TRingPolygon& ring) {
  double twiceArea = 0;
  for (const TRingVertex& v : VerticesOf(ring)) twiceArea += ShoelaceTerm(v, *v.next);
  return twiceArea;
}

// A trapezoid between two coincident edges has all its corners on one line.
// The union method needs an inside and an outside: with such an outline it
// builds spikes and areas that are not there, so it stays on its own.
bool HasNoArea(const TRingPolygon& ring) {
  double minx = ring.first->x, maxx = minx, miny = ring.first->y, maxy = miny;
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    minx = Min(minx, v->x), maxx = Max(maxx, v->x);
    miny = Min(miny, v->y), maxy = Max(maxy, v->y);
  }
  const double w = maxx - minx, h = maxy - miny;
  return !(std::fabs(RingTwiceArea(ring)) > Tolerance * (w * w + h * h));
}

// Whether the outline turns straight back somewhere. Where the two outlines
// shared a side the traversal can run out along it and back, leaving a spike
// of no area that neither the crossing test nor the area test notices but
// on which ear clipping cuts overlapping triangles.
bool DoublesBack(const TRingPolygon& ring) {
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next) {
    const TRingVertex* before = v->prev;
    for (std::int32_t j = 0; j < ring.count && before != v && Near(*before, *v); ++j) before = before->prev;
    const TRingVertex* after = v->next;
    for (std::int32_t j = 0; j < ring.count && after != v && Near(*after, *v); ++j) after = after->next;
    if (SameDirection(*v, *before, *v, *after)) return true;
  }
  return false;
}

// How far above x another x can lie and still be ApproxEqual to it: never
// less than the tolerance ApproxEqual grants, so pruning by it drops no pair.
double ApproxReach(double x) { return 2 * Tolerance * Max(1, std::fabs(x)); }

// Trapezoids never overlap, so a true union has the two areas together.
// Outlines that meet along shared edges, or have no area at all, can lead
// the entry marking astray and give an outline that drops or invents area.
// The growing polygon is held to the trapezoids it took (grownTwiceArea), so
// the rounding of one union after another never adds up past the tolerance.
bool KeepsBothAreas(const TRingPolygon& fused, double grownTwiceArea, const TRingPolygon& B) {
  const double parts = grownTwiceArea + std::fabs(RingTwiceArea(B));
  return std::fabs(std::fabs(RingTwiceArea(fused)) - parts) <= KeptAreaTolerance * parts;
}

// Whether some two of the corners are at the same position (Near).
// In x order they fall into runs whose neighbours lie within reach of each
// other, and such a pair shares a run; within a run a scan in y order stops
// at the first corner out of reach. So only corners close in both x and y
// are compared, even where many share an x.
bool AnyTwoAtOnePosition(std::vector<const TRingVertex*>& corners) {
  const auto byX = [](const TRingVertex* a, const TRingVertex* b) { return a->x < b->x; };
  const auto byY = [](const TRingVertex* a, const TRingVertex* b) { return a->y < b->y; };
  std::stable_sort(corners.begin(), corners.end(), byX);
  for (auto run = corners.begin(), runEnd = run; run != corners.end(); run = runEnd) {
    for (runEnd = run + 1; runEnd != corners.end(); ++runEnd) {
      const double previous = (*(runEnd - 1))->x, x = (*runEnd)->x;
      if (!(x - previous <= ApproxReach(Max(std::fabs(previous), std::fabs(x))))) break;
    }
    if (runEnd - run < 2) continue;
    std::stable_sort(run, runEnd, byY);
    for (auto a = run; a != runEnd; ++a)
      for (auto b = a + 1; b != runEnd && (*b)->y - (*a)->y <= ApproxReach(Max(std::fabs((*a)->y), std::fabs((*b)->y)));
           ++b)
        if (Near(**a, **b)) return true;
  }
  return false;
}

// A copy of the ring in fresh vertices.
TRingPolygon* CopyRing(TTriangulatorState& state, const TRingPolygon& polygon) {
  TRingPolygon* copy = NewRingPolygon(state);
  const TRingVertex* v = polygon.first;
  for (std::int32_t k = 0; k < polygon.count; ++k, v = v->next) AppendVertex(*copy, NewRingVertex(state, v->x, v->y));
  return copy;
}

// Where an edge of a ring comes from (bits of TRingVertex::lineage, for the
// edge to the next vertex): on the growing polygon's clean copy A, an edge
// of the polygon (OfPolygon), and the reverse of an edge of the polygon one
// union earlier (ReverseOfEarlier, kept from the polygon, which got it when
// it was traced). IsCorner: the vertex is a corner of the polygon, the last
// of a run of repeats (TouchesItself), kept from the polygon likewise.
enum TEdgeLineage : std::int32_t { OfPolygon = 1, ReverseOfEarlier = 2, IsCorner = 4 };

// Drops the vertices that repeat their successor (never the first); the
// edge of the vertex before one dropped is then no edge of the polygon.
void RemoveDuplicateVertices(TTriangulatorState& state, TRingPolygon& polygon) {
  TRingVertex* first = polygon.first;
  if (!first) return;
  for (TRingVertex* q = first->next; q != first;) {
    TRingVertex* s = q->next;
    if (q != s && Near(*s, *q)) {
      q->prev->lineage &= ~(OfPolygon | ReverseOfEarlier);
      RemoveRingVertex(state, polygon, q);
    }
    q = s;
  }
}


// Whether the outline traced from A and B crosses itself; unions: how many
// the growing polygon has gone through, each outline having passed this
// test. An outline edge with the ends of an edge of a polygon that passed,
// in its order, can only cross an edge that is not one, so only the pairs
// with one of those are tried, as CrossesItself tries them. The union walks
// A forwards, giving edges of the polygon, or backwards, giving reversed
// ones, which are edges of the outline one union earlier where the polygon
// had that edge reversed already; the more common kind is taken as known. A lineage is used up as
// it is found, so no edge counts twice. Gives the outline's edges their
// ReverseOfEarlier marks for the next union. Outlines with many other
// edges, or with corners that are not finite, get the full test.
bool CrossesItselfSince(TRingPolygon& fused, const std::vector<TRingVertex*>& sources, std::int32_t unions) {
  const auto count = static_cast<std::size_t>(fused.count);
  if (sources.size() != count) return CrossesItself(fused);
  enum TKind : std::uint8_t { Fresh, OfPolygonKind, OfEarlierKind };
  std::vector<TKind> kinds(count, Fresh);
  std::size_t ofPolygon = 0, ofEarlier = 0;
  TRingVertex* f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    TRingVertex* from = sources[k];
    TRingVertex* to = sources[(k + 1) % count];
    if (from->next == to && (from->lineage & OfPolygon) && to->alpha == 0) {
      from->lineage &= ~OfPolygon;
      kinds[k] = OfPolygonKind;
      ++ofPolygon;
    } else if (to->next == from && (to->lineage & OfPolygon) && from->alpha == 0) {
      f->lineage |= ReverseOfEarlier;
      if (to->lineage & ReverseOfEarlier) {
        kinds[k] = OfEarlierKind;
        ++ofEarlier;
      }
      to->lineage &= ~OfPolygon;
    }
  }
  if (unions < 1) ofPolygon = 0;
  if (unions < 2) ofEarlier = 0;
  const TKind known = ofEarlier > ofPolygon ? OfEarlierKind : ofPolygon > 0 ? OfPolygonKind : Fresh;
  if (count - std::max(ofPolygon, ofEarlier) > FreshEdgeLimit || !AllFinite(VerticesOf(fused)))
    return CrossesItself(fused);
  std::vector<TEdgeSpan> fresh;
  TRingBox reach{Infinity, Infinity, -Infinity, -Infinity};
  f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    if (known != Fresh && kinds[k] == known) continue;
    const TRingVertex& g = *f->next;
    fresh.push_back({f, &g, Min(f->x, g.x), Max(f->x, g.x), Min(f->y, g.y), Max(f->y, g.y)});
    reach = {Min(reach.minx, fresh.back().minx), Min(reach.miny, fresh.back().miny), Max(reach.maxx, fresh.back().maxx),
             Max(reach.maxy, fresh.back().maxy)};
  }
  const TRingVertex* q = fused.first;
  for (std::size_t k = 0; k < count; ++k, q = q->next) {
    const TRingVertex& q2 = *q->next;
    if (EdgeApartFromBox(*q, q2, reach)) continue;
    for (const TEdgeSpan& e : fresh)
      if (e.from != q && (EdgesCross(*e.from, *e.to, *q, q2) || EdgesCross(*q, q2, *e.from, *e.to))) return true;
  }
  return false;
}

// Whether two corners of the outline traced from A and B are at one
// position; unions as for CrossesItselfSince. Corners of the outline traced
// from corners of the polygon (IsCorner) are two by two apart, as that
// polygon passed the test, so only the pairs with another corner are tried,
// as TouchesItself tries them; a mark is used up as it is found, so no
// corner counts twice. Gives the outline's corners their marks for the
// next union. Outlines with many other corners, or with corners that are
// not finite, get the full test.
bool TouchesItselfSince(TRingPolygon& fused, const std::vector<TRingVertex*>& sources, std::int32_t unions) {
  const auto count = static_cast<std::size_t>(fused.count);
  if (sources.size() != count) return TouchesItself(fused);
  std::vector<const TRingVertex*> fresh;
  bool many = false;
  TRingVertex* f = fused.first;
  for (std::size_t k = 0; k < count; ++k, f = f->next) {
    if (Near(*f, *f->next)) continue;
    f->lineage |= IsCorner;
    TRingVertex* from = sources[k];
    if (unions >= 1 && (from->lineage & IsCorner)) {
      from->lineage &= ~IsCorner;
      continue;
    }
    if (fresh.size() == FreshEdgeLimit)
      many = true;
    else
      fresh.push_back(f);
  }
  if (unions < 1 || many || !AllFinite(VerticesOf(fused))) return TouchesItself(fused);
  // A corner Near another lies within ApproxReach of it, twice over.
  TRingBox reach{Infinity, Infinity, -Infinity, -Infinity};
  double largest = 0;
  for (const TRingVertex* c : fresh) {
    reach = {Min(reach.minx, c->x), Min(reach.miny, c->y), Max(reach.maxx, c->x), Max(reach.maxy, c->y)};
    largest = Max(largest, Max(std::fabs(c->x), std::fabs(c->y)));
  }
  const double margin = 2 * ApproxReach(largest);
  reach = {reach.minx - margin, reach.miny - margin, reach.maxx + margin, reach.maxy + margin};
  const TRingVertex* c = fused.first;
  for (std::size_t k = 0; k < count; ++k, c = c->next) {
    if (!(c->lineage & IsCorner) || c->x < reach.minx || c->x > reach.maxx || c->y < reach.miny || c->y > reach.maxy)
      continue;
    for (const TRingVertex* n : fresh)
      if (n != c && Near(*n, *c)) return true;
  }
  return false;
}

}  // namespace

// Whether the outline passes one position twice (apart from repeats next to
// each other). Outlines that shared sides can come out pinched there, and
// ear clipping of a pinched ring may find no ear and leave area uncovered.
bool TouchesItself(const TRingPolygon& ring) {
  std::vector<const TRingVertex*> corners;  // the last vertex of every run of repeats
  corners.reserve(static_cast<std::size_t>(ring.count));
  const TRingVertex* v = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, v = v->next)
    if (!Near(*v, *v->next)) corners.push_back(v);
  if (AllFinite(VerticesOf(ring))) return AnyTwoAtOnePosition(corners);
  for (std::size_t i = 0; i < corners.size(); ++i)
    for (std::size_t j = i + 1; j < corners.size(); ++j)
      if (Near(*corners[i], *corners[j])) return true;
  return false;
}

double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double abx = bx - ax, aby = by - ay;
  const double L2 = Dot(abx, aby, abx, aby);
  double d2;
  if (NearZero(L2)) {
    d2 = Dot(px - ax, py - ay, px - ax, py - ay);
  } else {
    const double t = Dot(px - ax, py - ay, abx, aby) / L2;
    if (t < 0) {
      d2 = Dot(px - ax, py - ay, px - ax, py - ay);
    } else if (t > 1) {
      d2 = Dot(px - bx, py - by, px - bx, py - by);
    } else {
      const double qx = ax * (1 - t) + bx * t, qy = ay * (1 - t) + by * t;
      d2 = Dot(px - qx, py - qy, px - qx, py - qy);
    }
  }
  return NearZero(d2) ? d2 : std::sqrt(d2);
}

namespace {

// Touches for the edge a->a2 of A, nearB being B's box Widened.
bool EdgeTouches(const TRingVertex& a, const TRingVertex& a2, const TRingPolygon& B, const TRingBox& nearB) {
  if (EdgeApartFromBox(a, a2, nearB)) return false;  // no corner or edge of B within reach
  const TRingVertex* b = B.first;
  for (std::int32_t j = 0; j < B.count; ++j, b = b->next) {
    const TRingVertex& b2 = *b->next;
    if (!FarFromSegmentBox(a, *b, b2) && NearZero(PointSegmentDistance(a.x, a.y, b->x, b->y, b2.x, b2.y)) &&
        !Near(a, *b) && !Near(a, b2))
      return true;
    if (!FarFromSegmentBox(*b, a, a2) && NearZero(PointSegmentDistance(b->x, b->y, a.x, a.y, a2.x, a2.y)) &&
        !Near(*b, a) && !Near(*b, a2))
      return true;
    if ((Near(a, *b) && Near(a2, b2)) || (Near(a, b2) && Near(a2, *b))) return true;
  }
  return false;
}

// CrossesProperly for the edge q->q2 of A (an original one).
bool EdgeCrossesProperly(const TRingVertex& q, const TRingVertex& q2, const TRingPolygon& B, const TRingBox& boxB) {
  // Apart from B's box means apart from every edge's box of B.
  if (EdgeApartFromBox(q, q2, boxB)) return false;
  return AnyOriginalEdge(B, [&](const TRingVertex& p, const TRingVertex& p2) { return EdgesCross(q, q2, p, p2); });
}

// PointInRing's flip for the edge r->s.
bool RayCrosses(double px, double py, const TRingVertex& r, const TRingVertex& s) {
  const bool spans = (r.y < py && py <= s.y) || (s.y < py && py <= r.y);
  return spans && (px >= r.x || px >= s.x) && px > r.x + (py - r.y) / (s.y - r.y) * (s.x - r.x);
}

}  // namespace

bool Touches(const TRingPolygon& A, const TRingPolygon& B) {
  if (!A.first || !B.first) return false;
  const TRingBox nearB = Widened(BoxOf(B));
  const TRingVertex* a = A.first;
  for (std::int32_t i = 0; i < A.count; ++i, a = a->next)
    if (EdgeTouches(*a, *a->next, B, nearB)) return true;
  return false;
}

bool CrossesProperly(const TRingPolygon& A, const TRingPolygon& B) {
  if (!A.first || !B.first) return false;
  const TRingBox boxB = BoxOf(B);
  return AnyOriginalEdge(A,
                         [&](const TRingVertex& q, const TRingVertex& q2) { return EdgeCrossesProperly(q, q2, B, boxB); });
}

bool CrossesItself(const TRingPolygon& ring) {
  if (!AllFinite(VerticesOf(ring))) return CrossesProperly(ring, ring);
  std::vector<TEdgeSpan> edges;
  edges.reserve(static_cast<std::size_t>(ring.count));
  AnyOriginalEdge(ring, [&](const TRingVertex& q, const TRingVertex& q2) {
    edges.push_back({&q, &q2, Min(q.x, q2.x), Max(q.x, q2.x), Min(q.y, q2.y), Max(q.y, q2.y)});
    return false;
  });
  // Small keys are sorted rather than the spans; a merge sort suits the long
  // ordered runs in which a ring's edges come.
  std::vector<TSpanKey> order;
  order.reserve(edges.size());
  for (std::size_t i = 0; i < edges.size(); ++i) order.push_back({edges[i].minx, static_cast<std::uint32_t>(i)});
  std::stable_sort(order.begin(), order.end(), [](const TSpanKey& a, const TSpanKey& b) { return a.minx < b.minx; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TEdgeSpan& e = edges[order[i].index];
    // Edges that start right of e's span have boxes apart from it.
    for (std::size_t j = i + 1; j < order.size() && !(e.maxx < order[j].minx); ++j) {
      const TEdgeSpan& f = edges[order[j].index];
      if (e.maxy < f.miny || f.maxy < e.miny) continue;  // boxes apart: no crossing either way
      if (EdgesCross(*e.from, *e.to, *f.from, *f.to) || EdgesCross(*f.from, *f.to, *e.from, *e.to)) return true;
    }
  }
  return false;
}

bool PointInRing(double px, double py, const TRingPolygon& ring) {
  bool inside = false;
  const TRingVertex* r = ring.first;
  for (std::int32_t k = 0; k < ring.count; ++k, r = r->next)
    if (RayCrosses(px, py, *r, *r->next)) inside = !inside;
  return inside;
}

namespace {

// The union; the vertices the first outline is traced from go to sources,
// when given.
TRingPolygonList* TracedUnion(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B,
                              std::vector<TRingVertex*>* sources) {
  if (!A.first || !B.first) return nullptr;
  if (!FindIntersections(state, A, B)) return nullptr;
  MarkEntries(A, B);
  MarkEntries(B, A);
  const std::int32_t longestWalk = A.count + B.count;
  TRingPolygonList* list = nullptr;
  while (TRingVertex* start = FirstUnvisited(A)) {
    TRingPolygon* outline = TraceOutline(state, start, longestWalk, list ? nullptr : sources);
    if (!list) list = NewRingPolygonList(state);
    AppendPolygon(*list, outline);
  }
  return list;
}

}  // namespace

TRingPolygonList* UnionRings(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B) {
  return TracedUnion(state, A, B, nullptr);
}

namespace {

// The growing polygon kept as one ring that each union splices in place,
// with an index over its edges, so that a union with one trapezoid looks
// only at the edges near it instead of copying and walking the polygon. It
// takes the common union, a trapezoid sharing one side with the polygon,
// and answers exactly as the copying union would; for anything else it
// answers Unsure, and the caller takes the ring back and fuses it the
// copying way.
//
// The ring runs along next, or along prev when flipped (the union walks the
// polygon backwards, so the direction alternates). A leaf of the box tree
// holds the edge from a vertex to its edgeTo, the vertex after it along next
// when the leaf was made; once the two are no longer neighbours the leaf is
// stale, and the edges made since are listed apart (dirty) until the union
// is kept. Every index answer is a superset, rechecked by the test it
// serves, so no tolerance of the tests changes.
class TSplicedRing {
 public:
  enum class TAnswer { Fused, Refused, Unsure };

  TSplicedRing(TTriangulatorState& state, TRingPolygon* ring) : state_(state), ring_(ring) {
    first_ = ring->first;
    count_ = ring->count;
    TRingVertex* v = first_;
    for (std::int32_t k = 0; k < count_; ++k, v = v->next) {
      Include(*v);
      AddLeaf(v);
      if (Near(*v, *v->next)) nearNext_.push_back(v);
    }
  }
  TSplicedRing(const TSplicedRing&) = delete;
  TSplicedRing& operator=(const TSplicedRing&) = delete;

  bool Usable() const { return finite_ && count_ > 3; }
  std::int32_t Count() const { return count_; }

  // The ring in its own order along next, its edge marks cleared: the marks
  // of the copying union no longer describe it.
  TRingPolygon* Release() {
    TRingVertex* v = first_;
    for (std::int32_t k = 0; k < count_; ++k) {
      TRingVertex* after = v->next;
      if (flip_) std::swap(v->prev, v->next);
      v->lineage = 0;
      v->edgeTo = nullptr;
      v = after;
    }
    flip_ = false;
    ring_->first = first_;
    ring_->count = count_;
    return ring_;
  }

  // AnyEdgeNearBox of the ring.
  bool AnyEdgeNear(const TRingBox& box) const {
    const TRingBox near = Widened(box);
    bool found = false;
    Query(ToBox(near), [&](TRingVertex* v) { return found = !EdgeApartFromBox(*v, *v->next, near); });
    return found;
  }

  // The tests of FuseWith after the nearness test and the union with B (the
  // other ring without its repeats): Fused when the copying union would
  // have fused them, the ring then being the union; Refused when it would
  // not; Unsure when this cannot tell, the ring then being as it was.
  TAnswer Fuse(TRingPolygon& B, double grownTwiceArea);

 private:
  struct TRial;

  TRingVertex* Next(const TRingVertex* v) const { return flip_ ? v->prev : v->next; }
  TRingVertex* Prev(const TRingVertex* v) const { return flip_ ? v->next : v->prev; }
  // The start, along the ring, of the edge from v to v->next.
  TRingVertex* EdgeStart(TRingVertex* v) const { return flip_ ? v->next : v; }

  static TBox ToBox(const TRingBox& b) { return {b.minx, b.miny, b.maxx, b.maxy}; }
  static TBox EdgeBox(const TRingVertex& v, const TRingVertex& w) {
    return {Min(v.x, w.x), Min(v.y, w.y), Max(v.x, w.x), Max(v.y, w.y)};
  }

  void Include(const TRingVertex& v) {
    finite_ = finite_ && IsFinitePoint(v);
    everBox_ = {Min(everBox_.minx, v.x), Min(everBox_.miny, v.y), Max(everBox_.maxx, v.x), Max(everBox_.maxy, v.y)};
    largest_ = Max(largest_, Max(std::fabs(v.x), std::fabs(v.y)));
  }

  // Direction classes of an edge for the meeting prune: none (a point), flat,
  // upright, or slanted with its angle in [0, pi).
  enum class TDirection { Point, Flat, Upright, Slanted };
  static TDirection DirectionOf(double dx, double dy) {
    if (dx == 0 && dy == 0) return TDirection::Point;
    if (dy == 0) return TDirection::Flat;
    if (dx == 0) return TDirection::Upright;
    return TDirection::Slanted;
  }
  // A stand-in for the angle of the direction in [0, pi), in [0, 2): it
  // grows with the angle and never faster, so an angle within some reach
  // of another has its stand-in within that reach too; no atan2.
  static double AngleOf(double dx, double dy) {
    if (dy < 0 || (dy == 0 && dx < 0)) dx = -dx, dy = -dy;
    return 1 - dx / (std::fabs(dx) + dy);
  }

  std::pmr::set<TRingVertex*>& ClassSet(TDirection d) {
    return d == TDirection::Point ? points_ : d == TDirection::Flat ? flats_ : uprights_;
  }

  void AddTerm(double t) {
    const double sum = sumHigh_ + t;
    const double back = sum - sumHigh_;
    sumLow_ += (sumHigh_ - (sum - back)) + (t - back);
    sumHigh_ = sum;
    absSum_ += std::fabs(t);
  }

  void AddLeaf(TRingVertex* v) {
    v->edgeLeaf = TreeAdd(tree_, EdgeBox(*v, *v->next), v);
    IndexEdge(v);
  }

  void RemoveLeaf(TRingVertex* v) {
    TreeRemove(tree_, v->edgeLeaf);
    ForgetEdge(v);
  }

  // The edge from v now ends at v->next: a leaf whose box (grown by the
  // tree's margin) still holds the edge stays as it is.
  void MoveLeaf(TRingVertex* v) {
    const TBox box = EdgeBox(*v, *v->next);
    const TBox& held = tree_.nodes[v->edgeLeaf].box;
    if (!(held.minx <= box.minx && held.miny <= box.miny && box.maxx <= held.maxx && box.maxy <= held.maxy)) {
      RemoveLeaf(v);
      AddLeaf(v);
      return;
    }
    ForgetEdge(v);
    IndexEdge(v);
  }

  void IndexEdge(TRingVertex* v) {
    TRingVertex* w = v->next;
    v->edgeTo = w;
    const double dx = w->x - v->x, dy = w->y - v->y;
    if (const TDirection d = DirectionOf(dx, dy); d == TDirection::Slanted)
      angles_.emplace(AngleOf(dx, dy), v);
    else
      ClassSet(d).insert(v);
    AddTerm(ShoelaceTerm(*v, *w));
  }

  void ForgetEdge(TRingVertex* v) {
    const TRingVertex* w = v->edgeTo;
    const double dx = w->x - v->x, dy = w->y - v->y;
    if (const TDirection d = DirectionOf(dx, dy); d == TDirection::Slanted) {
      auto [from, to] = angles_.equal_range(AngleOf(dx, dy));
      for (auto it = from; it != to; ++it)
        if (it->second == v) {
          angles_.erase(it);
          break;
        }
    } else {
      ClassSet(d).erase(v);
    }
    const double t = -ShoelaceTerm(*v, *w);
    AddTerm(t);
    absSum_ -= 2 * std::fabs(t);
    v->edgeTo = nullptr;
  }

  // A vertex taken out during a trial has visited set.
  static bool Linked(const TRingVertex* v) { return !v->visited; }
  static bool LeafCurrent(const TRingVertex* v) { return v->edgeTo && Linked(v) && v->next == v->edgeTo; }

  // Calls visit(v) for the edge from v to v->next of every current edge whose
  // box may overlap the box, until visit returns true.
  template <class TVisit>
  void Query(const TBox& box, TVisit&& visit) const {
    bool done = false;
    TreeQuery(const_cast<TBoxTree&>(tree_), box, [&](std::int32_t leaf) {
      TRingVertex* v = static_cast<TRingVertex*>(tree_.nodes[leaf].payload);
      return done = LeafCurrent(v) && visit(v);
    });
    for (TRingVertex* v : dirty_) {
      if (done) return;
      done = visit(v);
    }
  }

  // |twice area| of the ring, and a bound on how far the sum RingTwiceArea
  // takes along the ring lies from it: recursive summation of n terms errs
  // by at most (n - 1) u times the sum of their magnitudes (u = 2^-53); the
  // bound takes twice that and more, for the rounding of the running sums.
  struct TAreaEstimate {
    double area, bound;
  };
  TAreaEstimate Area(const TRial& trial) const;

  enum class TCheck { No, Yes, Unsure };

  TAnswer FuseClean(TRingPolygon& B, double grownTwiceArea, TRial& trial);
  TAnswer Meet(TRingPolygon& B, TRial& trial, TRingVertex*& shared);
  TCheck DoublesBackNear() const;
  bool CrossesItselfNear() const;
  bool TouchesItselfNear(const TRial& trial) const;

  bool DoublesBackAt(const TRingVertex* v) const {
    const TRingVertex* before = Prev(v);
    for (std::int32_t j = 0; j < count_ && before != v && Near(*before, *v); ++j) before = Prev(before);
    const TRingVertex* after = Next(v);
    for (std::int32_t j = 0; j < count_ && after != v && Near(*after, *v); ++j) after = Next(after);
    return SameDirection(*v, *before, *v, *after);
  }

  static constexpr double HalfTurn = 2;  // AngleOf's period

  TTriangulatorState& state_;
  TRingPolygon* ring_;
  TRingVertex* first_;
  std::int32_t count_;
  bool flip_ = false;
  TBoxTree tree_;
  std::pmr::unsynchronized_pool_resource pool_;
  std::pmr::multimap<double, TRingVertex*> angles_{&pool_};
  std::pmr::set<TRingVertex*> points_{&pool_}, flats_{&pool_}, uprights_{&pool_};
  double sumHigh_ = 0, sumLow_ = 0, absSum_ = 0;
  TRingBox everBox_{Infinity, Infinity, -Infinity, -Infinity};
  double largest_ = 0;
  bool finite_ = true;
  std::vector<TRingVertex*> nearNext_;  // v with Near(v, v->next)
  std::vector<TRingVertex*> dirty_;     // current edges without a current leaf, by their v
  // Kept from one union to the next so that none allocates.
  std::vector<TRingVertex*> removed_, touched_, added_, marked_, near_, repeats_, candidates_, live_;
  std::vector<std::pair<TRingVertex*, TRingVertex*>> edgesOfB_;
  mutable std::vector<const TRingVertex*> check_, fresh_, run_;
};

// One union tried in place: the repeats taken out (RemoveDuplicateVertices),
// the other ring's outline spliced in; kept, or undone.
struct TSplicedRing::TRial {
  explicit TRial(TSplicedRing& ring)
      : ring(ring),
        first(ring.first_),
        count(ring.count_),
        flip(ring.flip_),
        removed(ring.removed_),
        touched(ring.touched_),
        added(ring.added_),
        marked(ring.marked_) {
    removed.clear();
    touched.clear();
    added.clear();
    marked.clear();
  }

  void TakeOut(TRingVertex* q) {
    TRing::Unlink(q);
    q->visited = 1;
    removed.push_back(q);
    --ring.count_;
  }

  void Touched(TRingVertex* v) {
    if (std::find(touched.begin(), touched.end(), v) == touched.end()) touched.push_back(v);
  }

  void FindDirty() {
    ring.dirty_.clear();
    for (TRingVertex* v : touched)
      if (Linked(v) && !LeafCurrent(v)) ring.dirty_.push_back(v);
    for (TRingVertex* v : added) ring.dirty_.push_back(v);
  }

  void ClearMarks() {
    for (TRingVertex* v : marked) {
      v->alpha = 0;
      v->entry = true;
      v->intersection = false;
      v->neighbour = nullptr;
    }
    marked.clear();
  }

  void Undo() {
    ClearMarks();
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
      TRing::Unlink(*it);
      ring.state_.Arena.ArenaFree(*it);
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
      TRingVertex* q = *it;
      q->prev->next = q;
      q->next->prev = q;
      q->visited = 0;
    }
    ring.first_ = first;
    ring.count_ = count;
    ring.flip_ = flip;
    ring.dirty_.clear();
  }

  void Keep() {
    ClearMarks();
    for (TRingVertex* q : removed)
      if (q->edgeTo) ring.RemoveLeaf(q);
    for (TRingVertex* v : touched)
      if (Linked(v) && v->edgeTo && v->next != v->edgeTo) ring.MoveLeaf(v);
    std::vector<TRingVertex*>& near = ring.near_;
    near.clear();
    for (TRingVertex* v : ring.nearNext_)
      if (Linked(v) && Near(*v, *v->next)) near.push_back(v);
    for (TRingVertex* v : touched)
      if (Linked(v) && Near(*v, *v->next)) near.push_back(v);
    for (TRingVertex* v : added) {
      ring.Include(*v);
      ring.AddLeaf(v);
      if (Near(*v, *v->next)) near.push_back(v);
    }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    std::swap(ring.nearNext_, near);
    for (TRingVertex* q : removed) ring.state_.Arena.ArenaFree(q);
    ring.dirty_.clear();
  }

  TSplicedRing& ring;
  TRingVertex* first;
  std::int32_t count;
  bool flip;
  bool firstWasCorner = false;
  std::vector<TRingVertex*>&removed, &touched, &added, &marked;
};

TSplicedRing::TAnswer TSplicedRing::Fuse(TRingPolygon& B, double grownTwiceArea) {
  if (!Usable() || !AllFinite(VerticesOf(B))) return TAnswer::Unsure;
  TRial trial(*this);
  const TAnswer answer = FuseClean(B, grownTwiceArea, trial);
  if (answer == TAnswer::Fused)
    trial.Keep();
  else
    trial.Undo();
  // The copying union starts from an unmarked B.
  for (TRingVertex& f : VerticesOf(B)) {
    f.alpha = 0;
    f.entry = true;
    f.intersection = false;
    f.visited = false;
    f.neighbour = nullptr;
  }
  return answer;
}

TSplicedRing::TAreaEstimate TSplicedRing::Area(const TRial& trial) const {
  double high = sumHigh_, low = sumLow_, magnitude = absSum_;
  const auto add = [&](double t) {
    const double sum = high + t;
    const double back = sum - high;
    low += (high - (sum - back)) + (t - back);
    high = sum;
    magnitude += std::fabs(t);
  };
  for (const TRingVertex* q : trial.removed)
    if (q->edgeTo) add(-ShoelaceTerm(*q, *q->edgeTo));
  for (const TRingVertex* v : trial.touched)
    if (Linked(v) && v->edgeTo && v->next != v->edgeTo) add(-ShoelaceTerm(*v, *v->edgeTo));
  for (const TRingVertex* v : dirty_) add(ShoelaceTerm(*v, *v->next));
  const double bound = 2.5e-16 * (count_ + 4) * magnitude * (1 + 1e-6);
  return {std::fabs(high + low), bound};
}

TSplicedRing::TAnswer TSplicedRing::Meet(TRingPolygon& B, TRial& trial, TRingVertex*& shared) {
  // Phase one looks at every edge the prune leaves: those near B's box, and
  // those near parallel to a chord of B (within MeetParallelSine, so that
  // their angle lies within ChordAngleReach of the chord's).
  const TMeetPrune prune(B, largest_, finite_);
  if (!prune.On()) return TAnswer::Unsure;
  std::vector<TRingVertex*>& candidates = candidates_;
  candidates.clear();
  Query(ToBox(prune.Box()), [&](TRingVertex* v) {
    candidates.push_back(EdgeStart(v));
    return false;
  });
  const auto take = [&](TRingVertex* v) {
    if (LeafCurrent(v)) candidates.push_back(EdgeStart(v));
  };
  const auto takeAngles = [&](double from, double to) {
    for (auto it = angles_.lower_bound(from); it != angles_.end() && !(it->first > to); ++it) take(it->second);
  };
  bool flats = false, uprights = false;
  for (const auto& [cx, cy] : prune.ChordDirections()) {
    const TDirection d = DirectionOf(cx, cy);
    if (d == TDirection::Point) return TAnswer::Unsure;  // every edge is near parallel to it
    const double angle = AngleOf(cx, cy);
    const double from = angle - ChordAngleReach, to = angle + ChordAngleReach;
    takeAngles(Max(from, 0), Min(to, HalfTurn));
    if (from < 0) takeAngles(from + HalfTurn, HalfTurn);
    if (to > HalfTurn) takeAngles(0, to - HalfTurn);
    flats = flats || (d != TDirection::Flat && (from < 0 || to > HalfTurn));
    uprights = uprights || (d != TDirection::Upright && from < HalfTurn / 2 && HalfTurn / 2 < to);
  }
  for (TRingVertex* v : points_) take(v);
  if (flats)
    for (TRingVertex* v : flats_) take(v);
  if (uprights)
    for (TRingVertex* v : uprights_) take(v);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  // B unmarked, every edge of it from a corner to the next.
  const TCornerReach nearB(B);
  std::vector<std::pair<TRingVertex*, TRingVertex*>>& edgesOfB = edgesOfB_;
  edgesOfB.clear();
  TRingVertex* f = B.first;
  do {
    edgesOfB.emplace_back(f, NextOriginal(f, B.count));
    f = f->next;
  } while (f != B.first);
  std::vector<TRingVertex*>& live = live_;
  live.clear();
  TRingVertex* marker = nullptr;
  bool tJunction = false;
  for (TRingVertex* e : candidates) {
    TRingVertex* e2 = Next(e);
    if (prune.Apart(*e, *e2)) continue;
    live.push_back(e);
    const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
    for (const auto& [f1, f2] : edgesOfB) {
      const TMeetKind kind = ClassifyMeeting(e, e2, f1, f2, mayShareEnds).kind;
      if (kind == TMeetKind::None) continue;
      if (kind == TMeetKind::Crossing) return TAnswer::Unsure;
      if (kind == TMeetKind::TJunction) {
        tJunction = true;
        continue;
      }
      if ((marker && marker != e))
        return TAnswer::Unsure;
      marker = e;
    }
  }
  if (tJunction && marker) return TAnswer::Unsure;
  if (!marker) return TAnswer::Refused;
  // The walk of phase one starts at the first vertex: an edge ending there
  // comes after the marks.
  if (marker == first_) return TAnswer::Unsure;

  // The edge that shares a side, as FindIntersections takes it.
  TRingVertex* e = marker;
  TRingVertex* e2 = Next(e);
  trial.marked = {e, e2};
  const bool mayShareEnds = nearB.MayBeNear(*e) && nearB.MayBeNear(*e2);
  int sides = 0;
  for (auto& [f1, f2] : edgesOfB) {
    if (f1->intersection) continue;
    if (f2->intersection) f2 = NextOriginal(f1, B.count);
    const TMeetKind kind = ClassifyMeeting(e, e2, f1, f2, mayShareEnds).kind;
    if (kind == TMeetKind::None) continue;
    if (++sides > 1 || (kind != TMeetKind::SharedSame && kind != TMeetKind::SharedOpposite)) return TAnswer::Unsure;
    if (kind == TMeetKind::SharedSame) {
      MarkShared(e, f1);
      MarkShared(e2, f2);
    } else {
      MarkShared(e, f2);
      MarkShared(e2, f1);
    }
  }
  if (sides != 1) return TAnswer::Unsure;
  // Every other edge meets B as the marks leave it no more than before:
  // the edges of B that the marks end elsewhere are asked again.
  std::size_t changed = 0;
  for (const auto& [f1, f2] : edgesOfB)
    if (!f1->intersection && f2->intersection) edgesOfB[changed++] = {f1, NextOriginal(f1, B.count)};
  for (TRingVertex* other : live) {
    if (other == marker || changed == 0) continue;
    TRingVertex* other2 = Next(other);
    const bool mayShare = nearB.MayBeNear(*other) && nearB.MayBeNear(*other2);
    for (std::size_t k = 0; k < changed; ++k)
      if (ClassifyMeeting(other, other2, edgesOfB[k].first, edgesOfB[k].second, mayShare).kind != TMeetKind::None)
        return TAnswer::Unsure;
  }
  shared = marker;
  return TAnswer::Fused;
}

TSplicedRing::TCheck TSplicedRing::DoublesBackNear() const {
  std::vector<const TRingVertex*>& check = check_;
  check.clear();
  for (TRingVertex* d : dirty_) {
    const TRingVertex* a = EdgeStart(d);
    const TRingVertex* a2 = Next(a);
    check.push_back(a);
    check.push_back(a2);
    // Vertices whose run of repeats reaches over the edge, before a (their
    // walk forwards) and after a2 (their walk backwards).
    for (const bool forwards : {true, false}) {
      const TRingVertex* end = forwards ? a : a2;
      const TRingVertex* w = end;
      for (std::int32_t k = 1;; ++k) {
        w = forwards ? Prev(w) : Next(w);
        if (w == end) break;
        bool run = true;
        for (const TRingVertex* x = w; run && x != end;) {
          x = forwards ? Next(x) : Prev(x);
          run = Near(*x, *w);
        }
        if (!run) break;
        if (k > RepeatRunLimit) return TCheck::Unsure;
        check.push_back(w);
      }
    }
  }
  for (const TRingVertex* v : check)
    if (DoublesBackAt(v)) return TCheck::Yes;
  return TCheck::No;
}

bool TSplicedRing::CrossesItselfNear() const {
  for (TRingVertex* d : dirty_) {
    const TRingVertex* a = EdgeStart(d);
    const TRingVertex* a2 = Next(a);
    bool crosses = false;
    Query(EdgeBox(*a, *a2), [&](TRingVertex* v) {
      const TRingVertex* q = EdgeStart(v);
      if (q == a) return false;
      const TRingVertex* q2 = Next(q);
      return crosses = EdgesCross(*a, *a2, *q, *q2) || EdgesCross(*q, *q2, *a, *a2);
    });
    if (crosses) return true;
  }
  return false;
}

bool TSplicedRing::TouchesItselfNear(const TRial& trial) const {
  const auto corner = [&](const TRingVertex* c) { return !Near(*c, *Next(c)); };
  std::vector<const TRingVertex*>& fresh = fresh_;
  fresh.clear();
  for (const TRingVertex* v : trial.added)
    if (corner(v)) fresh.push_back(v);
  if (!trial.firstWasCorner && corner(trial.first)) fresh.push_back(trial.first);
  for (const TRingVertex* n : fresh) {
    const double reach = ApproxReach(Max(std::fabs(n->x), std::fabs(n->y)));
    bool touches = false;
    Query({n->x - reach, n->y - reach, n->x + reach, n->y + reach}, [&](TRingVertex* v) {
      for (const TRingVertex* c : {v, v->next})
        if (c != n && corner(c) && Near(*n, *c)) return touches = true;
      return false;
    });
    if (touches) return true;
  }
  return false;
}

TSplicedRing::TAnswer TSplicedRing::FuseClean(TRingPolygon& B, double grownTwiceArea, TRial& trial) {
  trial.firstWasCorner = !Near(*first_, *Next(first_));
  // The clean copy: every vertex but the first that repeats the next one out.
  std::vector<TRingVertex*>& repeats = repeats_;
  repeats.clear();
  for (TRingVertex* v : nearNext_)
    if (TRingVertex* q = flip_ ? v->next : v; q != first_) repeats.push_back(q);
  for (TRingVertex* q : repeats) trial.TakeOut(q);
  for (TRingVertex* q : repeats) {
    TRingVertex* p = q->prev;
    while (!Linked(p)) p = p->prev;
    trial.Touched(p);
  }
  trial.FindDirty();

  // HasNoArea of the clean copy, with a box that holds its box.
  {
    const TAreaEstimate clean = Area(trial);
    const double w = everBox_.maxx - everBox_.minx, h = everBox_.maxy - everBox_.miny;
    if (!(clean.area - clean.bound > Tolerance * (w * w + h * h))) return TAnswer::Unsure;
  }
  const TRingBox nearB = Widened(BoxOf(B));
  bool touches = false;
  Query(ToBox(nearB), [&](TRingVertex* v) {
    const TRingVertex* a = EdgeStart(v);
    return touches = EdgeTouches(*a, *Next(a), B, nearB);
  });
  if (!touches) return TAnswer::Refused;
  const TRingBox boxB = BoxOf(B);
  bool crosses = false;
  Query(ToBox(boxB), [&](TRingVertex* v) {
    const TRingVertex* q = EdgeStart(v);
    return crosses = EdgeCrossesProperly(*q, *Next(q), B, boxB);
  });
  if (crosses) return TAnswer::Refused;

  TRingVertex* shared = nullptr;
  if (const TAnswer met = Meet(B, trial, shared); met != TAnswer::Fused) return met;
  TRingVertex* X1 = Next(shared) == first_ ? first_ : shared;  // the first intersection vertex from the first
  TRingVertex* X2 = X1 == shared ? Next(shared) : shared;

  // Phase two; the ray of B's first vertex meets only edges in its strip.
  const bool inA = PointInRing(first_->x, first_->y, B);
  X1->entry = inA;
  X2->entry = !inA;
  bool inB = false;
  const double px = B.first->x, py = B.first->y;
  Query({-Infinity, py, px, py}, [&](TRingVertex* v) {
    const TRingVertex* r = EdgeStart(v);
    if (RayCrosses(px, py, *r, *Next(r))) inB = !inB;
    return false;
  });
  MarkEntriesFrom(B, inB);

  // Phase three: from X1 round the polygon to X2, then along B back to X1's
  // partner; anything else is left to the copying union.
  const bool forwards = X1->entry;
  if (forwards == (Next(X1) == X2)) return TAnswer::Unsure;
  TRingVertex* partner = X1->neighbour;
  TRingVertex* v = X2->neighbour;
  std::vector<const TRingVertex*>& run = run_;
  run.clear();
  TRingVertex* step = v;
  for (std::int32_t k = 0; k < count_ + B.count; ++k) {
    step = v->entry ? step->next : step->prev;
    run.push_back(step);
    if (step->intersection) break;
  }
  if (run.back() != partner) return TAnswer::Unsure;

  TRingVertex* before = X1->next == X2 ? X1 : X2;
  trial.Touched(before);
  trial.ClearMarks();
  if (!forwards) flip_ = !flip_;
  TRingVertex* anchor = X2;
  for (const TRingVertex* b : run) {
    TRingVertex* copy = NewRingVertex(state_, b->x, b->y);
    TRing::LinkBefore(flip_ ? anchor : anchor->next, copy);
    trial.added.push_back(copy);
    ++count_;
    anchor = copy;
  }
  first_ = X1;
  trial.FindDirty();

  // The tests of the outline. The polygon passed them, so only what the
  // splice changed is asked: edges and corners made by it, and vertices
  // whose runs of repeats reach an edge made by it.
  const TAreaEstimate fused = Area(trial);
  const double parts = grownTwiceArea + std::fabs(RingTwiceArea(B));
  const double low = fused.area - fused.bound, high = fused.area + fused.bound;
  if (!(low > 0)) return TAnswer::Unsure;
  const auto keeps = [&](double area) { return std::fabs(area - parts) <= KeptAreaTolerance * parts; };
  const bool keepsLow = keeps(low), keepsHigh = keeps(high);
  if (!keepsLow && !keepsHigh && (low - parts > 0) == (high - parts > 0)) return TAnswer::Refused;
  if (!(keepsLow && keepsHigh)) return TAnswer::Unsure;
  const TCheck doublesBack = DoublesBackNear();
  if (doublesBack == TCheck::Yes) return TAnswer::Refused;
  if (doublesBack == TCheck::Unsure) return TAnswer::Unsure;
  if (CrossesItselfNear() || TouchesItselfNear(trial)) return TAnswer::Refused;
  return TAnswer::Fused;
}

// Apart: no edge of the growing polygon comes near the other ring.
// WithoutArea: the other ring has no area, so no polygon ever takes it.
enum class TFuseOutcome { Fused, Apart, WithoutArea, Refused };

// The growing polygon, and the copy of it without repeated vertices that the
// tests before a union read: made once for each state of the polygon rather
// than once for each neighbour asked. A union marks its copy up, so it takes
// the copy away.
class TGrowingPolygon {
 public:
  TGrowingPolygon(TTriangulatorState& state, TRingPolygon* ring)
      : state_(state), ring_(ring), partsTwiceArea_(std::fabs(RingTwiceArea(*ring))) {}
  TGrowingPolygon(const TGrowingPolygon&) = delete;
  TGrowingPolygon& operator=(const TGrowingPolygon&) = delete;
  ~TGrowingPolygon() { ForgetClean(); }

  // The polygon as a ring in its own order.
  TRingPolygon* Ring() {
    Unsplice();
    return ring_;
  }
  std::int32_t Count() const { return spliced_ ? spliced_->Count() : ring_->count; }

  bool AnyEdgeNear(const TRingBox& box) const {
    return spliced_ ? spliced_->AnyEdgeNear(box) : AnyEdgeNearBox(*ring_, box);
  }

  // The polygon spliced in place, once it has passed the outline tests (the
  // spliced ring asks only what a union changes) and is large enough for
  // its index to pay.
  TSplicedRing* Spliced() {
    if (!spliced_ && unions_ >= 1 && ring_->count >= SplicedFrom && !unsplicable_) {
      ForgetClean();
      spliced_.emplace(state_, ring_);
      if (!spliced_->Usable()) {
        unsplicable_ = true;
        Unsplice();
      }
    }
    return spliced_ ? &*spliced_ : nullptr;
  }

  void Unsplice() {
    if (spliced_) ring_ = spliced_->Release();
    spliced_.reset();
  }

  // The spliced ring took a trapezoid of that twice area.
  void Absorbed(double absorbedTwiceArea) {
    partsTwiceArea_ += absorbedTwiceArea;
    ++unions_;
  }
  // What the trapezoids it took add up to.
  double PartsTwiceArea() const { return partsTwiceArea_; }

  // How many unions the polygon came out of, one after another.
  std::int32_t Unions() const { return unions_; }

  const TRingPolygon& Clean() {
    if (!clean_) {
      clean_ = CopyRing(state_, *ring_);
      const TRingVertex* v = ring_->first;
      for (TRingVertex& copy : VerticesOf(*clean_)) {
        copy.lineage = OfPolygon | (v->lineage & (ReverseOfEarlier | IsCorner));
        v = v->next;
      }
      RemoveDuplicateVertices(state_, *clean_);
      cleanHasArea_ = !HasNoArea(*clean_);
    }
    return *clean_;
  }

  bool CleanHasArea() {
    Clean();
    return cleanHasArea_;
  }

  // The caller frees it.
  TRingPolygon* TakeClean() {
    Clean();
    return std::exchange(clean_, nullptr);
  }

  void Replace(TRingPolygon* fused, double absorbedTwiceArea) {
    FreeRingPolygon(state_, ring_);
    ring_ = fused;
    partsTwiceArea_ += absorbedTwiceArea;
    ++unions_;
    ForgetClean();
  }

 private:
  void ForgetClean() {
    if (clean_) FreeRingPolygon(state_, clean_);
    clean_ = nullptr;
  }

  TTriangulatorState& state_;
  TRingPolygon* ring_;
  TRingPolygon* clean_ = nullptr;
  bool cleanHasArea_ = false;
  double partsTwiceArea_;
  std::int32_t unions_ = 0;
  std::optional<TSplicedRing> spliced_;
  bool unsplicable_ = false;
};

// The union of A and B, when it is one simple polygon that keeps both areas;
// A and B come out marked up by the union. A is the clean copy of a growing
// polygon that came out of `unions` unions.
TRingPolygon* SimpleUnion(TTriangulatorState& state, TRingPolygon& A, double grownTwiceArea, std::int32_t unions,
                          TRingPolygon& B) {
  TRingPolygon* fused = nullptr;
  std::vector<TRingVertex*> sources;
  if (TRingPolygonList* L = TracedUnion(state, A, B, &sources)) {
    const auto crossesItself = [&](TRingPolygon& outline) { return CrossesItselfSince(outline, sources, unions); };
    const auto touchesItself = [&](TRingPolygon& outline) { return TouchesItselfSince(outline, sources, unions); };
    // The linear tests first, the sorting ones only for a likely union.
    if (L->count == 1 && KeepsBothAreas(*L->first, grownTwiceArea, B) && !DoublesBack(*L->first) &&
        !crossesItself(*L->first) && !touchesItself(*L->first)) {
      fused = L->first;
      L->first = L->last = nullptr;
      L->count = 0;
    }
    FreeRingPolygonList(state, L);
  }
  return fused;
}

TFuseOutcome FuseWith(TTriangulatorState& state, TGrowingPolygon& growing, TRingPolygon& other) {
  if (growing.Count() == 0 || !other.first) return TFuseOutcome::Refused;
  // The other ring is one trapezoid, so whether it has area is settled on
  // four corners; every test after it is a pass over the growing polygon.
  TRingPolygon* B = CopyRing(state, other);
  RemoveDuplicateVertices(state, *B);
  TFuseOutcome outcome = TFuseOutcome::Refused;
  if (HasNoArea(*B)) {
    outcome = TFuseOutcome::WithoutArea;
  } else if (!growing.AnyEdgeNear(BoxOf(other))) {
    outcome = TFuseOutcome::Apart;
  } else {
    TSplicedRing::TAnswer answer = TSplicedRing::TAnswer::Unsure;
    if (TSplicedRing* spliced = growing.Spliced()) answer = spliced->Fuse(*B, growing.PartsTwiceArea());
    if (answer == TSplicedRing::TAnswer::Fused) {
      growing.Absorbed(std::fabs(RingTwiceArea(*B)));
      outcome = TFuseOutcome::Fused;
    } else if (answer == TSplicedRing::TAnswer::Unsure) {
      growing.Unsplice();
      if (growing.CleanHasArea() && Touches(growing.Clean(), *B) && !CrossesProperly(growing.Clean(), *B)) {
        TRingPolygon* A = growing.TakeClean();
        if (TRingPolygon* fused = SimpleUnion(state, *A, growing.PartsTwiceArea(), growing.Unions(), *B)) {
          growing.Replace(fused, std::fabs(RingTwiceArea(*B)));
          outcome = TFuseOutcome::Fused;
        }
        FreeRingPolygon(state, A);
      }
    }
  }
  FreeRingPolygon(state, B);
  return outcome;
}

// What one fusing call keeps from polygon to polygon: what it has learnt
// about the trapezoid of each leaf of the trapezoid tree (leaves keep their
// indices, the tree only loses leaves while fusing), and the work spent.
enum class TKnown : std::uint8_t { Nothing, Apart, WithoutArea };

struct TApartTrapezoid {
  std::int32_t leaf;
  TRingBox box;
};

struct TFusing {
  TBoxTree& tree;
  std::vector<TKnown> known;  // slivers without area are asked only once
  std::vector<TApartTrapezoid> apart;
  std::size_t budget;
  std::size_t spent = 0;
};

// The polygon grows only by the edges of the trapezoids it absorbs (up to
// rounding far below the margin of the nearness test), so a candidate apart
// from it stays apart until an absorbed trapezoid comes near it. Without
// this, every query after a union walks the whole polygon once for each
// candidate in the ever larger query box.
void ForgetApartNear(TFusing& fusing, const TRingPolygon& absorbed) {
  std::erase_if(fusing.apart, [&](const TApartTrapezoid& q) {
    if (!AnyEdgeNearBox(absorbed, q.box)) return false;
    fusing.known[static_cast<std::size_t>(q.leaf)] = TKnown::Nothing;
    return true;
  });
}

// Fusing only saves triangles, and every neighbour asked costs a pass over
// the whole growing polygon. On inputs with very many crossings a few dozen
// points make tens of thousands of slivers around polygons of thousands of
// vertices, and the passes grow with the cube of the input. Past FuseBudget,
// in vertices of the growing polygon per neighbour asked, the trapezoids left
// stay as they are. It grows with the input's points, not with the
// trapezoids that crossings multiply.

// Asks the trapezoid of a leaf to join the polygon and notes what was learnt.
TFuseOutcome AskToJoin(TTriangulatorState& state, TFusing& fusing, TGrowingPolygon& growing, std::int32_t leaf) {
  TRingPolygon& other = *static_cast<TQuad*>(fusing.tree.nodes[leaf].payload)->ring;
  const auto polygonSize = static_cast<std::size_t>(growing.Count());
  const TFuseOutcome outcome = FuseWith(state, growing, other);
  if (outcome != TFuseOutcome::WithoutArea) fusing.spent += polygonSize;
  TKnown& known = fusing.known[static_cast<std::size_t>(leaf)];
  if (outcome == TFuseOutcome::Apart) {
    known = TKnown::Apart;
    fusing.apart.push_back({leaf, BoxOf(other)});
  }
  if (outcome == TFuseOutcome::WithoutArea) known = TKnown::WithoutArea;
  return outcome;
}

// Grows one polygon from the seed by every neighbour the trapezoid tree offers
// that it can take, asking afresh after each union.
TRingPolygon* GrowFromSeed(TTriangulatorState& state, TFusing& fusing, TQuad* seed) {
  TBox reach{seed->minx, seed->miny, seed->maxx, seed->maxy};
  TGrowingPolygon growing(state, seed->ring);
  seed->ring = nullptr;
  TreeRemove(fusing.tree, seed->proxy);
  FreeQuad(state, seed);
  for (const TApartTrapezoid& q : fusing.apart) fusing.known[static_cast<std::size_t>(q.leaf)] = TKnown::Nothing;
  fusing.apart.clear();
  while (fusing.spent <= fusing.budget) {
    TQuad* absorbed = nullptr;
    TreeQuery(fusing.tree, reach, [&](std::int32_t leaf) {
      if (fusing.known[static_cast<std::size_t>(leaf)] != TKnown::Nothing) return false;
      if (fusing.spent > fusing.budget) return true;
      if (AskToJoin(state, fusing, growing, leaf) != TFuseOutcome::Fused) return false;
      absorbed = static_cast<TQuad*>(fusing.tree.nodes[leaf].payload);
      reach = Union(reach, fusing.tree.nodes[leaf].box);
      return true;
    });
    if (!absorbed) break;
    ForgetApartNear(fusing, *absorbed->ring);
    FreeRingPolygon(state, absorbed->ring);
    absorbed->ring = nullptr;
    TreeRemove(fusing.tree, absorbed->proxy);
    FreeQuad(state, absorbed);
  }
  return growing.Ring();
}

}  // namespace

bool TryFuse(TTriangulatorState& state, TRingPolygon*& current, TRingPolygon& other) {
  TGrowingPolygon growing(state, current);
  const bool fused = FuseWith(state, growing, other) == TFuseOutcome::Fused;
  current = growing.Ring();
  return fused;
}

TRingPolygonList* FuseQuads(TTriangulatorState& state, std::size_t inputPoints) {
  TRingPolygonList* result = NewRingPolygonList(state);
  for (TQuad* q = state.FirstTrapezoid; q; q = q->next) {
    q->ring = NewRingPolygon(state);
    for (const TStorePoint* corner : {q->P0, q->P1, q->P2, q->P3})
      AppendVertex(*q->ring, NewRingVertex(state, corner->x, corner->y));
  }
  TBoxTree& tree = *state.TrapezoidTree;
  TFusing fusing{tree, std::vector<TKnown>(tree.nodes.size(), TKnown::Nothing), {}, FuseBudget(inputPoints)};
  while (TQuad* seed = state.FirstTrapezoid) AppendPolygon(*result, GrowFromSeed(state, fusing, seed));
  return result;
}

}  // namespace kelp::sweep
