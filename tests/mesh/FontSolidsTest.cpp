// Every glyph of real fonts, through every triangulator, must become a valid
// closed solid whose volume is its region's area times the depth. The region
// area comes from Clipper on the glyph's own contours; validity from CGAL.
#include "mesh/GlyphOutline.hpp"
#include "mesh/Region.hpp"
#include "mesh/TextSolid.hpp"
#include "tests/solid/SolidValidity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace kelp {
namespace {

constexpr double SizeMm = 10;
constexpr double DepthMm = 2;
// The solid's points are the region's points, but for those a triangulator
// adds on ring edges: Delaunay-clip rounds them to 1e-4 grid units.
constexpr double VolumeTolerance = 1e-7;
constexpr std::size_t FailuresShown = 8;

struct TFontCase {
  const char* name;
  const char* path;
};

const TFontCase Fonts[] = {
    {"FreeSans", KELP_FREESANS_TTF},
    {"DejaVuSans", KELP_DEJAVU_SANS_TTF},
    {"InterVariable", KELP_INTER_VARIABLE_TTF},
    {"CantarellRegular", KELP_CANTARELL_OTF},
};

void PrintTo(const TFontCase& font, std::ostream* out) { *out << font.name; }

using TFontSolidsParam = std::tuple<TFontCase, TTriangulator>;


// The glyph's region area in mm^2, from Clipper on its flattened contours.
double RegionAreaMm2(const TFontFace& font, unsigned glyph, const TTextSolidOptions& options) {
  const TGrid grid = GridForEm(font.UnitsPerEm());
  const double mmPerGrid = options.sizeMm / font.UnitsPerEm() / grid.PerFontUnit();
  TFlattening flattening;
  flattening.toleranceFontUnits = options.sizeMm / 1000 * font.UnitsPerEm() / options.sizeMm;
  const std::optional<TGlyphContours> contours = FlattenOutline(font.LoadOutline(glyph), flattening, grid);
  if (!contours) return NAN;
  const TRegion region =
      BuildRegion(contours->contours, contours->evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
  return static_cast<double>(RegionArea(region)) * mmPerGrid * mmPerGrid;
}

class FontSolids : public ::testing::TestWithParam<TFontSolidsParam> {};

TEST_P(FontSolids, EveryGlyphIsAValidSolidOfItsRegionsVolume) {
  const auto& [fontCase, triangulator] = GetParam();
  const TFontFace font(fontCase.path);
  TTextSolidOptions options;
  options.sizeMm = SizeMm;
  options.depthMm = DepthMm;
  options.triangulator = triangulator;
  std::ostringstream failures;
  std::size_t failed = 0, solids = 0;
  TTextSolidReport report;
  for (long glyph = 0; glyph < font.Face()->num_glyphs; ++glyph) {
    TTextLayout layout;
    layout.glyphs.push_back({static_cast<unsigned>(glyph), U"?", 0, 0});
    const TModel model = BuildTextSolids(font, layout, options, &report);
    if (model.objects.empty()) continue;
    ++solids;
    const testing::TSolidValidity validity = testing::CheckSolid(model.objects.front());
    const double expected = RegionAreaMm2(font, static_cast<unsigned>(glyph), options) * DepthMm;
    const bool volumeRight = std::fabs(validity.signedVolume - expected) <= VolumeTolerance * std::max(1.0, expected);
    if (validity.Valid() && volumeRight) continue;
    if (++failed <= FailuresShown)
      failures << "  glyph " << glyph << ": " << validity.Describe() << "; volume " << validity.signedVolume
               << " expected " << expected << "\n";
  }
  EXPECT_EQ(failed, 0u) << failed << " of " << solids << " glyph solids fail:\n" << failures.str();
  EXPECT_GT(solids, 100u);
  // Every piece was covered by the triangulator under test itself.
  EXPECT_EQ(report.fallbackPieces, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AllGlyphs, FontSolids,
    ::testing::Combine(::testing::ValuesIn(Fonts),
                       ::testing::Values(TTriangulator::Trapezoidal, TTriangulator::DelaunayClip,
                                         TTriangulator::Sweep)),
    [](const ::testing::TestParamInfo<TFontSolidsParam>& info) {
      std::string triangulator(TriangulatorName(std::get<1>(info.param)));
      std::erase(triangulator, '-');
      return std::string(std::get<0>(info.param).name) + "_" + triangulator;
    });

}  // namespace
}  // namespace kelp
