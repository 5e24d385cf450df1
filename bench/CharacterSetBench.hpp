// Shared harness of the triangulation benchmarks: the program's character set
// from FreeSans, and a timing loop that first checks every result.
#pragma once

#include "checking/GlyphOutlines.hpp"
#include "triangulation/KelpTriangulation.hpp"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <functional>
#include <vector>

namespace kelp::bench {

using TTriangulator = std::function<bool(TKelpTriangulationTriangles&, const TKelpTriangulationPolygons&)>;

const std::vector<kelp::checking::TGlyphContours>& CharacterSet();

// Checks the triangulator on every character against the even-odd region
// (exits the program with a message when it is wrong), then times one pass
// over the whole set per iteration. Reports glyphs per second and triangles.
void TriangulateCharacterSet(benchmark::State& state, const char* name, const TTriangulator& triangulate,
                             double tolerance);

// Ear clipping of nearly collinear corners leaves slivers whose area (about
// 1e-14 in glyph units) the emission rule reads as zero and the checker as
// slightly negative. Such a triangle is no fault; one clockwise by more than
// rounding is. The count of those.
int ClockwiseBeyondRounding(const TKelpTriangulationPolygons& in, const TKelpTriangulationTriangles& out);

}  // namespace kelp::bench
