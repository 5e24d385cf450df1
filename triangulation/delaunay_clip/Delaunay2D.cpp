// Bowyer-Watson Delaunay triangulation of a point list.
//
// Per-call state (TDelaunayState): the jittered points, a bounded pool of
// triangle slots with their circumcircles and neighbours, a stack of free
// slot indices and the cavity boundary of the current insertion.
//
// Each insertion removes every slot whose circle holds the new point, in
// ascending slot order, and fans the cavity's boundary edges (in the order
// the removals leave them) into new slots taken from the free stack. The set
// of conflicting slots is found by walking from the previous insertion's fan
// to the point and growing the (connected) conflict region over neighbours;
// a full scan of all slots gives the same set and stays as the fallback when
// the walk cannot conclude.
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
//
// The jitter can fold the result: where three points are collinear to within
// the jitter, a triangle may turn over once its corners are put back, and then
// overlaps its neighbour; or a point inside the jittered hull may land beyond
// its edge, held by triangles of no area. Such a result (checked: no triangle
// turned over, every point a corner, the boundary the points' convex hull) is
// replaced by the triangulation of the unmoved points with exact predicates
// (only points strictly inside a circle conflict; the circle test is exact at
// any magnitude, which delaunay-clip's grid coordinates far past 2^29 need).
// Its tests against the far corners are not exact: where points lie far
// closer together than the box, it can leave two triangles on one side of an
// edge. It is checked the same way and for a whole mesh; should it fail, a
// sweep triangulation with exact orientation tests (not Delaunay) tiles the
// hull instead.
#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/delaunay_clip/Delaunay2DInternal.hpp"
#include "triangulation/kernel/ExactPredicates.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace kelp::delaunay_clip {
namespace {

constexpr double JitterFraction = 1e-5;
constexpr std::uint32_t JitterSeed = 357;
constexpr double JitterDivisor = 4294967296.0;  // 2^32
constexpr std::int32_t FreeSlot = -1;

// `a` when `pick`, else `b`, by arithmetic: where the condition is as good
// as random, a branch would be mispredicted half the time.
std::int32_t Select(bool pick, std::int32_t a, std::int32_t b) {
  const std::int32_t mask = -static_cast<std::int32_t>(pick);
  return b ^ ((a ^ b) & mask);
}

// The generator's output stream, the same on every call. Seeding and the
// first refill of its state cost more than a glyph's jitter; they are done
// once, and each call copies the state they leave.
class TJitterStream {
 public:
  TJitterStream() : generator_(Start().afterFirst) {}

  std::uint32_t Next() {
    if (firstTaken_) return static_cast<std::uint32_t>(generator_());
    firstTaken_ = true;
    return Start().first;
  }

 private:
  struct TStart {
    std::mt19937 afterFirst;
    std::uint32_t first;
  };

  static const TStart& Start() {
    static const TStart start = [] {
      std::mt19937 generator(JitterSeed);
      const auto first = static_cast<std::uint32_t>(generator());
      return TStart{generator, first};
    }();
    return start;
  }

