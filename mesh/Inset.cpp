// Each ring is moved inwards edge by edge into a raw ring, and the raw rings
// are united under the positive rule, which drops what the inset swallows
// (a stroke thinner than twice the inset, a hole grown into the outline).
// Walking a ring with the region on its left:
//   - where it turns away from the region, the moved edges are joined by an
//     arc round the corner, of the inset's radius;
//   - where it turns towards the region, the moved edges cross, and their
//     crossing is the corner of the shrunk region. It is taken where both
//     edges are long enough to hold the part cut off (half each, so the
//     neighbouring corner has its half too); otherwise the moved edges are
//     joined through the corner point itself, a loop the union takes out
//     again, which stays right however short the edges are.
// Crossings keep the raw rings free of the little loops that flattened
// curves would otherwise give at every point, which are most of the work of
// the union.
#include "mesh/Inset.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace kelp {
namespace {

struct TVector {
  double x, y;
};

TVector Plus(TVector a, TVector b, double scale) { return {a.x + scale * b.x, a.y + scale * b.y}; }
double Cross(TVector a, TVector b) { return a.x * b.y - a.y * b.x; }
double Dot(TVector a, TVector b) { return a.x * b.x + a.y * b.y; }
// The left normal turned clockwise by `angle`.
TVector Turned(TVector v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * v.x + s * v.y, -s * v.x + c * v.y};
}

ClipperLib::IntPoint Rounded(TVector p) { return {std::llround(p.x), std::llround(p.y)}; }
TVector AsVector(const ClipperLib::IntPoint& p) { return {static_cast<double>(p.X), static_cast<double>(p.Y)}; }

// One ring's edges: unit direction, left normal, length.
struct TEdge {
  TVector direction, normal;
  double length;
};

// How a path turns at b from a to c, exactly (the points are integers):
// the sign of the cross product of its two steps, and of their dot product.
struct TTurn {
  int side;       // > 0 towards the left
  int alignment;  // > 0 on, < 0 back
};

TTurn TurnAt(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
  const __int128 ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
  const __int128 cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
  return {(cross > 0) - (cross < 0), (dot > 0) - (dot < 0)};
}

bool FoldsBack(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
  const TTurn turn = TurnAt(a, b, c);
  return turn.side == 0 && turn.alignment < 0;
}

// The ring without repeated points and without points where it runs
// straight on, exactly: a region is the same with or without them, and so
// must its inset be, to the unit.
ClipperLib::Path Corners(const ClipperLib::Path& ring) {
  ClipperLib::Path distinct;
  for (const ClipperLib::IntPoint& p : ring)
    if (distinct.empty() || !(distinct.back() == p)) distinct.push_back(p);
  while (distinct.size() > 1 && distinct.back() == distinct.front()) distinct.pop_back();
  const std::size_t n = distinct.size();
  if (n < 3) return {};
  ClipperLib::Path corners;
  for (std::size_t j = 0; j < n; ++j) {
    const TTurn turn = TurnAt(distinct[(j + n - 1) % n], distinct[j], distinct[(j + 1) % n]);
    if (turn.side != 0 || turn.alignment <= 0) corners.push_back(distinct[j]);
  }
  return corners;
}

class TRawInset {
 public:
  TRawInset(double inset, double arcTolerance) : inset_(inset) {
    // As Clipper bounds its own round joins: never coarser than a quarter of
    // the radius, never finer than a step per unit of arc.
    const double tolerance = std::clamp(arcTolerance, 0.0, 0.25 * inset);
    const double stepsPerTurn =
        tolerance > 0 ? std::min(std::numbers::pi / std::acos(1 - tolerance / inset), inset * std::numbers::pi)
                      : inset * std::numbers::pi;
    stepsPerRadian_ = stepsPerTurn / (2 * std::numbers::pi);
  }

