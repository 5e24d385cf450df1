/*
 * Turns contours into region pieces by way of Clipper, then flattens, moves and measures them. A
 * union gives a tree whose levels alternate between outer rings and holes, and a recursive walk
 * cuts it into one piece per outer ring. The area sum relies on the opposite winding of outer
 * rings and holes.
 */
#include "mesh/Region.hpp"

namespace kelp {
namespace {

// The node is the tree's root or a hole, so its children are outer rings. For a ring with a dot in
// its hole, the ring and its hole become one piece, then the recursion adds the dot as a second.
void CollectPieces(const ClipperLib::PolyNode& node, TRegion& region) {
  for (const ClipperLib::PolyNode* outer : node.Childs) {
    TRegionPiece piece{outer->Contour, {}};
    for (const ClipperLib::PolyNode* hole : outer->Childs) piece.holes.push_back(hole->Contour);
    region.push_back(std::move(piece));
    for (const ClipperLib::PolyNode* hole : outer->Childs) CollectPieces(*hole, region);  // islands in the hole
  }
}

// Shoelace sum, positive for a counter-clockwise ring: the unit square gives 2. The casts come
// before the products, which could overflow cInt.
long double TwiceArea(const ClipperLib::Path& ring) {
  long double sum = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += static_cast<long double>(ring[j].X) * ring[i].Y - static_cast<long double>(ring[i].X) * ring[j].Y;
  return sum;
}

void Translate(ClipperLib::Path& ring, ClipperLib::cInt dx, ClipperLib::cInt dy) {
  for (ClipperLib::IntPoint& p : ring) {
    p.X += dx;
    p.Y += dy;
  }
}

}  // namespace

TRegion BuildRegion(const ClipperLib::Paths& contours, ClipperLib::PolyFillType fillRule) {
  ClipperLib::Clipper clipper;
  // Strictly simple: rings that would touch themselves are split there, so
  // every ring bounds a disc and the walls never fold.
  clipper.StrictlySimple(true);
  clipper.AddPaths(contours, ClipperLib::ptSubject, true);
  ClipperLib::PolyTree tree;
  clipper.Execute(ClipperLib::ctUnion, tree, fillRule, fillRule);
  return PiecesOf(tree);
}

TRegion PiecesOf(const ClipperLib::PolyTree& tree) {
  TRegion region;
  CollectPieces(tree, region);
  return region;
}

ClipperLib::Paths RegionRings(const TRegion& region) {
  ClipperLib::Paths rings;
  for (const TRegionPiece& piece : region) {
    rings.push_back(piece.outer);
    rings.insert(rings.end(), piece.holes.begin(), piece.holes.end());
  }
  return rings;
}

void TranslateRegion(TRegion& region, ClipperLib::cInt dx, ClipperLib::cInt dy) {
  for (TRegionPiece& piece : region) {
    Translate(piece.outer, dx, dy);
    for (ClipperLib::Path& hole : piece.holes) Translate(hole, dx, dy);
  }
}

long double RegionArea(const TRegion& region) {
  long double twice = 0;
  for (const TRegionPiece& piece : region) {
    // Holes run clockwise and so subtract: a 10 by 10 square with a 2 by 2 hole gives 200 - 8 =
    // 192, an area of 96.
    twice += TwiceArea(piece.outer);
    for (const ClipperLib::Path& hole : piece.holes) twice += TwiceArea(hole);
  }
  return twice / 2;
}

}  // namespace kelp
