// Text layout: which glyph goes where. Lines are split at line feeds and
// stacked down by the font's line height; along a line glyphs follow their
// advances and the font's kerning. Everything is in font units, integers,
// so placing a glyph never rounds.
#pragma once

#include "text/FontFace.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kelp {

struct TPlacedGlyph {
  unsigned glyphIndex = 0;
  char32_t character = 0;  // the character it draws
  long x = 0;              // pen position of its origin, font units
  long y = 0;              // baseline: 0 for the first line, lower for later ones
};

struct TTextLayout {
  std::vector<TPlacedGlyph> glyphs;
  std::u32string missing;  // characters the font lacks, each once, in order of appearance
};

// Throws TFontError when a glyph's metrics cannot be read.
TTextLayout LayOutText(const TFontFace& font, std::u32string_view text);

}  // namespace kelp
