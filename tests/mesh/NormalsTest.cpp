// Shading normals: unit length; sharp edges (a box's, a wall against the
// front) stay split; smooth surfaces (a round glyph's walls, a round bevel
// at the default angle) share one normal per vertex.
#include "mesh/Normals.hpp"
#include "mesh/TextSolid.hpp"
#include "tests/support/BoxMesh.hpp"
#include "tests/support/FaceNormal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace kelp {
namespace {

constexpr double Tight = 1e-12;

double Distance(const TMeshNormal& a, const TMeshNormal& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void ExpectUnitLength(const TMeshObject& object) {
  ASSERT_EQ(object.cornerNormals.size(), 3 * object.triangles.size());
  for (const TMeshNormal& n : object.cornerNormals)
    ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, Tight);
}

// For each vertex, the different normals its corners got.
std::map<std::uint32_t, std::vector<TMeshNormal>> NormalsAtVertices(const TMeshObject& object) {
  std::map<std::uint32_t, std::vector<TMeshNormal>> at;
  for (std::size_t c = 0; c < object.cornerNormals.size(); ++c) {
    std::vector<TMeshNormal>& normals = at[object.triangles[c / 3][c % 3]];
    bool known = false;
    for (const TMeshNormal& n : normals) known = known || Distance(n, object.cornerNormals[c]) < 1e-9;
    if (!known) normals.push_back(object.cornerNormals[c]);
  }
  return at;
}

TEST(SmoothNormals, BoxEdgesStaySharpUpToTheirAngle) {
  TMeshObject box = testing::BoxMesh({0, 0, 0}, {1, 2, 3});
  SmoothNormals(box, 30);
  ExpectUnitLength(box);
  for (std::size_t c = 0; c < box.cornerNormals.size(); ++c)
    EXPECT_LT(Distance(box.cornerNormals[c], testing::FaceNormal(box, c / 3)), Tight) << "corner " << c;
  // At 90 degrees and beyond, each corner of the box gets one normal
  // between its three faces.
  SmoothNormals(box, 90);
  ExpectUnitLength(box);
  for (const auto& [vertex, normals] : NormalsAtVertices(box)) {
    ASSERT_EQ(normals.size(), 1u) << "vertex " << vertex;
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(std::fabs(normals[0][axis]), 1 / std::sqrt(3.0), 1e-9);
  }
}

TEST(SmoothNormals, ZeroAngleShadesEveryTriangleFlat) {
  const TFontFace font(KELP_FREESANS_TTF);
  TTextLayout layout;
  layout.glyphs.push_back({font.GlyphIndex(U'o'), U"o", 0, 0});
  TModel model = BuildTextSolids(font, layout, {});
  TMeshObject& o = model.objects.at(0);
  SmoothNormals(o, 0);
  ExpectUnitLength(o);
  for (std::size_t c = 0; c < o.cornerNormals.size(); ++c)
    ASSERT_LT(Distance(o.cornerNormals[c], testing::FaceNormal(o, c / 3)), 1e-9) << "corner " << c;
}

// The walls of an "o" curve gently: smoothed along the curve, split from
// the front and back at 90 degrees.
TEST(SmoothNormals, RoundWallsAreSmoothAndSplitFromFrontAndBack) {
  const TFontFace font(KELP_FREESANS_TTF);
  TTextLayout layout;
  layout.glyphs.push_back({font.GlyphIndex(U'o'), U"o", 0, 0});
  TTextSolidOptions options;
  TModel model = BuildTextSolids(font, layout, options);
  TMeshObject& o = model.objects.at(0);
  SmoothNormals(o, 30);
  ExpectUnitLength(o);
  std::size_t wallCorners = 0;
  for (std::size_t c = 0; c < o.cornerNormals.size(); ++c) {
    const TMeshNormal face = testing::FaceNormal(o, c / 3);
    const TMeshNormal& n = o.cornerNormals[c];
    if (std::fabs(face[2]) > 0.5) {
      EXPECT_EQ(n, (TMeshNormal{0, 0, face[2] > 0 ? 1.0 : -1.0})) << "corner " << c;
    } else {
      ++wallCorners;
      EXPECT_NEAR(n[2], 0, Tight) << "corner " << c;
    }
  }
  EXPECT_GT(wallCorners, 0u);
  // Every vertex: one normal for the front or back, one for the wall.
  for (const auto& [vertex, normals] : NormalsAtVertices(o)) EXPECT_EQ(normals.size(), 2u) << "vertex " << vertex;
}

// A FreeSans glyph bevelled by 0.3 mm (default depth and profile), its
// normals smoothed at the crease angle and checked for unit length.
constexpr double TestBevelMm = 0.3;

TMeshObject SmoothBevelledGlyph(const TFontFace& font, char32_t character, double creaseDegrees) {
  TTextLayout layout;
  layout.glyphs.push_back({font.GlyphIndex(character), U"?", 0, 0});
  TTextSolidOptions options;
  options.bevelMm = TestBevelMm;
  TMeshObject glyph = BuildTextSolids(font, layout, options).objects.at(0);
  SmoothNormals(glyph, creaseDegrees);
  ExpectUnitLength(glyph);
  return glyph;
}

// Three round segments turn by 30 degrees each and meet the wall and the
// flat top at 15: at the default angle the bevel, the walls of a round
// glyph without corners and its top are one smooth surface, split from the
// back only. The top and the walls keep their own directions up to the
// bevel's rims, as a quarter circle meets them.
TEST(SmoothNormals, RoundBevelIsSmoothAtTheDefaultAngle) {
  const TFontFace font(KELP_FREESANS_TTF);
  for (const char32_t character : {U'o', U'O', U'0'}) {
    TMeshObject glyph = SmoothBevelledGlyph(font, character, 30);
    const double topMm = TTextSolidOptions{}.depthMm, footMm = topMm - TestBevelMm;
    std::size_t backRim = 0, split = 0, topRim = 0, footRim = 0;
    for (const auto& [vertex, normals] : NormalsAtVertices(glyph)) {
      const double z = glyph.vertices[vertex][2];
      if (z > 0) {
        split += normals.size() != 1;
        if (z == topMm) {
          EXPECT_EQ(normals[0], (TMeshNormal{0, 0, 1})) << "top vertex " << vertex;
          ++topRim;
        }
        if (z == footMm) {
          EXPECT_EQ(normals[0][2], 0) << "foot vertex " << vertex;
          ++footRim;
        }
        continue;
      }
      ASSERT_LE(normals.size(), 2u) << static_cast<char>(character) << " vertex " << vertex;
      EXPECT_EQ(normals[0], (TMeshNormal{0, 0, -1})) << "vertex " << vertex;
      if (normals.size() == 2) {
        EXPECT_NEAR(normals[1][2], 0, Tight) << "vertex " << vertex;
        ++backRim;
      }
    }
    EXPECT_EQ(split, 0u) << static_cast<char>(character) << ": vertices with split normals above the back";
    EXPECT_GT(backRim, 0u);
    EXPECT_GT(topRim, 0u);
    EXPECT_GT(footRim, 0u);
  }
}

// Where a stem meets a bowl, two walls stand at a sharp inner corner, and
// the bevel's fan around its foot joins them: each wall's corners there
// still lean no further from it than the crease angle allows.
TEST(SmoothNormals, WallsAtABevelledInnerCornerKeepTheirOwnDirection) {
  const TFontFace font(KELP_FREESANS_TTF);
  constexpr double Crease = 30;
  // The angle's own slack (see Normals.cpp) and a little.
  const double minCosine = std::cos((Crease + 4) * std::acos(-1.0) / 180);
  for (const char32_t character : {U'b', U'd', U'h', U'n'}) {
    TMeshObject glyph = SmoothBevelledGlyph(font, character, Crease);
    std::size_t wallCorners = 0, leaning = 0;
    for (std::size_t c = 0; c < glyph.cornerNormals.size(); ++c) {
      const TMeshNormal face = testing::FaceNormal(glyph, c / 3);
      if (std::fabs(face[2]) > Tight) continue;
      ++wallCorners;
      const TMeshNormal& n = glyph.cornerNormals[c];
      leaning += n[0] * face[0] + n[1] * face[1] + n[2] * face[2] < minCosine;
    }
    EXPECT_GT(wallCorners, 0u);
    EXPECT_EQ(leaning, 0u) << static_cast<char>(character) << ": wall corners leaning past the crease angle";
  }
}

// A bevel's mitre is sharp below its flattest band: an upright stroke's
// sides, lit as across their edges, lean nowhere along them, not even at
// the corners, where the sides round the corner would pull them.
TEST(SmoothNormals, MitredBevelCornersLeanNeitherWay) {
  const TFontFace font(KELP_FREESANS_TTF);
  for (const char32_t character : {U'I', U'l'}) {
    TMeshObject glyph = SmoothBevelledGlyph(font, character, 30);
    std::size_t sideCorners = 0;
    double largestLean = 0;
    for (std::size_t c = 0; c < glyph.cornerNormals.size(); ++c) {
      const TMeshNormal face = testing::FaceNormal(glyph, c / 3);
      // The sides facing along x, steeper than the flattest band.
      if (std::fabs(face[1]) > Tight || std::fabs(face[0]) < std::sin(std::acos(-1.0) / 6)) continue;
      ++sideCorners;
      largestLean = std::max(largestLean, std::fabs(glyph.cornerNormals[c][1]));
    }
    EXPECT_GT(sideCorners, 0u);
    EXPECT_LT(largestLean, 1e-9) << static_cast<char>(character);
  }
}

}  // namespace
}  // namespace kelp
