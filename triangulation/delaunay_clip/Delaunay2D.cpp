// Bowyer-Watson Delaunay triangulation of a point list.
//
// Per-call state (TDelaunayState): the jittered points, a fixed pool of
// triangle slots with their circumcircles, a stack of free slot indices and
// the cavity boundary of the current insertion.
//
// Invariant between insertions: the corners of every slot are listed in
// insertion order, the three far corners (indices n, n+1, n+2) first. So an
// edge shared by two slots is the same ordered pair in both, and a slot with
// a far corner has one in its first position.
//
// The far corners are symbolic points at infinity in three directions 120
// degrees apart, not finite points: a finite enclosing triangle leaves thin
// hull slivers untriangulated whenever their circumcircle reaches past it.
// For a slot with one far corner the "circle" is the open half-plane beyond
// its finite edge plus the open edge itself; with two far corners it is the
// half-plane beyond its finite corner, away from the third direction.
//
// Numbers: every point is moved by up to 1e-5 of the larger bounding-box range
// (MT19937 seeded with 357 on every call), so ties in the circle tests are
// broken the same way on every run. Points exactly on a circle count as
// inside, as do undefined (NaN) circle tests.
#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/delaunay_clip/ExactOrientation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <utility>

namespace kelp::delaunay_clip {
namespace {

constexpr double JitterFraction = 1e-5;
constexpr std::uint32_t JitterSeed = 357;
constexpr double JitterDivisor = 4294967296.0;  // 2^32
constexpr std::int32_t FreeSlot = -1;

struct TWorkPoint {
  double x;
  double y;
};

struct TSlot {
  std::int32_t corner[3];
};

struct TCircle {
  double cx;
  double cy;
  double squaredRadius;
};

using TEdge = std::pair<std::int32_t, std::int32_t>;

// Directions of the far corners. The start angle is deliberately not a round
// one so that no glyph edge (axis-parallel or diagonal) is parallel to them.
constexpr double FarAngle0 = 1.3;
constexpr double ThirdTurn = 2.0943951023931954923;  // 2 pi / 3

TWorkPoint FarDirection(std::int32_t k) {
  const double angle = FarAngle0 + ThirdTurn * k;
  return {std::cos(angle), std::sin(angle)};
}

struct TBoundingBox {
  double minX = 1e37, minY = 1e37, maxX = -1e37, maxY = -1e37;
  double RangeX() const { return maxX - minX; }
  double RangeY() const { return maxY - minY; }
};

TBoundingBox BoundsOf(const TDelaunay2DVertices& input) {
  TBoundingBox box;
  for (const TDelaunay2DVector& v : input) {
    box.minX = std::min(box.minX, v.x);
    box.maxX = std::max(box.maxX, v.x);
    box.minY = std::min(box.minY, v.y);
    box.maxY = std::max(box.maxY, v.y);
  }
  return box;
}

bool AllFinite(const TDelaunay2DVertices& input) {
  return std::all_of(input.begin(), input.end(),
                     [](const TDelaunay2DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y); });
}

// Exactly collinear (or coincident) unmoved points span no triangle; the
// jitter would otherwise turn them into slivers of no real area.
bool AllCollinear(const TDelaunay2DVertices& input) {
  const TDelaunay2DVector& a = input[0];
  auto distinct = std::find_if(input.begin(), input.end(),
                               [&](const TDelaunay2DVector& v) { return v.x != a.x || v.y != a.y; });
  if (distinct == input.end()) return true;
  const TDelaunay2DVector& b = *distinct;
  return std::all_of(input.begin(), input.end(), [&](const TDelaunay2DVector& c) {
    return ExactOrientationSign(a.x, a.y, b.x, b.y, c.x, c.y) == 0;
  });
}

long double Cross(long double ax, long double ay, long double bx, long double by) { return ax * by - ay * bx; }

class TDelaunayState {
 public:
  explicit TDelaunayState(const TDelaunay2DVertices& input)
      : n_(static_cast<std::int32_t>(input.size())),
        capacity_(200 + 2 * input.size()),
        points_(input.size()),
        slots_(capacity_, TSlot{{FreeSlot, FreeSlot, FreeSlot}}),
        circles_(capacity_, TCircle{0.0, 0.0, 0.0}),
        freeSlotStack_(capacity_) {
    cavityEdges_.reserve(150);
    for (std::size_t s = 0; s < capacity_; ++s) freeSlotStack_[s] = static_cast<std::int32_t>(s);
    const TBoundingBox box = BoundsOf(input);
    centerX_ = 0.5 * (box.minX + box.maxX);
    centerY_ = 0.5 * (box.minY + box.maxY);
    Jitter(input, JitterFraction * std::max({0.0, box.RangeX(), box.RangeY()}));
    slots_[0] = TSlot{{n_, n_ + 1, n_ + 2}};
    freeTop_ = 1;
    liveCount_ = 1;
  }

