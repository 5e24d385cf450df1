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
// the union. The union is left out where its result is known without it:
// the raw rings as they stand, when they meet nowhere and nest as the given
// rings do; the same after the joins' folds are cut out at their crossings,
// each shown to hold nothing the union would keep; nothing, when every raw
// ring has turned clockwise without meeting any.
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
// v turned clockwise by the angle whose cosine and sine these are.
TVector Turned(TVector v, double cosine, double sine) { return {cosine * v.x + sine * v.y, -sine * v.x + cosine * v.y}; }

// Half away from zero, as llround, without its call.
ClipperLib::cInt Rounded(double v) { return static_cast<ClipperLib::cInt>(v < 0 ? v - 0.5 : v + 0.5); }
ClipperLib::IntPoint Rounded(TVector p) { return {Rounded(p.x), Rounded(p.y)}; }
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
// `distinct` is working room.
void Corners(const ClipperLib::Path& ring, ClipperLib::Path& distinct, ClipperLib::Path& corners) {
  distinct.clear();
  corners.clear();
  for (const ClipperLib::IntPoint& p : ring)
    if (distinct.empty() || !(distinct.back() == p)) distinct.push_back(p);
  while (distinct.size() > 1 && distinct.back() == distinct.front()) distinct.pop_back();
  const std::size_t n = distinct.size();
  if (n < 3) return;
  for (std::size_t j = 0; j < n; ++j) {
    const TTurn turn = TurnAt(distinct[j == 0 ? n - 1 : j - 1], distinct[j], distinct[j + 1 == n ? 0 : j + 1]);
    if (turn.side != 0 || turn.alignment <= 0) corners.push_back(distinct[j]);
  }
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
    // Turns this small round to one step.
    oneStepCosine_ = std::cos(std::min(std::numbers::pi, 1.5 / stepsPerRadian_));
    // Where a turn away is this small, the moved edges' crossing, inset /
    // cos(turn / 2) from the corner, strays outside the arc no further than
    // the tolerance lets a chord stray inside it.
    const double halfTurnCosine = inset / (inset + tolerance);
    mitreCosine_ = 2 * halfTurnCosine * halfTurnCosine - 1;
  }

  ClipperLib::Path Ring(const ClipperLib::Path& given) {
    Corners(given, distinct_, corners_);
    const ClipperLib::Path& ring = corners_;
    raw_.clear();
    const std::size_t n = ring.size();
    if (n < 3) return raw_;
    // Room for a join of a few points at every corner.
    raw_.reserve(2 * n);
    edges_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const TVector from = AsVector(ring[i]), to = AsVector(ring[i + 1 == n ? 0 : i + 1]);
      const double length = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
      const TVector direction{(to.x - from.x) / length, (to.y - from.y) / length};
      edges_.push_back({direction, {-direction.y, direction.x}, length});
    }
    for (std::size_t j = 0; j < n; ++j) Corner(AsVector(ring[j]), edges_[j == 0 ? n - 1 : j - 1], edges_[j]);
    while (raw_.size() > 1 && raw_.back() == raw_.front()) raw_.pop_back();
    return std::move(raw_);
  }

 private:
  void Corner(TVector at, const TEdge& in, const TEdge& out) {
    const double sine = Cross(in.direction, out.direction), cosine = Dot(in.direction, out.direction);
    // Straight on within rounding: the two moved edges meet at one point.
    if (std::fabs(sine * inset_) < 1 && cosine > 0) return Add(Plus(at, in.normal, inset_));
    if (sine > 0) {
      // The part cut off each edge to reach the crossing: inset tan(turn / 2).
      const double cut = inset_ * sine / (1 + cosine);
      if (cut <= 0.5 * std::min(in.length, out.length)) return Add(Crossing(at, in, out, cosine));
      Add(Plus(at, in.normal, inset_));
      Add(at);
      return Add(Plus(at, out.normal, inset_));
    }
    // Turning away a little: one point, where a chord would take two.
    if (cosine >= mitreCosine_) return Add(Crossing(at, in, out, cosine));
    // Turning away (or straight back): the arc, clockwise from one normal to the other.
    if (cosine > oneStepCosine_) {
      Add(Plus(at, in.normal, inset_));
      return Add(Plus(at, out.normal, inset_));
    }
    const double turn = std::atan2(-sine, cosine) < 0 ? std::atan2(-sine, cosine) + 2 * std::numbers::pi
                                                       : std::atan2(-sine, cosine);
    const int steps = std::max(1, static_cast<int>(std::lround(stepsPerRadian_ * turn)));
    // Each step turns the last; the drift over a whole turn's steps is
    // far below the unit the points are rounded to.
    const double stepCosine = std::cos(turn / steps), stepSine = std::sin(turn / steps);
    TVector normal = in.normal;
    for (int k = 0; k < steps; ++k, normal = Turned(normal, stepCosine, stepSine)) Add(Plus(at, normal, inset_));
    Add(Plus(at, out.normal, inset_));
  }

  // Where the lines of the two moved edges cross.
  TVector Crossing(TVector at, const TEdge& in, const TEdge& out, double cosine) const {
    const TVector sum{in.normal.x + out.normal.x, in.normal.y + out.normal.y};
    return Plus(at, sum, inset_ / (1 + cosine));
  }

  void Add(TVector p) {
    const ClipperLib::IntPoint q = Rounded(p);
    if (raw_.empty() || !(raw_.back() == q)) raw_.push_back(q);
  }

  double inset_;
  double stepsPerRadian_;
  double oneStepCosine_;
  double mitreCosine_;
  std::vector<TEdge> edges_;
  ClipperLib::Path distinct_, corners_;
  ClipperLib::Path raw_;
};

