// Classifying a whole triangulation by carrying winding numbers across its
// edges must give, triangle for triangle, what one winding test per
// triangle gives: on glyphs, on contours that pass through each other's
// points, on repeated and collinear points, under every fill rule.
#include "triangulation/delaunay_clip/WindingClassifier.hpp"
#include "checking/GlyphOutlines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

using namespace kelp::delaunay_clip;
using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Paths;

testing::AssertionResult MeshAgreesWithEachTriangle(const Paths& contours, TFillRule rule) {
  TDelaunay2DVertices points;
  for (const ClipperLib::Path& path : contours)
    for (const IntPoint& p : path) points.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
  TDelaunay2DTriangles triangles;
  if (!Delaunay2DTriangulate(triangles, points)) return testing::AssertionSuccess() << "no triangulation";
  const TWindingClassifier classifier(contours, rule);
  const std::vector<TTriangleClass> classes =
      classifier.ClassifyMesh(triangles, NextPoints(contours), TWindingClassifier::TCarrying::OnEveryTiling);
  if (classes.size() != triangles.size()) return testing::AssertionFailure() << "one class per triangle";
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    TGridTriangle corners;
    for (int k = 0; k < 3; ++k) {
      const TDelaunay2DVector& p = points[static_cast<std::size_t>(triangles[i][k])];
      corners[k] = {static_cast<cInt>(p.x), static_cast<cInt>(p.y)};
    }
    if (classes[i] != classifier.Classify(corners))
      return testing::AssertionFailure() << "triangle " << i << " of " << triangles.size() << ": "
                                         << static_cast<int>(classes[i]) << " against "
                                         << static_cast<int>(classifier.Classify(corners));
  }
  return testing::AssertionSuccess();
}

constexpr TFillRule Rules[] = {0, 1, 2, 3, 4};

TEST(WindingClassifierMesh, AgreesOnEveryCharacterOfTheProgramSet) {
  for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath())) {
    Paths contours;
    for (const auto& contour : glyph.contours) {
      contours.emplace_back();
      for (const auto& p : contour) contours.back().push_back({std::llround(p.x * 10000), std::llround(p.y * 10000)});
    }
    for (const TFillRule rule : {TFillRule{0}, TFillRule{1}})
      EXPECT_TRUE(MeshAgreesWithEachTriangle(contours, rule)) << "U+" << std::hex << glyph.code << " rule " << int(rule);
  }
}

// Contours that meet a point of another contour, or run along each other,
// change the winding number across triangulation edges that are not their
// own edges.
TEST(WindingClassifierMesh, AgreesWhereContoursMeetPointsAndEdges) {
  const Paths shapes[] = {
      // A triangle hanging from the middle of the square's bottom edge.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, 0}, {7, -5}, {3, -5}}},
      // The same, clockwise, and a second point on the edge.
      {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{5, 0}, {7, -5}, {3, -5}}, {{8, 0}, {9, -3}, {7, -3}}},
      // A square beside another, one edge along part of the other's.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 2}, {16, 2}, {16, 8}, {10, 8}}},
      // Nested squares, the inner one's corners on the outer's edges.
      {{{0, 0}, {12, 0}, {12, 12}, {0, 12}}, {{6, 0}, {12, 6}, {6, 12}, {0, 6}}},
      // A ring of points along one line.
      {{{0, 0}, {3, 0}, {6, 0}, {9, 0}, {9, 4}, {0, 4}}, {{2, 0}, {4, -3}, {5, 0}, {7, 2}}},
  };
  for (const Paths& shape : shapes)
    for (const TFillRule rule : Rules) EXPECT_TRUE(MeshAgreesWithEachTriangle(shape, rule)) << "rule " << int(rule);
}

TEST(WindingClassifierMesh, AgreesOnRandomContourSets) {
  std::mt19937 random(77);
  std::uniform_int_distribution<int> contourCount(1, 4), pointCount(3, 10);
  for (int round = 0; round < 400; ++round) {
    // Small grids give repeated and collinear points; wide ones tilings
    // with crossing contours.
    std::uniform_int_distribution<int> coordinate(0, round % 2 ? 12 : 100000);
    Paths contours(static_cast<std::size_t>(contourCount(random)));
    for (ClipperLib::Path& contour : contours) {
      contour.resize(static_cast<std::size_t>(pointCount(random)));
      for (IntPoint& p : contour) p = {coordinate(random), coordinate(random)};
    }
    EXPECT_TRUE(MeshAgreesWithEachTriangle(contours, Rules[round % 5])) << "round " << round;
  }
}

}  // namespace