  ClipperLib::Path Ring(const ClipperLib::Path& given) {
    const ClipperLib::Path ring = Corners(given);
    raw_.clear();
    const std::size_t n = ring.size();
    if (n < 3) return raw_;
    edges_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const TVector from = AsVector(ring[i]), to = AsVector(ring[(i + 1) % n]);
      const double length = std::hypot(to.x - from.x, to.y - from.y);
      const TVector direction{(to.x - from.x) / length, (to.y - from.y) / length};
      edges_.push_back({direction, {-direction.y, direction.x}, length});
    }
    for (std::size_t j = 0; j < n; ++j) Corner(AsVector(ring[j]), edges_[(j + n - 1) % n], edges_[j]);
    while (raw_.size() > 1 && raw_.back() == raw_.front()) raw_.pop_back();
    return raw_;
  }

 private:
  void Corner(TVector at, const TEdge& in, const TEdge& out) {
    const double sine = Cross(in.direction, out.direction), cosine = Dot(in.direction, out.direction);
    // Straight on within rounding: the two moved edges meet at one point.
    if (std::fabs(sine * inset_) < 1 && cosine > 0) return Add(Plus(at, in.normal, inset_));
    if (sine > 0) {
      // The part cut off each edge to reach the crossing: inset tan(turn / 2).
      const double cut = inset_ * sine / (1 + cosine);
      if (cut <= 0.5 * std::min(in.length, out.length)) {
        const TVector sum{in.normal.x + out.normal.x, in.normal.y + out.normal.y};
        return Add(Plus(at, sum, inset_ / (1 + cosine)));
      }
      Add(Plus(at, in.normal, inset_));
      Add(at);
      return Add(Plus(at, out.normal, inset_));
    }
    // Turning away (or straight back): the arc, clockwise from one normal to the other.
    const double turn = std::atan2(-sine, cosine) < 0 ? std::atan2(-sine, cosine) + 2 * std::numbers::pi
                                                       : std::atan2(-sine, cosine);
    const int steps = std::max(1, static_cast<int>(std::lround(stepsPerRadian_ * turn)));
    for (int k = 0; k < steps; ++k) Add(Plus(at, Turned(in.normal, turn * k / steps), inset_));
    Add(Plus(at, out.normal, inset_));
  }

  void Add(TVector p) {
    const ClipperLib::IntPoint q = Rounded(p);
    if (raw_.empty() || !(raw_.back() == q)) raw_.push_back(q);
  }

  double inset_;
  double stepsPerRadian_;
  std::vector<TEdge> edges_;
  ClipperLib::Path raw_;
};

// Whether no two edges of the rings meet but neighbours at their shared
// corner, exactly (the points are integers): a sweep upwards keeps the
// edges whose spans in y hold the sweep's height, and tests each edge with
// those of them whose spans in x overlap its own. Neighbours that fold back
// along each other meet too.
bool NoEdgesMeet(const ClipperLib::Paths& rings) {
  struct TEdge {
    ClipperLib::IntPoint a, b;
    ClipperLib::cInt lowY, highY, lowX, highX;
    std::size_t ring, at;
  };
  std::vector<TEdge> edges;
  for (std::size_t r = 0; r < rings.size(); ++r)
    for (std::size_t i = 0; i < rings[r].size(); ++i) {
      const ClipperLib::IntPoint a = rings[r][i], b = rings[r][(i + 1) % rings[r].size()];
      edges.push_back({a, b, std::min(a.Y, b.Y), std::max(a.Y, b.Y), std::min(a.X, b.X), std::max(a.X, b.X), r, i});
    }
  std::sort(edges.begin(), edges.end(), [](const TEdge& e, const TEdge& f) { return e.lowY < f.lowY; });
  // The side of q from the line o to p.
  auto orientation = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q) {
    return TurnAt(o, p, q).side;
  };
  // p on the segment, given that it is on its line.
  auto within = [](const ClipperLib::IntPoint& p, const TEdge& e) {
    return e.lowX <= p.X && p.X <= e.highX && e.lowY <= p.Y && p.Y <= e.highY;
  };
  auto meet = [&](const TEdge& e, const TEdge& f) {
    const int d1 = orientation(e.a, e.b, f.a), d2 = orientation(e.a, e.b, f.b);
    const int d3 = orientation(f.a, f.b, e.a), d4 = orientation(f.a, f.b, e.b);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && within(f.a, e)) || (d2 == 0 && within(f.b, e)) || (d3 == 0 && within(e.a, f)) ||
           (d4 == 0 && within(e.b, f));
  };
  auto foldsBack = [](const TEdge& first, const TEdge& second) { return FoldsBack(first.a, first.b, second.b); };
  std::vector<const TEdge*> active;
  for (const TEdge& e : edges) {
    std::erase_if(active, [&](const TEdge* f) { return f->highY < e.lowY; });
    for (const TEdge* f : active) {
      if (f->highX < e.lowX || e.highX < f->lowX) continue;
      const std::size_t n = rings[e.ring].size();
      if (e.ring == f->ring && (f->at == (e.at + 1) % n || e.at == (f->at + 1) % n)) {
        if (f->at == (e.at + 1) % n ? foldsBack(e, *f) : foldsBack(*f, e)) return false;
        continue;
      }
      if (meet(e, *f)) return false;
    }
    active.push_back(&e);
  }
  return true;
}

