/*
 * Turns Unicode text into glyphs placed in font units, with the first baseline at y = 0 and later
 * ones below it. Text is cut at line feeds, each line into runs of one script, and each run is
 * shaped by HarfBuzz. TLineShaper appends the glyphs to the shared layout while a pen position
 * passes from run to run. LayOutText then shifts the finished line for its alignment, as the width
 * is known only after shaping. LayoutOptionsError runs the same option parser without laying
 * anything out.
 */
#include "text/Layout.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace kelp {
namespace {

constexpr char32_t LineFeed = U'\n';

struct TBufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using TBuffer = std::unique_ptr<hb_buffer_t, TBufferDeleter>;

// Control characters draw nothing and take no room; a tab takes a space's.
std::u32string Printable(std::u32string_view line) {
  std::u32string printable;
  for (char32_t c : line) {
    // Must come before the control test, which would drop the tab.
    if (c == U'\t') c = U' ';
    // Carriage returns go here too, so CR LF line ends act like plain line feeds.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    printable.push_back(c);
  }
  return printable;
}

std::vector<std::u32string> Lines(std::u32string_view text) {
  std::vector<std::u32string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(LineFeed, start)) != std::u32string_view::npos; start = end + 1)
    lines.push_back(Printable(text.substr(start, end - start)));
  // The rest after the last feed is a line even when empty: "a\n" gives "a" and "", and empty text
  // gives one empty line.
  lines.push_back(Printable(text.substr(start)));
  return lines;
}

// The parsed options, checked once.
struct TShaping {
  // The INVALID values mean "not given": language then falls back to HarfBuzz's default, script is
  // found per character, and direction follows each run's script.
  hb_language_t language = HB_LANGUAGE_INVALID;
  hb_script_t script = HB_SCRIPT_INVALID;
  hb_direction_t direction = HB_DIRECTION_INVALID;
  std::vector<hb_feature_t> features;
};

// Returns the message for the first bad option, or nothing when all are good. After an error the
// shaping is only partly filled and must not be used.
std::optional<std::string> ParseShaping(const TLayoutOptions& options, TShaping& shaping) {
  if (!options.language.empty()) shaping.language = hb_language_from_string(options.language.c_str(), -1);
  if (!options.script.empty()) {
    shaping.script = hb_script_from_string(options.script.c_str(), -1);
    // HarfBuzz reads only the first four characters of a tag, so without the length test "Latin"
    // would be taken as "Lati".
    if (options.script.size() != 4 || shaping.script == HB_SCRIPT_UNKNOWN || shaping.script == HB_SCRIPT_INVALID)
      return "unknown script '" + options.script + "' (an ISO 15924 code such as Latn, Arab, Deva)";
  }
  if (!options.direction.empty()) {
    if (options.direction != "ltr" && options.direction != "rtl")
      return "the direction is ltr or rtl, not '" + options.direction + "'";
    shaping.direction = options.direction == "ltr" ? HB_DIRECTION_LTR : HB_DIRECTION_RTL;
  }
  std::size_t start = 0;
  // For "kern,-liga" start goes 0, 5, 11 and the loop ends past size 10. Using <= lets a trailing
  // comma yield an empty item, which is rejected; the second test keeps an empty option from
  // counting as one.
  while (start <= options.features.size() && !options.features.empty()) {
    const std::size_t comma = std::min(options.features.find(',', start), options.features.size());
    const std::string item = options.features.substr(start, comma - start);
    hb_feature_t feature;
    if (item.empty() || !hb_feature_from_string(item.c_str(), static_cast<int>(item.size()), &feature))
      return "'" + item + "' is not a feature setting (such as kern, -liga, ss01, aalt=2)";
    shaping.features.push_back(feature);
    start = comma + 1;
  }
  // Written as a negated comparison so that NaN fails as well.
  if (!(options.lineSpacing > 0) || !std::isfinite(options.lineSpacing))
    return "the line spacing is a positive factor";
  return std::nullopt;
}

// Positions count characters in the line; the runs from ScriptRuns cover it without gaps or
// overlaps.
struct TRun {
  std::size_t start = 0, length = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
};

// Runs of one script; characters common to scripts (spaces, digits,
// punctuation) and combining marks join the run they stand in.
std::vector<TRun> ScriptRuns(const std::u32string& line, hb_script_t forced) {
  std::vector<TRun> runs;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (std::size_t i = 0; i < line.size(); ++i) {
    hb_script_t script = forced != HB_SCRIPT_INVALID ? forced : hb_unicode_script(unicode, line[i]);
    const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
    if (runs.empty()) {
      runs.push_back({i, 1, script});
    } else if (neutral || script == runs.back().script) {
      // In "abc 12 где" the space, digits and second space stay with the Latin run, giving it
      // length 7; Cyrillic starts the next. A forced script always lands here after the first
      // character, so the line is one run.
      ++runs.back().length;
    } else if (runs.back().script == HB_SCRIPT_COMMON || runs.back().script == HB_SCRIPT_INHERITED ||
               runs.back().script == HB_SCRIPT_UNKNOWN) {
      runs.back().script = script;  // a line's leading neutrals go with its first script
      ++runs.back().length;
    } else {
      runs.push_back({i, 1, script});
    }
  }
  return runs;
}

hb_direction_t RunDirection(const TRun& run, const TShaping& shaping) {
  if (shaping.direction != HB_DIRECTION_INVALID) return shaping.direction;
  const hb_direction_t natural = hb_script_get_horizontal_direction(run.script);
  // HarfBuzz gives no direction for scripts written either way; those count as left to right.
  return natural == HB_DIRECTION_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
}

