// The frame every triangulator works in, so that its answer does not depend
// on where the input lies or how large it is: the contours moved near the
// origin and scaled by a power of two, then the triangles mapped back.
//
// Both steps are exact for the input's own points (a power-of-two scale
// loses no bit; the origin is a multiple of a power of two no finer than the
// points' spacing, so each difference is representable), so a triangle corner
// that is an input point comes back bit for bit; a point a triangulator makes
// (a crossing) comes back within rounding.
//
// Ordinary input keeps the identity frame, so its triangles are exactly
// those of the triangulators working in input units: a box whose larger side
// lies in a triangulator's ordinary range of sizes is not scaled, and a box
// whose centre lies within FarFromOriginRatio box sizes of the origin is not
// moved. Beyond, the box is scaled to the nearer end of that range and moved
// to the origin, so every triangulator's tolerances, stated in absolute units
// at its home, are tolerances relative to the box for input of any size.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cmath>
#include <cstddef>

namespace kelp {

// Box sizes in [2^LowExponent, 2^HighExponent) are not scaled.
struct TOrdinarySizes {
  int LowExponent;
  int HighExponent;
};
// 32 to 2048 units: the size of the glyph outlines in font units.
inline constexpr TOrdinarySizes OrdinarySizes{5, 11};
inline constexpr double FarFromOriginRatio = 16.0;

struct TInputFrame {
  double OriginX = 0.0;
  double OriginY = 0.0;
  int Exponent = 0;  // frame coordinates are input coordinates × 2^Exponent

  bool IsIdentity() const { return OriginX == 0.0 && OriginY == 0.0 && Exponent == 0; }

  TKelpTriangulationPoint ToFrame(const TKelpTriangulationPoint& p) const {
    return {std::ldexp(p.x - OriginX, Exponent), std::ldexp(p.y - OriginY, Exponent)};
  }
  TKelpTriangulationPoint FromFrame(const TKelpTriangulationPoint& p) const {
    return {std::ldexp(p.x, -Exponent) + OriginX, std::ldexp(p.y, -Exponent) + OriginY};
  }
};

// The frame of a contour set from the box of its finite points; the identity
// when it has none, or when the box is a single point.
TInputFrame ChooseInputFrame(const TKelpTriangulationPolygons& Input, TOrdinarySizes Sizes = OrdinarySizes);

TKelpTriangulationPolygons ToFrame(const TInputFrame& Frame, const TKelpTriangulationPolygons& Input);
void FromFrame(const TInputFrame& Frame, TKelpTriangulationTriangles& Triangles);

// Triangulate(output, contours) run on the contours in their frame, the
// triangles mapped back; the input is not copied when the frame is the
// identity.
template <class TTriangulate>
bool TriangulateInFrame(TKelpTriangulationTriangles& Output, const TKelpTriangulationPolygons& Input,
                        TTriangulate&& Triangulate, TOrdinarySizes Sizes = OrdinarySizes) {
  const TInputFrame frame = ChooseInputFrame(Input, Sizes);
  if (frame.IsIdentity()) return Triangulate(Output, Input);
  const bool result = Triangulate(Output, ToFrame(frame, Input));
  if (result) FromFrame(frame, Output);
  return result;
}

}  // namespace kelp