// The raw rings as they stand, where that is what uniting them would give:
// they meet nowhere, each keeps its ring's sense, and the holes lie inside
// the one outer ring and outside each other. Uniting them is most of the
// work of an inset, and most insets of a glyph keep its shape.
bool StandAsTheyAre(const ClipperLib::Paths& given, const ClipperLib::Paths& raw) {
  if (raw.empty() || raw.size() != given.size()) return false;
  for (std::size_t r = 0; r < raw.size(); ++r) {
    if (raw[r].size() < 3) return false;
    const double area = ClipperLib::Area(raw[r]);
    if ((r == 0) != (area > 0) || area == 0 || (r == 0) != (ClipperLib::Area(given[r]) > 0)) return false;
  }
  if (!NoEdgesMeet(raw)) return false;
  for (std::size_t r = 1; r < raw.size(); ++r) {
    if (ClipperLib::PointInPolygon(raw[r][0], raw[0]) != 1) return false;
    for (std::size_t h = 1; h < raw.size(); ++h)
      if (h != r && ClipperLib::PointInPolygon(raw[r][0], raw[h]) != 0) return false;
  }
  return true;
}

// Clipper's strictly simple union can leave a spike, a stretch of ring run
// out and back along itself where it split rings that touched: it bounds
// nothing, and a triangulation covers it from both sides, so a band bounded
// by it would lose it from its boundary.
void DropSpikes(ClipperLib::Path& ring) {
  ClipperLib::Path kept;
  auto spikeBefore = [&](const ClipperLib::IntPoint& next) {
    const std::size_t n = kept.size();
    return n >= 2 && (kept[n - 2] == next || FoldsBack(kept[n - 2], kept[n - 1], next));
  };
  for (const ClipperLib::IntPoint& p : ring) {
    while (spikeBefore(p)) kept.pop_back();
    if (kept.empty() || !(kept.back() == p)) kept.push_back(p);
  }
  // Across the ring's start: at its last point, then at its first.
  std::size_t first = 0;
  for (bool dropped = true; dropped && kept.size() - first >= 3;) {
    const std::size_t n = kept.size();
    dropped = true;
    if (kept[n - 1] == kept[first] || FoldsBack(kept[n - 2], kept[n - 1], kept[first]))
      kept.pop_back();
    else if (FoldsBack(kept[n - 1], kept[first], kept[first + 1]))
      ++first;
    else
      dropped = false;
  }
  ring.assign(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
}

}  // namespace

ClipperLib::Paths ShrinkRings(const ClipperLib::Paths& rings, double inset, double arcTolerance) {
  TRawInset rawInset(inset, arcTolerance);
  ClipperLib::Paths raw;
  for (const ClipperLib::Path& ring : rings)
    if (ring.size() >= 3) raw.push_back(rawInset.Ring(ring));
  if (StandAsTheyAre(rings, raw)) return raw;
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPaths(raw, ClipperLib::ptSubject, true);
  ClipperLib::Paths shrunk;
  clipper.Execute(ClipperLib::ctUnion, shrunk, ClipperLib::pftPositive, ClipperLib::pftPositive);
  for (ClipperLib::Path& ring : shrunk) DropSpikes(ring);
  std::erase_if(shrunk, [](const ClipperLib::Path& ring) { return ring.size() < 3; });
  return shrunk;
}

}  // namespace kelp
