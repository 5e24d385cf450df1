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

// Whether two of the sorted values chain into a tangled run. Neighbours
// further apart than the largest tolerance any value grants are not
// ApproxEqual, which most are; the cheap test first, as every call reads
// every coordinate.
bool HasTangledRun(const std::vector<double>& sorted) {
  if (sorted.empty()) return false;
  const double reach = Tolerance * Max(1, Max(std::fabs(sorted.front()), std::fabs(sorted.back())));
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] - sorted[i - 1] > reach || sorted[i] == sorted[i - 1]) continue;
    const std::size_t first = i - 1, end = RunEnd(sorted, first, Itself);
    if (Tangled(sorted, first, end, Itself)) return true;
    i = end;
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

TSnappedInput SnapNearPoints(const TKelpTriangulationPolygons& input) {
  std::size_t points = 0;
  for (const TKelpTriangulationPolygon& contour : input) points += contour.size();
  std::vector<double> values;
  values.reserve(points);
  SortedCoordinates(input, TAxis::X, values);
  const bool tangledX = HasTangledRun(values);
  SortedCoordinates(input, TAxis::Y, values);
  const bool tangledY = HasTangledRun(values);
  TSnappedInput snapped;
  if (tangledX || tangledY) {
    snapped.contours.emplace(input);
    if (tangledX) SnapAxis(*snapped.contours, TAxis::X);
    if (tangledY) SnapAxis(*snapped.contours, TAxis::Y);
  }
  // Equal heights of other bits are only the two zeros; the scanline set
  // keeps the first it is given.
  const auto zero = std::equal_range(values.begin(), values.end(), 0.0);
  const bool bothZeros = std::any_of(zero.first, zero.second, [](double z) { return std::signbit(z); }) &&
                         std::any_of(zero.first, zero.second, [](double z) { return !std::signbit(z); });
  if (!tangledY && !bothZeros) {
    values.erase(std::unique(values.begin(), values.end()), values.end());
    snapped.heights = std::move(values);
  }
  return snapped;
}

}  // namespace kelp::sweep
