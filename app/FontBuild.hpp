// The program's font build with its failures made visible: a font that
// cannot be opened, and a font that opens but gives characters no shape
// (a damaged or cut file loads its glyphs empty, without an error).
#pragma once

#include "font/Char_triangle_list.hpp"

#include <optional>
#include <string>

namespace kelp {

struct TFontBuildReport {
  std::string error;            // the build stopped: nothing can be drawn
  int characters = 0;           // in the set, counted as the font counts them
  int charactersWithoutShape = 0;  // not blank, yet their display list holds nothing
};

// Build_font through font.Gl (which must be set), watching the lists it
// compiles. Throws nothing.
TFontBuildReport BuildFont(TChar_triangle_list& font);

// What to tell the user about the build, or nothing when it went well.
std::optional<std::string> FontProblem(const TFontBuildReport& report, const std::string& fontFile);

}  // namespace kelp
