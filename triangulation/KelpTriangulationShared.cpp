/*
 * Checks and counts contour points, and stores triangles in the caller's array, which runs ahead
 * of the count until Finish trims it, so Finish must follow the last AddTriangle.
 */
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
  const auto count = static_cast<std::size_t>(Count_);
  // Doubling keeps appends cheap; from an empty array the sizes go 2, 6, 14.
  if (Output_.size() <= count) Output_.resize(2 * (count + 1), TKelpTriangulationTriangle{});
  // Written so that NaN lands in the reversing branch.
  if (MinusTwiceSignedArea(p0, p1, p2) < 0.0)
    Output_[count] = {p0, p1, p2};
  else
    Output_[count] = {p2, p1, p0};
  ++Count_;
}

bool TTriangleEmitter::Finish() {
  // Also cuts whatever the array held beforehand past Count_; with nothing emitted it ends up
  // empty.
  Output_.resize(static_cast<std::size_t>(Count_));
  return Count_ >= 1;
}

}  // namespace kelp
