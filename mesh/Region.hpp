// The region a set of contours fills, as simple rings on the grid: each
// piece is one outer ring (counter-clockwise) with the holes directly inside
// it (clockwise), so the region lies left of every ring edge. Rings touch
// only at shared vertices and hold no repeated or collinear points.
#pragma once

#include <polyclipping/clipper.hpp>

#include <vector>

namespace kelp {

struct TRegionPiece {
  ClipperLib::Path outer;
  ClipperLib::Paths holes;
};

using TRegion = std::vector<TRegionPiece>;

// The union of the contours under the fill rule.
TRegion BuildRegion(const ClipperLib::Paths& contours, ClipperLib::PolyFillType fillRule);

// The pieces of a Clipper result: each outer ring with the holes directly
// inside it, islands in the holes as pieces of their own.
TRegion PiecesOf(const ClipperLib::PolyTree& tree);

// Every ring of the region, for uniting it with others under pftPositive.
ClipperLib::Paths RegionRings(const TRegion& region);

void TranslateRegion(TRegion& region, ClipperLib::cInt dx, ClipperLib::cInt dy);

// In grid units squared, summed in extended precision.
long double RegionArea(const TRegion& region);

}  // namespace kelp
