// Text layout: which glyph goes where. Each line is cut into runs of one
// script, each run shaped by HarfBuzz (glyph ids, advances, offsets: kerning
// from GPOS and kern, ligatures, marks, joining, reordering); runs follow
// each other in reading order, reversed on a right-to-left line. Lines are
// split at line feeds, stacked down by the font's line height and aligned.
// Positions are integers in font units, so placing a glyph never rounds.
#pragma once

#include "FontFace.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

struct TPlacedGlyph {
  unsigned glyphIndex = 0;
  std::u32string text;  // the characters it draws: several for a ligature
  long x = 0;           // position of its origin, font units
  long y = 0;           // 0 on the first baseline, lower for later lines
};

struct TTextLayout {
  std::vector<TPlacedGlyph> glyphs;
  std::u32string missing;  // characters the font lacks, each once, in order of appearance
};

enum class TAlign { Left, Center, Right };

struct TLayoutOptions {
  // Empty: each run's own script and direction, the default language.
  std::string language;   // BCP 47, e.g. "ar", "hi"
  std::string script;     // ISO 15924, e.g. "Arab", "Deva": one script for every run
  std::string direction;  // "ltr" or "rtl": for every run and the line
  std::string features;   // HarfBuzz syntax, comma separated: "kern,-liga,ss01"
  TAlign align = TAlign::Left;
  double lineSpacing = 1;   // factor of the font's line height
  long letterSpacing = 0;   // font units added between characters
};

// What is wrong with the options, for a usage message; nullopt when usable.
std::optional<std::string> LayoutOptionsError(const TLayoutOptions& options);

// Throws std::invalid_argument for unusable options.
TTextLayout LayOutText(const TFontFace& font, std::u32string_view text, const TLayoutOptions& options = {});

}  // namespace kelp
