// Layout against the font's own numbers and HarfBuzz's shaping: kerning,
// ligatures, joining, reordering, right-to-left lines, lines and alignment.
#include "text/Layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace kelp {
namespace {

// The layout must hold at least one glyph. The result refers into it, so a temporary layout may be
// used only within the same expression.
const TPlacedGlyph& Rightmost(const TTextLayout& layout) {
  return *std::max_element(layout.glyphs.begin(), layout.glyphs.end(),
                           [](const TPlacedGlyph& a, const TPlacedGlyph& b) { return a.x < b.x; });
}

TEST(Layout, KerningPairsAreNarrowerThanTheirAdvancesUnlessKerningIsOff) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  for (std::u32string pair : {U"AV", U"To", U"Wa"}) {
    // Where the second glyph would start if the first simply took its own advance.
    const long unkerned = font.Advance(font.GlyphIndex(pair[0]));
    const TTextLayout kerned = LayOutText(font, pair);
    ASSERT_EQ(kerned.glyphs.size(), 2u);
    EXPECT_LT(kerned.glyphs[1].x, unkerned);
    TLayoutOptions noKerning;
    noKerning.features = "-kern";
    EXPECT_EQ(LayOutText(font, pair, noKerning).glyphs[1].x, unkerned);
  }
}

TEST(Layout, LigaturesAreOneGlyphForTheirCharactersUnlessTurnedOff) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  const TTextLayout ligature = LayOutText(font, U"ffi");
  // A single glyph carries all three characters in its text, so the source text can still be
  // recovered from the layout.
  ASSERT_EQ(ligature.glyphs.size(), 1u);
  EXPECT_EQ(ligature.glyphs[0].text, U"ffi");
  // Guards against a layout that draws a plain f and drops the rest.
  EXPECT_NE(ligature.glyphs[0].glyphIndex, font.GlyphIndex(U'f'));
  TLayoutOptions noLigatures;
  noLigatures.features = "-liga";
  EXPECT_EQ(LayOutText(font, U"ffi", noLigatures).glyphs.size(), 3u);
}

TEST(Layout, ArabicJoinsAndReadsFromTheRight) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  const std::u32string word = U"\u0633\u0644\u0627\u0645";  // salam
  const TTextLayout layout = LayOutText(font, word);
  // The number of glyphs is left open, because lam and alef may join into one.
  ASSERT_FALSE(layout.glyphs.empty());
  EXPECT_TRUE(layout.missing.empty());
  // The first letter, seen, sits at the right, in its initial form.
  const TPlacedGlyph& first = Rightmost(layout);
  EXPECT_EQ(first.text, U"\u0633");
  // GlyphIndex gives the unjoined form of the letter; a different index shows that shaping picked
  // a joining form.
  EXPECT_NE(first.glyphIndex, font.GlyphIndex(U'\u0633'));
  for (const TPlacedGlyph& glyph : layout.glyphs) EXPECT_GE(glyph.x, 0);
}

TEST(Layout, RightToLeftLinesStartAtTheRight) {
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  const TTextLayout hebrew = LayOutText(font, U"\u05E9\u05DC\u05D5\u05DD");  // shalom
  ASSERT_EQ(hebrew.glyphs.size(), 4u);
  EXPECT_EQ(Rightmost(hebrew).text, U"\u05E9");
  // Latin text would otherwise run left to right, so the a on the right can only come from the
  // option.
  TLayoutOptions rtl;
  rtl.direction = "rtl";
  EXPECT_EQ(Rightmost(LayOutText(font, U"abc", rtl)).text, U"a") << "a forced direction applies to every run";
  // A Latin word inside a Hebrew line keeps its own order, to the left of what precedes it.
  const TTextLayout mixed = LayOutText(font, U"\u05E9\u05DC ab");
  ASSERT_EQ(mixed.glyphs.size(), 5u);
  EXPECT_EQ(Rightmost(mixed).text, U"\u05E9");
  // Glyphs are found by their text, since their order in the list is not what is tested. If
  // neither were found, both would stay 0 and the comparison below would fail.
  long a = 0, b = 0;
  for (const TPlacedGlyph& glyph : mixed.glyphs) {
    if (glyph.text == U"a") a = glyph.x;
    if (glyph.text == U"b") b = glyph.x;
  }
  EXPECT_LT(a, b);
}

