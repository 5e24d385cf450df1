// Glyph outlines of real fonts for tests, benchmarks and tools, at the
// program's size (10 pt at 96 dpi, unhinted): raw FreeType outlines as the
// font build hands them to the glyph solid builder, and flattened contours
// as the program triangulates them (26.6 units, quadratic arcs sampled with
// a given number of steps).
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelp::checking {

struct TGlyphContours {
  std::uint32_t code = 0;  // character code, or glyph index when loaded by index
  TKelpTriangulationPolygons contours;
};

// One font file opened at the program's size with its Unicode map.
class TFreeTypeOutlines {
 public:
  // Throws std::runtime_error when the font cannot be opened.
  explicit TFreeTypeOutlines(const std::string& fontPath);

  // The loaded outline of the character; valid until the next call. Throws
  // std::runtime_error when the glyph cannot be loaded.
  const FT_Outline& Load(std::uint32_t code);

  // The outline of the glyph with that index, or nullptr when it has none
  // or fails to load; valid until the next call.
  const FT_Outline* LoadByIndex(long glyphIndex);

  long GlyphCount() const;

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

// The program's character set from the given font file, one entry per
// character of the set. Throws std::runtime_error when the font cannot be
// read.
std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps = 5);

// Every glyph of the font (by glyph index), flattened the same way; glyphs
// without an outline (or that fail to load) are passed with no contours.
// Throws std::runtime_error when the font cannot be read.
void ForEachGlyphOutline(const std::string& fontPath, int steps,
                         const std::function<void(const TGlyphContours&, long glyphCount)>& visit);

// Path of FreeSans.ttf as configured by the build.
std::string FreeSansPath();

}  // namespace kelp::checking

