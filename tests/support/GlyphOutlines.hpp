// Flattened glyph outlines of real fonts, for tests and benchmarks: each
// glyph's contours as the program sees them (26.6 units, quadratic arcs
// sampled with a given number of steps).
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelp::testing {

struct TGlyphContours {
  std::uint32_t code = 0;  // character code, or glyph index when loaded by index
  TKelpTriangulationPolygons contours;
};

// The program's character set from the given font file at 10 pt and 96 dpi,
// unhinted, one entry per character of the set. Throws std::runtime_error
// when the font cannot be read.
std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps = 5);

// Every glyph of the font (by glyph index) at the same size, flattened the
// same way; glyphs without an outline (or that fail to load) are passed
// with no contours. Throws std::runtime_error when the font cannot be read.
void ForEachGlyphOutline(const std::string& fontPath, int steps,
                         const std::function<void(const TGlyphContours&, long glyphCount)>& visit);

// Path of FreeSans.ttf as configured by the build.
std::string FreeSansPath();

}  // namespace kelp::testing