// Two edges of the rings that meet, other than neighbours at their shared
// corner: edge `at` of ring `ring` runs from its point `at` to the next.
struct TMeeting {
  std::size_t ring, at, otherRing, otherAt;
  bool crossing;  // the edges cross at a point inside both; otherwise they touch or overlap
};

// Hands every pair of edges of the rings that meet, exactly (the points
// are integers), to `meet` until it returns false, and then returns false.
// A sweep upwards keeps the edges whose spans in y hold the sweep's height
// and tests each edge with those of them whose spans in x overlap its own.
// Neighbours that fold back along each other meet too (touching).
template <class TMeet>
bool ForEachMeeting(const ClipperLib::Paths& rings, TMeet meet) {
  struct TEdge {
    ClipperLib::IntPoint a, b;
    ClipperLib::cInt lowY, highY, lowX, highX;
    std::size_t ring, at, after;  // `after`: the next edge along the ring
  };
  std::size_t count = 0;
  for (const ClipperLib::Path& ring : rings) count += ring.size();
  std::vector<TEdge> edges;
  std::vector<std::pair<ClipperLib::cInt, std::uint32_t>> byLowY;  // sorting these moves far less than edges
  edges.reserve(count);
  byLowY.reserve(count);
  for (std::size_t r = 0; r < rings.size(); ++r)
    for (std::size_t i = 0, n = rings[r].size(); i < n; ++i) {
      const std::size_t after = i + 1 == n ? 0 : i + 1;
      const ClipperLib::IntPoint a = rings[r][i], b = rings[r][after];
      byLowY.emplace_back(std::min(a.Y, b.Y), static_cast<std::uint32_t>(edges.size()));
      edges.push_back(
          {a, b, std::min(a.Y, b.Y), std::max(a.Y, b.Y), std::min(a.X, b.X), std::max(a.X, b.X), r, i, after});
    }
  std::sort(byLowY.begin(), byLowY.end());
  // The side of q from the line o to p.
  auto orientation = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& q) {
    return TurnAt(o, p, q).side;
  };
  // p on the segment, given that it is on its line.
  auto within = [](const ClipperLib::IntPoint& p, const TEdge& e) {
    return e.lowX <= p.X && p.X <= e.highX && e.lowY <= p.Y && p.Y <= e.highY;
  };
  // Whether they cross, touch, or do not meet.
  enum class TContact { None, Crossing, Touching };
  auto contact = [&](const TEdge& e, const TEdge& f) {
    const int d1 = orientation(e.a, e.b, f.a), d2 = orientation(e.a, e.b, f.b);
    const int d3 = orientation(f.a, f.b, e.a), d4 = orientation(f.a, f.b, e.b);
    if (d1 * d2 < 0 && d3 * d4 < 0) return TContact::Crossing;
    const bool touching = (d1 == 0 && within(f.a, e)) || (d2 == 0 && within(f.b, e)) ||
                          (d3 == 0 && within(e.a, f)) || (d4 == 0 && within(e.b, f));
    return touching ? TContact::Touching : TContact::None;
  };
  auto foldsBack = [](const TEdge& first, const TEdge& second) { return FoldsBack(first.a, first.b, second.b); };
  // The active edges' spans side by side, which the sweep reads for every
  // edge; the edges themselves only for those whose spans overlap.
  struct TActive {
    ClipperLib::cInt highY, lowX, highX;
    const TEdge* edge;
  };
  std::vector<TActive> active;
  for (const auto& [lowY, index] : byLowY) {
    const TEdge& e = edges[index];
    // One pass drops the edges the sweep has left behind and tests the rest.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < active.size(); ++k) {
      const TActive span = active[k];
      if (span.highY < e.lowY) continue;
      active[kept++] = span;
      if (span.highX < e.lowX || e.highX < span.lowX) continue;
      const TEdge* f = span.edge;
      TContact found = TContact::None;
      if (e.ring == f->ring && (f->at == e.after || e.at == f->after)) {
        if (f->at == e.after ? foldsBack(e, *f) : foldsBack(*f, e)) found = TContact::Touching;
      } else {
        found = contact(e, *f);
      }
      if (found != TContact::None && !meet(TMeeting{e.ring, e.at, f->ring, f->at, found == TContact::Crossing}))
        return false;
    }
    active.resize(kept);
    active.push_back({e.highY, e.lowX, e.highX, &e});
  }
  return true;
}

