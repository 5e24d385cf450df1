/*
 * Opens a font through FreeType at one fixed size and turns its glyph outlines into flattened
 * contours. The constructor prepares library, face, charmap and size; each load then fills the
 * face's single glyph slot, which the callers flatten into their own polygons before asking for
 * the next glyph. One route decodes the UTF-8 character set and looks glyphs up by code, the other
 * walks glyph indices from zero.
 */
#include "checking/GlyphOutlines.hpp"

#include "font/Program_char_set.hpp"
#include "glyph/zv_3d_Font.hpp"

#include <stdexcept>
#include <string_view>

namespace kelp::checking {
namespace {

// Contours read and flattened exactly as the font build does it.
TKelpTriangulationPolygons FlattenedContours(const FT_Outline& outline, int steps) {
  const T3D_Glyph flattened(outline, steps, 0);
  return flattened.Build_polygon_set();
}

}  // namespace

TFreeTypeOutlines::TFreeTypeOutlines(const std::string& fontPath) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not start");
  // Owned before the face is opened, so a throw below still releases the library.
  library_.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library_.get(), fontPath.c_str(), 0, &face) != 0)
    throw std::runtime_error("cannot open font " + fontPath);
  face_.reset(face);
  FT_Select_Charmap(face_.get(), FT_ENCODING_UNICODE);
  // The height is in 26.6 points, and the zero width means "same as the height": 10 pt at 96 dpi
  // gives 10 * 96 / 72 = 13.33 pixels per em.
  FT_Set_Char_Size(face_.get(), 0, 10 * 64, 96, 96);
}

const FT_Outline& TFreeTypeOutlines::Load(std::uint32_t code) {
  const FT_UInt index = FT_Get_Char_Index(face_.get(), code);
  if (FT_Load_Glyph(face_.get(), index, FT_LOAD_NO_HINTING) != 0)
    throw std::runtime_error("cannot load glyph for code " + std::to_string(code));
  return face_->glyph->outline;
}

const FT_Outline* TFreeTypeOutlines::LoadByIndex(long glyphIndex) {
  if (FT_Load_Glyph(face_.get(), static_cast<FT_UInt>(glyphIndex), FT_LOAD_NO_HINTING) != 0 ||
      face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return nullptr;
  return &face_->glyph->outline;
}

long TFreeTypeOutlines::GlyphCount() const { return face_->num_glyphs; }

std::vector<std::uint32_t> CharacterSetCodes() {
  std::vector<std::uint32_t> codes;
  const std::string_view text = Program_char_set;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For C3 A9 the length is 2 and the mask
    // 0x1F, leaving 3; the next byte adds six bits, (3 << 6) | 0x29 = 0xE9.
    std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    codes.push_back(code);
    i += length;
  }
  return codes;
}

std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps) {
  TFreeTypeOutlines font(fontPath);
  std::vector<TGlyphContours> glyphs;
  for (const std::uint32_t code : CharacterSetCodes())
    glyphs.push_back({code, FlattenedContours(font.Load(code), steps)});
  return glyphs;
}

void ForEachGlyphOutline(const std::string& fontPath, int steps,
                         const std::function<void(const TGlyphContours&, long glyphCount)>& visit) {
  TFreeTypeOutlines font(fontPath);
  const long count = font.GlyphCount();
  for (long index = 0; index < count; ++index) {
    TGlyphContours glyph{static_cast<std::uint32_t>(index), {}};
    // A glyph that yields no outline is still visited, so the callback runs once per index and its
    // calls add up to the count.
    if (const FT_Outline* outline = font.LoadByIndex(index)) glyph.contours = FlattenedContours(*outline, steps);
    visit(glyph, count);
  }
}

std::string FreeSansPath() { return KELP_FREESANS_PATH; }

}  // namespace kelp::checking
