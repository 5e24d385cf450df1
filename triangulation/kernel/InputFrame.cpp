#include "triangulation/kernel/InputFrame.hpp"

#include "triangulation/kernel/Geometry.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace kelp {

namespace {

struct TBox {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  bool IsEmpty() const { return !(minX <= maxX); }
};

TBox BoxOfFinitePoints(const TKelpTriangulationPolygons& input) {
  TBox box;
  for (const TKelpTriangulationPolygon& contour : input)
    for (const TKelpTriangulationPoint& p : contour) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      box.minX = std::min(box.minX, p.x);
      box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y);
      box.maxY = std::max(box.maxY, p.y);
    }
  return box;
}

// The scale that brings size into the ordinary range, or 0 inside it.
int ScaleExponent(double size, TOrdinarySizes sizes) {
  int sizeExponent = 0;
  std::frexp(size, &sizeExponent);  // size in [2^(e-1), 2^e)
  const int octave = sizeExponent - 1;
  if (octave < sizes.LowExponent) return sizes.LowExponent - octave;
  if (octave >= sizes.HighExponent) return sizes.HighExponent - 1 - octave;
  return 0;
}

// The origin for one axis: 0 near the origin, else the centre rounded to a
// multiple of the largest power of two not above the box size. Every point
// then lies at least FarFromOriginRatio - 1/2 box sizes from 0, so its spacing
// divides the origin or the origin's step divides it, and its difference from
// the origin is exact.
double AxisOrigin(double low, double high, double size) {
  const double centre = low / 2 + high / 2;  // halves first: no overflow
  if (!(std::fabs(centre) > FarFromOriginRatio * size)) return 0.0;
  int sizeExponent = 0;
  std::frexp(size, &sizeExponent);
  const double step = std::ldexp(1.0, sizeExponent - 1);
  return std::nearbyint(centre / step) * step;
}

}  // namespace

TInputFrame ChooseInputFrame(const TKelpTriangulationPolygons& Input, TOrdinarySizes Sizes) {
  const TBox box = BoxOfFinitePoints(Input);
  if (box.IsEmpty()) return {};
  const double size = std::max(box.maxX - box.minX, box.maxY - box.minY);
  if (!(size > 0.0) || !std::isfinite(size)) return {};
  TInputFrame frame;
  frame.OriginX = AxisOrigin(box.minX, box.maxX, size);
  frame.OriginY = AxisOrigin(box.minY, box.maxY, size);
  frame.Exponent = ScaleExponent(size, Sizes);
  return frame;
}

TKelpTriangulationPolygons ToFrame(const TInputFrame& Frame, const TKelpTriangulationPolygons& Input) {
  TKelpTriangulationPolygons framed(Input.size());
  for (std::size_t c = 0; c < Input.size(); ++c) {
    framed[c].reserve(Input[c].size());
    for (const TKelpTriangulationPoint& p : Input[c]) framed[c].push_back(Frame.ToFrame(p));
  }
  return framed;
}

// Rounding at the input's magnitude can turn a sliver clockwise: it is turned
// back, so every triangle of non-zero area stays counter-clockwise. The
// differences, exact in long double, see the turn that the coordinates'
// magnitude hides from a double formula.
void FromFrame(const TInputFrame& Frame, TKelpTriangulationTriangles& Triangles) {
  for (TKelpTriangulationTriangle& triangle : Triangles) {
    for (TKelpTriangulationPoint& p : triangle) p = Frame.FromFrame(p);
    if (TwiceArea<long double>(triangle[0], triangle[1], triangle[2]) < 0) std::swap(triangle[0], triangle[2]);
  }
}

}  // namespace kelp
