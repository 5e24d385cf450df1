/*
 * Builds the font's display lists through a counting GL table and judges the outcome from the
 * counts. An exception, or too few lists, becomes the report's error; otherwise characters whose
 * list stayed empty are counted. The second function turns that report into one message, the error
 * taking precedence over the count.
 */
#include "app/FontBuild.hpp"

#include "app/ListCompiler.hpp"

#include <QChar>

#include <exception>
#include <map>

namespace kelp {

TFontBuildReport BuildFont(TChar_triangle_list& font) {
  TFontBuildReport report;
  const TGl_functions* gl = font.Gl;
  if (gl == nullptr) {
    report.error = "Cannot build the font: no OpenGL functions.";
    return report;
  }
  TListCompiler compiler(*gl);
  font.Gl = &compiler.Table();
  try {
    font.Build_font();
  } catch (const std::exception& error) {
    report.error = error.what();
  }
  // Restored after success and exception alike, because the compiler's table dies when this
  // function returns.
  font.Gl = gl;
  report.characters = font.Char_count;
  if (!report.error.empty()) return report;

  const std::map<GLuint, int>& lists = compiler.PolygonsPerList();
  // Characters sharing a list number share one map entry, so each needs its own number for the
  // sizes to agree.
  if (font.Char_count == 0 || int(lists.size()) != font.Char_count) {
    report.error = "Cannot build the font \"" + font.Font_file + "\": OpenGL gave it no display lists.";
    return report;
  }
  for (int i = 0; i < font.Char_count; ++i) {
    const auto list = lists.find(font.List_base + GLuint(i));
    // A space rightly has an empty list and must not count as damage.
    const bool blank = QChar(font.Char_set_wide[std::size_t(i)]).isSpace();
    if (!blank && (list == lists.end() || list->second == 0)) ++report.charactersWithoutShape;
  }
  return report;
}

std::optional<std::string> FontProblem(const TFontBuildReport& report, const std::string& fontFile) {
  if (!report.error.empty()) return report.error;
  if (report.charactersWithoutShape == 0) return std::nullopt;
  return "Cannot load " + std::to_string(report.charactersWithoutShape) + " of the " +
         std::to_string(report.characters) + " characters from \"" + fontFile +
         "\" (the font file may be damaged); only the others are drawn.";
}

}  // namespace kelp