  // False when the slot pool ran out, which only a broken (non-Delaunay)
  // cavity from numerically hopeless input can cause.
  bool InsertAll() {
    for (std::int32_t i = 0; i < n_; ++i)
      if (!Insert(i)) return false;
    return true;
  }

  void CollectTriangles(TDelaunay2DTriangles& output) const {
    output.clear();
    for (std::size_t s = 0; s < capacity_; ++s) {
      const TSlot& slot = slots_[s];
      if (slot.corner[0] != FreeSlot && slot.corner[0] < n_)
        output.push_back({slot.corner[0], slot.corner[1], slot.corner[2], 0});
    }
  }

 private:
  void Jitter(const TDelaunay2DVertices& input, double jitterSize) {
    std::mt19937 generator(JitterSeed);
    auto offset = [&] { return (0.5 - static_cast<double>(generator()) / JitterDivisor) * jitterSize; };
    for (std::int32_t i = 0; i < n_; ++i) {
      points_[i].x = input[i].x + offset();
      points_[i].y = input[i].y + offset();
    }
  }

  bool Insert(std::int32_t i) {
    cavityEdges_.clear();
    const TWorkPoint p = points_[i];
    std::int32_t removed = 0;
    std::int32_t visited = 0;
    const std::int32_t live = liveCount_;
    for (std::size_t s = 0; s < capacity_ && visited < live; ++s) {
      if (slots_[s].corner[0] == FreeSlot) continue;
      ++visited;
      if (!InConflict(s, p)) continue;
      RemoveSlot(s);
      ++removed;
    }
    std::int32_t created = 0;
    for (const TEdge& edge : cavityEdges_) {
      if (static_cast<std::size_t>(freeTop_) >= capacity_) return false;
      const std::int32_t s = freeSlotStack_[freeTop_++];
      slots_[s] = TSlot{{edge.first, edge.second, i}};
      if (edge.first < n_) circles_[s] = Circumcircle(points_[edge.first], points_[edge.second], p);
      ++created;
    }
    liveCount_ += created - removed;
    return true;
  }

  void RemoveSlot(std::size_t s) {
    freeSlotStack_[--freeTop_] = static_cast<std::int32_t>(s);
    const std::int32_t* c = slots_[s].corner;
    ToggleCavityEdge({c[1], c[2]});
    ToggleCavityEdge({c[0], c[2]});
    ToggleCavityEdge({c[0], c[1]});
    slots_[s].corner[0] = FreeSlot;
  }

  // An edge met twice is interior to the cavity and cancels out.
  void ToggleCavityEdge(const TEdge& edge) {
    auto found = std::find(cavityEdges_.begin(), cavityEdges_.end(), edge);
    if (found == cavityEdges_.end()) {
      if (cavityEdges_.size() == cavityEdges_.capacity()) cavityEdges_.reserve(2 * (cavityEdges_.size() + 1));
      cavityEdges_.push_back(edge);
      return;
    }
    *found = cavityEdges_.back();
    cavityEdges_.pop_back();
  }

  bool InConflict(std::size_t s, const TWorkPoint& p) const {
    const std::int32_t* c = slots_[s].corner;
    if (c[0] < n_) return InsideCircle(circles_[s], p);
    if (c[1] < n_) return BeyondFiniteEdge(c[0] - n_, points_[c[1]], points_[c[2]], p);
    if (c[2] < n_) return BeyondFiniteCorner(3 - (c[0] - n_) - (c[1] - n_), points_[c[2]], p);
    return true;
  }