  std::mt19937 generator_;
  bool firstTaken_ = false;
};

struct TWorkPoint {
  double x;
  double y;
};

constexpr std::int32_t NoNeighbour = -1;
constexpr std::int32_t NoEntry = -1;

// One triangle slot. An insertion reads and writes the corners, the links
// and the circle of the same few slots, so they sit together.
struct TSlot {
  std::int32_t corner[3];       // corner[0] == FreeSlot: the slot is free
  std::int32_t neighbour[3];    // neighbour[e]: the slot across the edge opposite corner e
  std::int32_t cavityEntry[3];  // while the slot's removal is current: each edge's cavity entry
  std::int32_t removedAt;       // the insertion that last removed the slot
  std::uint32_t visitStamp;     // the conflict search that last looked at the slot
  std::int16_t farSide;         // one far corner: its side of the finite edge
  std::int16_t turn;            // +1 when the corners, in the slot's order, go counter-clockwise
  double cx, cy, squaredRadius;  // jittered, three input corners: the circumcircle
};

constexpr TSlot UnusedSlot{{FreeSlot, FreeSlot, FreeSlot}, {NoNeighbour, NoNeighbour, NoNeighbour},
                           {NoEntry, NoEntry, NoEntry}, -1, 0, 0, 0, 0.0, 0.0, 0.0};

// An edge of the current cavity's boundary, as the removed slot `owner` saw it.
struct TCavityEdge {
  std::int32_t first, second;  // corners, in the owner's order
  std::int32_t outside;        // the slot beyond the edge
  std::int32_t owner;
  std::int16_t ownerEdge;
  // The turn of the fan slot (first, second, new point): the new point lies
  // on the owner's side of the edge, where the owner's third corner is.
  std::int16_t turn;
};

// Directions of the far corners, 120 degrees apart. The start angle is
// deliberately not a round one so that no glyph edge (axis-parallel or
// diagonal) is parallel to them.
constexpr double FarAngle0 = 1.3;
constexpr double ThirdTurn = 2.0943951023931954923;  // 2 pi / 3

struct TFarDirections {
  TWorkPoint direction[3];
  TFarDirections() {
    for (int k = 0; k < 3; ++k) direction[k] = {std::cos(FarAngle0 + ThirdTurn * k), std::sin(FarAngle0 + ThirdTurn * k)};
  }
};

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

// Exactly collinear (or coincident) unmoved points span no triangle; the
// jitter would otherwise turn them into slivers of no real area.
bool AllCollinear(const TDelaunay2DVertices& input) {
  const TDelaunay2DVector& a = input[0];
  auto distinct =
      std::find_if(input.begin(), input.end(), [&](const TDelaunay2DVector& v) { return !SamePlace(v, a); });
  if (distinct == input.end()) return true;
  const TDelaunay2DVector& b = *distinct;
  return std::all_of(input.begin(), input.end(), [&](const TDelaunay2DVector& c) {
    return ExactOrientationSign(a.x, a.y, b.x, b.y, c.x, c.y) == 0;
  });
}

// The boundary of a triangulation, as its corners in order, put back at the
// caller's points: it must be a convex loop that goes round once, each
// corner turning left or going straight on. (A repeated point counts once.)
bool IsConvexLoop(std::vector<TDelaunay2DVector> loop) {
  loop.erase(std::unique(loop.begin(), loop.end(), SamePlace<TDelaunay2DVector, TDelaunay2DVector>), loop.end());
  while (loop.size() > 1 && SamePlace(loop.front(), loop.back())) loop.pop_back();
  const std::size_t n = loop.size();
  if (n < 3) return false;
  auto turn = [&](std::size_t k) {
    const TDelaunay2DVector &a = loop[k], &b = loop[(k + 1) % n], &c = loop[(k + 2) % n];
    return ExactOrientationSign(a.x, a.y, b.x, b.y, c.x, c.y);
  };
  int orientation = 0;
  for (std::size_t k = 0; k < n && orientation == 0; ++k) orientation = turn(k);
  if (orientation == 0) return false;
  if (orientation < 0) std::reverse(loop.begin(), loop.end());
  // With every turn to the left, the edge direction goes round once exactly
  // when it passes the direction of the positive x axis once.
  int passes = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const TDelaunay2DVector &a = loop[k], &b = loop[(k + 1) % n], &c = loop[(k + 2) % n];
    const int t = turn(k);
    if (t < 0) return false;
    const bool straightOn = (a.x < b.x) == (b.x < c.x) && (a.x > b.x) == (b.x > c.x) && (a.y < b.y) == (b.y < c.y) &&
                            (a.y > b.y) == (b.y > c.y);
    if (t == 0 && !straightOn) return false;
    if (b.y < a.y && c.y >= b.y) ++passes;
  }
  return passes == 1;
}

// Does the convex loop (IsConvexLoop) pass through every corner of the
// points' convex hull, so that it is that hull? Its corners are points, so
// it lies within the hull and cannot miss a corner without cutting some of
// the hull off. The hull's corners by the monotone chain with exact
// orientation tests.
bool PassesEveryHullCorner(std::vector<TDelaunay2DVector> loop, const TDelaunay2DVertices& input) {
  auto before = [](const TDelaunay2DVector& p, const TDelaunay2DVector& q) {
    return p.x != q.x ? p.x < q.x : p.y < q.y;
  };
  std::vector<TDelaunay2DVector> sorted(input);
  std::sort(sorted.begin(), sorted.end(), before);
  std::sort(loop.begin(), loop.end(), before);
  auto turn = [](const TDelaunay2DVector& a, const TDelaunay2DVector& b, const TDelaunay2DVector& c) {
    return ExactOrientationSign(a.x, a.y, b.x, b.y, c.x, c.y);
  };
  std::vector<TDelaunay2DVector> lower, upper;
  for (const TDelaunay2DVector& p : sorted) {
    while (lower.size() >= 2 && turn(lower[lower.size() - 2], lower.back(), p) <= 0) lower.pop_back();
    while (upper.size() >= 2 && turn(upper[upper.size() - 2], upper.back(), p) >= 0) upper.pop_back();
    lower.push_back(p);
    upper.push_back(p);
  }
  auto onLoop = [&](const TDelaunay2DVector& p) { return std::binary_search(loop.begin(), loop.end(), p, before); };
  return std::all_of(lower.begin(), lower.end(), onLoop) && std::all_of(upper.begin(), upper.end(), onLoop);
}

// A triangulation of the points that is not Delaunay but tiles their
// convex hull whatever their spacing: in (x, y) order, each point (a
// repeated one dropped) is joined to the hull edges it sees, found with
// exact orientation tests on the lower and upper hull chains.
void SweepTriangulate(const TDelaunay2DVertices& input, TDelaunay2DTriangles& output) {
  output.clear();
  std::vector<std::int32_t> order(input.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::int32_t>(k);
  auto before = [&](std::int32_t i, std::int32_t j) {
    return input[i].x != input[j].x ? input[i].x < input[j].x : input[i].y < input[j].y;
  };
  std::stable_sort(order.begin(), order.end(), before);
  auto turn = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
    return ExactOrientationSign(input[a].x, input[a].y, input[b].x, input[b].y, input[c].x, input[c].y);
  };
  std::vector<std::int32_t> lower, upper;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::int32_t p = order[k];
    if (k > 0 && SamePlace(input[p], input[order[k - 1]])) continue;
    while (lower.size() >= 2 && turn(lower[lower.size() - 2], lower.back(), p) < 0) {
      output.push_back({lower[lower.size() - 2], p, lower.back(), 0});
      lower.pop_back();
    }
    while (upper.size() >= 2 && turn(upper[upper.size() - 2], upper.back(), p) > 0) {
      output.push_back({upper[upper.size() - 2], upper.back(), p, 0});
      upper.pop_back();
    }
    lower.push_back(p);
    upper.push_back(p);
  }
}

