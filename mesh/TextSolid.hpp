// Text to closed solids: the stages put together. Glyph outlines are read
// once per glyph, flattened on the grid and filled by their own rule; the
// placed glyph regions are united (or, per glyph, kept apart); each region
// piece is triangulated and extruded.
#pragma once

#include "Bevel.hpp"
#include "Face.hpp"
#include "Model.hpp"
#include "../text/Layout.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kelp {

enum class TFillChoice { Auto, NonZero, EvenOdd };

// The fastest triangulator that gives valid solids on every glyph tested.
// A bevel's bands are flipped to Delaunay triangles whatever triangulated
// them, so it serves bevels as well.
constexpr TTriangulator DefaultTriangulator = TTriangulator::Trapezoidal;

struct TTextSolidOptions {
  double sizeMm = 10;        // height of the em square
  double depthMm = 2;
  int steps = 0;             // > 0: every arc cut into this many equal parameter steps
  double toleranceMm = 0;    // with steps == 0: the most a chord may stray; 0 means size / 1000
  TFillChoice fill = TFillChoice::Auto;
  std::optional<TTriangulator> triangulator;  // none: DefaultTriangulator
  bool perGlyph = false;     // one object per glyph instead of one for the text
  double bevelMm = 0;        // how far the bevel reaches into the front; 0: no bevel
  double bevelDepthMm = 0;   // how far it drops along z, less than the depth; 0: as far as it reaches in
  int bevelSegments = 3;     // steps of the round profile
  TBevelProfile bevelProfile = TBevelProfile::Round;
  bool bevelBack = false;    // the back bevelled as the front, its mirror image
  std::function<void(std::size_t done, std::size_t total)> progress;
};

struct TTextSolidReport {
  // Seconds spent in each stage, for the benchmarks.
  double outlineSeconds = 0;
  double regionSeconds = 0;
  double faceSeconds = 0;
  double solidSeconds = 0;
  // Pieces the chosen triangulator refused or covered unfaithfully, which
  // another one triangulated instead.
  std::size_t fallbackPieces = 0;
};

// A piece no triangulator could cover.
class TTextSolidError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The triangulator the options ask for, or the default.
TTriangulator ChosenTriangulator(const TTextSolidOptions& options);

// Objects only for glyphs with an outline: empty when nothing is drawable.
// Throws TFontError for a damaged font, TTextSolidError when a piece cannot
// be triangulated or the bevels take the whole depth.
TModel BuildTextSolids(const TFontFace& font, const TTextLayout& layout, const TTextSolidOptions& options,
                       TTextSolidReport* report = nullptr);

}  // namespace kelp
