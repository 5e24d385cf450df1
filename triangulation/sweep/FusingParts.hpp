// The parts of the union of two outlines (Fusing.cpp) that the spliced
// ring (SplicedRing.cpp) asks as well: box tests, phase one's meeting of two
// edges and its prune, and the tests of one edge against the other outline.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace kelp::sweep {

inline bool Near(const TRingVertex& a, const TRingVertex& b) { return ApproxSamePlace(a, b, Tolerance); }

inline constexpr double Infinity = std::numeric_limits<double>::infinity();

struct TRingBox {
  double minx, miny, maxx, maxy;
};

// The first vertex after v that is not an intersection vertex (v itself
// when there is no other).
TRingVertex* NextOriginal(TRingVertex* v, std::int32_t count);

void MarkShared(TRingVertex* a, TRingVertex* b);

TRingBox BoxOf(const TRingPolygon& ring);

inline TRingBox Grown(const TRingBox& box, double reach) {
  return {box.minx - reach, box.miny - reach, box.maxx + reach, box.maxy + reach};
}

// Whether some edge of the ring comes near the box: Touches needs a corner of
// one outline within TouchReach of the other, so a ring with no edge near the
// other ring's box cannot touch it. The margin is generous for rounding, so
// the test only skips work and never changes an answer.
TRingBox Widened(const TRingBox& box);

inline bool EdgeApartFromBox(const TRingVertex& v, const TRingVertex& w, const TRingBox& box) {
  return Max(v.x, w.x) < box.minx || box.maxx < Min(v.x, w.x) || Max(v.y, w.y) < box.miny || box.maxy < Min(v.y, w.y);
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
                         bool mayShareEnds);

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
  struct TExtent {
    double largest;
    bool finite;
  };

 public:
  TMeetPrune(const TRingPolygon& A, const TRingPolygon& B) : TMeetPrune(B, Extent(A)) {}

  // For an A of which only the largest coordinate (or one above it) and
  // whether all are finite are known: a larger one only prunes less.
  TMeetPrune(const TRingPolygon& B, double largestOfA, bool finiteA) {
    if (B.count > MeetPruneCorners) return;
    const TExtent ofB = Extent(B);
    const double largest = Max(largestOfA, ofB.largest);
    const bool finite = finiteA && ofB.finite;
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
  static TExtent Extent(const TRingPolygon& ring) {
    TExtent extent{0, true};
    for (const TRingVertex& v : VerticesOf(ring)) {
      extent.finite = extent.finite && std::isfinite(v.x) && std::isfinite(v.y);
      extent.largest = Max(extent.largest, Max(std::fabs(v.x), std::fabs(v.y)));
    }
    return extent;
  }
  TMeetPrune(const TRingPolygon& B, TExtent ofA) : TMeetPrune(B, ofA.largest, ofA.finite) {}

  bool on_ = false;
  TRingBox box_{};
  static constexpr std::size_t MostChords = MeetPruneCorners * (MeetPruneCorners - 1) / 2;
  std::array<TChord, MostChords> chords_{};
  std::array<std::pair<double, double>, MostChords> directions_{};
  std::size_t chordCount_ = 0;
};

// inside: whether the ring's first vertex is inside the other outline.
void MarkEntriesFrom(TRingPolygon& ring, bool inside);

// Cheap rejections that never change an answer: segments whose boxes are
// apart cannot cross, and a point farther than TouchReach from a segment's
// box is not NearZero from it.
inline bool BoxesApart(const TRingVertex& a, const TRingVertex& b, const TRingVertex& c, const TRingVertex& d) {
  return Max(a.x, b.x) < Min(c.x, d.x) || Max(c.x, d.x) < Min(a.x, b.x) || Max(a.y, b.y) < Min(c.y, d.y) ||
         Max(c.y, d.y) < Min(a.y, b.y);
}

inline bool FarFromSegmentBox(const TRingVertex& p, const TRingVertex& a, const TRingVertex& b) {
  return p.x < Min(a.x, b.x) - TouchReach || p.x > Max(a.x, b.x) + TouchReach || p.y < Min(a.y, b.y) - TouchReach ||
         p.y > Max(a.y, b.y) + TouchReach;
}

// Whether q->q2 and p->p2 cross at a point inside both, away from all four ends.
bool EdgesCross(const TRingVertex& q, const TRingVertex& q2, const TRingVertex& p, const TRingVertex& p2);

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

double RingTwiceArea(const TRingPolygon& ring);

// How far above x another x can lie and still be ApproxEqual to it: never
// less than the tolerance ApproxEqual grants, so pruning by it drops no pair.
double ApproxReach(double x);

// Touches for the edge a->a2 of A, nearB being B's box Widened.
bool EdgeTouches(const TRingVertex& a, const TRingVertex& a2, const TRingPolygon& B, const TRingBox& nearB);

// CrossesProperly for the edge q->q2 of A (an original one).
bool EdgeCrossesProperly(const TRingVertex& q, const TRingVertex& q2, const TRingPolygon& B, const TRingBox& boxB);

// PointInRing's flip for the edge r->s.
bool RayCrosses(double px, double py, const TRingVertex& r, const TRingVertex& s);

}  // namespace kelp::sweep
