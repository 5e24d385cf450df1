#include "triangulation/sweep/PointSnapping.hpp"

#include "triangulation/sweep/SweepNumeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kelp::sweep {
namespace {

enum class TAxis { X, Y };

double Coordinate(const TKelpTriangulationPoint& p, TAxis axis) { return axis == TAxis::X ? p.x : p.y; }

double& Coordinate(TKelpTriangulationPoint& p, TAxis axis) { return axis == TAxis::X ? p.x : p.y; }

// The finite coordinates of one axis, sorted.
void SortedCoordinates(const TKelpTriangulationPolygons& input, TAxis axis, std::vector<double>& values) {
  values.clear();
  for (const TKelpTriangulationPolygon& contour : input)
    for (const TKelpTriangulationPoint& p : contour)
      if (std::isfinite(Coordinate(p, axis))) values.push_back(Coordinate(p, axis));
  std::sort(values.begin(), values.end());
}

// The run of sorted values from first on, each ApproxEqual to the one
// before; returns its end.
template <class TValue, class TValueOf>
std::size_t RunEnd(const std::vector<TValue>& sorted, std::size_t first, TValueOf valueOf) {
  std::size_t end = first + 1;
  while (end < sorted.size() && ApproxEqual(valueOf(sorted[end - 1]), valueOf(sorted[end]))) ++end;
  return end;
}

// A run whose ends are not ApproxEqual: there ApproxEqual is no equivalence.
// On a run whose ends are, it is one (no pair lies further apart than the
// ends), and every step reads its values alike.
template <class TValue, class TValueOf>
bool Tangled(const std::vector<TValue>& sorted, std::size_t first, std::size_t end, TValueOf valueOf) {
  return !ApproxEqual(valueOf(sorted[first]), valueOf(sorted[end - 1]));
}

double Itself(double value) { return value; }

bool HasTangledRun(const std::vector<double>& sorted) {
  for (std::size_t first = 0, end = 0; first < sorted.size(); first = end) {
    end = RunEnd(sorted, first, Itself);
    if (Tangled(sorted, first, end, Itself)) return true;
  }
  return false;
}

struct TCoordinateRef {
  double value;
  double* place;
};

double ValueOf(const TCoordinateRef& ref) { return ref.value; }

// Moves every coordinate of a tangled run of the axis to the run's median,
// an input value, the one closest to all of the run. Every two ApproxEqual
// values lie in one run, so afterwards ApproxEqual is an equivalence on the
// axis's values.
void SnapAxis(TKelpTriangulationPolygons& contours, TAxis axis) {
  std::vector<TCoordinateRef> refs;
  for (TKelpTriangulationPolygon& contour : contours)
    for (TKelpTriangulationPoint& p : contour)
      if (std::isfinite(Coordinate(p, axis))) refs.push_back({Coordinate(p, axis), &Coordinate(p, axis)});
  std::sort(refs.begin(), refs.end(), [](const TCoordinateRef& a, const TCoordinateRef& b) { return a.value < b.value; });
  for (std::size_t first = 0, end = 0; first < refs.size(); first = end) {
    end = RunEnd(refs, first, ValueOf);
    if (!Tangled(refs, first, end, ValueOf)) continue;
    const double median = refs[first + (end - 1 - first) / 2].value;
    for (std::size_t i = first; i < end; ++i) *refs[i].place = median;
  }
}

}  // namespace

std::optional<TKelpTriangulationPolygons> SnapNearPoints(const TKelpTriangulationPolygons& input) {
  std::vector<double> values;
  SortedCoordinates(input, TAxis::X, values);
  const bool tangledX = HasTangledRun(values);
  SortedCoordinates(input, TAxis::Y, values);
  const bool tangledY = HasTangledRun(values);
  if (!tangledX && !tangledY) return std::nullopt;
  std::optional<TKelpTriangulationPolygons> snapped(input);
  if (tangledX) SnapAxis(*snapped, TAxis::X);
  if (tangledY) SnapAxis(*snapped, TAxis::Y);
  return snapped;
}

}  // namespace kelp::sweep
