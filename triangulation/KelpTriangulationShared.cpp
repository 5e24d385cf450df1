#include "triangulation/KelpTriangulationShared.hpp"

namespace kelp {

bool IsValidContourSet(const TKelpTriangulationPolygons& InputPolygons) {
  std::size_t total = 0;
  for (const TKelpTriangulationPolygon& contour : InputPolygons) {
    if (contour.size() < 3) return false;
    total += contour.size();
  }
  return total >= 3;
}

std::size_t PointCount(const TKelpTriangulationPolygons& InputPolygons) {
  std::size_t points = 0;
  for (const TKelpTriangulationPolygon& contour : InputPolygons) points += contour.size();
  return points;
}

void TTriangleEmitter::AddTriangle(const TKelpTriangulationPoint& p0, const TKelpTriangulationPoint& p1,
                                   const TKelpTriangulationPoint& p2) {
  // The array stays as passed until the first triangle; Finish trims it.
  if (Count_ == 0) Output_.clear();
  // Written so that NaN lands in the reversing branch.
  if (MinusTwiceSignedArea(p0, p1, p2) < 0.0)
    Output_.push_back({p0, p1, p2});
  else
    Output_.push_back({p2, p1, p0});
  ++Count_;
}

bool TTriangleEmitter::Finish() {
  // Also cuts whatever the array held beforehand past Count_; with nothing emitted it ends up
  // empty.
  Output_.resize(static_cast<std::size_t>(Count_));
  return Count_ >= 1;
}

}  // namespace kelp
