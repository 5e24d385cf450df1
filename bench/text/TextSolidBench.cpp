// Text to closed solids in FreeSans as a whole: a 1,000-character text and
// every glyph of the font, in memory and written as .glb, with each stage's
// share of the time. The peer, in the same run, is the GLU tessellator on the
// same flattened outlines: the ratio of the two rows of a group is the figure
// we track (the whole font to .glb within 3x GLU).
#include "checking/GluTessellator.hpp"
#include "io/ModelFile.hpp"
#include "mesh/GlyphOutline.hpp"
#include "mesh/Region.hpp"
#include "mesh/TextSolid.hpp"
#include "text/Layout.hpp"
#include "text/Utf8.hpp"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelp {
namespace {

using TClock = std::chrono::steady_clock;

constexpr double SizeMm = 10;
constexpr double DepthMm = 2;
constexpr std::size_t TextLength = 1000;
constexpr long GlyphsPerRow = 100;
// Faces keep the region's area up to the rounding of added points; the text's
// union loses only where neighbouring glyphs overlap, which FreeSans' spacing
// keeps to nothing.
constexpr double VolumeTolerance = 1e-6;
// GLU's vertices where contours cross are rounded doubles.
constexpr double GluAreaTolerance = 1e-6;
// The bevelled group: 0.05 em, three round segments.
constexpr double BevelMm = 0.05 * SizeMm;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "text_solid_bench: %s\n", message.c_str());
  std::exit(1);
}