TEST(Layout, DevanagariVowelSignsAreReorderedBeforeTheirConsonant) {
  const TFontFace font(KELP_LOHIT_DEVANAGARI_TTF);
  const TTextLayout layout = LayOutText(font, U"\u0915\u093F");  // ki: the i sign is drawn first
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_TRUE(layout.missing.empty());
  // The vowel sign comes second in the text but first on the line. The next two checks confirm it
  // by glyph: the consonant is at index 1 and something else at index 0.
  EXPECT_LT(layout.glyphs[0].x, layout.glyphs[1].x);
  EXPECT_EQ(layout.glyphs[1].glyphIndex, font.GlyphIndex(U'\u0915'));
  EXPECT_NE(layout.glyphs[0].glyphIndex, font.GlyphIndex(U'\u0915'));
}

TEST(Layout, LinesStackByTheLineHeightAndAlign) {
  const TFontFace font(KELP_LIBERATION_SANS_TTF);
  const long line = font.LineHeight();
  // Four lines, one of them empty. Line breaks produce no glyph, which leaves five.
  const TTextLayout left = LayOutText(font, U"ab\ncd\n\ne");
  ASSERT_EQ(left.glyphs.size(), 5u);
  // Lines go down in negative y. The empty third line still takes its height, so the e sits three
  // line heights below the first line.
  const long expectedY[] = {0, 0, -line, -line, -3 * line};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(left.glyphs[i].y, expectedY[i]) << i;
  EXPECT_EQ(left.glyphs[2].x, 0);

  TLayoutOptions options;
  options.lineSpacing = 1.5;
  options.align = TAlign::Right;
  const TTextLayout right = LayOutText(font, U"ab\ncd", options);
  EXPECT_EQ(right.glyphs[2].y, -std::lround(1.5 * line));
  // The last glyph's x is its start, so its advance is added to reach the end of the line.
  const long dWidth = font.Advance(font.GlyphIndex(U'd'));
  EXPECT_EQ(right.glyphs[3].x + dWidth, 0) << "each line ends at x = 0";

  options.align = TAlign::Center;
  const TTextLayout centred = LayOutText(font, U"ab", options);
  // Measured from the start of the first glyph to the end of the last, so it does not depend on
  // where the line was placed.
  const long width = centred.glyphs[1].x + font.Advance(font.GlyphIndex(U'b')) - centred.glyphs[0].x;
  // Positions are whole numbers, so halving an odd width can be off by a fraction.
  EXPECT_NEAR(centred.glyphs[0].x, -width / 2.0, 1);
}

TEST(Layout, LetterSpacingGoesBetweenCharacters) {
  const TFontFace font(KELP_FREESANS_TTF);
  TLayoutOptions spaced;
  spaced.letterSpacing = 100;
  const TTextLayout plain = LayOutText(font, U"abc"), wide = LayOutText(font, U"abc", spaced);
  // Glyph i has i gaps before it, so the three move by 0, 100 and 200.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(wide.glyphs[i].x, plain.glyphs[i].x + 100 * static_cast<long>(i));
  spaced.align = TAlign::Right;
  const TTextLayout right = LayOutText(font, U"abc", spaced);
  // Right alignment exposes a trailing gap: with one, the c would end at -100 instead of 0.
  EXPECT_EQ(right.glyphs[2].x + font.Advance(font.GlyphIndex(U'c')), 0) << "no spacing after the last character";
}

TEST(Layout, MissingCharactersAreListedOnceAndDrawnAsTheMissingGlyph) {
  const TFontFace font(KELP_FREESANS_TTF);
  const TTextLayout layout = LayOutText(font, U"A\u4E00B\u4E00\U0001F600");
  // Two distinct characters in order of first appearance, although three of the five glyphs are
  // missing ones.
  EXPECT_EQ(layout.missing, U"\u4E00\U0001F600");
  ASSERT_EQ(layout.glyphs.size(), 5u);
  // Glyph 0 is the font's missing-glyph box; its text still names the character it stands for.
  EXPECT_EQ(layout.glyphs[1].glyphIndex, 0u);
  EXPECT_EQ(layout.glyphs[1].text, U"\u4E00");
  EXPECT_GT(layout.glyphs[2].x, layout.glyphs[1].x) << "the missing-glyph box takes its own advance";
}