// Edges this few apart along a ring that cross close a loop small enough
// to be one of the joins' folds.
constexpr std::size_t LoopReach = 8;
// Loops inside loops come out one level a round; deeper nests go to the union.
constexpr int LoopCutRounds = 3;

// The winding number of p: how often the rings run round it anticlockwise.
int WindingAt(TVector p, const ClipperLib::Paths& rings) {
  int winding = 0;
  for (const ClipperLib::Path& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const TVector a = AsVector(ring[j]), b = AsVector(ring[i]);
      const double side = Cross({b.x - a.x, b.y - a.y}, {p.x - a.x, p.y - a.y});
      if (a.y <= p.y && p.y < b.y && side > 0) ++winding;
      if (b.y <= p.y && p.y < a.y && side < 0) --winding;
    }
  return winding;
}

// A point inside a small clockwise ring: the middle of one of its ears.
std::optional<TVector> InsideClockwise(const std::vector<TVector>& ring) {
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TVector a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
    if (!(Cross({b.x - a.x, b.y - a.y}, {c.x - b.x, c.y - b.y}) < 0)) continue;
    auto strictlyRightOf = [](TVector from, TVector to, TVector q) {
      return Cross({to.x - from.x, to.y - from.y}, {q.x - from.x, q.y - from.y}) < 0;
    };
    bool ear = true;
    for (std::size_t k = 0; k < n && ear; ++k)
      if (k != i && k != (i + 1) % n && k != (i + n - 1) % n)
        ear = !(strictlyRightOf(a, b, ring[k]) && strictlyRightOf(b, c, ring[k]) && strictlyRightOf(c, a, ring[k]));
    if (ear) return TVector{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
  }
  return std::nullopt;
}

// Where a moved edge crosses another a few edges on along its ring, the
// stretch between them can be a little loop turned the wrong way: a join's
// fold where the edges were too short for their crossing. Uniting the rings
// takes it out at the crossing. One round of this does the same without the
// union, for each loop that is a clean fold: its two edges cross each other
// and nothing else (or, past its crossing, the next fold's edge), the edges
// between meet nothing, it runs clockwise, and the rest of the rings leave
// its inside at winding 0, so that nothing the union keeps lies in it.
enum class TCutRound {
  Simple,  // the rings meet nowhere
  Cut,     // folds were cut out
  Stuck,   // a meeting is not a fold's crossing, or no fold could be cut
};

class TLoopCutter {
 public:
  explicit TLoopCutter(ClipperLib::Paths& rings) : rings_(rings) {}

