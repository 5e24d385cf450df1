/*
 * Reads glyph outlines through FreeType and flattens them with T3D_Glyph, either for the program's
 * character set or for every glyph index of a font. Both entry points start a library, open the
 * face at a fixed size, then load one glyph at a time and flatten it. The library is declared
 * before the face, so the face is released first.
 */
#include "tests/support/GlyphOutlines.hpp"

#include "font/Program_char_set.hpp"
#include "glyph/zv_3d_Font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>

namespace kelp::testing {
namespace {

struct TFreeTypeDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using TLibrary = std::unique_ptr<FT_LibraryRec_, TFreeTypeDeleter>;
using TFace = std::unique_ptr<FT_FaceRec_, TFreeTypeDeleter>;

// Takes the sequence length from the lead byte and does not validate, so it suits text known to be
// well formed. E2 82 AC has length 3 and mask 0x0F, giving 2, then 0x82, then 0x20AC.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    codes.push_back(code);
    i += length;
  }
  return codes;
}

// The font at the program's size: 10 pt at 96 dpi, Unicode map.
TFace OpenFace(FT_Library library, const std::string& fontPath) {
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &rawFace) != 0)
    throw std::runtime_error("cannot open font " + fontPath);
  // Owned at once, so the face is released however the caller leaves.
  TFace face(rawFace);
  FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
  FT_Set_Char_Size(face.get(), 0, 10 * 64, 96, 96);
  return face;
}

TLibrary StartFreeType() {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw std::runtime_error("FreeType could not start");
  return TLibrary(rawLibrary);
}

// Contours read and flattened exactly as the font build does it.
TKelpTriangulationPolygons FlattenedContours(const FT_Outline& outline, int steps) {
  const T3D_Glyph flattened(outline, steps, 0);
  return flattened.Build_polygon_set();
}

}  // namespace

std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps) {
  const TLibrary library = StartFreeType();
  const TFace face = OpenFace(library.get(), fontPath);
  std::vector<TGlyphContours> glyphs;
  for (std::uint32_t code : DecodeUtf8(Program_char_set)) {
    // Yields 0 for a character the font lacks, and the missing glyph is then loaded in its place.
    const FT_UInt index = FT_Get_Char_Index(face.get(), code);
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_HINTING) != 0)
      throw std::runtime_error("cannot load glyph for code " + std::to_string(code));
    // The outline lives in the face's glyph slot, which the next load overwrites, so it is
    // flattened first.
    glyphs.push_back({code, FlattenedContours(face->glyph->outline, steps)});
  }
  return glyphs;
}

void ForEachGlyphOutline(const std::string& fontPath, int steps,
                         const std::function<void(const TGlyphContours&, long glyphCount)>& visit) {
  const TLibrary library = StartFreeType();
  const TFace face = OpenFace(library.get(), fontPath);
  const long count = face->num_glyphs;
  for (long index = 0; index < count; ++index) {
    TGlyphContours glyph{static_cast<std::uint32_t>(index), {}};
    // A failed load or a non-outline glyph leaves the contours empty but is still visited, so the
    // callback runs exactly count times.
    if (FT_Load_Glyph(face.get(), static_cast<FT_UInt>(index), FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
      glyph.contours = FlattenedContours(face->glyph->outline, steps);
    visit(glyph, count);
  }
}

std::string FreeSansPath() { return KELP_FREESANS_PATH; }

}  // namespace kelp::testing
