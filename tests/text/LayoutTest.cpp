// Layout against the font's own numbers: advances, the kern table, line height.
#include "text/Layout.hpp"

#include <gtest/gtest.h>

namespace kelp {
namespace {

TEST(Layout, KerningPairsMoveTheSecondGlyphByTheFontsKerning) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  for (std::u32string pair : {U"AV", U"To", U"Wa"}) {
    const unsigned left = font.GlyphIndex(pair[0]), right = font.GlyphIndex(pair[1]);
    const TTextLayout layout = LayOutText(font, pair);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_LT(font.Kerning(left, right), 0) << "a kerning pair of this font";
    EXPECT_EQ(layout.glyphs[1].x, font.Advance(left) + font.Kerning(left, right));
    EXPECT_EQ(layout.glyphs[1].glyphIndex, right);
  }
}

TEST(Layout, LineFeedsStartLinesOneLineHeightLower) {
  const TFontFace font(KELP_LIBERATION_SANS_TTF);
  const TTextLayout layout = LayOutText(font, U"ab\ncd\n\ne");
  ASSERT_EQ(layout.glyphs.size(), 5u);
  const long line = font.LineHeight();
  EXPECT_GT(line, font.UnitsPerEm());
  const long expectedY[] = {0, 0, -line, -line, -3 * line};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(layout.glyphs[i].y, expectedY[i]) << i;
  EXPECT_EQ(layout.glyphs[2].x, 0);
  EXPECT_EQ(layout.glyphs[4].x, 0);
}

TEST(Layout, MissingCharactersAreListedOnceAndDrawnAsTheMissingGlyph) {
  const TFontFace font(KELP_FREESANS_TTF);
  const TTextLayout layout = LayOutText(font, U"A\u4E00B\u4E00\U0001F600");
  EXPECT_EQ(layout.missing, U"\u4E00\U0001F600");
  ASSERT_EQ(layout.glyphs.size(), 5u);
  EXPECT_EQ(layout.glyphs[1].glyphIndex, 0u);
  EXPECT_EQ(layout.glyphs[1].character, U'\u4E00');
  EXPECT_GT(layout.glyphs[2].x, layout.glyphs[1].x) << "the missing-glyph box takes its own advance";
}

TEST(Layout, ControlCharactersTakeNoRoomAndATabASpaces) {
  const TFontFace font(KELP_FREESANS_TTF);
  const TTextLayout layout = LayOutText(font, U"a\r\x01\tb");
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_EQ(layout.glyphs[1].character, U' ');
  EXPECT_EQ(layout.glyphs[2].x, font.Advance(font.GlyphIndex(U'a')) + font.Advance(font.GlyphIndex(U' ')));
}

TEST(FontFace, UnreadableFontsAreErrorsThatNameTheFile) {
  EXPECT_THROW(TFontFace("/nonexistent/font.ttf"), TFontError);
  try {
    TFontFace font(KELP_FREESANS_TTF, 7);
    FAIL() << "face 7 of a single-face font opened";
  } catch (const TFontError& error) {
    EXPECT_NE(std::string(error.what()).find("FreeSans.ttf"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kelp
