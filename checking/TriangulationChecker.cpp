/*
 * Measures how well a set of triangles covers the region that a fill rule selects from contours.
 * Both are scaled onto one integer grid, where Clipper resolves the contours into a region and the
 * triangles into their union; the differences between the two, taken both ways, give the missed
 * and spilled areas. Overlap comes from comparing the summed triangle areas with the union. Areas
 * are divided back to input units, so the scale that built the paths must also be the one that
 * measures them.
 */
#include "checking/TriangulationChecker.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kelp::checking {
namespace {

using ClipperLib::Paths;

// Relative to the square of the largest coordinate of a triangle; a few
// units in the last place of double arithmetic.
constexpr double SliverAreaBound = 1e-13;

// Coordinates are scaled by a power of two so that the largest lands near
// 2^40: exact enough that rounding stays far below any tolerance we assert,
// small enough for Clipper's fast integer path to stay overflow-free.
double GridScaleFor(const TKelpTriangulationPolygons& contours, const TKelpTriangulationTriangles& triangles) {
  double largest = 0;
  auto widen = [&](const TKelpTriangulationPoint& p) {
    // Non-finite coordinates are left out, since a single infinity would otherwise decide the
    // scale for everything.
    if (std::isfinite(p.x)) largest = std::max(largest, std::fabs(p.x));
    if (std::isfinite(p.y)) largest = std::max(largest, std::fabs(p.y));
  };
  for (const auto& contour : contours) std::for_each(contour.begin(), contour.end(), widen);
  for (const auto& triangle : triangles) std::for_each(triangle.begin(), triangle.end(), widen);
  if (largest == 0) return 1;
  int exponent = 0;
  // The exponent puts the largest value between half and one times a power of two. For 800 it is
  // 10, so the scale is 2^30 and 800 lands at about 8.6e11, below 2^40 (about 1.1e12).
  std::frexp(largest, &exponent);
  return std::ldexp(1.0, 40 - exponent);
}

// Equal input points round to the same grid point, so triangles sharing an edge corner to corner
// leave no gap between them.
ClipperLib::IntPoint ToGrid(const TKelpTriangulationPoint& p, double scale) {
  return {static_cast<ClipperLib::cInt>(std::llround(p.x * scale)),
          static_cast<ClipperLib::cInt>(std::llround(p.y * scale))};
}

double AreaOf(const Paths& paths, double scale) {
  double area = 0;
  // Clipper orients holes opposite to outer boundaries, so their signed areas subtract themselves
  // from the sum.
  for (const auto& path : paths) area += ClipperLib::Area(path);
  return area / (scale * scale);
}

}  // namespace

// With an empty clip set, a union simply resolves the subject under its fill rule into outer
// boundaries and holes.
Paths Combine(ClipperLib::ClipType operation, const Paths& subject, const Paths& clip,
              ClipperLib::PolyFillType subjectFill, ClipperLib::PolyFillType clipFill) {
  ClipperLib::Clipper clipper;
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  clipper.AddPaths(clip, ClipperLib::ptClip, true);
  Paths result;
  clipper.Execute(operation, result, subjectFill, clipFill);
  return result;
}

double TriangleArea(const TKelpTriangulationTriangle& t) {
  return 0.5 * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x));
}

ClipperLib::PolyFillType ClipperFillForCode(TFillRule code) {
  switch (code) {
    case 1: return ClipperLib::pftNonZero;
    case 2: return ClipperLib::pftPositive;
    case 3: return ClipperLib::pftNegative;
    default: return ClipperLib::pftEvenOdd;
  }
}