  TCutRound Round() {
    if (!FindLoops()) return TCutRound::Stuck;
    if (loops_.empty()) return TCutRound::Simple;
    // Per edge slot: whether its start point goes, and the crossing after it.
    std::vector<bool> taken(meetings_.size(), false);
    std::vector<std::optional<ClipperLib::IntPoint>> crossingAfter(meetings_.size());
    std::size_t cuts = 0;
    for (std::size_t l = 0; l < loops_.size(); ++l) {
      if (!Clean(l) || !HoldsNothing(l)) continue;
      const TLoop& loop = loops_[l];
      crossingAfter[Slot(loop.ring, loop.from)] = Rounded(loop.crossing);
      for (std::size_t k = 1; k <= loop.span; ++k)
        taken[Slot(loop.ring, (loop.from + k) % rings_[loop.ring].size())] = true;
      ++cuts;
    }
    if (cuts == 0) return TCutRound::Stuck;
    for (std::size_t r = 0; r < rings_.size(); ++r) {
      ClipperLib::Path cut;
      for (std::size_t i = 0; i < rings_[r].size(); ++i) {
        const std::size_t slot = Slot(r, i);
        if (!taken[slot]) cut.push_back(rings_[r][i]);
        if (crossingAfter[slot] && (cut.empty() || !(cut.back() == *crossingAfter[slot])))
          cut.push_back(*crossingAfter[slot]);
      }
      rings_[r] = std::move(cut);
    }
    return TCutRound::Cut;
  }

 private:
  static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t Several = None - 1;

  struct TLoop {
    std::size_t ring, from, span;  // edges from and from + span cross; the points between go
    TVector crossing;
    double alongFrom, alongTo;     // where the crossing lies along the two edges
  };

  // The loops of all meetings, each edge's meetings, and the loop each edge
  // starts and ends (Several where more than one).
  // Rings that meet nowhere, most of them, need no tables.
  bool FindLoops() {
    loops_.clear();
    tablesReady_ = false;
    return ForEachMeeting(rings_, [&](const TMeeting& m) {
      if (!m.crossing || m.ring != m.otherRing) return false;
      if (!tablesReady_) PrepareTables();
      const std::size_t n = rings_[m.ring].size();
      const std::size_t ahead = (m.otherAt + n - m.at) % n;  // from m.at forwards to m.otherAt
      if (ahead <= LoopReach) {
        AddLoop(m.ring, m.at, ahead);
      } else if (n - ahead <= LoopReach) {
        AddLoop(m.ring, m.otherAt, n - ahead);
      } else {
        return false;
      }
      ++meetings_[Slot(m.ring, m.at)];
      ++meetings_[Slot(m.ring, m.otherAt)];
      return true;
    });
  }

  void PrepareTables() {
    firstSlot_.clear();
    std::size_t slots = 0;
    for (const ClipperLib::Path& ring : rings_) {
      firstSlot_.push_back(slots);
      slots += ring.size();
    }
    meetings_.assign(slots, 0);
    starts_.assign(slots, None);
    ends_.assign(slots, None);
    tablesReady_ = true;
  }

  // Edge `at` of ring r in the per-edge tables.
  std::size_t Slot(std::size_t r, std::size_t at) const { return firstSlot_[r] + at; }

  void AddLoop(std::size_t r, std::size_t from, std::size_t span) {
    const ClipperLib::Path& ring = rings_[r];
    const std::size_t n = ring.size(), to = (from + span) % n;
    const TVector a = AsVector(ring[from]), b = AsVector(ring[(from + 1) % n]);
    const TVector c = AsVector(ring[to]), d = AsVector(ring[(to + 1) % n]);
    const TVector ab{b.x - a.x, b.y - a.y}, cd{d.x - c.x, d.y - c.y}, ac{c.x - a.x, c.y - a.y};
    const double across = Cross(ab, cd);
    const double alongFrom = Cross(ac, cd) / across, alongTo = Cross(ac, ab) / across;
    std::size_t& starting = starts_[Slot(r, from)];
    std::size_t& ending = ends_[Slot(r, to)];
    starting = starting == None ? loops_.size() : Several;
    ending = ending == None ? loops_.size() : Several;
    loops_.push_back({r, from, span, Plus(a, ab, alongFrom), alongFrom, alongTo});
  }

