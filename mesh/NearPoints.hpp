// Points filed in square cells as wide as a tolerance, so that a point within
// the tolerance of a new one is found by looking in nine cells. Used where
// points that rounding set apart are joined into one.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelp {

// A cell of an integer grid over the plane, as a hash key.
struct TGridCell {
  std::int64_t x, y;
  bool operator==(const TGridCell&) const = default;
};

struct TGridCellHash {
  std::size_t operator()(const TGridCell& c) const {
    return std::hash<std::int64_t>()(c.x * 0x9E3779B97F4A7C15ull ^ (c.y + 0x632BE59BD9B4E019ull));
  }
};

class TNearPoints {
 public:
  explicit TNearPoints(double tolerance) : tolerance_(tolerance) {}

  // An index filed earlier whose point in `points` is within the tolerance of p.
  std::optional<std::uint32_t> Find(TKelpTriangulationPoint p,
                                    const std::vector<TKelpTriangulationPoint>& points) const {
    const TGridCell at = CellOf(p);
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = cells_.find({at.x + dx, at.y + dy});
        if (found == cells_.end()) continue;
        for (std::uint32_t i : found->second)
          if (std::hypot(points[i].x - p.x, points[i].y - p.y) <= tolerance_) return i;
      }
    return std::nullopt;
  }

  // The filed index whose point is nearest p, if any is within the tolerance.
  std::optional<std::uint32_t> Nearest(TKelpTriangulationPoint p,
                                       const std::vector<TKelpTriangulationPoint>& points) const {
    const TGridCell at = CellOf(p);
    std::optional<std::uint32_t> nearest;
    double nearestDistance = tolerance_;
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = cells_.find({at.x + dx, at.y + dy});
        if (found == cells_.end()) continue;
        for (std::uint32_t i : found->second)
          if (const double d = std::hypot(points[i].x - p.x, points[i].y - p.y); d <= nearestDistance)
            nearest = i, nearestDistance = d;
      }
    return nearest;
  }

  void File(TKelpTriangulationPoint p, std::uint32_t index) { cells_[CellOf(p)].push_back(index); }

 private:
  TGridCell CellOf(TKelpTriangulationPoint p) const {
    return {static_cast<std::int64_t>(std::floor(p.x / tolerance_)),
            static_cast<std::int64_t>(std::floor(p.y / tolerance_))};
  }

  double tolerance_;
  std::unordered_map<TGridCell, std::vector<std::uint32_t>, TGridCellHash> cells_;
};

}  // namespace kelp