namespace {

Paths ContourPaths(const TKelpTriangulationPolygons& contours, double scale) {
  Paths contourPaths;
  for (const auto& contour : contours) {
    auto& path = contourPaths.emplace_back();
    for (const auto& p : contour) path.push_back(ToGrid(p, scale));
  }
  return contourPaths;
}

// A sliver whose area is below what rounding its corners' coordinates can
// produce has no orientation to speak of: counted as zero-area, not as turned.
bool WithinRounding(const TKelpTriangulationTriangle& t, double area) {
  double extent = 0;
  for (const auto& p : t) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
  // The bound grows with the square of the extent, as the products in the area do: corners
  // reaching 1000 allow an area of up to 1e-7.
  return std::fabs(area) <= SliverAreaBound * extent * extent;
}

// Measures the triangles against a region already on the grid.
TRegionCheck CheckAgainstRegion(const Paths& region, const TKelpTriangulationTriangles& triangles, double scale) {
  TRegionCheck check;
  Paths trianglePaths;
  for (const auto& triangle : triangles) {
    const bool finite = std::all_of(triangle.begin(), triangle.end(),
                                    [](const auto& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    // Tested before anything else, because a NaN would poison the area sum and has no place on the
    // grid.
    if (!finite) {
      ++check.nonFiniteTriangles;
      continue;
    }
    const double area = TriangleArea(triangle);
    if (WithinRounding(triangle, area))
      ++check.zeroAreaTriangles;
    else if (area < 0)
      ++check.clockwiseTriangles;
    check.triangleArea += std::fabs(area);
    ClipperLib::Path path{ToGrid(triangle[0], scale), ToGrid(triangle[1], scale), ToGrid(triangle[2], scale)};
    // All paths must wind the same way for the non-zero union: a clockwise triangle lying on a
    // counter-clockwise one would cancel to winding 0 and look uncovered.
    if (area < 0) std::reverse(path.begin(), path.end());
    trianglePaths.push_back(std::move(path));
  }

  const Paths covered = Combine(ClipperLib::ctUnion, trianglePaths, {}, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  check.regionArea = AreaOf(region, scale);
  check.coveredArea = AreaOf(covered, scale);
  check.missedArea = AreaOf(Combine(ClipperLib::ctDifference, region, covered, ClipperLib::pftNonZero,
                                    ClipperLib::pftNonZero), scale);
  check.spilledArea = AreaOf(Combine(ClipperLib::ctDifference, covered, region, ClipperLib::pftNonZero,
                                     ClipperLib::pftNonZero), scale);
  // Two triangles of area 1 that share half of it sum to 2 and cover 1.5, leaving 0.5. Area
  // covered three times counts twice. The sum uses unrounded corners and the union grid ones, so a
  // tiny negative difference is cut to zero.
  check.overlapArea = std::max(0.0, check.triangleArea - check.coveredArea);
  return check;
}

// Where Clipper's winding number w satisfies w * direction >= 2: a frame
// around everything with winding -direction shifts the count by one, after
// which Clipper's sign rules select the rest.
Paths WindingAtLeastTwo(const Paths& contourPaths, int direction) {
  const ClipperLib::cInt far = ClipperLib::cInt{1} << 42;  // beyond the 2^40 grid
  ClipperLib::Path frame{{-far, -far}, {far, -far}, {far, far}, {-far, far}};  // counter-clockwise: +1
  // For direction +1 the frame winds -1, so winding 2 becomes 1 and passes the positive rule,
  // while 1 becomes 0 and drops out. For -1 the frame adds 1, and -2 becomes -1, which the
  // negative rule keeps. The frame has to enclose every contour for the shift to apply everywhere.
  if (direction > 0) std::reverse(frame.begin(), frame.end());
  Paths shifted = contourPaths;
  shifted.push_back(frame);
  const auto fill = direction > 0 ? ClipperLib::pftPositive : ClipperLib::pftNegative;
  return Combine(ClipperLib::ctUnion, shifted, {}, fill, fill);
}

}  // namespace

TRegionCheck CheckTriangulation(const TKelpTriangulationPolygons& contours, ClipperLib::PolyFillType fillRule,
                                const TKelpTriangulationTriangles& triangles) {
  const double scale = GridScaleFor(contours, triangles);
  // The fill rule is used up here: the resolved region can be read as non-zero in all later steps.
  const Paths region = Combine(ClipperLib::ctUnion, ContourPaths(contours, scale), {}, fillRule, fillRule);
  return CheckAgainstRegion(region, triangles, scale);
}

TRegionCheck CheckTriangulationByUpwardWinding(const TKelpTriangulationPolygons& contours, TFillRule code,
                                               const TKelpTriangulationTriangles& triangles) {
  // Clipper counts a counter-clockwise contour as +1; here it is -1.
  switch (code) {
    case 0: return CheckTriangulation(contours, ClipperLib::pftEvenOdd, triangles);
    case 1: return CheckTriangulation(contours, ClipperLib::pftNonZero, triangles);
    // Codes 2 and 3 swap Clipper's sign rules because the winding sign is flipped; even-odd and
    // non-zero do not depend on the sign.
    case 2: return CheckTriangulation(contours, ClipperLib::pftNegative, triangles);
    case 3: return CheckTriangulation(contours, ClipperLib::pftPositive, triangles);
    default: break;
  }
  const double scale = GridScaleFor(contours, triangles);
  const Paths contourPaths = ContourPaths(contours, scale);
  // No point has winding both >= 2 and <= -2, so the two parts are disjoint and their union is the
  // region where the absolute winding is at least 2.
  const Paths region = Combine(ClipperLib::ctUnion, WindingAtLeastTwo(contourPaths, +1),
                               WindingAtLeastTwo(contourPaths, -1), ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return CheckAgainstRegion(region, triangles, scale);
}

double TRegionCheck::WorstRelativeError() const {
  const double worst = std::max({missedArea, spilledArea, overlapArea});
  // An empty region has nothing to divide by, so a tolerance is then compared with a plain area.
  return regionArea > 0 ? worst / regionArea : worst;
}

bool TRegionCheck::Holds(double relativeTolerance) const {
  return clockwiseTriangles == 0 && nonFiniteTriangles == 0 && WorstRelativeError() <= relativeTolerance;
}

std::string TRegionCheck::Describe() const {
  std::ostringstream out;
  out << "region " << regionArea << ", triangles " << triangleArea << ", covered " << coveredArea << ", missed "
      << missedArea << ", spilled " << spilledArea << ", overlap " << overlapArea << ", clockwise "
      << clockwiseTriangles << ", zero-area " << zeroAreaTriangles << ", non-finite " << nonFiniteTriangles;
  return out.str();
}

}  // namespace kelp::checking
