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
#include <numbers>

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

}  // namespace

ClipperLib::Paths ShrinkRings(const ClipperLib::Paths& rings, double inset, double arcTolerance) {
  TRawInset raw(inset, arcTolerance);
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  for (const ClipperLib::Path& ring : rings)
    if (ring.size() >= 3) clipper.AddPath(raw.Ring(ring), ClipperLib::ptSubject, true);
  ClipperLib::Paths shrunk;
  clipper.Execute(ClipperLib::ctUnion, shrunk, ClipperLib::pftPositive, ClipperLib::pftPositive);
  return shrunk;
}

}  // namespace kelp
