// Glyph solids of the whole character set as the font build makes them
// (5 steps; mode 1 Delaunay-clip as the program uses, modes 2 and 3 the sweep
// and trapezoidal triangulators), next to the GLU tessellator and the bare
// Delaunay-clip triangulation of the same flattened contours.
#include "bench/CharacterSetBench.hpp"
#include "checking/GluTessellator.hpp"
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "glyph/zv_3d_Font.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// A loaded outline copied out of the face, so every glyph stays readable
// while the timing loop builds them one after another.
class TOutlineCopy {
 public:
  // Copies the three arrays a FreeType outline points to, and takes the counts and flags over with
  // the struct itself.
  explicit TOutlineCopy(const FT_Outline& source)
      : points_(source.points, source.points + source.n_points),
        tags_(source.tags, source.tags + source.n_points),
        ends_(source.contours, source.contours + source.n_contours),
        outline_(source) {
    // The struct copy still points into the source outline's arrays, so all three pointers are
    // turned to the vectors held here. Without that, loading the next glyph would change or free
    // what Outline() shows.
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = ends_.data();
  }
  // A memberwise copy would keep pointers into the other object's vectors, so copying is ruled
  // out.
  TOutlineCopy(const TOutlineCopy&) = delete;
  TOutlineCopy& operator=(const TOutlineCopy&) = delete;

  const FT_Outline& Outline() const { return outline_; }

 private:
  std::vector<FT_Vector> points_;
  // The element types come from FT_Outline itself, so the vectors fit whichever signedness the
  // FreeType headers declare.
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> tags_;
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> ends_;
  FT_Outline outline_;
};

// Loaded on the first call and kept for the whole run. The copies outlive the local font, and they
// are held by pointer because TOutlineCopy can be neither copied nor moved when the vector grows.
const std::vector<std::unique_ptr<TOutlineCopy>>& CharacterSetOutlines() {
  static const auto outlines = [] {
    kelp::checking::TFreeTypeOutlines font(kelp::checking::FreeSansPath());
    std::vector<std::unique_ptr<TOutlineCopy>> copies;
    for (const std::uint32_t code : kelp::checking::CharacterSetCodes())
      copies.push_back(std::make_unique<TOutlineCopy>(font.Load(code)));
    return copies;
  }();
  return outlines;
}

// Builds each glyph once in the given mode and ends the program at the first wrong one, so no
// timing is reported for bad geometry.
void VerifySolidsOrDie(std::uint8_t mode) {
  for (const auto& outline : CharacterSetOutlines()) {
    const T3D_Glyph glyph(outline->Outline(), 5, mode);
    TKelpTriangulationTriangles front;
    for (const TDreieck& t : glyph.Front_triangles)
      front.push_back({{{t.P1.x, t.P1.y}, {t.P2.x, t.P2.y}, {t.P3.x, t.P3.y}}});
    // The front is measured against the glyph's own polygon set under the even-odd rule, so both
    // sides use the same flattened contours.
    const auto check = kelp::checking::CheckTriangulation(glyph.Build_polygon_set(), ClipperLib::pftEvenOdd, front);
    std::size_t wallPoints = 0;
    for (const TGlyph_polygon& polygon : glyph.Polygons) wallPoints += polygon.Points.size();
    // The solid needs the front triangles twice, for front and back, and two wall triangles per
    // contour point. A square with 2 front triangles and 4 points must give 2 * 2 + 2 * 4 = 12.
    if (check.WorstRelativeError() > 1e-6 || check.clockwiseTriangles > 0 ||
        glyph.Solid_triangles.size() != 2 * front.size() + 2 * wallPoints) {
      std::fprintf(stderr, "glyph solid is wrong: %s\n", check.Describe().c_str());
      std::exit(1);
    }
  }
}

void BM_GlyphSolids(benchmark::State& state) {
  const auto mode = static_cast<std::uint8_t>(state.range(0));
  // Runs before the loop, which also loads the outlines, so neither cost is timed.
  VerifySolidsOrDie(mode);
  std::size_t triangles = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter shows one pass over the set and does not grow with
    // the iteration count.
    triangles = 0;
    for (const auto& outline : CharacterSetOutlines()) {
      const T3D_Glyph glyph(outline->Outline(), 5, mode);
      triangles += glyph.Solid_triangles.size();
      benchmark::DoNotOptimize(glyph.Front_triangles.data());
    }
  }
  // The library multiplies this by the iterations and divides by the time: 100 glyphs over 10
  // iterations in 2 s would show 500 per second.
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(CharacterSetOutlines().size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_GluTessellator(benchmark::State& state) {
  kelp::checking::TGluTessellator glu;
  kelp::bench::TriangulateCharacterSet(
      state, "GLU", [&](auto& out, const auto& in) { return glu.Triangulate(out, in); }, 1e-9);
}

void BM_DelaunayClipOnly(benchmark::State& state) {
  kelp::bench::TriangulateCharacterSet(
      state, "delaunay-clip", [](auto& out, const auto& in) { return TriangulateDelaunayClip(out, 0, in); }, 1e-6);
}

}  // namespace

BENCHMARK(BM_GluTessellator)->Unit(benchmark::kMillisecond);
// The argument reaches the benchmark as state.range(0), giving one row per mode.
BENCHMARK(BM_GlyphSolids)->ArgName("mode")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayClipOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