// Where the points are placed for the circle tests.
enum class TPlacement { Jittered, Unmoved };

class TDelaunayState {
 public:
  TDelaunayState(const TDelaunay2DVertices& input, TConflictSearch search, TPlacement placement)
      : search_(search),
        exact_(placement == TPlacement::Unmoved),
        filterCircles_(exact_ && OnIntegralGrid(input)),
        n_(static_cast<std::int32_t>(input.size())),
        capacity_(200 + 2 * input.size()),
        points_(input.size()) {
    // A triangulation of n + 3 points never holds more than 2n + 1 slots at
    // once, well below the pool's bound: only these are set up front, the
    // rest when first taken (which only a broken mesh gets to).
    slots_.assign(2 * input.size() + 4, UnusedSlot);
    if (filterCircles_) circleFilters_.resize(slots_.size());
    freeSlotStack_.resize(2 * input.size() + 4);
    for (std::size_t k = 0; k < freeSlotStack_.size(); ++k) freeSlotStack_[k] = static_cast<std::int32_t>(k);
    pendingSpoke_.assign(input.size() + 3, TSpoke{NoNeighbour, 0});
    const TBoundingBox box = BoundsOf(input);
    centerX_ = 0.5 * (box.minX + box.maxX);
    centerY_ = 0.5 * (box.minY + box.maxY);
    Jitter(input, exact_ ? 0.0 : JitterFraction * std::max({0.0, box.RangeX(), box.RangeY()}));
    const std::int32_t first = TakeFreeSlot();
    slots_[first].corner[0] = n_;
    slots_[first].corner[1] = n_ + 1;
    slots_[first].corner[2] = n_ + 2;
    slots_[first].turn = 1;  // the far directions go round counter-clockwise
    liveCount_ = 1;
  }

  // False when the slot pool ran out, which only a broken (non-Delaunay)
  // cavity from numerically hopeless input can cause.
  bool InsertAll() {
    for (std::int32_t i = 0; i < n_; ++i)
      if (!Insert(i)) return false;
    return true;
  }

  // Put back in place, does the triangulation still tile the convex hull of
  // the unmoved points? It does unless a triangle turns over, a point of
  // its boundary falls inside that hull (leaving a gap along the hull), or
  // the boundary, convex, falls short of the hull: a point left out, or
  // one that lies beyond the boundary once put back. With no triangle
  // turned over and the boundary going round once, the triangles cover
  // nothing beyond it, so such a point is a corner of triangles of no
  // area only (beside its repeats, say); points that span some area
  // settle it without the hull.
  bool TilesWhenUnmoved(const TDelaunay2DVertices& input) const {
    std::vector<std::uint8_t> roles;
    if (FoldsWhenUnmoved(input, roles)) return false;
    const std::vector<TDelaunay2DVector> boundary = UnmovedBoundary(input);
    if (!IsConvexLoop(boundary)) return false;
    if (std::all_of(roles.begin(), roles.end(), [](std::uint8_t role) { return role == SpansArea; })) return true;
    return EveryPointIsACorner(input, roles) && PassesEveryHullCorner(boundary, input);
  }

  // The same, and the mesh itself whole (NeighboursFaceAwayWhenUnmoved):
  // the exact triangulation's tests against the far corners are inexact.
  bool TilesWithWholeMesh(const TDelaunay2DVertices& input) const {
    return TilesWhenUnmoved(input) && NeighboursFaceAwayWhenUnmoved(input);
  }

  void CollectTriangles(TDelaunay2DTriangles& output) const {
    output.clear();
    output.reserve(static_cast<std::size_t>(liveCount_));
    for (const TSlot& slot : slots_)
      if (slot.corner[0] != FreeSlot && slot.corner[0] < n_)
        output.push_back({slot.corner[0], slot.corner[1], slot.corner[2], 0});
  }

 private:
  // What a point is to the mesh put back in place: a corner of a finite
  // slot, and of one that spans some area.
  static constexpr std::uint8_t IsCorner = 1;
  static constexpr std::uint8_t SpansArea = IsCorner | 2;

  // Also gives every point its role.
  bool FoldsWhenUnmoved(const TDelaunay2DVertices& input, std::vector<std::uint8_t>& roles) const {
    roles.assign(input.size(), 0);
    for (const TSlot& slot : slots_) {
      const std::int32_t* c = slot.corner;
      if (c[0] == FreeSlot || c[0] >= n_) continue;
      // Against the turn the mesh's structure gives the slot: in a mesh that
      // numerical trouble has broken, a slot turned over already counts too.
      const TDelaunay2DVector &a = input[c[0]], &b = input[c[1]], &d = input[c[2]];
      const int unmoved = ExactOrientationSign(a.x, a.y, b.x, b.y, d.x, d.y);
      if (slot.turn * unmoved < 0) return true;
      const std::uint8_t role = unmoved != 0 ? SpansArea : IsCorner;
      for (int k = 0; k < 3; ++k) roles[static_cast<std::size_t>(c[k])] |= role;
    }
    return false;
  }