  // Its edges meet nothing but each other, or an end edge also the next
  // fold's, whose crossing lies past this one's along it.
  bool Clean(std::size_t l) const {
    const TLoop& loop = loops_[l];
    const std::size_t n = rings_[loop.ring].size(), to = (loop.from + loop.span) % n;
    if (!(meetings_[Slot(loop.ring, loop.from)] == 1 || SharedInOrder(loop.ring, loop.from))) return false;
    if (!(meetings_[Slot(loop.ring, to)] == 1 || SharedInOrder(loop.ring, to))) return false;
    for (std::size_t k = 1; k < loop.span; ++k)
      if (meetings_[Slot(loop.ring, (loop.from + k) % n)] != 0) return false;
    return true;
  }

  // An edge that ends one loop and starts the next holds both crossings, the
  // first loop's before the next one's.
  bool SharedInOrder(std::size_t r, std::size_t edge) const {
    const std::size_t slot = Slot(r, edge), starting = starts_[slot], ending = ends_[slot];
    if (starting >= Several || ending >= Several || meetings_[slot] != 2) return false;
    return loops_[ending].alongTo < loops_[starting].alongFrom;
  }

  // Clockwise, and the rings wind round its inside once the other way: the
  // loop's -1 and the rest's 0.
  bool HoldsNothing(std::size_t l) const {
    const TLoop& loop = loops_[l];
    const ClipperLib::Path& ring = rings_[loop.ring];
    std::vector<TVector> cutOff{loop.crossing};
    for (std::size_t k = 1; k <= loop.span; ++k) cutOff.push_back(AsVector(ring[(loop.from + k) % ring.size()]));
    double twiceArea = 0;
    for (std::size_t k = 0; k < cutOff.size(); ++k) twiceArea += Cross(cutOff[k], cutOff[(k + 1) % cutOff.size()]);
    if (!(twiceArea < 0)) return false;
    const std::optional<TVector> inside = InsideClockwise(cutOff);
    return inside && WindingAt(*inside, rings_) == -1;
  }

  ClipperLib::Paths& rings_;
  std::vector<TLoop> loops_;
  bool tablesReady_ = false;
  std::vector<std::size_t> firstSlot_;
  std::vector<int> meetings_;
  std::vector<std::size_t> starts_, ends_;
};

// Whether rings that meet nowhere are what uniting them would give: each
// keeps its ring's sense, and the holes lie inside the one outer ring and
// outside each other. Uniting them is most of the work of an inset, and most
// insets of a glyph keep its shape.
bool NestAsGiven(const ClipperLib::Paths& given, const ClipperLib::Paths& raw) {
  if (raw.empty() || raw.size() != given.size()) return false;
  for (std::size_t r = 0; r < raw.size(); ++r) {
    if (raw[r].size() < 3) return false;
    const double area = ClipperLib::Area(raw[r]);
    if ((r == 0) != (area > 0) || area == 0 || (r == 0) != (ClipperLib::Area(given[r]) > 0)) return false;
  }
  for (std::size_t r = 1; r < raw.size(); ++r) {
    if (ClipperLib::PointInPolygon(raw[r][0], raw[0]) != 1) return false;
    for (std::size_t h = 1; h < raw.size(); ++h)
      if (h != r && ClipperLib::PointInPolygon(raw[r][0], raw[h]) != 0) return false;
  }
  return true;
}

// Whether uniting rings that meet nowhere would leave nothing: each is
// turned clockwise, so each adds -1 or 0 to the winding of every point.
// Small pieces swallowed whole come out so.
bool AllClockwise(const ClipperLib::Paths& rings) {
  return std::all_of(rings.begin(), rings.end(), [](const ClipperLib::Path& ring) {
    return ring.size() >= 3 && ClipperLib::Area(ring) < 0;
  });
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
  // The folds cut out leave what the union would give, which the union then
  // finds with less work.
  TLoopCutter cutter(raw);
  for (int round = 0; round <= LoopCutRounds; ++round) {
    const TCutRound result = cutter.Round();
    if (result == TCutRound::Simple) {
      if (NestAsGiven(rings, raw)) return raw;
      if (AllClockwise(raw)) return {};
    }
    if (result != TCutRound::Cut) break;
  }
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
