// One glyph's outline as closed contours on the grid: lines kept, quadratic
// and cubic arcs cut into chords.
#pragma once

#include "Grid.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <polyclipping/clipper.hpp>

#include <optional>

namespace kelp {

// Either a fixed number of equal parameter steps per arc, or (steps == 0)
// as few equal steps as keep every chord within the tolerance of its arc.
struct TFlattening {
  int steps = 0;
  double toleranceFontUnits = 1.0;
};

struct TGlyphContours {
  ClipperLib::Paths contours;  // no repeated neighbours, not closed by repeating the first point
  bool evenOdd = false;        // the outline asks for even-odd filling
};

// Reads an unscaled outline (font units); nullopt when it is malformed.
// Contours that shrink to fewer than three grid points are dropped: they
// enclose nothing.
std::optional<TGlyphContours> FlattenOutline(const FT_Outline& outline, const TFlattening& flattening, const TGrid& grid);

}  // namespace kelp