  static bool InsideCircle(const TCircle& circle, const TWorkPoint& p) {
    double t = circle.squaredRadius - (p.x - circle.cx) * (p.x - circle.cx);
    if (t < 0.0) return false;
    t -= (p.y - circle.cy) * (p.y - circle.cy);
    return !(t < 0.0);
  }

  // Limit of the circle through a, b and a far corner in direction k.
  bool BeyondFiniteEdge(std::int32_t k, const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& p) const {
    const long double ex = static_cast<long double>(b.x) - a.x;
    const long double ey = static_cast<long double>(b.y) - a.y;
    const long double side = Cross(ex, ey, static_cast<long double>(p.x) - a.x, static_cast<long double>(p.y) - a.y);
    const TWorkPoint d = FarDirection(k);
    long double farSide = Cross(ex, ey, d.x, d.y);
    if (farSide == 0.0L)  // direction parallel to the edge: the corner's offset decides
      farSide = Cross(ex, ey, static_cast<long double>(centerX_) - a.x, static_cast<long double>(centerY_) - a.y);
    const long double agreement = side * farSide;
    if (agreement > 0.0L) return true;
    if (agreement < 0.0L) return false;
    if (side == 0.0L && farSide != 0.0L)  // on the edge's line: inside only strictly between a and b
      return (static_cast<long double>(p.x) - a.x) * (static_cast<long double>(p.x) - b.x) +
                 (static_cast<long double>(p.y) - a.y) * (static_cast<long double>(p.y) - b.y) <
             0.0L;
    return true;
  }

  // Limit of the circle through a and the far corners other than l: the
  // half-plane of points farther than a against direction l.
  static bool BeyondFiniteCorner(std::int32_t l, const TWorkPoint& a, const TWorkPoint& p) {
    const TWorkPoint d = FarDirection(l);
    const long double along = static_cast<long double>(d.x) * (static_cast<long double>(p.x) - a.x) +
                              static_cast<long double>(d.y) * (static_cast<long double>(p.y) - a.y);
    return !(along > 0.0L);
  }

  static TCircle Circumcircle(const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& p) {
    const double a00 = a.x - p.x, a01 = a.y - p.y;
    const double a10 = b.x - p.x, a11 = b.y - p.y;
    const double h0 = (a.x - p.x) * (p.x + a.x) * 0.5 + (a.y - p.y) * (p.y + a.y) * 0.5;
    const double h1 = (b.x - p.x) * (p.x + b.x) * 0.5 + (b.y - p.y) * (p.y + b.y) * 0.5;
    const double det = a11 * a00 - a01 * a10;
    const double cx = (a11 * h0 - a01 * h1) / det;
    const double cy = (h1 * a00 - h0 * a10) / det;
    return {cx, cy, (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy)};
  }

  std::int32_t n_;
  std::size_t capacity_;
  std::vector<TWorkPoint> points_;
  std::vector<TSlot> slots_;
  std::vector<TCircle> circles_;
  std::vector<std::int32_t> freeSlotStack_;
  std::int32_t freeTop_ = 0;
  std::int32_t liveCount_ = 0;
  std::vector<TEdge> cavityEdges_;
  double centerX_ = 0.0;
  double centerY_ = 0.0;
};

}  // namespace
}  // namespace kelp::delaunay_clip

bool Delaunay2DTriangulate(TDelaunay2DTriangles& Output, const TDelaunay2DVertices& Input) {
  using namespace kelp::delaunay_clip;
  Output.clear();
  if (Input.size() < 3 || Input.size() > 0x3FFFFFF0u) return false;
  if (!AllFinite(Input)) return false;
  const TBoundingBox box = BoundsOf(Input);
  if (!std::isfinite(box.RangeX()) || !std::isfinite(box.RangeY())) return false;
  if (AllCollinear(Input)) return false;
  TDelaunayState state(Input);
  if (!state.InsertAll()) return false;
  state.CollectTriangles(Output);
  return !Output.empty();
}
