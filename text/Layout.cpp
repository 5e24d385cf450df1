#include "text/Layout.hpp"

namespace kelp {
namespace {

constexpr char32_t LineFeed = U'\n';

// Control characters draw nothing and take no room; a tab takes a space's.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

TTextLayout LayOutText(const TFontFace& font, std::u32string_view text) {
  TTextLayout layout;
  long penX = 0, baseline = 0;
  unsigned previous = 0;  // glyph before on this line, 0 at a line start
  for (char32_t c : text) {
    if (c == LineFeed) {
      penX = 0;
      baseline -= font.LineHeight();
      previous = 0;
      continue;
    }
    if (c == U'\t') c = U' ';
    if (IsControl(c)) continue;
    const unsigned glyph = font.GlyphIndex(c);
    if (glyph == 0 && layout.missing.find(c) == std::u32string::npos) layout.missing.push_back(c);
    if (previous != 0) penX += font.Kerning(previous, glyph);
    layout.glyphs.push_back({glyph, c, penX, baseline});
    penX += font.Advance(glyph);
    previous = glyph;
  }
  return layout;
}

}  // namespace kelp
