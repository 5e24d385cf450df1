#include "triangulation/delaunay_clip/WindingClassifier.hpp"

#include "triangulation/kernel/FillRule.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <cstdlib>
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

struct TTriangle {
  IntPoint a, b, c;  // counter-clockwise
  cInt minX, minY, maxX, maxY;
};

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

TTriangleClass TWindingClassifier::Classify(const TGridTriangle& corners) const {
  TTriangle t{corners[0], corners[1], corners[2], 0, 0, 0, 0};
  const int orientation = Orientation(t.a, t.b, t.c);
  if (orientation == 0) return TTriangleClass::Outside;
  if (orientation < 0) std::swap(t.b, t.c);
  // Pairwise, so that the compiler picks without branching.
  t.minX = std::min(t.a.X, std::min(t.b.X, t.c.X));
  t.maxX = std::max(t.a.X, std::max(t.b.X, t.c.X));
  t.minY = std::min(t.a.Y, std::min(t.b.Y, t.c.Y));
  t.maxY = std::max(t.a.Y, std::max(t.b.Y, t.c.Y));
  if (edges_.empty()) return TTriangleClass::Outside;
  const bool crossed = crossingEdges_.AnyMeeting(
      static_cast<double>(t.minY), static_cast<double>(t.maxY), [&](std::uint32_t index) {
        const TEdge& e = edges_[index];
        // The open interior lies strictly within the bounding box.
        if (e.maxX <= t.minX || e.minX >= t.maxX || e.maxY <= t.minY || e.minY >= t.maxY) return false;
        return EntersInterior(t, e.from, e.to);
      });
  if (crossed) return TTriangleClass::Crossed;
  return Selects(WindingAtCentroid(t.a, t.b, t.c)) ? TTriangleClass::Inside : TTriangleClass::Outside;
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
