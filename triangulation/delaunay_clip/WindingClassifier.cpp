#include "triangulation/delaunay_clip/WindingClassifier.hpp"

#include "triangulation/kernel/FillRule.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>

namespace kelp::delaunay_clip {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using TWide = __int128;

// With |coordinates| below 2^58 even the centroid test (coordinates times 3)
// keeps every cross product below 2^124.
constexpr cInt ExactLimit = cInt{1} << 58;

int Sign(TWide value) { return (value > 0) - (value < 0); }

// Sign of the turn a -> b -> c; positive counter-clockwise (y up).
int Orientation(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return Sign(Cross<TWide>(b.X - a.X, b.Y - a.Y, c.X - a.X, c.Y - a.Y));
}

}  // namespace

struct TOrientedTriangle {
  IntPoint a, b, c;  // counter-clockwise
  cInt minX, minY, maxX, maxY;
};

namespace {

using TTriangle = TOrientedTriangle;

// False for a triangle of zero area.
bool Orient(const TGridTriangle& corners, TTriangle& t) {
  t = {corners[0], corners[1], corners[2], 0, 0, 0, 0};
  const int orientation = Orientation(t.a, t.b, t.c);
  if (orientation == 0) return false;
  if (orientation < 0) std::swap(t.b, t.c);
  // Pairwise, so that the compiler picks without branching.
  t.minX = std::min(t.a.X, std::min(t.b.X, t.c.X));
  t.maxX = std::max(t.a.X, std::max(t.b.X, t.c.X));
  t.minY = std::min(t.a.Y, std::min(t.b.Y, t.c.Y));
  t.maxY = std::max(t.a.Y, std::max(t.b.Y, t.c.Y));
  return true;
}

constexpr std::uint32_t NoTriangle = std::numeric_limits<std::uint32_t>::max();

// Per triangle, per corner: the triangle across the edge opposite that
// corner. Empty when an edge has more than two triangles (no tiling). The
// sides are bucketed by their lower corner index (corners index pointCount
// points), and within a bucket paired by their higher one.
std::vector<std::array<std::uint32_t, 3>> Neighbours(const TDelaunay2DTriangles& triangles, std::size_t pointCount) {
  // Side 3 i + k of triangle i is its edge opposite corner k: lower and higher corner.
  std::vector<std::array<std::uint32_t, 2>> ends(3 * triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const auto a = static_cast<std::uint32_t>(triangles[i][0]), b = static_cast<std::uint32_t>(triangles[i][1]),
               c = static_cast<std::uint32_t>(triangles[i][2]);
    ends[3 * i] = {std::min(b, c), std::max(b, c)};
    ends[3 * i + 1] = {std::min(c, a), std::max(c, a)};
    ends[3 * i + 2] = {std::min(a, b), std::max(a, b)};
  }
  std::vector<std::uint32_t> start(pointCount + 1, 0);
  for (const auto& [low, high] : ends) ++start[low + 1];
  for (std::size_t p = 0; p < pointCount; ++p) start[p + 1] += start[p];
  std::vector<std::uint32_t> byLow(ends.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t side = 0; side < ends.size(); ++side) byLow[fill[ends[side][0]]++] = static_cast<std::uint32_t>(side);
  }
  constexpr std::uint32_t NoSide = std::numeric_limits<std::uint32_t>::max(), Paired = NoSide - 1;
  std::vector<std::uint32_t> waiting(pointCount, NoSide);  // per higher corner, within one bucket
  std::vector<std::array<std::uint32_t, 3>> across(triangles.size(), {NoTriangle, NoTriangle, NoTriangle});
  for (std::size_t low = 0; low < pointCount; ++low) {
    for (std::uint32_t k = start[low]; k < start[low + 1]; ++k) {
      const std::uint32_t side = byLow[k];
      std::uint32_t& other = waiting[ends[side][1]];
      if (other == Paired) return {};
      if (other == NoSide) {
        other = side;
        continue;
      }
      across[side / 3][side % 3] = other / 3;
      across[other / 3][other % 3] = side / 3;
      other = Paired;
    }
    for (std::uint32_t k = start[low]; k < start[low + 1]; ++k) waiting[ends[byLow[k]][1]] = NoSide;
  }
  return across;
}

bool StrictlyInside(const TTriangle& t, const IntPoint& p) {
  return Orientation(t.a, t.b, p) > 0 && Orientation(t.b, t.c, p) > 0 && Orientation(t.c, t.a, p) > 0;
}

