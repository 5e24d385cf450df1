// Pieces shared by the triangulators: input validation, the counter-clockwise
// emission rule and ear clipping of one polygon; the geometry under them is
// the kernel's (kernel/). Internal to the triangulation unit.
#pragma once

#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/kernel/FillRule.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelp {

// True when every contour has at least 3 points and there are at least 3
// points in all (that is, at least one contour).
bool IsValidContourSet(const TKelpTriangulationPolygons& InputPolygons);

// The points of all contours.
std::size_t PointCount(const TKelpTriangulationPolygons& InputPolygons);

// Emits triangles into the caller's output array. Each stored triangle of
// non-zero area is counter-clockwise (x right, y up); a clockwise, zero-area or
// undefined one is stored reversed. Nothing is dropped.
class TTriangleEmitter {
 public:
  explicit TTriangleEmitter(TKelpTriangulationTriangles& Output) : Output_(Output) {}

  void AddTriangle(const TKelpTriangulationPoint& p0, const TKelpTriangulationPoint& p1,
                   const TKelpTriangulationPoint& p2);

  std::int32_t Count() const { return Count_; }

  // Trims the output to exactly the emitted triangles; true if there is one.
  bool Finish();

 private:
  TKelpTriangulationTriangles& Output_;
  std::int32_t Count_ = 0;
};

// One corner of the ear-clipping ring. Previous/Next follow input order,
// PreviousCCW/NextCCW counter-clockwise order; all are indices into the ring.
struct TVertex {
  std::int32_t Previous;
  std::int32_t Next;
  std::int32_t PreviousCCW;
  std::int32_t NextCCW;
  double x;
  double y;
};
using TVertices = std::vector<TVertex>;

// Ear clipping of one ring in either orientation. Calls Emit(p, v, n) for each
// ear. When a full pass finds no ear (points closer than the tolerances,
// self-overlapping rings) the best candidate is cut and the clipping goes on,
// so a simple ring is always covered; it stops when no corner of what is left
// turns the ring's way (no area left: collinear or NaN corners). False when
// a corner of what is left turns back by more than rounding: what is left
// has area, and the triangles do not cover the ring (one that is simple only
// below the tolerances).
template <class TEmit>
bool EarClipPolygon(std::span<const TKelpTriangulationPoint> Ring, TEmit&& Emit);

}  // namespace kelp

#include "triangulation/EarClipPolygon.ipp"
