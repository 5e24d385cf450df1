/*
 * Turns a FreeType outline into closed integer contours on the grid. FlattenOutline hands a
 * TWalker to FT_Outline_Decompose, which calls back for each move, line and arc in contour order.
 * Arcs are cut into chords in font units, and points are scaled and rounded only as they are
 * stored. Contours are trimmed once the whole outline has been read.
 */
#include "mesh/GlyphOutline.hpp"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace kelp {
namespace {

// More chords than this per arc buy nothing at any size a font is drawn.
constexpr int MaxStepsPerArc = 1024;

struct TPoint {
  double x;
  double y;
};

TPoint ToPoint(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

double Length(double x, double y) { return std::hypot(x, y); }

struct TWalker {
  const TFlattening& flattening;
  double gridPerUnit;
  ClipperLib::Paths contours;
  TPoint pen{0, 0};

  // The pen keeps the unrounded point, even when its grid point repeats the last one and is not
  // stored, so rounding never shifts the start of the next arc. At 32 steps per unit, 10.3 is
  // stored as 330.
  void Add(TPoint p) {
    const ClipperLib::IntPoint q(static_cast<ClipperLib::cInt>(std::llround(p.x * gridPerUnit)),
                                 static_cast<ClipperLib::cInt>(std::llround(p.y * gridPerUnit)));
    ClipperLib::Path& contour = contours.back();
    if (contour.empty() || !(contour.back() == q)) contour.push_back(q);
    pen = p;
  }

  // Chord count for an arc whose second differences are at most `bend`:
  // a chord of parameter length h strays at most bend * h^2 / 8 from it.
  int Steps(double secondDerivativeBound) const {
    if (flattening.steps > 0) return flattening.steps;
    // With a tolerance of 1, a quadratic through (0,0), (50,100), (100,0) has bound 400: sqrt(400
    // / 8) is 7.07, so 8 chords. A straight arc gives 0, raised to 1.
    const double n = std::ceil(std::sqrt(secondDerivativeBound / (8 * flattening.toleranceFontUnits)));
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(MaxStepsPerArc)));
  }

  // The points are taken by value because Add moves the pen that callers pass as p0.
  void Quadratic(TPoint p0, TPoint p1, TPoint p2) {
    const int n = Steps(2 * Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y));
    for (int k = 1; k < n; ++k) {
      const double t = static_cast<double>(k) / n, s = 1 - t;
      Add({s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    Add(p2);
  }

  void Cubic(TPoint p0, TPoint p1, TPoint p2, TPoint p3) {
    // A cubic's second derivative runs linearly between its values at the two ends, so the larger
    // one bounds it throughout.
    const double bend = 6 * std::max(Length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                     Length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    const int n = Steps(bend);
    for (int k = 1; k < n; ++k) {
      const double t = static_cast<double>(k) / n, s = 1 - t;
      const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
      Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    // The end point is added as given, not evaluated, so the next segment starts exactly there.
    Add(p3);
  }
};

TWalker& Walker(void* user) { return *static_cast<TWalker*>(user); }

int MoveTo(const FT_Vector* to, void* user) {
  // The new contour must exist before Add, which writes to the last one.
  Walker(user).contours.emplace_back();
  Walker(user).Add(ToPoint(to));
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  Walker(user).Add(ToPoint(to));
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  TWalker& walker = Walker(user);
  walker.Quadratic(walker.pen, ToPoint(control), ToPoint(to));
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  TWalker& walker = Walker(user);
  walker.Cubic(walker.pen, ToPoint(control1), ToPoint(control2), ToPoint(to));
  return 0;
}

void DropClosingRepeats(ClipperLib::Paths& contours) {
  for (ClipperLib::Path& contour : contours)
    while (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
  // Runs after the trimming: A, B, A counts as three points until its closing repeat is gone.
  std::erase_if(contours, [](const ClipperLib::Path& contour) { return contour.size() < 3; });
}

}  // namespace

std::optional<TGlyphContours> FlattenOutline(const FT_Outline& outline, const TFlattening& flattening,
                                             const TGrid& grid) {
  static const FT_Outline_Funcs callbacks = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  TWalker walker{flattening, grid.PerFontUnit(), {}};
  TGlyphContours glyph;
  glyph.evenOdd = (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &callbacks, &walker) != 0) return std::nullopt;
  glyph.contours = std::move(walker.contours);
  DropClosingRepeats(glyph.contours);
  return glyph;
}

}  // namespace kelp
