#include "triangulation/delaunay_clip/LocalClipSet.hpp"

#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kelp::delaunay_clip {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;

bool Meets(const IntPoint& a, const IntPoint& b, const TGridBox& box) {
  return std::max(a.X, b.X) >= box.minX && std::min(a.X, b.X) <= box.maxX && std::max(a.Y, b.Y) >= box.minY &&
         std::min(a.Y, b.Y) <= box.maxY;
}

bool IsEmpty(const TGridBox& box) { return box.minX > box.maxX; }

TGridBox Including(const TGridBox& box, const IntPoint& p) {
  if (IsEmpty(box)) return {p.X, p.Y, p.X, p.Y};
  return {std::min(box.minX, p.X), std::min(box.minY, p.Y), std::max(box.maxX, p.X), std::max(box.maxY, p.Y)};
}

TGridBox Grown(const TGridBox& box, cInt margin) {
  return {box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
}

}  // namespace

// Twice the box centre, so that it is integral.
TLocalClipSet::TCentre TLocalClipSet::CentreOf(const TGridBox& box) {
  return {box.minX + box.maxX, box.minY + box.maxY};
}

// How often the segment ab, clear of the box, passes the ray going left
// from the box centre: +1 downwards (counter-clockwise round the centre),
// -1 upwards. Along a path from P to Q the sum fixes how often the path
// winds round the box, beyond the angle between P and Q themselves.
int TLocalClipSet::RayCrossings(const IntPoint& a, const IntPoint& b, const TCentre& centre) {
  const bool aAbove = 2 * a.Y > centre.y, bAbove = 2 * b.Y > centre.y;
  if (aAbove == bAbove) return 0;
  using TWide = __int128;
  const TWide turn = Cross<TWide>(2 * b.X - 2 * a.X, 2 * b.Y - 2 * a.Y, centre.x - 2 * a.X, centre.y - 2 * a.Y);
  if (aAbove) return turn > 0 ? 1 : 0;
  return turn < 0 ? -1 : 0;
}

TLocalClipSet::TLocalClipSet(const ClipperLib::Paths& contours) : contours_(contours), frame_{0, 0, -1, -1} {
  for (const ClipperLib::Path& path : contours) {
    TGridBox bounds{0, 0, -1, -1};  // empty
    for (const IntPoint& p : path) bounds = Including(bounds, p);
    contourBounds_.push_back(bounds);
    if (!IsEmpty(bounds)) frame_ = Including(Including(frame_, {bounds.minX, bounds.minY}), {bounds.maxX, bounds.maxY});
  }
  if (IsEmpty(frame_)) frame_ = {0, 0, 0, 0};
  frame_ = Grown(frame_, 1);
  outerFrame_ = Grown(frame_, 1);
}

// A contour whose bounds are clear of the box contributes only its winding
// round the box centre, and none where no edge of it can pass the ray going
// left from the centre: all above it, all not above it, or all to its right
// (RayCrossings). Such contours are passed over unread.
bool TLocalClipSet::PassesOver(const TGridBox& bounds, const TGridBox& box, const TCentre& centre) {
  const bool clear = IsEmpty(bounds) || bounds.maxX < box.minX || bounds.minX > box.maxX ||
                     bounds.maxY < box.minY || bounds.minY > box.maxY;
  return clear && (2 * bounds.minY > centre.y || 2 * bounds.maxY <= centre.y || 2 * bounds.minX > centre.x);
}

std::span<const ClipperLib::Path> TLocalClipSet::Around(const TGridBox& box) {
  used_ = 0;
  const TCentre centre = CentreOf(box);
  int clearWinding = 0;
  for (std::size_t c = 0; c < contours_.size(); ++c)
    if (!PassesOver(contourBounds_[c], box, centre)) AddContour(contours_[c], box, centre, clearWinding);
  AddFrames(clearWinding);
  return {pool_.data(), used_};
}

ClipperLib::Path& TLocalClipSet::NextPath() {
  if (used_ == pool_.size()) pool_.emplace_back();
  ClipperLib::Path& path = pool_[used_++];
  path.clear();
  return path;
}

