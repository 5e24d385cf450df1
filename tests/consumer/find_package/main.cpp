// A program outside the repository using the libraries: the square with a
// hole through every triangulator (by way of a shared library), and the
// solid of a square glyph. Exit status 0 when every check holds.
#include "square_with_hole.hpp"

#include <kelp/glyph/zv_3d_Font.hpp>
#include <kelp/triangulation/KelpTriangulation.hpp>

#include <cmath>
#include <cstdio>
#include <type_traits>

// A user sees the public headers, neither the repository nor the internals.
#if __has_include("triangulation/KelpTriangulation.hpp")
#error "the repository's root is on the include path"
#endif
#if __has_include(<kelp/triangulation/KelpTriangulationShared.hpp>)
#error "the triangulation's internal headers are on the include path"
#endif

namespace {

int failures = 0;

void Check(bool holds, const char* what) {
  std::printf("%s: %s\n", holds ? "ok  " : "FAIL", what);
  if (!holds) ++failures;
}

// Twice the area of a glyph triangle on the z = 0 plane.
double TwiceArea(const TDreieck& t) {
  return std::abs((t.P2.x - t.P1.x) * (t.P3.y - t.P1.y) - (t.P3.x - t.P1.x) * (t.P2.y - t.P1.y));
}

}  // namespace

int main() {
  Check(std::abs(SquareWithHoleArea('A') - 96) < 1e-9, "sweep covers the square with a hole (area 96)");
  Check(std::abs(SquareWithHoleArea('B') - 96) < 1e-9, "Delaunay-clip covers the square with a hole (area 96)");
  Check(std::abs(SquareWithHoleArea('C') - 96) < 1e-9, "trapezoidal covers the square with a hole (area 96)");

  // One contour of four on-curve points, 64 x 64 in 26.6 units. FreeType
  // releases differ in the signedness of the tag and contour-end types.
  using Tag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
  using ContourEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;
  FT_Vector points[] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  Tag tags[] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  ContourEnd contour_ends[] = {3};
  FT_Outline outline{};
  outline.n_contours = 1;
  outline.n_points = 4;
  outline.points = points;
  outline.tags = tags;
  outline.contours = contour_ends;
  const T3D_Glyph glyph(outline, 4, 3);
  double front = 0;
  for (const TDreieck& t : glyph.Front_triangles) front += TwiceArea(t) / 2;
  Check(std::abs(front - 64 * 64) < 1e-9, "the square glyph's front covers 64 x 64");
  Check(glyph.Solid_triangles.size() == 2 * glyph.Front_triangles.size() + 8,
        "the square glyph's solid has front, back and two triangles per wall");

  std::printf("%s\n", failures == 0 ? "consumer: all checks hold" : "consumer: checks failed");
  return failures == 0 ? 0 : 1;
}
