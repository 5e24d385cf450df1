// Raw FreeType outlines of the program's character set, as the font build
// hands them to the glyph solid builder (10 pt, 96 dpi, unhinted).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelp::testing {

class TFreeTypeOutlines {
 public:
  // Throws std::runtime_error when the font cannot be opened.
  explicit TFreeTypeOutlines(const std::string& fontPath);

  // The loaded outline of the character; valid until the next call.
  const FT_Outline& Load(std::uint32_t code);

 private:
  struct TDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    void operator()(FT_Face face) const { FT_Done_Face(face); }
  };
  std::unique_ptr<FT_LibraryRec_, TDeleter> library_;
  std::unique_ptr<FT_FaceRec_, TDeleter> face_;
};

// The character codes of Program_char_set, in order (149 entries).
std::vector<std::uint32_t> CharacterSetCodes();

}  // namespace kelp::testing