void TLocalClipSet::AddContour(const ClipperLib::Path& contour, const TGridBox& box, const TCentre& centre,
                               int& clearWinding) {
  const std::size_t n = contour.size();
  auto edgeStart = [&](std::size_t k) -> const IntPoint& { return contour[k % n]; };
  auto kept = [&](std::size_t k) { return Meets(edgeStart(k), edgeStart(k + 1), box); };
  // Start the walk at a kept edge that follows a clear one, so that no run
  // of clear edges wraps around the start.
  std::size_t start = n;
  for (std::size_t k = 0; k < n && start == n; ++k)
    if (kept(k) && !kept(k + n - 1)) start = k;
  if (start == n) {
    if (n > 0 && kept(0)) {
      NextPath() = contour;
      return;
    }
    for (std::size_t k = 0; k < n; ++k) clearWinding += RayCrossings(edgeStart(k), edgeStart(k + 1), centre);
    return;
  }
  ClipperLib::Path& out = NextPath();
  for (std::size_t k = start; k < start + n;) {
    out.push_back(edgeStart(k));
    if (kept(k)) {
      ++k;
      continue;
    }
    const IntPoint& from = edgeStart(k);
    int runCrossings = 0;
    for (; !kept(k); ++k) runCrossings += RayCrossings(edgeStart(k), edgeStart(k + 1), centre);
    AddDetour(from, edgeStart(k), runCrossings, box, centre, out);
  }
}

// Appends the points strictly between `from` and `to` of a path that stays
// clear of the box and winds round it as a run with runCrossings does: out
// to the frame, along it, and back.
void TLocalClipSet::AddDetour(const IntPoint& from, const IntPoint& to, int runCrossings, const TGridBox& box,
                              const TCentre& centre, ClipperLib::Path& out) {
  const IntPoint exit = ExitToFrame(from, box);
  const IntPoint entry = ExitToFrame(to, box);
  const long double startPosition = PerimeterPosition(exit);
  long double forward = PerimeterPosition(entry) - startPosition;
  if (forward < 0) forward += 4;
  detour_.assign({from, exit});
  auto crossings = [&] {
    int sum = 0;
    for (std::size_t k = 0; k + 1 < detour_.size(); ++k) sum += RayCrossings(detour_[k], detour_[k + 1], centre);
    return sum + RayCrossings(detour_.back(), entry, centre) + RayCrossings(entry, to, centre);
  };
  // Counter-clockwise along the frame to the entry; each further loop round
  // the frame passes the ray once more (backwards when negative).
  auto walk = [&](long double distance) {
    detour_.resize(2);
    const long double end = startPosition + distance;
    if (distance >= 0) {
      for (auto corner = static_cast<std::int64_t>(std::floor(startPosition)) + 1; corner < end; ++corner)
        detour_.push_back(FrameCorner(corner));
    } else {
      for (auto corner = static_cast<std::int64_t>(std::ceil(startPosition)) - 1; corner > end; --corner)
        detour_.push_back(FrameCorner(corner));
    }
  };
  walk(forward);
  const int extraLoops = runCrossings - crossings();
  if (extraLoops != 0) walk(forward + 4.0L * extraLoops);
  out.insert(out.end(), detour_.begin() + 1, detour_.end());
  out.push_back(entry);
}

// Straight away from the box to the frame, across a side the point is
// beyond, so the segment stays clear of the box.
IntPoint TLocalClipSet::ExitToFrame(const IntPoint& p, const TGridBox& box) const {
  if (p.X > box.maxX) return {frame_.maxX, p.Y};
  if (p.X < box.minX) return {frame_.minX, p.Y};
  if (p.Y > box.maxY) return {p.X, frame_.maxY};
  return {p.X, frame_.minY};
}

// Position along the frame, counter-clockwise from its lower left corner:
// side k covers [k, k + 1].
long double TLocalClipSet::PerimeterPosition(const IntPoint& p) const {
  const long double width = static_cast<long double>(frame_.maxX) - frame_.minX;
  const long double height = static_cast<long double>(frame_.maxY) - frame_.minY;
  if (p.Y == frame_.minY) return (p.X - frame_.minX) / width;
  if (p.X == frame_.maxX) return 1 + (p.Y - frame_.minY) / height;
  if (p.Y == frame_.maxY) return 2 + (frame_.maxX - p.X) / width;
  return 3 + (frame_.maxY - p.Y) / height;
}

IntPoint TLocalClipSet::FrameCorner(std::int64_t position) const {
  switch (((position % 4) + 4) % 4) {
    case 0: return {frame_.minX, frame_.minY};
    case 1: return {frame_.maxX, frame_.minY};
    case 2: return {frame_.maxX, frame_.maxY};
    default: return {frame_.minX, frame_.maxY};
  }
}

void TLocalClipSet::AddFrames(int winding) {
  const TGridBox& f = outerFrame_;
  for (int k = 0; k < std::abs(winding); ++k) {
    ClipperLib::Path& ring = NextPath();
    ring = {{f.minX, f.minY}, {f.maxX, f.minY}, {f.maxX, f.maxY}, {f.minX, f.maxY}};
    if (winding < 0) std::reverse(ring.begin(), ring.end());
  }
}

}  // namespace kelp::delaunay_clip