bool BothOnOuterSide(const IntPoint& from, const IntPoint& to, const IntPoint& u, const IntPoint& v) {
  return Orientation(from, to, u) <= 0 && Orientation(from, to, v) <= 0;
}

// Does the closed segment uv meet the open triangle? It does not exactly when
// one of the four candidate lines (the segment's and the triangle's edges)
// separates them, touching allowed.
// From the corner `apex` (with the other corners `next` and `previous` in
// counter-clockwise order), does the segment towards p start into the
// triangle? Only when p lies strictly inside the corner's angle.
bool LeavesCornerInwards(const IntPoint& apex, const IntPoint& next, const IntPoint& previous, const IntPoint& p) {
  return Orientation(apex, next, p) > 0 && Orientation(previous, apex, p) > 0;
}

bool EntersInterior(const TTriangle& t, const IntPoint& u, const IntPoint& v) {
  if (u == v) return StrictlyInside(t, u);
  // Most contour edges near a Delaunay triangle start at one of its corners.
  for (const auto& [corner, other] : {std::pair{&u, &v}, std::pair{&v, &u}}) {
    if (*corner == t.a) return *other != t.b && *other != t.c && LeavesCornerInwards(t.a, t.b, t.c, *other);
    if (*corner == t.b) return *other != t.c && *other != t.a && LeavesCornerInwards(t.b, t.c, t.a, *other);
    if (*corner == t.c) return *other != t.a && *other != t.b && LeavesCornerInwards(t.c, t.a, t.b, *other);
  }
  const int sa = Orientation(u, v, t.a), sb = Orientation(u, v, t.b), sc = Orientation(u, v, t.c);
  if ((sa >= 0 && sb >= 0 && sc >= 0) || (sa <= 0 && sb <= 0 && sc <= 0)) return false;
  return !BothOnOuterSide(t.a, t.b, u, v) && !BothOnOuterSide(t.b, t.c, u, v) && !BothOnOuterSide(t.c, t.a, u, v);
}

IntPoint Tripled(const IntPoint& p) { return {3 * p.X, 3 * p.Y}; }

std::vector<std::uint32_t> Members(std::size_t edgeCount, const std::vector<bool>& selected) {
  std::vector<std::uint32_t> members;
  members.reserve(selected.empty() ? edgeCount : 0);
  for (std::uint32_t i = 0; i < edgeCount; ++i)
    if (selected.empty() || (i < selected.size() && selected[i])) members.push_back(i);
  return members;
}

}  // namespace

std::vector<TWindingClassifier::TEdge> TWindingClassifier::EdgesOf(const ClipperLib::Paths& contours) {
  std::vector<TEdge> edges;
  std::size_t pointCount = 0;
  for (const ClipperLib::Path& path : contours) pointCount += path.size();
  edges.reserve(pointCount);
  for (const ClipperLib::Path& path : contours)
    for (std::size_t i = 0; i < path.size(); ++i) {
      const IntPoint& from = path[i];
      const IntPoint& to = path[(i + 1) % path.size()];
      edges.push_back({from, to, std::min(from.X, to.X), std::min(from.Y, to.Y), std::max(from.X, to.X),
                       std::max(from.Y, to.Y)});
    }
  return edges;
}

bool TWindingClassifier::Supports(const ClipperLib::Paths& contours) {
  for (const ClipperLib::Path& path : contours)
    for (const IntPoint& p : path)
      if (std::llabs(p.X) >= ExactLimit || std::llabs(p.Y) >= ExactLimit) return false;
  return true;
}

std::vector<std::int32_t> NextPoints(const ClipperLib::Paths& contours) {
  std::vector<std::int32_t> next;
  std::size_t pointCount = 0;
  for (const ClipperLib::Path& path : contours) pointCount += path.size();
  next.reserve(pointCount);
  for (const ClipperLib::Path& path : contours) {
    const auto first = static_cast<std::int32_t>(next.size());
    for (std::size_t k = 1; k < path.size(); ++k) next.push_back(static_cast<std::int32_t>(next.size()) + 1);
    if (!path.empty()) next.push_back(first);
  }
  return next;
}

TWindingClassifier::TWindingClassifier(const ClipperLib::Paths& contours, TFillRule fillRule,
                                       const std::vector<bool>& mayCross)
    : edges_(EdgesOf(contours)),
      fillRule_(fillRule),
      allEdges_(edges_, Members(edges_.size(), {})),
      crossingEdges_(edges_, Members(edges_.size(), mayCross)) {}

