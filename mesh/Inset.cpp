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
#include <limits>
#include <numbers>
#include <optional>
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
  auto straightOn = [&](std::size_t j) {
    const ClipperLib::IntPoint &a = distinct[(j + n - 1) % n], &b = distinct[j], &c = distinct[(j + 1) % n];
    const __int128 cross = static_cast<__int128>(b.X - a.X) * (c.Y - b.Y) - static_cast<__int128>(b.Y - a.Y) * (c.X - b.X);
    const __int128 dot = static_cast<__int128>(b.X - a.X) * (c.X - b.X) + static_cast<__int128>(b.Y - a.Y) * (c.Y - b.Y);
    return cross == 0 && dot > 0;
  };
  ClipperLib::Path corners;
  for (std::size_t j = 0; j < n; ++j)
    if (!straightOn(j)) corners.push_back(distinct[j]);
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

  // Every corner joined on its own: a crossing, a loop through the corner
  // or an arc.
  ClipperLib::Path Ring(const ClipperLib::Path& given) {
    if (!SetRing(given)) return {};
    raw_.clear();
    const std::size_t n = ring_.size();
    for (std::size_t j = 0; j < n; ++j) Corner(AsVector(ring_[j]), edges_[(j + n - 1) % n], edges_[j]);
    return Closed();
  }

  // Without loops: along a run of corners that turn towards the region, a
  // moved edge that the crossings of its neighbours cut away altogether
  // (it lies outside the inset) is dropped, and its neighbours meet at
  // their own crossing, as the inset's boundary does. None where that would
  // reach across a half turn or round an arc; those rings keep their loops.
  std::optional<ClipperLib::Path> Enveloped(const ClipperLib::Path& given) {
    if (!SetRing(given)) return ClipperLib::Path{};
    const std::size_t n = ring_.size();
    std::size_t start = n;  // a corner turning away, where a run begins
    for (std::size_t j = 0; j < n && start == n; ++j)
      if (TurnsAway(edges_[(j + n - 1) % n], edges_[j])) start = j;
    raw_.clear();
    if (start == n) return ConvexRing();
    std::size_t run = start;
    do {
      const TVector at = AsVector(ring_[run]);
      const TEdge& in = edges_[(run + n - 1) % n];
      Arc(at, in, edges_[run]);
      std::size_t end = run + 1;
      while (!TurnsAway(edges_[(end + n - 1) % n], edges_[end % n])) ++end;
      std::vector<TKept> kept{{run, 0, 0}};
      for (std::size_t e = run + 1; e < end; ++e)
        if (!Keep(kept, e % n)) return std::nullopt;
      // The run's last moved edge must reach the foot of the next arc.
      if (kept.back().start > edges_[kept.back().edge].length) return std::nullopt;
      for (std::size_t k = 1; k < kept.size(); ++k) Add(PointOn(kept[k].edge, kept[k].start));
      run = end % n;
    } while (run != start);
    return Closed();
  }

 private:
  // A moved edge kept along a run: where its kept part begins and ends,
  // as distances along it from its first point's foot.
  struct TKept {
    std::size_t edge;
    double start, end;
  };

  bool SetRing(const ClipperLib::Path& given) {
    ring_ = Corners(given);
    const std::size_t n = ring_.size();
    if (n < 3) return false;
    edges_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const TVector from = AsVector(ring_[i]), to = AsVector(ring_[(i + 1) % n]);
      const double length = std::hypot(to.x - from.x, to.y - from.y);
      const TVector direction{(to.x - from.x) / length, (to.y - from.y) / length};
      edges_.push_back({direction, {-direction.y, direction.x}, length});
    }
    return true;
  }

  ClipperLib::Path Closed() {
    while (raw_.size() > 1 && raw_.back() == raw_.front()) raw_.pop_back();
    return raw_;
  }

  bool TurnsAway(const TEdge& in, const TEdge& out) const {
    const double sine = Cross(in.direction, out.direction), cosine = Dot(in.direction, out.direction);
    return !(std::fabs(sine * inset_) < 1 && cosine > 0) && !(sine > 0);
  }

  // The moved edge's point `along` from the foot of its first point.
  TVector PointOn(std::size_t edge, double along) const {
    return Plus(Plus(AsVector(ring_[edge]), edges_[edge].normal, inset_), edges_[edge].direction, along);
  }

  // Where moved edge `to` crosses moved edge `from`, as distances along each.
  std::pair<double, double> Crossing(std::size_t from, std::size_t to) const {
    const TEdge &a = edges_[from], &b = edges_[to];
    const std::size_t n = ring_.size();
    if ((from + 1) % n == to) {
      // Neighbours: the crossing stands over their shared corner, computed
      // without dividing by the sine of a turn that may be tiny.
      const double cosine = Dot(a.direction, b.direction);
      const TVector sum{a.normal.x + b.normal.x, a.normal.y + b.normal.y};
      const TVector crossing = Plus(AsVector(ring_[to]), sum, inset_ / (1 + cosine));
      const TVector fromFoot = PointOn(from, 0), toFoot = PointOn(to, 0);
      return {Dot({crossing.x - fromFoot.x, crossing.y - fromFoot.y}, a.direction),
              Dot({crossing.x - toFoot.x, crossing.y - toFoot.y}, b.direction)};
    }
    const TVector p = PointOn(from, 0), q = PointOn(to, 0);
    const TVector pq{q.x - p.x, q.y - p.y};
    const double sine = Cross(a.direction, b.direction);
    const double alongFrom = Cross(pq, b.direction) / sine;
    const TVector crossing = Plus(p, a.direction, alongFrom);
    return {alongFrom, Dot({crossing.x - q.x, crossing.y - q.y}, b.direction)};
  }

  // Adds moved edge e after the kept ones, dropping those its crossing cuts
  // away; false where it would join one it turns more than a half turn from.
  bool Keep(std::vector<TKept>& kept, std::size_t e) const {
    while (true) {
      TKept& top = kept.back();
      if (!(Cross(edges_[top.edge].direction, edges_[e].direction) > 0) &&
          !((top.edge + 1) % ring_.size() == e && Dot(edges_[top.edge].direction, edges_[e].direction) > 0))
        return false;
      const auto [onTop, onNew] = Crossing(top.edge, e);
      if (onTop >= top.start) {
        top.end = onTop;
        kept.push_back({e, onNew, 0});
        return true;
      }
      if (kept.size() == 1) return false;  // the run's first edge starts at an arc
      kept.pop_back();
    }
  }

  // A ring whose every corner turns towards the region: the runs close on
  // themselves, from the longest edge, which the inset keeps if it keeps any.
  std::optional<ClipperLib::Path> ConvexRing() {
    const std::size_t n = ring_.size();
    std::size_t first = 0;
    for (std::size_t e = 1; e < n; ++e)
      if (edges_[e].length > edges_[first].length) first = e;
    std::vector<TKept> kept{{first, -std::numeric_limits<double>::infinity(), 0}};
    for (std::size_t k = 1; k < n; ++k)
      if (!Keep(kept, (first + k) % n)) return std::nullopt;
    // Closing on the first edge must leave it a part of its own, and a
    // ring of three edges at least.
    if (!Keep(kept, first) || kept.size() < 4 || kept.back().start > kept.front().end) return std::nullopt;
    for (std::size_t k = 1; k < kept.size(); ++k) Add(PointOn(kept[k].edge, kept[k].start));
    return Closed();
  }

  void Arc(TVector at, const TEdge& in, const TEdge& out) {
    const double sine = Cross(in.direction, out.direction), cosine = Dot(in.direction, out.direction);
    const double turn = std::atan2(-sine, cosine) < 0 ? std::atan2(-sine, cosine) + 2 * std::numbers::pi
                                                       : std::atan2(-sine, cosine);
    const int steps = std::max(1, static_cast<int>(std::lround(stepsPerRadian_ * turn)));
    for (int k = 0; k < steps; ++k) Add(Plus(at, Turned(in.normal, turn * k / steps), inset_));
    Add(Plus(at, out.normal, inset_));
  }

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
    Arc(at, in, out);
  }

  void Add(TVector p) {
    const ClipperLib::IntPoint q = Rounded(p);
    if (raw_.empty() || !(raw_.back() == q)) raw_.push_back(q);
  }

  double inset_;
  double stepsPerRadian_;
  ClipperLib::Path ring_;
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
  auto orientation = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q) {
    const __int128 cross = static_cast<__int128>(p.X - o.X) * (q.Y - o.Y) - static_cast<__int128>(p.Y - o.Y) * (q.X - o.X);
    return (cross > 0) - (cross < 0);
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
  auto foldsBack = [&](const TEdge& first, const TEdge& second) {
    const __int128 dot = static_cast<__int128>(second.b.X - second.a.X) * (first.b.X - first.a.X) +
                         static_cast<__int128>(second.b.Y - second.a.Y) * (first.b.Y - first.a.Y);
    return orientation(first.a, first.b, second.b) == 0 && dot < 0;
  };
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

}  // namespace

ClipperLib::Paths ShrinkRings(const ClipperLib::Paths& rings, double inset, double arcTolerance) {
  TRawInset rawInset(inset, arcTolerance);
  ClipperLib::Paths enveloped;
  for (const ClipperLib::Path& ring : rings) {
    if (ring.size() < 3) continue;
    std::optional<ClipperLib::Path> without = rawInset.Enveloped(ring);
    if (!without) break;
    enveloped.push_back(std::move(*without));
  }
  if (StandAsTheyAre(rings, enveloped)) return enveloped;
  ClipperLib::Paths raw;
  for (const ClipperLib::Path& ring : rings)
    if (ring.size() >= 3) raw.push_back(rawInset.Ring(ring));
  if (StandAsTheyAre(rings, raw)) return raw;
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPaths(raw, ClipperLib::ptSubject, true);
  ClipperLib::Paths shrunk;
  clipper.Execute(ClipperLib::ctUnion, shrunk, ClipperLib::pftPositive, ClipperLib::pftPositive);
  return shrunk;
}

}  // namespace kelp