  // Every point is a corner, or repeats one that is (the exact
  // triangulation's repeats conflict with nothing). An insertion whose
  // conflict tests disagree with each other can leave its point out of a
  // mesh that is otherwise whole.
  static bool EveryPointIsACorner(const TDelaunay2DVertices& input, const std::vector<std::uint8_t>& roles) {
    if (std::find(roles.begin(), roles.end(), 0) == roles.end()) return true;
    std::vector<std::int32_t> order(input.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::int32_t>(k);
    std::sort(order.begin(), order.end(), [&](std::int32_t i, std::int32_t j) {
      return input[i].x != input[j].x ? input[i].x < input[j].x : input[i].y < input[j].y;
    });
    for (std::size_t start = 0; start < order.size();) {
      bool placed = false;
      std::size_t end = start;
      for (; end < order.size() && SamePlace(input[order[end]], input[order[start]]); ++end)
        placed = placed || roles[static_cast<std::size_t>(order[end])] != 0;
      if (!placed) return false;
      start = end;
    }
    return true;
  }

  // Inexact tests on points far closer together than the box can break the
  // mesh itself: two slots on the same side of an edge, or links that do
  // not match. Each finite slot must be linked both ways to a
  // neighbour across each edge, and a finite neighbour's third corner must
  // lie on the other side of that edge (or on it).
  bool NeighboursFaceAwayWhenUnmoved(const TDelaunay2DVertices& input) const {
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      const TSlot& slot = slots_[s];
      const std::int32_t* c = slot.corner;
      if (c[0] == FreeSlot || c[0] >= n_) continue;
      for (int e = 0; e < 3; ++e) {
        const std::int32_t t = slot.neighbour[e];
        if (t == NoNeighbour || slots_[t].corner[0] == FreeSlot) return false;
        const TSlot& other = slots_[t];
        const std::int32_t u = c[(e + 1) % 3], v = c[(e + 2) % 3];
        int far = -1;  // the corner of `other` off the shared edge
        for (int k = 0; k < 3; ++k)
          if (other.corner[k] != u && other.corner[k] != v) far = far < 0 ? k : 3;
        if (far < 0 || far > 2 || other.neighbour[far] != static_cast<std::int32_t>(s)) return false;
        if (other.corner[0] >= n_) continue;
        const TDelaunay2DVector &a = input[u], &b = input[v], &p = input[c[e]], &q = input[other.corner[far]];
        if (ExactOrientationSign(a.x, a.y, b.x, b.y, p.x, p.y) * ExactOrientationSign(a.x, a.y, b.x, b.y, q.x, q.y) > 0)
          return false;
      }
    }
    return true;
  }

  // The corners of the finite edges of the slots with one far corner, in
  // loop order (either way round); empty unless they form one loop.
  std::vector<TDelaunay2DVector> UnmovedBoundary(const TDelaunay2DVertices& input) const {
    std::vector<std::array<std::int32_t, 2>> ends(input.size(), {NoNeighbour, NoNeighbour});
    auto link = [&](std::int32_t from, std::int32_t to) {
      std::array<std::int32_t, 2>& e = ends[from];
      if (e[0] == NoNeighbour) e[0] = to;
      else if (e[1] == NoNeighbour) e[1] = to;
      else return false;
      return true;
    };
    std::int32_t start = NoNeighbour;
    std::size_t edges = 0;
    for (const TSlot& slot : slots_) {
      const std::int32_t* c = slot.corner;
      if (c[0] == FreeSlot || c[0] < n_ || c[1] >= n_) continue;
      if (!link(c[1], c[2]) || !link(c[2], c[1])) return {};
      start = c[1];
      ++edges;
    }
    if (start == NoNeighbour) return {};
    std::vector<TDelaunay2DVector> loop;
    loop.reserve(edges);
    std::int32_t previous = NoNeighbour, v = start;
    do {
      loop.push_back(input[v]);
      const std::array<std::int32_t, 2>& e = ends[v];
      if (e[1] == NoNeighbour) return {};
      const std::int32_t next = e[0] != previous ? e[0] : e[1];
      previous = v;
      v = next;
    } while (v != start && loop.size() <= edges);
    if (loop.size() != edges) return {};
    return loop;
  }

  void Jitter(const TDelaunay2DVertices& input, double jitterSize) {
    TJitterStream stream;
    auto offset = [&] { return (0.5 - static_cast<double>(stream.Next()) / JitterDivisor) * jitterSize; };
    for (std::int32_t i = 0; i < n_; ++i) {
      points_[i].x = input[i].x + offset();
      points_[i].y = input[i].y + offset();
    }
  }

