// Shaped text as solids: joined Arabic glyphs and variable-font instances
// give valid solids whose volume is what their glyphs' regions say.
#include "mesh/GlyphOutline.hpp"
#include "mesh/Region.hpp"
#include "mesh/TextSolid.hpp"
#include "tests/solid/SolidValidity.hpp"

#include <gtest/gtest.h>

namespace kelp {
namespace {

constexpr double DepthMm = 2;

// Sum of the placed glyphs' own region areas in mm^2 (overlaps counted twice).
double GlyphAreasMm2(const TFontFace& font, const TTextLayout& layout, double sizeMm) {
  const TGrid grid = GridForEm(font.UnitsPerEm());
  const double mmPerGrid = sizeMm / font.UnitsPerEm() / grid.PerFontUnit();
  TFlattening flattening;
  flattening.toleranceFontUnits = font.UnitsPerEm() / 1000.0;
  double area = 0;
  for (const TPlacedGlyph& glyph : layout.glyphs) {
    const auto contours = FlattenOutline(font.LoadOutline(glyph.glyphIndex), flattening, grid);
    area += static_cast<double>(RegionArea(BuildRegion(contours->contours, ClipperLib::pftNonZero)));
  }
  return area * mmPerGrid * mmPerGrid;
}

double SolidVolume(const TFontFace& font, const TTextLayout& layout) {
  TTextSolidOptions options;
  options.depthMm = DepthMm;
  const TModel model = BuildTextSolids(font, layout, options);
  EXPECT_EQ(model.objects.size(), 1u);
  if (model.objects.empty()) return 0;
  const testing::TSolidValidity validity = testing::CheckSolid(model.objects[0]);
  EXPECT_TRUE(validity.Valid()) << validity.Describe();
  return validity.signedVolume;
}

TEST(ShapedSolids, JoinedArabicIsOneValidSolidOfItsGlyphsArea) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  const TTextLayout layout = LayOutText(font, U"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645");
  const double glyphAreas = GlyphAreasMm2(font, layout, 10);
  ASSERT_GT(glyphAreas, 1);
  // Joined letters meet at their connecting strokes; overlap there is a
  // sliver, so the union is the sum to within a hundredth.
  EXPECT_NEAR(SolidVolume(font, layout) / DepthMm, glyphAreas, glyphAreas * 0.01);
}

TEST(ShapedSolids, AVariableFontsHeavierInstanceHasMoreArea) {
  TFontFace font(KELP_INTER_VARIABLE_TTF);
  font.SetVariations({{"wght", 100}});
  const TTextLayout thin = LayOutText(font, U"Kelp");
  const double thinVolume = SolidVolume(font, thin);
  font.SetVariations({{"wght", 900}});
  const TTextLayout black = LayOutText(font, U"Kelp");
  const double blackVolume = SolidVolume(font, black);
  EXPECT_GT(blackVolume, 2 * thinVolume);
  // Advances follow the instance as the outlines do.
  EXPECT_GT(black.glyphs.back().x, thin.glyphs.back().x);
  EXPECT_NEAR(SolidVolume(font, black) / DepthMm, GlyphAreasMm2(font, black, 10), 1e-6 * blackVolume);
}

}  // namespace
}  // namespace kelp
