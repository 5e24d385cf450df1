// A region shrunk by a distance, with round corners where it turns away
// from itself: the layers of a bevel.
#pragma once

#include <polyclipping/clipper.hpp>

namespace kelp {

// The rings of a region (outer rings positive, holes negative, as Clipper
// orients them) shrunk by `inset` grid units, strictly simple; the rounded
// joins stray at most `arcTolerance` from true arcs.
ClipperLib::Paths ShrinkRings(const ClipperLib::Paths& rings, double inset, double arcTolerance);

}  // namespace kelp
