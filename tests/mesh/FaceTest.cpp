// Faces and solids of small regions where rings touch: whatever the
// triangulator returns, the solid is a closed, outward, consistently
// oriented polygon mesh of the region's volume.
#include "mesh/Face.hpp"
#include "mesh/Solid.hpp"
#include "tests/solid/SolidValidity.hpp"

#include <gtest/gtest.h>

namespace kelp {
namespace {

constexpr TTriangulator Triangulators[] = {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip,
                                           TTriangulator::Sweep};

struct TTouchCase {
  const char* name;
  ClipperLib::Paths contours;
  std::size_t touchingPoints;  // positions where two rings share a vertex
};

ClipperLib::Path Square(ClipperLib::cInt x, ClipperLib::cInt y, ClipperLib::cInt side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

const TTouchCase TouchCases[] = {
    {"hole touching the outer ring at its corner", {Square(0, 0, 100), {{0, 0}, {60, 30}, {30, 60}}}, 1},
    {"hole touching the middle of an outer edge", {Square(0, 0, 100), {{50, 0}, {70, 40}, {30, 40}}}, 1},
    {"two holes touching each other", {Square(0, 0, 100), {{10, 10}, {50, 50}, {10, 50}}, {{50, 50}, {90, 90}, {90, 50}}},
     1},
    {"a C closing on itself", {{{0, 0}, {100, 0}, {100, 30}, {40, 30}, {40, 70}, {100, 70}, {100, 100}, {0, 100}, {0, 50},
       {0, 0}}, {{0, 50}, {40, 50}, {40, 50}}},
     0},
};

TEST(Face, RingsTouchingAtAPointGiveAClosedOutwardPolygonMesh) {
  for (const TTouchCase& touch : TouchCases) {
    const TRegion region = BuildRegion(touch.contours, ClipperLib::pftEvenOdd);
    ASSERT_FALSE(region.empty()) << touch.name;
    for (TTriangulator triangulator : Triangulators) {
      TMeshObject solid;
      for (const TRegionPiece& piece : region) {
        TFace face;
        ASSERT_EQ(TriangulatePiece(piece, triangulator, face), TFaceOutcome::Faithful) << touch.name;
        AppendSolid(face, {3.0, 0.5}, solid);
      }
      const testing::TSolidValidity validity = testing::CheckSolid(solid);
      const std::string what = std::string(touch.name) + ", " + std::string(TriangulatorName(triangulator)) + ": " +
                               validity.Describe();
      EXPECT_TRUE(validity.polygonMesh && validity.closed && validity.outward && !validity.degenerateFaces) << what;
      EXPECT_NEAR(validity.signedVolume, static_cast<double>(RegionArea(region)) * 0.25 * 3.0, 1e-9) << what;
      // One vertex per ring where rings touch, at the front and at the back.
      EXPECT_EQ(validity.coincidentVertexPairs, 2 * touch.touchingPoints) << what;
    }
  }
}

TEST(Face, TriangulatorsAreNamedForTheCommandLine) {
  for (TTriangulator triangulator : Triangulators)
    EXPECT_EQ(TriangulatorByName(TriangulatorName(triangulator)), triangulator);
  EXPECT_FALSE(TriangulatorByName("A"));
}

}  // namespace
}  // namespace kelp
