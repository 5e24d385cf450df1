/*
 * Opens a font with FreeType at one fixed size and hands out unhinted outlines by character code.
 * A separate function decodes the program's UTF-8 character string into the codes to ask for.
 */
#include "tests/glyph/FreeTypeOutlines.hpp"

#include "font/Program_char_set.hpp"

#include <stdexcept>

namespace kelp::testing {

TFreeTypeOutlines::TFreeTypeOutlines(const std::string& fontPath) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not start");
  // Owned before the face is opened, so a throw below still frees the library. The face is
  // declared after it and therefore released first.
  library_.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Face(library_.get(), fontPath.c_str(), 0, &face) != 0)
    throw std::runtime_error("cannot open font " + fontPath);
  face_.reset(face);
  FT_Select_Charmap(face_.get(), FT_ENCODING_UNICODE);
  FT_Set_Char_Size(face_.get(), 0, 10 * 64, 96, 96);
}

const FT_Outline& TFreeTypeOutlines::Load(std::uint32_t code) {
  // A character the font lacks gives index 0, the missing-glyph shape, not an error.
  const FT_UInt index = FT_Get_Char_Index(face_.get(), code);
  if (FT_Load_Glyph(face_.get(), index, FT_LOAD_NO_HINTING) != 0)
    throw std::runtime_error("cannot load glyph for code " + std::to_string(code));
  return face_->glyph->outline;
}

std::vector<std::uint32_t> CharacterSetCodes() {
  std::vector<std::uint32_t> codes;
  const std::string_view text = Program_char_set;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead: for C3 A4 it is 0x1F, giving 3, then 3 << 6 |
    // 0x24 = 0xE4.
    std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    codes.push_back(code);
    i += length;
  }
  return codes;
}

}  // namespace kelp::testing
