// The delaunay-clip triangulator: the Delaunay triangulation of all contour points, each
// triangle intersected with the contour set by Clipper under the fill rule,
// each resulting polygon ear-clipped (where crossing contours leave a hole
// or a self-touching ring in a triangle, that triangle's polygons are cut
// into trapezoids together, SlabTriangulator.hpp).
//
// Per-call state: the contours scaled to Clipper's integer grid, the same
// points as Delaunay input, one reused Clipper object.
//
// Numbers of the whole triangulator, each with its reason:
//  - GridScale 10000: coordinates in the input's frame (kernel/InputFrame.hpp)
//    are multiplied by it and rounded half to even, Clipper's integer grid,
//    so output lies on a 1/10000 grid. Input that is not finite or beyond
//    Clipper's 2^62 after scaling is refused (false).
//  - AreaTolerance 1e-9: the ears of a clipped polygon must cover its area
//    to this relative error (rounding only); otherwise the triangle's rings
//    go to the slab triangulator together.
//  - 1e-14: the ear-clipping turn tolerance (the shared EarClipPolygon).
//  - 2^58 (WindingClassifier.cpp): the exact integer winding test needs grid
//    coordinates below it (products within 128 bits); beyond, every
//    triangle goes through Clipper.
//  - The Delaunay triangulation's own numbers (the 1e-5 jitter with its
//    fixed seed, the exact predicates' error bounds) are at the top of
//    Delaunay2D.cpp and in kernel/ExactPredicates.hpp.
//
// A Delaunay triangle whose interior no contour edge or point enters lies
// wholly inside or wholly outside the region; Clipper would return it
// unchanged or not at all, so one exact winding test at its centroid decides
// it. Only crossed triangles need Clipper, and only against the contour
// edges near them.
#include "triangulation/KelpTriangulationShared.hpp"
#include "triangulation/kernel/InputFrame.hpp"
#include "triangulation/delaunay_clip/DelaunayClipInternal.hpp"
#include "triangulation/delaunay_clip/LocalClipSet.hpp"
#include "triangulation/delaunay_clip/SlabTriangulator.hpp"
#include "triangulation/delaunay_clip/WindingClassifier.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace kelp::delaunay_clip {
namespace {

constexpr double GridScale = 10000.0;
// Input from 1 unit up keeps the grid of input units (beyond Clipper's range
// it is refused); smaller input is scaled up to 1 to 2 units, so the grid
// stays within 1/10000 of its size.
constexpr TOrdinarySizes GridSizes{0, std::numeric_limits<int>::max()};
// Clipper refuses coordinates above 2^62 - 1 in magnitude.
constexpr double ClipperLimit = 0x1p62;
// Ears may differ from their polygon's area by rounding only.
constexpr double AreaTolerance = 1e-9;

struct TScaledInput {
  ClipperLib::Paths contours;
  TDelaunay2DVertices flatVertices;
};

bool ScaleToGrid(double value, ClipperLib::cInt& scaled) {
  const double product = value * GridScale;
  if (!(std::fabs(product) < ClipperLimit)) return false;  // also NaN
  scaled = static_cast<ClipperLib::cInt>(std::nearbyint(product));
  return true;
}

bool ScaleInput(const TKelpTriangulationPolygons& input, TScaledInput& scaled) {
  scaled.contours.reserve(input.size());
  scaled.flatVertices.reserve(PointCount(input));
  for (const TKelpTriangulationPolygon& contour : input) {
    ClipperLib::Path& path = scaled.contours.emplace_back();
    path.reserve(contour.size());
    for (const TKelpTriangulationPoint& point : contour) {
      ClipperLib::cInt x = 0, y = 0;
      if (!ScaleToGrid(point.x, x) || !ScaleToGrid(point.y, y)) return false;
      path.emplace_back(x, y);
      scaled.flatVertices.push_back({static_cast<double>(x), static_cast<double>(y)});
    }
  }
  return true;
}

ClipperLib::PolyFillType ClipFillType(TFillRule fillRule) {
  switch (fillRule) {
    case FillNonZero: return ClipperLib::pftNonZero;
    case FillPositive: return ClipperLib::pftPositive;
    case FillNegative: return ClipperLib::pftNegative;
    default: return ClipperLib::pftEvenOdd;
  }
}

TKelpTriangulationPoint FromGrid(const ClipperLib::IntPoint& point) {
  return {static_cast<double>(point.X) / GridScale, static_cast<double>(point.Y) / GridScale};
}

class TDelaunayClipper {
 public:
  TDelaunayClipper(TFillRule fillRule, TTriangleEmitter& emitter)
      : fillType_(ClipFillType(fillRule)), emitter_(emitter) {
    ring_.reserve(32);
  }

