// Text solids from arbitrary font bytes: the first byte picks the options
// (bevels among them), the rest is the font file. Whatever FreeType makes of
// it, the build either reports a damaged font or an uncovered piece, or
// returns meshes whose triangles name existing vertices at finite positions;
// it never crashes.
#include "mesh/TextSolid.hpp"
#include "tests/fuzz/FuzzTemporaryFile.hpp"

#include <cmath>

namespace {

constexpr kelp::TTriangulator Triangulators[] = {kelp::TTriangulator::Trapezoidal, kelp::TTriangulator::DelaunayClip,
                                                kelp::TTriangulator::Sweep};
constexpr kelp::TFillChoice Fills[] = {kelp::TFillChoice::Auto, kelp::TFillChoice::NonZero,
                                       kelp::TFillChoice::EvenOdd};
// Glyphs by index too, so fonts without a character map are reached.
constexpr unsigned GlyphsByIndex = 16;

// The values past the tables' ends, which pick their first entries, also
// bevel the front (the fill's) and the back (the triangulator's), so the
// seeds kept from before bevels read as they did.
kelp::TTextSolidOptions OptionsFrom(std::uint8_t bits) {
  kelp::TTextSolidOptions options;
  options.triangulator = Triangulators[(bits & 3) % 3];
  options.fill = Fills[((bits >> 2) & 3) % 3];
  if (((bits >> 2) & 3) == 3) {
    options.bevelMm = 0.05 * options.sizeMm;
    options.bevelProfile = (bits & 16) != 0 ? kelp::TBevelProfile::Chamfer : kelp::TBevelProfile::Round;
    options.bevelBack = (bits & 3) == 3;
  }
  options.perGlyph = (bits & 16) != 0;
  options.steps = (bits & 32) != 0 ? 1 + (bits >> 6) : 0;
  return options;
}

kelp::TTextLayout Layout(const kelp::TFontFace& font) {
  kelp::TTextLayout layout = kelp::LayOutText(font, U"Ag&8%\nWo\u00E4");
  const long glyphs = font.Face()->num_glyphs;
  for (unsigned g = 0; g < GlyphsByIndex && g < glyphs; ++g) layout.glyphs.push_back({g, U"?", 3000L * g, -5000});
  return layout;
}

void CheckMesh(const kelp::TModel& model) {
  for (const kelp::TMeshObject& object : model.objects) {
    for (const kelp::TMeshTriangle& t : object.triangles)
      for (std::uint32_t v : t)
        if (v >= object.vertices.size()) __builtin_trap();
    for (const kelp::TMeshVertex& v : object.vertices)
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TFuzzTemporaryFile file(data + 1, size - 1);
  if (file.Path().empty()) return 0;
  try {
    const kelp::TFontFace font(file.Path());
    CheckMesh(kelp::BuildTextSolids(font, Layout(font), OptionsFrom(data[0])));
  } catch (const kelp::TFontError&) {
    // A damaged font is reported this way by design.
  } catch (const kelp::TTextSolidError&) {
    // So is a piece no triangulator covers.
  }
  return 0;
}
