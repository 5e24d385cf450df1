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

}  // namespace

std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw std::runtime_error("FreeType could not start");
  TLibrary library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0)
    throw std::runtime_error("cannot open font " + fontPath);
  TFace face(rawFace);
  FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
  FT_Set_Char_Size(face.get(), 0, 10 * 64, 96, 96);
  std::vector<TGlyphContours> glyphs;
  for (std::uint32_t code : DecodeUtf8(Program_char_set)) {
    const FT_UInt index = FT_Get_Char_Index(face.get(), code);
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_HINTING) != 0)
      throw std::runtime_error("cannot load glyph for code " + std::to_string(code));
    // Contours read and flattened exactly as the font build does it.
    const T3D_Glyph flattened(face->glyph->outline, steps, 0);
    glyphs.push_back({code, flattened.Build_polygon_set()});
  }
  return glyphs;
}

std::string FreeSansPath() { return KELP_FREESANS_PATH; }

}  // namespace kelp::testing