TWindingClassifier::TEdgeBands::TEdgeBands(const std::vector<TEdge>& edges, const std::vector<std::uint32_t>& members) {
  if (members.empty()) return;
  // A few edges (as the crossing candidates of a glyph mostly are) are
  // read through faster than bands are built.
  if (members.size() <= FewEdges) {
    count_ = 1;
    start_ = {0, static_cast<std::uint32_t>(members.size())};
    edges_ = members;
    return;
  }
  cInt top = edges[members[0]].maxY;
  bottom_ = static_cast<double>(edges[members[0]].minY);
  double totalSpan = 0;
  for (std::uint32_t i : members) {
    bottom_ = std::min(bottom_, static_cast<double>(edges[i].minY));
    top = std::max(top, edges[i].maxY);
    totalSpan += static_cast<double>(edges[i].maxY - edges[i].minY);
  }
  const double height = static_cast<double>(top) - bottom_;
  count_ = BandCount(members.size(), height, totalSpan);
  scale_ = height > 0 ? static_cast<double>(count_) / height : 0.0;
  // Each edge goes in every band its y range meets.
  start_.assign(count_ + 1, 0);
  firstBand_.assign(edges.size(), 0);
  std::vector<std::uint32_t> lastBand(members.size());
  for (std::size_t k = 0; k < members.size(); ++k) {
    const TEdge& edge = edges[members[k]];
    const auto first = static_cast<std::uint32_t>(BandOf(static_cast<double>(edge.minY)));
    lastBand[k] = static_cast<std::uint32_t>(BandOf(static_cast<double>(edge.maxY)));
    firstBand_[members[k]] = first;
    for (std::uint32_t band = first; band <= lastBand[k]; ++band) ++start_[band + 1];
  }
  for (std::size_t band = 0; band < count_; ++band) start_[band + 1] += start_[band];
  edges_.resize(start_[count_]);
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t k = 0; k < members.size(); ++k)
    for (std::uint32_t band = firstBand_[members[k]]; band <= lastBand[k]; ++band) edges_[fill[band]++] = members[k];
}

// About one band per edge: a query then reads only a few edges, and each
// edge it reads is a branch that no predictor gets right. An edge is listed
// in every band it meets, so where edges are tall against the whole height
// there are fewer bands: the lists hold at most about EntriesPerEdge entries
// per edge, and the bands stay linear in the edges for any input.
std::size_t TWindingClassifier::TEdgeBands::BandCount(std::size_t edgeCount, double height, double totalSpan) {
  constexpr double EntriesPerEdge = 4;
  const auto edges = static_cast<double>(edgeCount);
  double bands = edges;
  if (totalSpan > 0 && height > 0) bands = std::min(bands, (EntriesPerEdge - 1) * edges * height / totalSpan);
  return static_cast<std::size_t>(std::max(1.0, bands));
}

// Monotone in y, which is all that the bucketing needs.
std::size_t TWindingClassifier::TEdgeBands::BandOf(double y) const {
  const double band = (y - bottom_) * scale_;
  if (!(band > 0)) return 0;
  return std::min(count_ - 1, static_cast<std::size_t>(band));
}

std::span<const std::uint32_t> TWindingClassifier::TEdgeBands::At(double y) const {
  if (count_ == 0) return {};
  const std::size_t band = BandOf(y);
  return {edges_.data() + start_[band], edges_.data() + start_[band + 1]};
}

double TWindingClassifier::TEdgeBands::MeanListed() const {
  return count_ == 0 ? 0.0 : static_cast<double>(edges_.size()) / static_cast<double>(count_);
}

template <class TFound>
bool TWindingClassifier::TEdgeBands::AnyMeeting(double minY, double maxY, TFound found) const {
  if (count_ == 0) return false;
  const std::size_t firstBand = BandOf(minY);
  const std::size_t lastBand = BandOf(maxY);
  for (std::size_t band = firstBand; band <= lastBand; ++band)
    for (std::uint32_t k = start_[band]; k < start_[band + 1]; ++k) {
      const std::uint32_t edge = edges_[k];
      // An edge listed in several of these bands is read in the first only.
      if (band != firstBand && firstBand_[edge] < band) continue;
      if (found(edge)) return true;
    }
  return false;
}

