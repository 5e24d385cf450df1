// The one numeric domain of the text solids: every region point is an
// integer on a grid of font units times a power of two, so placing glyphs by
// integer pen positions is exact and the front, back and walls can share
// points by construction. Millimetres appear only when a mesh is emitted.
#pragma once

#include <cmath>

namespace kelp {

struct TGrid {
  int shift = 0;  // grid steps per font unit: 2^shift

  double PerFontUnit() const { return std::ldexp(1.0, shift); }
};

// At least 2^16 steps across the em whatever the font's units: fine enough
// that rounding flattened arcs to it is far below any useful tolerance, and
// coarse enough that a long line of text stays in Clipper's fast range.
inline TGrid GridForEm(int unitsPerEm) {
  TGrid grid;
  while (std::ldexp(static_cast<double>(unitsPerEm), grid.shift) < 65536.0) ++grid.shift;
  return grid;
}

}  // namespace kelp
