// Shaping and preview beside the solids: a 10,000-character text of Latin
// and Arabic lines in DejaVu Sans, shaped alone and shaped into solids (the
// share of shaping in the whole), and the preview picture of the solids.
#include "mesh/TextSolid.hpp"
#include "preview/Preview.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace kelp {
namespace {

constexpr std::size_t MixedLength = 10000;

const TFontFace& DejaVuSans() {
  static const TFontFace font(KELP_DEJAVU_SANS_TTF);
  return font;
}

// The line has 64 characters, so the loop stops after 157 lines at 10,048 and the resize cuts the
// last 48. The text therefore ends inside a line, after "Pack my box with".
const std::u32string& MixedText() {
  static const std::u32string text = [] {
    const std::u32string line = U"Pack my box with five dozen liquor jugs \u0635\u0646\u062F\u0648\u0642 "
                                U"\u0627\u0644\u062E\u0645\u0631 \u0627\u0644\u0643\u0628\u064A\u0631 2024\n";
    std::u32string text;
    while (text.size() < MixedLength) text += line;
    text.resize(MixedLength);
    return text;
  }();
  return text;
}

// Checked once before any timing: every character drawn, solids made.
const TTextLayout& CheckedLayout() {
  // A throw in here leaves the static unset, so a later call would shape and check again.
  static const TTextLayout layout = [] {
    TTextLayout layout = LayOutText(DejaVuSans(), MixedText());
    // Shaping may join several characters into one glyph, so the glyph count is only held to half
    // the length, 5,000, and not to equality.
    if (!layout.missing.empty() || layout.glyphs.size() < MixedLength / 2)
      throw std::runtime_error("the mixed text did not shape fully");
    return layout;
  }();
  return layout;
}

void BM_MixedText10kShaping(benchmark::State& state) {
  // Called for its check alone. It also loads the face and builds the text, which would otherwise
  // fall into the first timed iteration.
  CheckedLayout();
  for (auto _ : state) benchmark::DoNotOptimize(LayOutText(DejaVuSans(), MixedText()).glyphs.data());
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(MixedLength), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MixedText10kShapingAndSolids(benchmark::State& state) {
  if (BuildTextSolids(DejaVuSans(), CheckedLayout(), {}).objects.size() != 1)
    throw std::runtime_error("the mixed text is not one solid");
  // Sums over all iterations, so the share is weighted by time and is not an average of separate
  // ratios.
  double shapingSeconds = 0, totalSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const TTextLayout layout = LayOutText(DejaVuSans(), MixedText());
    const auto shaped = std::chrono::steady_clock::now();
    // The model is a temporary freed at the end of this statement, so its release counts in the
    // total. The layout lives to the end of the body and is freed after the last clock reading.
    benchmark::DoNotOptimize(BuildTextSolids(DejaVuSans(), layout, {}).objects.data());
    const auto built = std::chrono::steady_clock::now();
    shapingSeconds += std::chrono::duration<double>(shaped - start).count();
    totalSeconds += std::chrono::duration<double>(built - start).count();
  }
  // With 2 s of shaping in 10 s overall this shows 0.2.
  state.counters["shaping share"] = shapingSeconds / totalSeconds;
}

void BM_MixedText10kPreview(benchmark::State& state) {
  // Built once outside the loop, so only the rendering is timed.
  const TModel model = BuildTextSolids(DejaVuSans(), CheckedLayout(), {});
  const TPreviewOptions options;
  // Three values per pixel: a 640 by 480 picture would need 921,600.
  if (RenderPreview(model, options).rgb.size() != 3u * options.width * options.height)
    throw std::runtime_error("the preview has the wrong size");
  std::size_t triangles = 0;
  for (const TMeshObject& object : model.objects) triangles += object.triangles.size();
  for (auto _ : state) benchmark::DoNotOptimize(RenderPreview(model, options).rgb.data());
  state.counters["triangles"] = static_cast<double>(triangles);
}

BENCHMARK(BM_MixedText10kShaping)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MixedText10kShapingAndSolids)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MixedText10kPreview)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace kelp