// Keeps references to everything but the buffer, so the font, shaping, options and layout must
// outlive it. The one buffer is reused for every run.
class TLineShaper {
 public:
  TLineShaper(const TFontFace& font, const TShaping& shaping, const TLayoutOptions& options, TTextLayout& layout)
      : font_(font), shaping_(shaping), options_(options), layout_(layout), buffer_(hb_buffer_create()) {}

  // Places one line's glyphs from pen x = 0 on the baseline; returns its width.
  long Shape(const std::u32string& line, long baseline) {
    std::vector<TRun> runs = ScriptRuns(line, shaping_.script);
    // The pen only moves rightward, so when the first run reads right to left the runs are placed
    // last first. Within a run HarfBuzz already returns glyphs in visual order.
    if (!runs.empty() && RunDirection(runs.front(), shaping_) == HB_DIRECTION_RTL)
      std::reverse(runs.begin(), runs.end());
    long penX = 0;
    for (const TRun& run : runs) penX = ShapeRun(line, run, baseline, penX);
    // Three clusters of 500 with spacing 20 leave the pen at 1560 and the width at 1540. An empty
    // line must not subtract anything.
    return runs.empty() ? 0 : penX - options_.letterSpacing;  // spacing goes between characters only
  }

 private:
  long ShapeRun(const std::u32string& line, const TRun& run, long baseline, long penX) {
    hb_buffer_t* buffer = buffer_.get();
    // Adding text appends, so the previous run's glyphs have to go first; direction, script and
    // language are then set anew.
    hb_buffer_clear_contents(buffer);
    // The whole line goes in as context, so joining sees across run ends.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(line.data()), static_cast<int>(line.size()),
                        static_cast<unsigned>(run.start), static_cast<int>(run.length));
    hb_buffer_set_direction(buffer, RunDirection(run, shaping_));
    hb_buffer_set_script(buffer, run.script);
    hb_buffer_set_language(buffer, shaping_.language != HB_LANGUAGE_INVALID ? shaping_.language
                                                                           : hb_language_get_default());
    hb_shape(font_.ShapingFont(), buffer, shaping_.features.data(), static_cast<unsigned>(shaping_.features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
      const std::u32string text = ClusterText(line, infos, count, i, run);
      // After shaping, codepoint holds a glyph index, and 0 is the missing glyph.
      if (infos[i].codepoint == 0) NoteMissing(text);
      // Offsets move this glyph alone; only the advance moves the pen.
      layout_.glyphs.push_back({infos[i].codepoint, text, penX + positions[i].x_offset, baseline + positions[i].y_offset});
      penX += positions[i].x_advance;
      // Glyphs sharing a cluster, such as a base and its mark, get letter spacing once, after the
      // last of them.
      const bool clusterEnds = i + 1 == count || infos[i + 1].cluster != infos[i].cluster;
      if (clusterEnds) penX += options_.letterSpacing;
    }
    return penX;
  }

  // The characters of glyph i's cluster: from its cluster index to the
  // nearest larger one of any glyph in the run (or the run's end).
  static std::u32string ClusterText(const std::u32string& line, const hb_glyph_info_t* infos, unsigned count,
                                    unsigned i, const TRun& run) {
    // Clusters index the whole line, not the run. If "office" shapes to clusters 0, 1, 4, 5, the
    // ligature at 1 gets end 4 and the text "ffi". All glyphs are scanned because clusters fall,
    // not rise, in right-to-left runs.
    std::size_t end = run.start + run.length;
    for (unsigned j = 0; j < count; ++j)
      if (infos[j].cluster > infos[i].cluster && infos[j].cluster < end) end = infos[j].cluster;
    return line.substr(infos[i].cluster, end - infos[i].cluster);
  }

  void NoteMissing(const std::u32string& text) {
    // A cluster may mix present and absent characters, so each is looked up itself and recorded
    // once.
    for (char32_t c : text)
      if (layout_.missing.find(c) == std::u32string::npos && font_.GlyphIndex(c) == 0) layout_.missing.push_back(c);
  }

  const TFontFace& font_;
  const TShaping& shaping_;
  const TLayoutOptions& options_;
  TTextLayout& layout_;
  TBuffer buffer_;
};

long AlignmentShift(TAlign align, long width) {
  switch (align) {
    case TAlign::Left: return 0;
    // Moves x = 0 to the middle of the line; an odd width truncates toward zero, so 1541 shifts by
    // -770.
    case TAlign::Center: return -width / 2;
    case TAlign::Right: return -width;
  }
  return 0;
}

}  // namespace

std::optional<std::string> LayoutOptionsError(const TLayoutOptions& options) {
  TShaping shaping;
  return ParseShaping(options, shaping);
}

// Throws std::invalid_argument with the parser's message before any shaping when an option is bad.
TTextLayout LayOutText(const TFontFace& font, std::u32string_view text, const TLayoutOptions& options) {
  TShaping shaping;
  if (const std::optional<std::string> error = ParseShaping(options, shaping)) throw std::invalid_argument(*error);
  TTextLayout layout;
  TLineShaper shaper(font, shaping, options, layout);
  // Rounded once so that lines stay evenly spaced: 1170 × 1.25 = 1462.5 becomes 1463, with
  // baselines at 0, -1463, -2926.
  const long lineHeight = std::lround(static_cast<double>(font.LineHeight()) * options.lineSpacing);
  long baseline = 0;
  for (const std::u32string& line : Lines(text)) {
    // Marks where this line's glyphs begin, so the shift leaves earlier lines alone.
    const std::size_t first = layout.glyphs.size();
    const long shift = AlignmentShift(options.align, shaper.Shape(line, baseline));
    for (std::size_t i = first; i < layout.glyphs.size(); ++i) layout.glyphs[i].x += shift;
    // y grows upward, so the next line lies lower; empty lines take their height too.
    baseline -= lineHeight;
  }
  return layout;
}

}  // namespace kelp