  // `contours`: the contour set, or a stand-in that is the same around the triangle.
  void EmitClipped(const TGridTriangle& triangle, std::span<const ClipperLib::Path> contours) {
    solution_.assign(1, ClipperLib::Path(triangle.begin(), triangle.end()));
    clipper_.Clear();
    clipper_.StrictlySimple(true);
    clipper_.AddPaths(solution_, ClipperLib::ptSubject, true);
    for (const ClipperLib::Path& contour : contours) clipper_.AddPath(contour, ClipperLib::ptClip, true);
    solution_.clear();
    clipper_.Execute(ClipperLib::ctIntersection, solution_, ClipperLib::pftEvenOdd, fillType_);
    pending_.clear();
    for (const ClipperLib::Path& polygon : solution_)
      if (!ClipperLib::Orientation(polygon) || !EarClipExactly(polygon)) return EmitDegenerateSolution();
    for (const TKelpTriangulationTriangle& t : pending_) emitter_.AddTriangle(t[0], t[1], t[2]);
  }

  void EmitWhole(const TGridTriangle& triangle) {
    ToRing(triangle);
    EarClipPolygon(ring_, [this](const TKelpTriangulationPoint& a, const TKelpTriangulationPoint& b,
                                 const TKelpTriangulationPoint& c) { emitter_.AddTriangle(a, b, c); });
  }

 private:
  template <class TGridPolygon>
  void ToRing(const TGridPolygon& polygon) {
    ring_.clear();
    for (const ClipperLib::IntPoint& point : polygon) ring_.push_back(FromGrid(point));
  }

  // Ear-clips the polygon into pending_; false unless the ears cover
  // exactly its area (no overlap, nothing left out).
  bool EarClipExactly(const ClipperLib::Path& polygon) {
    ToRing(polygon);
    double earArea = 0;
    EarClipPolygon(ring_, [&](const TKelpTriangulationPoint& a, const TKelpTriangulationPoint& b,
                              const TKelpTriangulationPoint& c) {
      earArea += std::fabs(MinusTwiceSignedArea(a, b, c)) / 2;
      pending_.push_back({a, b, c});
    });
    const double area = ClipperLib::Area(polygon) / (GridScale * GridScale);
    return std::fabs(earArea - area) <= AreaTolerance * area;
  }

  // Contours that cross inside the triangle can close a loop there, and
  // Clipper's output then has holes, or rings that touch themselves or run
  // back along an edge. Ear clipping ring by ring would fill such holes or
  // cut across such rings; the slab triangulator takes the rings together
  // and keeps every corner on the grid.
  void EmitDegenerateSolution() {
    slabs_.Triangulate(solution_, slabTriangles_);
    for (const TGridTriangle& t : slabTriangles_) emitter_.AddTriangle(FromGrid(t[0]), FromGrid(t[1]), FromGrid(t[2]));
  }