  // The free stack starts as 0, 1, 2, ...; its entries above the highest
  // point it ever reached still hold those values, and name slots never used.
  std::int32_t TakeFreeSlot() {
    if (static_cast<std::size_t>(freeTop_) == freeSlotStack_.size()) {
      freeSlotStack_.push_back(freeTop_);
      slots_.push_back(UnusedSlot);
      if (filterCircles_) circleFilters_.emplace_back();
    }
    return freeSlotStack_[freeTop_++];
  }

  bool Insert(std::int32_t i) {
    const TWorkPoint p = points_[i];
    // Conflicts are distinct slots: the list needs no more room than the pool.
    if (conflicts_.size() < slots_.size()) conflicts_.resize(slots_.size());
    if (search_ == TConflictSearch::ScanAllSlots || !WalkAndGrowConflicts(p)) ScanAllConflicts(p);
    ++insertion_;
    // Each removal adds at most three entries.
    if (cavity_.size() < 3 * conflictCount_) cavity_.resize(std::max(3 * conflictCount_, 2 * cavity_.size()));
    cavitySize_ = 0;
    for (std::size_t k = 0; k < conflictCount_; ++k) RemoveSlot(conflicts_[k]);
    const auto removed = static_cast<std::int32_t>(conflictCount_);
    if (cavitySize_ > capacity_ - static_cast<std::size_t>(freeTop_)) return false;
    CreateFan(i);
    liveCount_ += static_cast<std::int32_t>(cavitySize_) - removed;
    return true;
  }

  // The plain conflict pass: every slot in use, in ascending order.
  void ScanAllConflicts(const TWorkPoint& p) {
    std::int32_t* const found = conflicts_.data();
    std::size_t count = 0;
    for (std::size_t s = 0; s < slots_.size(); ++s)
      if (slots_[s].corner[0] != FreeSlot && InConflict(static_cast<std::int32_t>(s), p))
        found[count++] = static_cast<std::int32_t>(s);
    conflictCount_ = count;
  }

  // Walks from the last fan to a slot in conflict with p, then collects the
  // conflict region by growing over neighbours. In a Delaunay triangulation
  // that region is connected, so this finds what the full scan finds. False
  // when the walk does not reach a conflicting slot.
  bool WalkAndGrowConflicts(const TWorkPoint& p) {
    const std::int32_t start = WalkToConflict(p);
    if (start == NoNeighbour) return false;
    NextVisit();
    slots_[start].visitStamp = visit_;
    std::int32_t* const found = conflicts_.data();
    std::size_t count = 0;
    found[count++] = start;
    for (std::size_t k = 0; k < count; ++k)
      for (std::int32_t next : slots_[found[k]].neighbour) {
        if (next == NoNeighbour) continue;
        TSlot& slot = slots_[next];
        // A link to a free slot only survives in a mesh that inconsistent
        // circle tests (hopeless input) have already broken.
        if (slot.visitStamp == visit_ || slot.corner[0] == FreeSlot) continue;
        slot.visitStamp = visit_;
        if (InConflict(next, p)) found[count++] = next;
      }
    conflictCount_ = count;
    SortAscending({found, count});
    return true;
  }

