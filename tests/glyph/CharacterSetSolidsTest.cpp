/*
 * Builds a solid for each character of the program's set from FreeSans and checks it against its
 * own flattened outline. The front must cover the even-odd region, the rest must be that front
 * extruded, and the enclosed volume must be area times depth.
 */
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "tests/glyph/SolidChecks.hpp"

#include <gtest/gtest.h>

namespace {

// Delaunay-clip output lies on a 1/10000 grid, so the front face and the
// walls meet only to within that rounding.
constexpr double GridTolerance = 1e-6;

TEST(CharacterSetSolids, EveryFreeSansCharacterIsAClosedSolidOverItsRegion) {
  kelp::checking::TFreeTypeOutlines font(kelp::checking::FreeSansPath());
  const std::vector<std::uint32_t> codes = kelp::checking::CharacterSetCodes();
  // Keeps a shortened character list from passing with fewer glyphs.
  ASSERT_EQ(codes.size(), 149u);
  for (const std::uint32_t code : codes) {
    const T3D_Glyph glyph(font.Load(code), 5, 1);
    const auto check = kelp::checking::CheckTriangulation(glyph.Build_polygon_set(), ClipperLib::pftEvenOdd,
                                                         kelp::testing::FrontAsTriangles(glyph));
    EXPECT_TRUE(check.Holds(GridTolerance)) << "U+" << std::hex << code << ": " << check.Describe();
    EXPECT_TRUE(kelp::testing::SolidIsExtrudedFront(glyph)) << "U+" << std::hex << code;
    // Depth is negative, as the back lies below the front, hence the sign.
    const double volume = check.regionArea * -glyph.Depth;
    EXPECT_NEAR(kelp::testing::EnclosedVolume(glyph), volume, GridTolerance * volume) << "U+" << std::hex << code;
  }
}

}  // namespace