  ClipperLib::PolyFillType fillType_;
  TTriangleEmitter& emitter_;
  ClipperLib::Clipper clipper_;
  ClipperLib::Paths solution_;
  TKelpTriangulationPolygon ring_;
  TKelpTriangulationTriangles pending_;  // ears of the current solution, until it has passed
  TSlabTriangulator slabs_;
  std::vector<TGridTriangle> slabTriangles_;
};

TGridTriangle CornersOf(const TDelaunay2DTriangleIndices& triangle, const TDelaunay2DVertices& vertices) {
  TGridTriangle corners;
  for (int k = 0; k < 3; ++k) {
    const TDelaunay2DVector& v = vertices[static_cast<std::size_t>(triangle[k])];
    corners[k] = {static_cast<ClipperLib::cInt>(v.x), static_cast<ClipperLib::cInt>(v.y)};
  }
  return corners;
}

TGridBox BoxOf(const TGridTriangle& t) {
  return {std::min(t[0].X, std::min(t[1].X, t[2].X)), std::min(t[0].Y, std::min(t[1].Y, t[2].Y)),
          std::max(t[0].X, std::max(t[1].X, t[2].X)), std::max(t[0].Y, std::max(t[1].Y, t[2].Y))};
}

// Every contour point is a corner of the triangulation, so a contour edge
// that is also a triangulation edge cannot enter any triangle: only the
// others need the crossing test. Flags follow the contours' edge order.
std::vector<bool> ContourEdgesOffTheTriangulation(const std::vector<std::int32_t>& next,
                                                  const TDelaunay2DTriangles& triangles) {
  std::vector<bool> offTriangulation(next.size(), true);
  auto markEdge = [&](std::int32_t u, std::int32_t v) {
    if (next[u] == v) offTriangulation[u] = false;
    if (next[v] == u) offTriangulation[v] = false;
  };
  for (const TDelaunay2DTriangleIndices& t : triangles) {
    markEdge(t[0], t[1]);
    markEdge(t[1], t[2]);
    markEdge(t[2], t[0]);
  }
  return offTriangulation;
}

void EmitRegionTriangles(TClipStrategy strategy, const TScaledInput& scaled, TFillRule fillRule,
                         const TDelaunay2DTriangles& delaunayTriangles, TTriangleEmitter& emitter) {
  TDelaunayClipper clipper(fillRule, emitter);
  if (strategy == TClipStrategy::ClipperForEveryTriangle || !TWindingClassifier::Supports(scaled.contours)) {
    for (const TDelaunay2DTriangleIndices& indices : delaunayTriangles)
      clipper.EmitClipped(CornersOf(indices, scaled.flatVertices), scaled.contours);
    return;
  }
  const std::vector<std::int32_t> nextPoint = NextPoints(scaled.contours);
  const TWindingClassifier classifier(scaled.contours, fillRule,
                                      ContourEdgesOffTheTriangulation(nextPoint, delaunayTriangles));
  std::optional<TLocalClipSet> localContours;
  if (strategy == TClipStrategy::WindingTestAndLocalClip) localContours.emplace(scaled.contours);
  std::vector<TTriangleClass> carried;
  if (classifier.CarryingPays()) carried = classifier.ClassifyMesh(delaunayTriangles, nextPoint);
  for (std::size_t i = 0; i < delaunayTriangles.size(); ++i) {
    const TGridTriangle triangle = CornersOf(delaunayTriangles[i], scaled.flatVertices);
    switch (carried.empty() ? classifier.Classify(triangle) : carried[i]) {
      case TTriangleClass::Inside: clipper.EmitWhole(triangle); break;
      case TTriangleClass::Outside: break;
      case TTriangleClass::Crossed:
        clipper.EmitClipped(triangle, localContours ? localContours->Around(BoxOf(triangle))
                                                    : std::span<const ClipperLib::Path>(scaled.contours));
        break;
    }
  }
}

}  // namespace

bool TriangulateDelaunayClipWith(TClipStrategy Strategy, TKelpTriangulationTriangles& OutputTriangles,
                                 TFillRule FillRule, const TKelpTriangulationPolygons& InputPolygons) {
  OutputTriangles.clear();
  TTriangleEmitter emitter(OutputTriangles);
  if (!IsValidContourSet(InputPolygons)) return false;
  if (InputPolygons.size() == 1 && InputPolygons[0].size() == 3) {
    const TKelpTriangulationPolygon& triangle = InputPolygons[0];
    emitter.AddTriangle(triangle[0], triangle[1], triangle[2]);
    return emitter.Finish();
  }
  return TriangulateInFrame(OutputTriangles, InputPolygons,
                            [&](TKelpTriangulationTriangles& output, const TKelpTriangulationPolygons& input) {
                              TTriangleEmitter framedEmitter(output);
                              TScaledInput scaled;
                              if (!ScaleInput(input, scaled)) return framedEmitter.Finish();
                              TDelaunay2DTriangles delaunayTriangles;
                              if (Delaunay2DTriangulate(delaunayTriangles, scaled.flatVertices))
                                EmitRegionTriangles(Strategy, scaled, FillRule, delaunayTriangles, framedEmitter);
                              return framedEmitter.Finish();
                            },
                            GridSizes);
}

}  // namespace kelp::delaunay_clip

bool TriangulateDelaunayClip(TKelpTriangulationTriangles& OutputTriangles, TFillRule FillRule,
                             const TKelpTriangulationPolygons& InputPolygons) {
  using kelp::delaunay_clip::TClipStrategy;
  return kelp::delaunay_clip::TriangulateDelaunayClipWith(TClipStrategy::WindingTestAndLocalClip,
                                                          OutputTriangles, FillRule, InputPolygons);
}