  // Conflict sets are distinct slots in no useful order. They are marked in
  // a bitmap of the slots and read back in ascending order, no comparisons
  // (whose branches would be as good as random). In a pool of more than a
  // thousand slots only the words between the least and the greatest are
  // read, and a few slots (or a few far apart) are sorted by comparison.
  void SortAscending(std::span<std::int32_t> values) {
    std::size_t firstWord = 0, lastWord = (slots_.size() - 1) >> 6;
    if (lastWord >= SmallPoolWords) {
      if (values.size() <= FewValues) {
        std::sort(values.begin(), values.end());
        return;
      }
      const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
      firstWord = static_cast<std::size_t>(*least) >> 6;
      lastWord = static_cast<std::size_t>(*greatest) >> 6;
      if (lastWord - firstWord >= WordsReadPerValue * values.size()) {
        std::sort(values.begin(), values.end());
        return;
      }
    }
    if (slotBits_.size() <= lastWord) slotBits_.resize(lastWord + 1, 0);
    for (std::int32_t v : values) slotBits_[static_cast<std::size_t>(v) >> 6] |= std::uint64_t{1} << (v & 63);
    std::size_t k = 0;
    for (std::size_t w = firstWord; w <= lastWord; ++w) {
      for (std::uint64_t bits = slotBits_[w]; bits != 0; bits &= bits - 1)
        values[k++] = static_cast<std::int32_t>(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
      slotBits_[w] = 0;
    }
  }
  static constexpr std::size_t SmallPoolWords = 16;
  // So few that a comparison sort costs less than finding the range.
  static constexpr std::size_t FewValues = 8;
  // A word read costs about what one comparison step of a sort does, whose
  // branch is mispredicted half the time (measured in time on glyphs at 20
  // steps, FreeSans and spirals).
  static constexpr std::size_t WordsReadPerValue = 4;

  std::int32_t WalkToConflict(const TWorkPoint& p) const {
    std::int32_t s = lastFan_;
    for (std::size_t step = 0; step < slots_.size(); ++step) {
      if (s == NoNeighbour || slots_[s].corner[0] == FreeSlot) return NoNeighbour;
      if (InConflict(s, p)) return s;
      s = StepTowards(slots_[s], p);
    }
    return NoNeighbour;
  }

  // The neighbour across an edge that separates the slot from p; none when p
  // is not beyond any finite edge (which, for a slot not in conflict, only
  // numerical trouble can cause).
  std::int32_t StepTowards(const TSlot& slot, const TWorkPoint& p) const {
    if (slot.corner[0] >= n_) {  // a far slot: only its finite edge leads inwards
      if (slot.corner[1] >= n_) return NoNeighbour;
      return slot.neighbour[0];
    }
    for (int e = 0; e < 3; ++e) {
      const TWorkPoint& x = points_[slot.corner[(e + 1) % 3]];
      const TWorkPoint& y = points_[slot.corner[(e + 2) % 3]];
      const TWorkPoint& opposite = points_[slot.corner[e]];
      if (OrientationSign(x, y, p) * OrientationSign(x, y, opposite) < 0) return slot.neighbour[e];
    }
    return NoNeighbour;
  }

  void NextVisit() {
    if (++visit_ != 0) return;
    for (TSlot& slot : slots_) slot.visitStamp = 0;
    visit_ = 1;
  }

  void RemoveSlot(std::int32_t s) {
    freeSlotStack_[--freeTop_] = s;
    TSlot& slot = slots_[s];
    slot.removedAt = insertion_;
    const std::int32_t c0 = slot.corner[0], c1 = slot.corner[1], c2 = slot.corner[2];
    ToggleCavityEdge(s, 0, c1, c2);
    ToggleCavityEdge(s, 1, c0, c2);
    ToggleCavityEdge(s, 2, c0, c1);
    slot.corner[0] = FreeSlot;
  }

  // An edge met twice is interior to the cavity and cancels out: its last
  // entry takes the place of the twin. One met once is appended and
  // remembers the slot outside it. The twin can only have come from the
  // neighbour across the edge, removed earlier in this insertion, so it is
  // found through the neighbour instead of by searching the list.
  void ToggleCavityEdge(std::int32_t s, int edge, std::int32_t first, std::int32_t second) {
    const std::int32_t outside = slots_[s].neighbour[edge];
    const std::int32_t twin = TwinEntry(s, outside);
    TCavityEdge* cavity = cavity_.data();
    if (twin == NoEntry) {
      slots_[s].cavityEntry[edge] = static_cast<std::int32_t>(cavitySize_);
      // (c1, c2, c0) and (c0, c1, c2) keep the owner's turn, (c0, c2, c1) flips it.
      const auto turn = static_cast<std::int16_t>(edge == 1 ? -slots_[s].turn : slots_[s].turn);
      cavity[cavitySize_++] = {first, second, outside, s, static_cast<std::int16_t>(edge), turn};
      return;
    }
    const TCavityEdge& cancelled = cavity[twin];
    slots_[cancelled.owner].cavityEntry[cancelled.ownerEdge] = NoEntry;
    slots_[s].cavityEntry[edge] = NoEntry;
    const TCavityEdge last = cavity[--cavitySize_];
    if (static_cast<std::size_t>(twin) == cavitySize_) return;
    cavity[twin] = last;
    slots_[last.owner].cavityEntry[last.ownerEdge] = twin;
  }

  std::int32_t TwinEntry(std::int32_t s, std::int32_t outside) const {
    if (outside == NoNeighbour) return NoEntry;
    const TSlot& other = slots_[outside];
    if (other.removedAt != insertion_) return NoEntry;
    const std::int32_t entry = other.cavityEntry[EdgeTowards(other, s)];
    // Only a broken mesh leaves a stale entry behind.
    return static_cast<std::size_t>(entry) < cavitySize_ ? entry : NoEntry;
  }

  // One new slot (a, b, i) per cavity edge, in cavity order, linked to the
  // slot outside its edge and to its two fan neighbours.
  void CreateFan(std::int32_t i) {
    lastFan_ = NoNeighbour;
    spokePairs_ = 0;
    for (const TCavityEdge& edge : CavityEdges()) {
      const std::int32_t s = TakeFreeSlot();
      const std::int32_t a = edge.first, b = edge.second;
      CreateSlot(s, a, b, i);
      slots_[s].turn = edge.turn;
      LinkAcross(s, edge.outside, a, b);
      LinkSpoke(s, a, 1);  // the spoke (a, i) is opposite corner b
      LinkSpoke(s, b, 0);  // the spoke (b, i) is opposite corner a
      lastFan_ = Select(lastFan_ == NoNeighbour || a < n_, s, lastFan_);
    }
    // A closed cavity pairs every spoke; only a broken one leaves some waiting.
    if (spokePairs_ != cavitySize_) ClearPendingSpokes();
  }

  void LinkAcross(std::int32_t s, std::int32_t outside, std::int32_t a, std::int32_t b) {
    slots_[s].neighbour[2] = outside;
    if (outside == NoNeighbour) return;
    TSlot& other = slots_[outside];
    const int opposite = 3 - CornerPosition(other, a) - CornerPosition(other, b);
    // Out of range only in a mesh that hopeless input has already broken.
    if (static_cast<unsigned>(opposite) < 3u) other.neighbour[opposite] = s;
  }

  // Where a corner, or a neighbour, sits in a slot (0 when it is not
  // there); computed rather than searched, since the search's branches are
  // as good as random here.
  static int CornerPosition(const TSlot& slot, std::int32_t corner) {
    return (slot.corner[1] == corner) + 2 * (slot.corner[2] == corner);
  }
  static int EdgeTowards(const TSlot& slot, std::int32_t neighbour) {
    // Both links equal only in a broken mesh; the result stays an edge.
    return std::min(2, (slot.neighbour[1] == neighbour) + 2 * (slot.neighbour[2] == neighbour));
  }

  // The spoke from `corner` to the new point is shared by exactly two fan
  // slots: the first one waits in pendingSpoke_ for the second.
  // Written without branches on whether the twin has come yet: that is as
  // good as random.
  void LinkSpoke(std::int32_t s, std::int32_t corner, int edge) {
    TSpoke& pending = pendingSpoke_[corner];
    const TSpoke waiting = pending;
    const bool paired = waiting.slot != NoNeighbour;
    // Unpaired, the twin's link lands on the slot's own, rewritten next.
    slots_[Select(paired, waiting.slot, s)].neighbour[Select(paired, waiting.edge, edge)] = s;
    slots_[s].neighbour[edge] = waiting.slot;
    pending = {Select(paired, NoNeighbour, s), Select(paired, 0, edge)};
    spokePairs_ += paired;
  }

  std::span<const TCavityEdge> CavityEdges() const { return {cavity_.data(), cavitySize_}; }

  void ClearPendingSpokes() {
    for (const TCavityEdge& edge : CavityEdges()) {
      pendingSpoke_[edge.first].slot = NoNeighbour;
      pendingSpoke_[edge.second].slot = NoNeighbour;
    }
  }

  void CreateSlot(std::int32_t s, std::int32_t a, std::int32_t b, std::int32_t i) {
    TSlot& slot = slots_[s];
    slot.corner[0] = a;
    slot.corner[1] = b;
    slot.corner[2] = i;
    if (a >= n_) {
      if (b < n_) slot.farSide = static_cast<std::int16_t>(FarSide(a - n_, points_[b], points_[i]));
    } else if (!exact_) {
      SetCircumcircle(slot, points_[a], points_[b], points_[i]);
    } else if (filterCircles_) {
      circleFilters_[static_cast<std::size_t>(s)] = IntegralCircleFilter(points_[a].x, points_[a].y, points_[b].x,
                                                                         points_[b].y, points_[i].x, points_[i].y);
    }
  }

  bool InConflict(std::int32_t s, const TWorkPoint& p) const {
    const TSlot& slot = slots_[static_cast<std::size_t>(s)];
    const std::int32_t* c = slot.corner;
    if (c[0] < n_ && exact_) {
      const TWorkPoint &a = points_[c[0]], &b = points_[c[1]], &d = points_[c[2]];
      if (filterCircles_)
        return InCircleSign(circleFilters_[static_cast<std::size_t>(s)], a.x, a.y, b.x, b.y, d.x, d.y, p.x, p.y) > 0;
      return StrictlyInsideCircle(a, b, d, p);
    }
    if (c[0] < n_) return InsideCircle(slot, p);
    if (c[1] < n_) return BeyondFiniteEdge(slot.farSide, points_[c[1]], points_[c[2]], p);
    if (c[2] < n_) return BeyondFiniteCorner(3 - (c[0] - n_) - (c[1] - n_), points_[c[2]], p);
    return true;
  }

  static bool StrictlyInsideCircle(const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& c,
                                   const TWorkPoint& p) {
    return InCircleSign(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y) > 0;
  }

  // Both steps of the test always run (the second cannot turn a failed
  // first into a pass), so that no branch depends on the point.
  static bool InsideCircle(const TSlot& slot, const TWorkPoint& p) {
    const double t = slot.squaredRadius - (p.x - slot.cx) * (p.x - slot.cx);
    const double u = t - (p.y - slot.cy) * (p.y - slot.cy);
    return !(t < 0.0) & !(u < 0.0);
  }

  // Limit of the circle through a, b and a far corner on farSide of ab: the
  // open half-plane beyond the line ab on the corner's side, plus the open
  // segment ab itself.
  static bool BeyondFiniteEdge(int farSide, const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& p) {
    const int side = OrientationSign(a, b, p);
    if (side != 0) return farSide == 0 || side == farSide;
    return (p.x - a.x) * (p.x - b.x) + (p.y - a.y) * (p.y - b.y) < 0.0;
  }

  // On which side of the line ab the far corner in direction k lies. When the
  // direction is parallel to ab, the corner's finite offset (it sits beyond
  // the bounding box centre) decides; 0 only for a hopelessly degenerate edge.
  int FarSide(std::int32_t k, const TWorkPoint& a, const TWorkPoint& b) const {
    const TWorkPoint& d = far_.direction[k];
    const long double ex = static_cast<long double>(b.x) - a.x;
    const long double ey = static_cast<long double>(b.y) - a.y;
    const long double cross = Cross<long double>(ex, ey, d.x, d.y);
    if (cross != 0.0L) return cross > 0.0L ? 1 : -1;
    return OrientationSign(a, b, {centerX_, centerY_});
  }

  // Limit of the circle through a and the far corners other than l: the
  // half-plane of points farther than a against direction l.
  bool BeyondFiniteCorner(std::int32_t l, const TWorkPoint& a, const TWorkPoint& p) const {
    const TWorkPoint& d = far_.direction[l];
    const long double along = static_cast<long double>(d.x) * (static_cast<long double>(p.x) - a.x) +
                              static_cast<long double>(d.y) * (static_cast<long double>(p.y) - a.y);
    if (exact_) return along < 0.0L;  // a repeated point conflicts with nothing
    return !(along > 0.0L);
  }

  static int OrientationSign(const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& p) {
    return ExactOrientationSign(a.x, a.y, b.x, b.y, p.x, p.y);
  }

  static void SetCircumcircle(TSlot& slot, const TWorkPoint& a, const TWorkPoint& b, const TWorkPoint& p) {
    const double a00 = a.x - p.x, a01 = a.y - p.y;
    const double a10 = b.x - p.x, a11 = b.y - p.y;
    const double h0 = (a.x - p.x) * (p.x + a.x) * 0.5 + (a.y - p.y) * (p.y + a.y) * 0.5;
    const double h1 = (b.x - p.x) * (p.x + b.x) * 0.5 + (b.y - p.y) * (p.y + b.y) * 0.5;
    const double det = a11 * a00 - a01 * a10;
    const double cx = (a11 * h0 - a01 * h1) / det;
    const double cy = (h1 * a00 - h0 * a10) / det;
    slot.cx = cx;
    slot.cy = cy;
    slot.squaredRadius = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
  }

  struct TSpoke {
    std::int32_t slot;
    int edge;
  };

  // Points on an integral grid, as delaunay-clip's are: their exact circle
  // tests can be filtered per slot (TCircleFilter).
  static bool OnIntegralGrid(const TDelaunay2DVertices& input) {
    auto onGrid = [](double v) { return std::fabs(v) <= IntegralCircleLimit && v == std::nearbyint(v); };
    return std::all_of(input.begin(), input.end(),
                       [&](const TDelaunay2DVector& v) { return onGrid(v.x) && onGrid(v.y); });
  }

  TConflictSearch search_;
  bool exact_;  // unmoved points, strict exact circle tests
  bool filterCircles_;
  std::int32_t n_;
  std::size_t capacity_;  // the bound on slots in use
  std::vector<TWorkPoint> points_;
  std::vector<TSlot> slots_;  // every slot taken so far
  std::vector<TCircleFilter> circleFilters_;  // with filterCircles_: per slot with three input corners
  std::vector<std::int32_t> freeSlotStack_;
  std::int32_t freeTop_ = 0;
  std::int32_t liveCount_ = 0;
  std::vector<TCavityEdge> cavity_;  // the first cavitySize_ entries are the current cavity
  std::size_t cavitySize_ = 0;
  std::vector<std::int32_t> conflicts_;  // the first conflictCount_ are the current insertion's, ascending
  std::size_t conflictCount_ = 0;
  std::vector<std::uint64_t> slotBits_;  // all clear between sorts
  std::vector<TSpoke> pendingSpoke_;     // per corner: a fan slot waiting for its spoke twin
  std::size_t spokePairs_ = 0;             // spokes of the current fan linked up so far
  std::uint32_t visit_ = 0;
  std::int32_t lastFan_ = 0;  // a slot of the latest fan, where walks start
  std::int32_t insertion_ = -1;
  double centerX_ = 0.0;
  double centerY_ = 0.0;
  TFarDirections far_;
};

}  // namespace
}  // namespace kelp::delaunay_clip