double Seconds(TClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

const TFontFace& FreeSans() {
  static const TFontFace font(KELP_FREESANS_TTF);
  return font;
}

// Read as kelp_text reads a text file, so the comparison script's runs see
// the same characters: the last line's line feed is not part of the text.
const std::u32string& Text1000() {
  static const std::u32string text = [] {
    std::ifstream file(KELP_TEXT1000_TXT, std::ios::binary);
    if (!file.is_open()) Fail("cannot read " KELP_TEXT1000_TXT);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    const std::optional<std::u32string> decoded = DecodeUtf8(bytes);
    if (!decoded || decoded->size() != TextLength) Fail(KELP_TEXT1000_TXT " must hold 1000 UTF-8 characters");
    return *decoded;
  }();
  return text;
}

// Every glyph index once, in rows. Objects are named after their character,
// so a glyph gets one that maps to it where the font has one.
TTextLayout AllGlyphsLayout(const TFontFace& font) {
  FT_Face face = font.Face();
  std::vector<char32_t> characters(static_cast<std::size_t>(face->num_glyphs), U'\uFFFD');
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
    if (glyph < characters.size() && characters[glyph] == U'\uFFFD') characters[glyph] = static_cast<char32_t>(c);
  TTextLayout layout;
  long x = 0;
  long y = 0;
  for (unsigned g = 0; g < characters.size(); ++g) {
    if (g > 0 && g % GlyphsPerRow == 0) {
      x = 0;
      y -= font.LineHeight();
    }
    layout.glyphs.push_back({g, std::u32string(1, characters[g]), x, y});
    x += font.Advance(g);
  }
  return layout;
}

// A glyph as BuildTextSolids flattens it (the same grid, the default
// tolerance of size / 1000), with the area its own fill rule covers.
struct TGlyphData {
  TKelpTriangulationPolygons contours;  // grid units, for GLU
  double regionArea = 0;                // grid units squared
  double oddArea = 0;                   // what GLU's odd winding rule covers
};

const std::vector<TGlyphData>& Glyphs() {
  static const std::vector<TGlyphData> glyphs = [] {
    const TFontFace& font = FreeSans();
    const TGrid grid = GridForEm(font.UnitsPerEm());
    TFlattening flattening;
    flattening.toleranceFontUnits = font.UnitsPerEm() / 1000.0;
    std::vector<TGlyphData> result(static_cast<std::size_t>(font.Face()->num_glyphs));
    for (unsigned g = 0; g < result.size(); ++g) {
      const std::optional<TGlyphContours> glyph = FlattenOutline(font.LoadOutline(g), flattening, grid);
      if (!glyph) Fail("FreeSans glyph " + std::to_string(g) + " has a malformed outline");
      for (const ClipperLib::Path& contour : glyph->contours) {
        TKelpTriangulationPolygon& polygon = result[g].contours.emplace_back();
        for (const ClipperLib::IntPoint& p : contour)
          polygon.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
      }
      const TRegion region =
          BuildRegion(glyph->contours, glyph->evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
      result[g].regionArea = static_cast<double>(RegionArea(region));
      result[g].oddArea = static_cast<double>(RegionArea(BuildRegion(glyph->contours, ClipperLib::pftEvenOdd)));
    }
    return result;
  }();
  return glyphs;
}

double MmPerGridUnit() {
  const TFontFace& font = FreeSans();
  return SizeMm / font.UnitsPerEm() / GridForEm(font.UnitsPerEm()).PerFontUnit();
}

struct TWorkload {
  std::string name;
  const std::u32string* text = nullptr;  // laid out inside the timing when set
  TTextLayout layout;
  bool perGlyph = false;
  std::size_t drawable = 0;  // placed glyphs with an outline
};

TWorkload MakeWorkload(std::string name, const std::u32string* text, TTextLayout layout, bool perGlyph) {
  TWorkload work{std::move(name), text, std::move(layout), perGlyph, 0};
  for (const TPlacedGlyph& placed : work.layout.glyphs)
    if (Glyphs()[placed.glyphIndex].regionArea > 0) ++work.drawable;
  return work;
}

const TWorkload& Text1000Workload() {
  static const TWorkload work = MakeWorkload("BM_Text1000", &Text1000(), LayOutText(FreeSans(), Text1000()), false);
  return work;
}

const TWorkload& AllGlyphsWorkload() {
  static const TWorkload work = MakeWorkload("BM_FreeSansAllGlyphs", nullptr, AllGlyphsLayout(FreeSans()), true);
  return work;
}

// Removed with everything in it when the program ends.
class TTemporaryDirectory {
 public:
  TTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "text_solid_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("cannot create a temporary directory");
    path_ = pattern;
  }
  ~TTemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTemporaryDirectory(const TTemporaryDirectory&) = delete;
  TTemporaryDirectory& operator=(const TTemporaryDirectory&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

const TTemporaryDirectory& TemporaryDirectory() {
  static const TTemporaryDirectory directory;
  return directory;
}

// Closed: every directed edge once, its twin once. Returns the volume (mm^3).
double ClosedVolumeOrDie(const TMeshObject& object, const std::string& what) {
  if (object.triangles.empty()) Fail(what + ": an object without triangles");
  std::unordered_set<std::uint64_t> edges;
  auto key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; };
  double volume = 0;
  for (const TMeshTriangle& t : object.triangles) {
    for (int k = 0; k < 3; ++k)
      if (!edges.insert(key(t[k], t[(k + 1) % 3])).second) Fail(what + ": an edge is used twice the same way");
    const TMeshVertex& a = object.vertices.at(t[0]);
    const TMeshVertex& b = object.vertices.at(t[1]);
    const TMeshVertex& c = object.vertices.at(t[2]);
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  for (const std::uint64_t edge : edges)
    if (!edges.count((edge << 32) | (edge >> 32))) Fail(what + ": an edge has no twin, the solid is open");
  return volume;
}

// A bevel only takes volume away.
void ExpectVolumeOrDie(double volume, double regionArea, bool bevelled, const std::string& what) {
  const double expected = regionArea * MmPerGridUnit() * MmPerGridUnit() * DepthMm;
  const bool right = bevelled ? volume > 0 && volume <= expected * (1 + VolumeTolerance)
                              : std::abs(volume - expected) <= VolumeTolerance * expected;
  if (!right) Fail(what + ": volume " + std::to_string(volume) + " mm^3, its region gives " + std::to_string(expected));
}

// Per glyph, every glyph with an outline is its own closed solid of its
// region's volume; a united text is one closed solid of them all.
void VerifyModelOrDie(const TModel& model, const TWorkload& work, bool bevelled, const std::string& name) {
  if (!work.perGlyph) {
    if (model.objects.size() != 1) Fail(name + ": the text is not one object");
    double area = 0;
    for (const TPlacedGlyph& placed : work.layout.glyphs) area += Glyphs()[placed.glyphIndex].regionArea;
    ExpectVolumeOrDie(ClosedVolumeOrDie(model.objects[0], name), area, bevelled, name);
    return;
  }
  if (model.objects.size() != work.drawable)
    Fail(name + ": " + std::to_string(model.objects.size()) + " objects for " + std::to_string(work.drawable) +
         " glyphs with an outline");
  std::size_t next = 0;
  for (const TPlacedGlyph& placed : work.layout.glyphs) {
    const double area = Glyphs()[placed.glyphIndex].regionArea;
    if (area <= 0) continue;
    const std::string what = name + ", glyph " + std::to_string(placed.glyphIndex);
    ExpectVolumeOrDie(ClosedVolumeOrDie(model.objects[next++], what), area, bevelled, what);
  }
}

std::size_t TriangleCount(const TModel& model) {
  std::size_t triangles = 0;
  for (const TMeshObject& object : model.objects) triangles += object.triangles.size();
  return triangles;
}

void ExpectFileOrDie(const TModel& model, const std::string& path, const std::string& name) {
  const TModel read = ReadModelFile(path);
  if (read.objects.size() != model.objects.size() || TriangleCount(read) != TriangleCount(model))
    Fail(name + ": the .glb reads back as " + std::to_string(read.objects.size()) + " objects, " +
         std::to_string(TriangleCount(read)) + " triangles instead of " + std::to_string(model.objects.size()) +
         ", " + std::to_string(TriangleCount(model)));
}

// Google Benchmark calls a benchmark again for each trial iteration count.
bool FirstCall(const std::string& name) {
  static std::set<std::string> seen;
  return seen.insert(name).second;
}

void BM_TextSolids(benchmark::State& state, const TWorkload& work, TTriangulator triangulator, bool toGlb,
                   double bevelMm, const std::string& name) {
  const TFontFace& font = FreeSans();
  TTextSolidOptions options;
  options.sizeMm = SizeMm;
  options.depthMm = DepthMm;
  options.triangulator = triangulator;
  options.perGlyph = work.perGlyph;
  options.bevelMm = bevelMm;
  const std::string path = TemporaryDirectory().File(work.name + ".glb");
  auto build = [&](TTextSolidReport* report) {
    return BuildTextSolids(font, work.text ? LayOutText(font, *work.text) : work.layout, options, report);
  };
  // Writing the whole font's .glb takes minutes at present (Assimp's glb
  // export slows down sharply past about 2,000 objects), so that file is read
  // back after the timing; its model is checked before, and the writer is
  // checked before on the text.
  const bool fileCheckedFirst = !work.perGlyph;
  if (FirstCall(name)) {
    const TModel model = build(nullptr);
    VerifyModelOrDie(model, work, bevelMm > 0, name);
    if (toGlb && fileCheckedFirst) {
      WriteModelFile(model, path, TModelFormat::Glb);
      ExpectFileOrDie(model, path, name);
    }
  }

  TTextSolidReport report;
  double totalSeconds = 0;
  double writeSeconds = 0;
  for (auto _ : state) {
    const TClock::time_point start = TClock::now();
    {
      const TModel model = build(&report);
      if (toGlb) {
        const TClock::time_point written = TClock::now();
        WriteModelFile(model, path, TModelFormat::Glb);
        writeSeconds += Seconds(TClock::now() - written);
      }
      benchmark::DoNotOptimize(model.objects.data());
    }
    totalSeconds += Seconds(TClock::now() - start);
  }
  if (toGlb && !fileCheckedFirst) ExpectFileOrDie(build(nullptr), path, name);

  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(work.drawable), benchmark::Counter::kIsIterationInvariantRate);
  if (totalSeconds <= 0) return;
  state.counters["outline"] = report.outlineSeconds / totalSeconds;
  state.counters["region"] = report.regionSeconds / totalSeconds;
  state.counters["face"] = report.faceSeconds / totalSeconds;
  state.counters["solid"] = report.solidSeconds / totalSeconds;
  state.counters["write"] = writeSeconds / totalSeconds;
  state.counters["fallbacks"] =
      benchmark::Counter(static_cast<double>(report.fallbackPieces), benchmark::Counter::kAvgIterations);
}

// The peer fills by the odd rule only. FreeSans' outlines are non-zero, but
// only one glyph (3381) has overlapping contours where the two rules differ,
// by 1e-5 of its area: the work is the same, so GLU is held to the odd area.
void VerifyGluOrDie(checking::TGluTessellator& glu, const TWorkload& work, const std::string& name) {
  TKelpTriangulationTriangles out;
  for (const TPlacedGlyph& placed : work.layout.glyphs) {
    const TGlyphData& glyph = Glyphs()[placed.glyphIndex];
    if (glyph.regionArea <= 0) continue;
    if (!glu.Triangulate(out, glyph.contours))
      Fail(name + ": no triangles for glyph " + std::to_string(placed.glyphIndex));
    double area = 0;
    for (const TKelpTriangulationTriangle& t : out)
      area += ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
    if (!(std::abs(area - glyph.oddArea) <= GluAreaTolerance * glyph.oddArea))
      Fail(name + ": glyph " + std::to_string(placed.glyphIndex) + " covers " + std::to_string(area) +
           " instead of " + std::to_string(glyph.oddArea));
  }
}

void BM_GluTriangulation(benchmark::State& state, const TWorkload& work, const std::string& name) {
  checking::TGluTessellator glu;
  if (FirstCall(name)) VerifyGluOrDie(glu, work, name);
  std::vector<const TKelpTriangulationPolygons*> inputs;
  for (const TPlacedGlyph& placed : work.layout.glyphs)
    if (Glyphs()[placed.glyphIndex].regionArea > 0) inputs.push_back(&Glyphs()[placed.glyphIndex].contours);
  TKelpTriangulationTriangles out;
  for (auto _ : state) {
    for (const TKelpTriangulationPolygons* input : inputs) {
      glu.Triangulate(out, *input);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(work.drawable), benchmark::Counter::kIsIterationInvariantRate);
}

void RegisterGroup(const TWorkload& work, double minSeconds) {
  const std::string glu = work.name + "/GluTriangulation";
  benchmark::RegisterBenchmark(glu.c_str(), [&work, glu](benchmark::State& state) {
    BM_GluTriangulation(state, work, glu);
  })->Unit(benchmark::kMillisecond)->MinTime(minSeconds);
  for (const TTriangulator triangulator :
       {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip, TTriangulator::Sweep}) {
    const std::string name = work.name + "/TextSolids/" + std::string(TriangulatorName(triangulator));
    benchmark::RegisterBenchmark(name.c_str(), [&work, triangulator, name](benchmark::State& state) {
      BM_TextSolids(state, work, triangulator, false, 0, name);
    })->Unit(benchmark::kMillisecond)->MinTime(minSeconds);
  }
  for (const TTriangulator triangulator : {TTriangulator::Trapezoidal, TTriangulator::DelaunayClip}) {
    std::string bevelled = work.name;
    bevelled += "/BevelledSolids/";
    bevelled += TriangulatorName(triangulator);
    benchmark::RegisterBenchmark(bevelled.c_str(), [&work, triangulator, bevelled](benchmark::State& state) {
      BM_TextSolids(state, work, triangulator, false, BevelMm, bevelled);
    })->Unit(benchmark::kMillisecond)->MinTime(minSeconds);
  }
  const std::string glb = work.name + "/TextSolidsToGlb/" + std::string(TriangulatorName(DefaultTriangulator));
  benchmark::RegisterBenchmark(glb.c_str(), [&work, glb](benchmark::State& state) {
    BM_TextSolids(state, work, DefaultTriangulator, true, 0, glb);
  })->Unit(benchmark::kMillisecond)->MinTime(minSeconds);
}

}  // namespace
}  // namespace kelp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kelp::RegisterGroup(kelp::Text1000Workload(), 0.5);
  kelp::RegisterGroup(kelp::AllGlyphsWorkload(), 2.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