bool TWindingClassifier::Crossed(const TOrientedTriangle& t) const {
  return crossingEdges_.AnyMeeting(static_cast<double>(t.minY), static_cast<double>(t.maxY), [&](std::uint32_t index) {
    const TEdge& e = edges_[index];
    // The open interior lies strictly within the bounding box.
    if (e.maxX <= t.minX || e.minX >= t.maxX || e.maxY <= t.minY || e.minY >= t.maxY) return false;
    return EntersInterior(t, e.from, e.to);
  });
}

TTriangleClass TWindingClassifier::Classify(const TGridTriangle& corners) const {
  TTriangle t;
  if (!Orient(corners, t) || edges_.empty()) return TTriangleClass::Outside;
  if (Crossed(t)) return TTriangleClass::Crossed;
  return Selects(WindingAtCentroid(t.a, t.b, t.c)) ? TTriangleClass::Inside : TTriangleClass::Outside;
}

TGridTriangle TWindingClassifier::CornersOf(const TDelaunay2DTriangleIndices& triangle) const {
  return {edges_[static_cast<std::size_t>(triangle[0])].from, edges_[static_cast<std::size_t>(triangle[1])].from,
          edges_[static_cast<std::size_t>(triangle[2])].from};
}

// By an open-addressing table of the points, in time linear in them.
bool TWindingClassifier::HasRepeatedPoints() const {
  const std::size_t capacity = std::bit_ceil(2 * edges_.size() + 1);
  constexpr std::uint32_t Empty = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> table(capacity, Empty);
  for (std::uint32_t i = 0; i < edges_.size(); ++i) {
    const IntPoint& p = edges_[i].from;
    // Odd multipliers spread the coordinates over the high bits, which pick the slot.
    const std::uint64_t hash = static_cast<std::uint64_t>(p.X) * 0x9E3779B97F4A7C15u ^
                               static_cast<std::uint64_t>(p.Y) * 0xC2B2AE3D27D4EB4Fu;
    std::size_t slot = static_cast<std::size_t>(hash >> 32) & (capacity - 1);
    for (; table[slot] != Empty; slot = (slot + 1) & (capacity - 1))
      if (edges_[table[slot]].from == p) return true;
    table[slot] = i;
  }
  return false;
}

// The change of winding number from one side of the edge uv to the side
// where `beyond` lies: the contour edges u -> v and v -> u, each +1 where
// that side is on its left.
int TWindingClassifier::WindingStep(std::int32_t u, std::int32_t v, std::int32_t beyond,
                                    const std::vector<std::int32_t>& nextPoint) const {
  const IntPoint &pu = edges_[static_cast<std::size_t>(u)].from, &pv = edges_[static_cast<std::size_t>(v)].from;
  const IntPoint& w = edges_[static_cast<std::size_t>(beyond)].from;
  int step = 0;
  if (nextPoint[static_cast<std::size_t>(u)] == v) step += Orientation(pu, pv, w) > 0 ? 1 : -1;
  if (nextPoint[static_cast<std::size_t>(v)] == u) step += Orientation(pv, pu, w) > 0 ? 1 : -1;
  return step;
}

// Does a contour edge that is not an edge of the triangulation run along the
// segment pq? It then passes through the points between, and the winding
// changes across pq by an edge the indices do not show.
bool TWindingClassifier::LiesOnEdgeOffTheMesh(const IntPoint& p, const IntPoint& q) const {
  const cInt minX = std::min(p.X, q.X), maxX = std::max(p.X, q.X);
  const auto minY = static_cast<double>(std::min(p.Y, q.Y)), maxY = static_cast<double>(std::max(p.Y, q.Y));
  return crossingEdges_.AnyMeeting(minY, maxY, [&](std::uint32_t index) {
    const TEdge& e = edges_[index];
    if (minX < e.minX || maxX > e.maxX || minY < static_cast<double>(e.minY) || maxY > static_cast<double>(e.maxY))
      return false;
    return Orientation(e.from, e.to, p) == 0 && Orientation(e.from, e.to, q) == 0;
  });
}