TEST(Layout, ControlCharactersTakeNoRoomAndATabASpaces) {
  const TFontFace font(KELP_FREESANS_TTF);
  const TTextLayout layout = LayOutText(font, U"a\r\x01\tb");
  // The carriage return and the control character leave no glyph, and the tab becomes a space: a,
  // space, b.
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_EQ(layout.glyphs[1].text, U" ");
  EXPECT_EQ(layout.glyphs[2].x, font.Advance(font.GlyphIndex(U'a')) + font.Advance(font.GlyphIndex(U' ')));
}

TEST(Layout, UnusableOptionsAreNamed) {
  // One unusable setting and a part of the message it must produce.
  struct TCase {
    std::function<void(TLayoutOptions&)> set;
    const char* message;
  };
  const TCase cases[] = {
      {[](auto& o) { o.features = "kern,,liga"; }, "'' is not a feature setting"},
      {[](auto& o) { o.features = "+"; }, "'+' is not a feature setting"},
      {[](auto& o) { o.script = "Klingon"; }, "unknown script 'Klingon'"},
      {[](auto& o) { o.script = "Zzzz"; }, "unknown script 'Zzzz'"},
      {[](auto& o) { o.direction = "ttb"; }, "ltr or rtl"},
      {[](auto& o) { o.lineSpacing = 0; }, "positive factor"},
  };
  const TFontFace font(KELP_FREESANS_TTF);
  // Each bad value has to be refused in both places: LayoutOptionsError describes it and
  // LayOutText throws for it.
  for (const TCase& c : cases) {
    TLayoutOptions options;
    c.set(options);
    const std::optional<std::string> error = LayoutOptionsError(options);
    // Stops here when there is no error, because the next line dereferences it.
    ASSERT_TRUE(error) << c.message;
    EXPECT_NE(error->find(c.message), std::string::npos) << *error;
    EXPECT_THROW(LayOutText(font, U"a", options), std::invalid_argument);
  }
  TLayoutOptions usable;
  usable.language = "ar";
  usable.script = "Arab";
  usable.direction = "rtl";
  usable.features = "-liga,ss01";
  // The options are set together, so this also shows that they do not exclude each other.
  EXPECT_FALSE(LayoutOptionsError(usable));
}

TEST(FontFace, UnreadableFontsAreErrorsThatNameTheFile) {
  EXPECT_THROW(TFontFace("/nonexistent/font.ttf"), TFontError);
  try {
    TFontFace font(KELP_FREESANS_TTF, 7);
    // Reached only if the constructor did not throw.
    FAIL() << "face 7 of a single-face font opened";
  } catch (const TFontError& error) {
    EXPECT_NE(std::string(error.what()).find("FreeSans.ttf"), std::string::npos) << error.what();
  }
}

TEST(FontFace, VariationAxesAndInstancesAreListedAndClamped) {
  TFontFace font(KELP_INTER_VARIABLE_TTF);
  const std::vector<TVariationAxis> axes = font.VariationAxes();
  const auto weight = std::find_if(axes.begin(), axes.end(), [](const auto& a) { return a.tag == "wght"; });
  ASSERT_NE(weight, axes.end());
  // The added 1 lets the minimum equal the default, as in a font whose lightest weight is its
  // default.
  EXPECT_LT(weight->minimum, weight->defaultValue + 1);
  EXPECT_GT(weight->maximum, weight->minimum);
  EXPECT_FALSE(font.NamedInstances().empty());
  const std::vector<TVariationSetting> clamped = font.SetVariations({{"wght", 5000}});
  ASSERT_EQ(clamped.size(), 1u);
  // SetVariations returns the values really applied, so a caller can see that 5000 was cut to the
  // axis maximum.
  EXPECT_EQ(clamped[0].value, weight->maximum);
  // An axis the font lacks is an error, unlike a value out of range.
  EXPECT_THROW(font.SetVariations({{"zzzz", 1}}), TFontError);
  TFontFace plain(KELP_FREESANS_TTF);
  EXPECT_TRUE(plain.VariationAxes().empty());
}

}  // namespace
}  // namespace kelp
