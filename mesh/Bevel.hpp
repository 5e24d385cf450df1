// A bevelled front: the piece shrunk step by step into nested layers, each
// lower than the next, the bands between them zipped ring to ring where they
// are annuli and triangulated elsewhere, and lifted to their layers' heights. Layers nest, so the front is a height field over
// the piece and cannot fold, however thin the piece; a part that vanishes
// at some inset stays behind as a plateau at the last layer holding it.
#pragma once

#include "Face.hpp"
#include "Inset.hpp"
#include "Region.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kelp {

enum class TBevelProfile {
  Round,    // a quarter circle, tangent to the wall at its foot and to the face at its top
  Chamfer,  // one straight step
};

std::optional<TBevelProfile> BevelProfileByName(std::string_view name);

struct TBevel {
  double inset = 0;           // grid units: how far the bevel reaches into the face
  double depthMm = 0;         // how far it drops along z, less than the solid's depth
  int segments = 3;           // layers above the foot, for the round profile
  TBevelProfile profile = TBevelProfile::Round;
  double arcTolerance = 1;    // grid units: how far the rounded joins of the insets may cut corners
};

struct TBevelLayer {
  double inset = 0;  // grid units
  double heightMm = 0;
};

// For outlines flattened within `flatteningTolerance`, in the same units.
double BevelArcTolerance(double flatteningTolerance);

// The foot (inset 0, depth - bevel depth) first, the flat top (full inset,
// the depth) last.
std::vector<TBevelLayer> BevelLayers(const TBevel& bevel, double depthMm);

// For each ring of a layer (outer rings positive, holes negative), the
// index of the ring of the layer above that continues it, such that the
// band between the two is an annulus no other ring enters; NoRing where
// none does. A hole that does not continue opens onto the band around it,
// so the outer ring around it does not continue either.
inline constexpr std::size_t NoRing = static_cast<std::size_t>(-1);
std::vector<std::size_t> ContinuingRings(const ClipperLib::Paths& below, const ClipperLib::Paths& above);

// Triangulates one piece of a band or top (TriangulatePiece, or a
// fallback); may throw std::runtime_error where nothing covers the piece
// faithfully, which for a band whose rings cross leads to clipping the bands
// out instead.
using TPieceTriangulation = std::function<TFace(const TRegionPiece&)>;

// The piece's front as one conforming face, with the height (mm) of each of
// its points in frontMm. Its boundary is the piece's rings.
TFace BevelledFace(const TRegionPiece& piece, const TBevel& bevel, double depthMm,
                   const TPieceTriangulation& triangulate, std::vector<double>& frontMm);

}  // namespace kelp