// Below this many edges read per winding test (a glyph's horizontal line
// meets a handful), one test per triangle is cheaper than carrying the
// windings; measured on glyphs, spirals, coastlines and squares with holes.
// Carrying costs a fixed share per triangle besides (the mesh's
// neighbours), which a large mesh repays at fewer edges per test.
bool TWindingClassifier::CarryingPays() const {
  constexpr double EdgesWorthCarrying = 16;
  constexpr double EdgesWorthCarryingOnLargeMeshes = 8;
  constexpr std::size_t LargeMesh = 1000;  // contour points
  const double listed = allEdges_.MeanListed();
  return listed >= EdgesWorthCarrying || (listed >= EdgesWorthCarryingOnLargeMeshes && edges_.size() >= LargeMesh);
}

std::vector<TTriangleClass> TWindingClassifier::ClassifyMesh(const TDelaunay2DTriangles& triangles,
                                                             const std::vector<std::int32_t>& nextPoint,
                                                             TCarrying carrying) const {
  std::vector<TTriangleClass> classes;
  classes.reserve(triangles.size());
  auto classifyEach = [&] {
    for (const TDelaunay2DTriangleIndices& t : triangles) classes.push_back(Classify(CornersOf(t)));
    return classes;
  };
  const bool paying = carrying == TCarrying::OnEveryTiling || CarryingPays();
  if (!paying || edges_.empty() || HasRepeatedPoints()) return classifyEach();
  // Crossed triangles are known from the start (oriented one at a time:
  // kept for the whole mesh they would be its largest array).
  std::vector<char> known(triangles.size(), 0);
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    TTriangle t;
    if (!Orient(CornersOf(triangles[i]), t)) return classifyEach();
    known[i] = Crossed(t);
  }
  const std::vector<std::array<std::uint32_t, 3>> across = Neighbours(triangles, nextPoint.size());
  if (across.empty()) return classifyEach();
  classes.assign(triangles.size(), TTriangleClass::Outside);
  for (std::size_t i = 0; i < triangles.size(); ++i)
    if (known[i]) classes[i] = TTriangleClass::Crossed;
  std::vector<int> winding(triangles.size(), 0);
  std::vector<std::uint32_t> stretch;
  for (std::size_t seed = 0; seed < triangles.size(); ++seed) {
    if (known[seed]) continue;
    const TGridTriangle t = CornersOf(triangles[seed]);
    winding[seed] = WindingAtCentroid(t[0], t[1], t[2]);
    known[seed] = 1;
    stretch.assign(1, static_cast<std::uint32_t>(seed));
    while (!stretch.empty()) {
      const std::uint32_t from = stretch.back();
      stretch.pop_back();
      classes[from] = Selects(winding[from]) ? TTriangleClass::Inside : TTriangleClass::Outside;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t to = across[from][k];
        if (to == NoTriangle || known[to]) continue;
        const std::int32_t u = triangles[from][(k + 1) % 3], v = triangles[from][(k + 2) % 3];
        if (LiesOnEdgeOffTheMesh(edges_[static_cast<std::size_t>(u)].from, edges_[static_cast<std::size_t>(v)].from))
          continue;
        std::int32_t beyond = triangles[to][0];
        for (int c = 1; c < 3; ++c)
          if (beyond == u || beyond == v) beyond = triangles[to][c];
        winding[to] = winding[from] + WindingStep(u, v, beyond, nextPoint);
        known[to] = 1;
        stretch.push_back(to);
      }
    }
  }
  return classes;
}

// Winding number of the contours around (a + b + c) / 3, counter-clockwise
// positive; evaluated on coordinates tripled so the centroid is integral. The
// centroid lies on no contour edge, since no edge enters the triangle.
int TWindingClassifier::WindingAtCentroid(const IntPoint& a, const IntPoint& b, const IntPoint& c) const {
  const IntPoint g{a.X + b.X + c.X, a.Y + b.Y + c.Y};
  int winding = 0;
  // Only edges whose y range holds the centroid's y can cross its ray, and
  // they all sit in the centroid's band.
  for (std::uint32_t index : allEdges_.At(static_cast<double>(g.Y) / 3.0)) {
    const TEdge& e = edges_[index];
    const IntPoint u = Tripled(e.from), v = Tripled(e.to);
    if (u.Y <= g.Y) {
      if (v.Y > g.Y && Orientation(u, v, g) > 0) ++winding;
    } else if (v.Y <= g.Y && Orientation(u, v, g) < 0) {
      --winding;
    }
  }
  return winding;
}

bool TWindingClassifier::Selects(int winding) const {
  return IsFilled(fillRule_, winding, TOtherFillCodes::EvenOdd);
}

}  // namespace kelp::delaunay_clip
