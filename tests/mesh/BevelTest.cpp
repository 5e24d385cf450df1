// Bevelled glyphs must stay valid closed solids however thin the glyph; the
// bevel may only take volume away, no more than the whole rim of its
// cross-section; the front stands at the layer heights, and its flat top is
// exactly the region shrunk by the full inset.
#include "mesh/Bevel.hpp"
#include "mesh/GlyphOutline.hpp"
#include "mesh/Region.hpp"
#include "mesh/TextSolid.hpp"
#include "tests/solid/SolidValidity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace kelp {
namespace {

constexpr double SizeMm = 10;
constexpr double DepthMm = 2;
// Areas summed from triangles against Clipper's exact ring areas, relative
// to the top's area, or to the glyph's where the bevel leaves only slivers
// on top (FreeSans glyph 952 at 0.05 em: 1.5e-6 of its top).
constexpr double AreaTolerance = 1e-6;
// Volumes as in FontSolidsTest: added points rounded to 1e-4 grid units.
constexpr double VolumeTolerance = 1e-7;
// Centroids of the top's triangles are tested on a grid this much finer,
// so none rounds across a ring: the trapezoidal triangulator leaves top
// slivers far thinner than a grid unit along long straight edges.
constexpr ClipperLib::cInt CentroidScale = ClipperLib::cInt{1} << 20;
constexpr std::size_t FailuresShown = 8;

struct TGlyphRegion {
  TRegion region;
  double mmPerGrid = 0;
  double flatteningTolerance = 0;  // grid units
};

TGlyphRegion GlyphRegion(const TFontFace& font, unsigned glyph) {
  const TGrid grid = GridForEm(font.UnitsPerEm());
  TGlyphRegion result;
  result.mmPerGrid = SizeMm / font.UnitsPerEm() / grid.PerFontUnit();
  TFlattening flattening;
  flattening.toleranceFontUnits = font.UnitsPerEm() / 1000.0;
  result.flatteningTolerance = flattening.toleranceFontUnits * grid.PerFontUnit();
  const std::optional<TGlyphContours> contours = FlattenOutline(font.LoadOutline(glyph), flattening, grid);
  if (contours)
    result.region =
        BuildRegion(contours->contours, contours->evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
  return result;
}

double Perimeter(const ClipperLib::Paths& rings) {
  double length = 0;
  for (const ClipperLib::Path& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      length += std::hypot(static_cast<double>(ring[i].X - ring[j].X), static_cast<double>(ring[i].Y - ring[j].Y));
  return length;
}

double Area(const ClipperLib::Paths& rings) {
  double area = 0;
  for (const ClipperLib::Path& ring : rings) area += ClipperLib::Area(ring);
  return area;
}

// Non-zero winding, as the region's rings are oriented.
bool Inside(const ClipperLib::Paths& rings, ClipperLib::IntPoint p) {
  int winding = 0;
  for (const ClipperLib::Path& ring : rings)
    if (ClipperLib::PointInPolygon(p, ring) == 1) winding += ClipperLib::Orientation(ring) ? 1 : -1;
  return winding != 0;
}

ClipperLib::Paths Scaled(ClipperLib::Paths rings, ClipperLib::cInt factor) {
  for (ClipperLib::Path& ring : rings)
    for (ClipperLib::IntPoint& p : ring) p.X *= factor, p.Y *= factor;
  return rings;
}

TTextLayout OneGlyph(unsigned glyph) {
  TTextLayout layout;
  layout.glyphs.push_back({glyph, U"?", 0, 0});
  return layout;
}

// Empty when the solid is right.
std::string SolidFaults(const TFontFace& font, unsigned glyph, const TTextSolidOptions& options) {
  const TGlyphRegion glyphRegion = GlyphRegion(font, glyph);
  const TModel model = BuildTextSolids(font, OneGlyph(glyph), options);
  if (model.objects.empty()) return glyphRegion.region.empty() ? "" : "no solid";
  const TMeshObject& mesh = model.objects.front();
  std::ostringstream faults;
  const testing::TSolidValidity validity = testing::CheckSolid(mesh);
  if (!validity.Valid()) faults << validity.Describe() << "; ";

  const ClipperLib::Paths rings = RegionRings(glyphRegion.region);
  const double mm2 = glyphRegion.mmPerGrid * glyphRegion.mmPerGrid;
  const double bevelDepth = options.bevelDepthMm > 0 ? options.bevelDepthMm : options.bevelMm;
  const double full = Area(rings) * mm2 * DepthMm;
  const double rimLoss = Perimeter(rings) * glyphRegion.mmPerGrid * options.bevelMm * bevelDepth;
  const double slack = VolumeTolerance * std::max(1.0, full);
  if (!(validity.signedVolume <= full + slack && validity.signedVolume >= full - rimLoss - slack))
    faults << "volume " << validity.signedVolume << " outside [" << full - rimLoss << ", " << full << "]; ";

  TBevel bevel;
  bevel.inset = options.bevelMm / glyphRegion.mmPerGrid;
  bevel.depthMm = bevelDepth;
  bevel.segments = options.bevelSegments;
  bevel.profile = options.bevelProfile;
  bevel.arcTolerance = BevelArcTolerance(glyphRegion.flatteningTolerance);
  const std::vector<TBevelLayer> layers = BevelLayers(bevel, DepthMm);
  // Triangulators that add points inside a triangle put them on its plane.
  const bool pointsOnRingsOnly = options.triangulator == TTriangulator::Trapezoidal;
  std::size_t offLayers = 0;
  for (const TMeshVertex& v : mesh.vertices) {
    bool onLayer = v[2] == 0;
    for (const TBevelLayer& layer : layers) onLayer = onLayer || v[2] == layer.heightMm;
    offLayers += !onLayer;
  }
  if (pointsOnRingsOnly && offLayers) faults << offLayers << " vertices off the layer heights; ";

  // At the top stand the pieces shrunk by the full inset, and the band
  // triangles whose corners all lie on their rings, outside them. The
  // insets of these bevels lie far enough apart to nest without clipping,
  // so the top is the full inset itself.
  ClipperLib::Paths top;
  for (const TRegionPiece& piece : glyphRegion.region) {
    const ClipperLib::Paths shrunk = ShrinkRings(RegionRings({piece}), bevel.inset, bevel.arcTolerance);
    top.insert(top.end(), shrunk.begin(), shrunk.end());
  }
  const ClipperLib::Paths fineTop = Scaled(top, CentroidScale);
  double topArea = 0;
  for (const TMeshTriangle& t : mesh.triangles) {
    const TMeshVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]], &c = mesh.vertices[t[2]];
    if (a[2] != DepthMm || b[2] != DepthMm || c[2] != DepthMm) continue;
    const double toFine = CentroidScale / glyphRegion.mmPerGrid / 3;
    const ClipperLib::IntPoint centroid{std::llround((a[0] + b[0] + c[0]) * toFine),
                                        std::llround((a[1] + b[1] + c[1]) * toFine)};
    if (Inside(fineTop, centroid)) topArea += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
  }
  const double expectedTop = Area(top) * mm2;
  const double glyphArea = Area(rings) * mm2;
  if (std::fabs(topArea - expectedTop) > AreaTolerance * std::max(expectedTop, glyphArea / 10))
    faults << "top area " << topArea << " expected " << expectedTop << " (relative "
           << (topArea - expectedTop) / expectedTop << "); ";
  return faults.str();
}

struct TBevelCase {
  std::string name;
  const char* font;
  TBevelProfile profile;
  double insetEm;
  std::optional<TTriangulator> triangulator;  // none: the default
  long glyphStride;
  long firstGlyph = 0;
};

// Every glyph of three fonts with each profile, by the default triangulator,
// the glyphs dealt out in turn to the three insets (all of them at every
// inset take four times as long as the rest of the suite: set
// KELP_BEVEL_EVERY_INSET=1 for that run); the other triangulators on a
// sample.
std::vector<TBevelCase> BevelCases() {
  const std::pair<const char*, const char*> fonts[] = {
      {"FreeSans", KELP_FREESANS_TTF}, {"DejaVuSansBold", KELP_DEJAVU_SANS_BOLD_TTF}, {"Inter", KELP_INTER_VARIABLE_TTF}};
  const std::pair<const char*, double> insets[] = {{"002", 0.02}, {"005", 0.05}, {"010", 0.1}};
  const bool everyInset = std::getenv("KELP_BEVEL_EVERY_INSET") != nullptr;
  const long insetStride = everyInset ? 1 : 3;
  std::vector<TBevelCase> cases;
  for (const auto& [fontName, font] : fonts)
    for (long i = 0; i < 3; ++i)
      for (const TBevelProfile profile : {TBevelProfile::Round, TBevelProfile::Chamfer})
        cases.push_back({std::string(fontName) + (profile == TBevelProfile::Round ? "Round" : "Chamfer") +
                             insets[i].first,
                         font, profile, insets[i].second, std::nullopt, insetStride, everyInset ? 0 : i});
  cases.push_back({"FreeSansRound005DelaunayClip", KELP_FREESANS_TTF, TBevelProfile::Round, 0.05,
                   TTriangulator::DelaunayClip, 7});
  cases.push_back({"FreeSansChamfer002DelaunayClip", KELP_FREESANS_TTF, TBevelProfile::Chamfer, 0.02,
                   TTriangulator::DelaunayClip, 7});
  cases.push_back({"FreeSansRound002Sweep", KELP_FREESANS_TTF, TBevelProfile::Round, 0.02, TTriangulator::Sweep, 25});
  cases.push_back({"FreeSansChamfer005Sweep", KELP_FREESANS_TTF, TBevelProfile::Chamfer, 0.05, TTriangulator::Sweep,
                   25});
  return cases;
}

void PrintTo(const TBevelCase& c, std::ostream* out) { *out << c.name; }

TTextSolidOptions Options(TBevelProfile profile, double bevelMm, std::optional<TTriangulator> triangulator) {
  TTextSolidOptions options;
  options.sizeMm = SizeMm;
  options.depthMm = DepthMm;
  options.bevelMm = bevelMm;
  options.bevelProfile = profile;
  options.triangulator = triangulator;
  return options;
}

class BevelledGlyphs : public ::testing::TestWithParam<TBevelCase> {};

TEST_P(BevelledGlyphs, AreValidSolidsWithTheirTopAtTheFullInset) {
  const TBevelCase& c = GetParam();
  const TFontFace font(c.font);
  const TTextSolidOptions options = Options(c.profile, c.insetEm * SizeMm, c.triangulator);
  std::ostringstream failures;
  std::size_t failed = 0, checked = 0;
  for (long glyph = c.firstGlyph; glyph < font.Face()->num_glyphs; glyph += c.glyphStride) {
    const std::string faults = SolidFaults(font, static_cast<unsigned>(glyph), options);
    ++checked;
    if (!faults.empty() && ++failed <= FailuresShown) failures << "  glyph " << glyph << ": " << faults << "\n";
  }
  EXPECT_EQ(failed, 0u) << failed << " of " << checked << " glyphs fail:\n" << failures.str();
  EXPECT_GT(checked, 40u);
}

std::string CaseName(const ::testing::TestParamInfo<TBevelCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Fonts, BevelledGlyphs, ::testing::ValuesIn(BevelCases()), CaseName);

// Glyphs whose layers hold slivers so thin that Clipper reported a crossing
// at a sliver's tip in one band and not in the next, which left the bands
// apart there (found by the run over every glyph at every inset).
TEST(Bevel, SliversClipperCutsShortStillJoinTheirBands) {
  struct TSliverCase {
    const char* font;
    unsigned glyph;
    TBevelProfile profile;
    double insetEm;
  };
  const TSliverCase cases[] = {
      {KELP_FREESANS_TTF, 3381, TBevelProfile::Round, 0.1},
      {KELP_DEJAVU_SANS_BOLD_TTF, 3836, TBevelProfile::Round, 0.05},
      {KELP_DEJAVU_SANS_BOLD_TTF, 3999, TBevelProfile::Chamfer, 0.02},
  };
  for (const TSliverCase& c : cases) {
    const TFontFace font(c.font);
    EXPECT_EQ(SolidFaults(font, c.glyph, Options(c.profile, c.insetEm * SizeMm, std::nullopt)), "")
        << c.font << " glyph " << c.glyph;
  }
}

// Bevelled past half their stroke, thin glyphs keep a ridge or plateau.
TEST(Bevel, ThinGlyphsBevelledPastHalfTheirStrokeStayValid) {
  const TFontFace font(KELP_FREESANS_TTF);
  for (const char32_t character : {U'.', U'i', U'l', U'!'})
    for (const TBevelProfile profile : {TBevelProfile::Round, TBevelProfile::Chamfer})
      for (const TTriangulator triangulator :
           {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip, TTriangulator::Sweep}) {
        const std::string faults =
            SolidFaults(font, font.GlyphIndex(character), Options(profile, 1.0, triangulator));
        EXPECT_TRUE(faults.empty()) << static_cast<char>(character) << " " << TriangulatorName(triangulator) << ": "
                                    << faults;
      }
}

TEST(Bevel, NoBevelGivesTheUnbevelledMesh) {
  const TFontFace font(KELP_FREESANS_TTF);
  TTextLayout layout;
  for (const char32_t character : {U'B', U'e', U'8', U'%'})
    layout.glyphs.push_back({font.GlyphIndex(character), U"?", 700 * static_cast<long>(layout.glyphs.size()), 0});
  TTextSolidOptions unbevelled;
  TTextSolidOptions bevelZero = unbevelled;
  bevelZero.bevelDepthMm = 0.5;
  bevelZero.bevelSegments = 7;
  bevelZero.bevelProfile = TBevelProfile::Chamfer;
  const TModel expected = BuildTextSolids(font, layout, unbevelled);
  const TModel actual = BuildTextSolids(font, layout, bevelZero);
  ASSERT_EQ(actual.objects.size(), 1u);
  ASSERT_EQ(expected.objects.size(), 1u);
  EXPECT_EQ(actual.objects[0].vertices, expected.objects[0].vertices);
  EXPECT_EQ(actual.objects[0].triangles, expected.objects[0].triangles);
}

TEST(Bevel, TooDeepABevelIsRefused) {
  const TFontFace font(KELP_FREESANS_TTF);
  TTextSolidOptions options = Options(TBevelProfile::Round, 0.3, TTriangulator::Trapezoidal);
  options.bevelDepthMm = DepthMm;
  EXPECT_THROW(BuildTextSolids(font, OneGlyph(font.GlyphIndex(U'o')), options), TTextSolidError);
}

}  // namespace
}  // namespace kelp