namespace kelp::delaunay_clip {

bool Delaunay2DTriangulateWith(TConflictSearch Search, TDelaunay2DTriangles& Output,
                               const TDelaunay2DVertices& Input) {
  Output.clear();
  if (Input.size() < 3 || Input.size() > 0x3FFFFFF0u) return false;
  if (!AllFinite(Input)) return false;
  const TBoundingBox box = BoundsOf(Input);
  if (!std::isfinite(box.RangeX()) || !std::isfinite(box.RangeY())) return false;
  if (AllCollinear(Input)) return false;
  TDelaunayState jittered(Input, Search, TPlacement::Jittered);
  if (jittered.InsertAll() && jittered.TilesWhenUnmoved(Input)) {
    jittered.CollectTriangles(Output);
  } else {
    TDelaunayState unmoved(Input, Search, TPlacement::Unmoved);
    if (unmoved.InsertAll() && unmoved.TilesWithWholeMesh(Input))
      unmoved.CollectTriangles(Output);
    else
      SweepTriangulate(Input, Output);
  }
  return !Output.empty();
}

}  // namespace kelp::delaunay_clip

bool Delaunay2DTriangulate(TDelaunay2DTriangles& Output, const TDelaunay2DVertices& Input) {
  using namespace kelp::delaunay_clip;
  return Delaunay2DTriangulateWith(TConflictSearch::WalkAndGrow, Output, Input);
}
