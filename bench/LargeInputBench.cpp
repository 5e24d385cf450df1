// Every triangulator and mode beside the GLU peer on inputs far larger than
// a glyph of the character set: one glyph flattened finely, a spiral band, a
// square with many holes, a random coastline, and every glyph of FreeSans.
// Each benchmark is named Large/<input>/<size>/<triangulator> (the table
// script reads that) and reports the time per input point.
#include "bench/CharacterSetBench.hpp"
#include "bench/LargeInputs.hpp"
#include "checking/GluTessellator.hpp"
#include "checking/TriangulationChecker.hpp"
#include "checking/Triangulators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelp::bench {
namespace {

using kelp::checking::TGlyphContours;
using TPieces = std::vector<TGlyphContours>;  // triangulated one after another in each iteration

constexpr double Tolerance = 1e-6;  // of the region's area

struct TInputSpec {
  std::string family;  // a row group of the tables
  std::string size;    // its size within the family
  TPieces (*build)(std::size_t);
  std::size_t parameter;

  std::string Name() const { return family + "/" + size; }
};

struct TContender {
  std::string name;
  std::function<TTriangulator()> make;  // a fresh one per benchmark run (GLU keeps a tessellator)
};

TPieces Single(TKelpTriangulationPolygons contours) { return {TGlyphContours{0, std::move(contours)}}; }

TPieces Spiral(std::size_t points) { return Single(SpiralBand(points)); }
TPieces Holes(std::size_t holes) { return Single(SquareWithHoles(holes)); }
TPieces Coast(std::size_t points) { return Single(RadialCoastline(points)); }

// '@' of FreeSans: two contours of many arcs, the most curved character of the set.
TPieces AtSign(std::size_t steps) {
  for (auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath(), static_cast<int>(steps)))
    if (glyph.code == '@') return {std::move(glyph)};
  std::fprintf(stderr, "FreeSans has no '@' in the character set\n");
  std::exit(1);
}

// Glyphs without an outline are left out: there is nothing to triangulate.
TPieces WholeFont(std::size_t steps) {
  TPieces glyphs;
  kelp::checking::ForEachGlyphOutline(kelp::checking::FreeSansPath(), static_cast<int>(steps),
                                      [&](const TGlyphContours& glyph, long) {
                                        if (!glyph.contours.empty()) glyphs.push_back(glyph);
                                      });
  return glyphs;
}

const std::vector<TInputSpec>& Inputs() {
  static const std::vector<TInputSpec> inputs = {
      {"glyph-at-sign", "200-steps", AtSign, 200},
      {"spiral", "1k", Spiral, 1'000},
      {"spiral", "10k", Spiral, 10'000},
      {"spiral", "100k", Spiral, 100'000},
      {"holes", "10", Holes, 10},
      {"holes", "100", Holes, 100},
      {"holes", "1000", Holes, 1'000},
      {"coast", "10k", Coast, 10'000},
      {"coast", "100k", Coast, 100'000},
      {"font", "5-steps", WholeFont, 5},
      {"font", "20-steps", WholeFont, 20},
  };
  return inputs;
}

// Built on first use and kept for the run: the whole font takes a while.
const TPieces& PiecesOf(const TInputSpec& input) {
  static std::map<std::string, TPieces> built;
  auto found = built.find(input.Name());
  if (found == built.end()) found = built.emplace(input.Name(), input.build(input.parameter)).first;
  return found->second;
}

std::vector<TContender> Contenders() {
  std::vector<TContender> contenders{{"glu", [] {
                                        auto glu = std::make_shared<kelp::checking::TGluTessellator>();
                                        return TTriangulator([glu](auto& out, const auto& in) {
                                          return glu->Triangulate(out, in);
                                        });
                                      }}};
  for (const auto& entry : kelp::checking::Triangulators())
    for (std::int32_t mode = 0; mode < entry.modes; ++mode) {
      const std::string name = entry.modes > 1 ? std::string(entry.name) + "-" + std::to_string(mode)
                                               : std::string(entry.name);
      const auto triangulate = entry.triangulate;
      contenders.push_back({name, [triangulate, mode] {
                              return TTriangulator([triangulate, mode](auto& out, const auto& in) {
                                return triangulate(out, 0, mode, in);
                              });
                            }});
    }
  return contenders;
}

// Runs of more than about 30 s per call on the development machine, judged
// from their growth between the 1k and 10k sizes (the sweep's slabs grow
// with the square of the points on these inputs); they run only when
// KELP_BENCH_SLOW is set.
bool TooSlowByDefault(const std::string& input, const std::string& contender) {
  static const std::pair<const char*, const char*> slow[] = {
      {"spiral/100k", "sweep-0"}, {"spiral/100k", "sweep-1"}, {"spiral/100k", "sweep-2"},
      {"spiral/100k", "sweep-3"}, {"spiral/100k", "sweep-4"}, {"coast/100k", "sweep-3"},
      {"coast/100k", "sweep-4"},
  };
  return std::any_of(std::begin(slow), std::end(slow),
                     [&](const auto& run) { return input == run.first && contender == run.second; });
}

bool SlowRunsWanted() { return std::getenv("KELP_BENCH_SLOW") != nullptr; }

// The region checker's Clipper union slows down sharply with many long thin
// triangles (some 300 s for 100,000 of GLU's on the coastline), so beyond
// these sizes the areas are compared instead.
constexpr std::size_t FullCheckPoints = 20'000;
constexpr std::size_t FullCheckTriangles = 200'000;

// The even-odd area of contours that neither cross nor touch, holes turned
// against their outer contour: true of the generated inputs, which alone
// are this large.
double ShoelaceArea(const TKelpTriangulationPolygons& contours) {
  double twice = 0;
  for (const auto& contour : contours)
    for (std::size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++)
      twice += contour[j].x * contour[i].y - contour[i].x * contour[j].y;
  return std::fabs(twice) / 2;
}

// The weaker check: finite triangles whose areas add up to the region's.
std::string AreaFault(const TKelpTriangulationPolygons& in, const TKelpTriangulationTriangles& out) {
  double sum = 0;
  for (const auto& t : out) {
    for (const auto& p : t)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a triangle is not finite";
    sum += std::fabs(kelp::checking::TriangleArea(t));
  }
  const double region = ShoelaceArea(in);
  if (std::fabs(sum - region) > Tolerance * region)
    return "triangle area " + std::to_string(sum) + " for a region of " + std::to_string(region);
  return {};
}

std::string PieceLabel(const TPieces& pieces, const TGlyphContours& piece) {
  return pieces.size() > 1 ? "glyph " + std::to_string(piece.code) : "the input";
}

// Empty when every piece comes out right: a true return (or false for an
// empty region) and triangles covering the even-odd region exactly.
std::string Fault(const TPieces& pieces, const TTriangulator& triangulate) {
  TKelpTriangulationTriangles out;
  for (const auto& piece : pieces) {
    out.clear();
    const bool ok = triangulate(out, piece.contours);
    if (!ok) out.clear();  // a false return may leave anything behind
    if (ClockwiseBeyondRounding(piece.contours, out) > 0)
      return "clockwise triangles on " + PieceLabel(pieces, piece);
    if (PointCount(piece.contours) > FullCheckPoints || out.size() > FullCheckTriangles) {
      if (!ok) return "returned false on " + PieceLabel(pieces, piece);
      if (const std::string fault = AreaFault(piece.contours, out); !fault.empty())
        return "wrong on " + PieceLabel(pieces, piece) + ": " + fault;
      continue;
    }
    const auto check = kelp::checking::CheckTriangulation(piece.contours, ClipperLib::pftEvenOdd, out);
    if (!ok && check.regionArea > 0) return "returned false on " + PieceLabel(pieces, piece);
    if (check.WorstRelativeError() > Tolerance || check.nonFiniteTriangles > 0)
      return "wrong on " + PieceLabel(pieces, piece) + ": " + check.Describe();
  }
  return {};
}

// Google Benchmark calls a benchmark several times while it settles the
// iteration count; the answer is checked on the first call only.
const std::string& FaultOnce(const std::string& benchmark, const TPieces& pieces, const TTriangulator& triangulate) {
  static std::map<std::string, std::string> faults;
  auto found = faults.find(benchmark);
  if (found == faults.end()) {
    found = faults.emplace(benchmark, Fault(pieces, triangulate)).first;
    if (!found->second.empty()) std::fprintf(stderr, "%s: %s\n", benchmark.c_str(), found->second.c_str());
  }
  return found->second;
}

std::size_t TotalPoints(const TPieces& pieces) {
  std::size_t points = 0;
  for (const auto& piece : pieces) points += PointCount(piece.contours);
  return points;
}

void TimePieces(benchmark::State& state, const TPieces& pieces, const TTriangulator& triangulate) {
  TKelpTriangulationTriangles out;
  std::size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& piece : pieces) {
      triangulate(out, piece.contours);
      triangles += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  const auto points = static_cast<double>(TotalPoints(pieces));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points));
  state.counters["points"] = points;
  state.counters["triangles"] = static_cast<double>(triangles);
  // The inverse of points per second: seconds of CPU time per point.
  state.counters["time_per_point"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunLarge(benchmark::State& state, const TInputSpec& input, const TContender& contender) {
  const std::string name = input.Name() + "/" + contender.name;
  if (TooSlowByDefault(input.Name(), contender.name) && !SlowRunsWanted()) {
    state.SkipWithError("over 30 s per call; set KELP_BENCH_SLOW=1 to run it");
    return;
  }
  const TPieces& pieces = PiecesOf(input);
  const TTriangulator triangulate = contender.make();
  // The peer is the yardstick, not under test: its faults are reported
  // (on standard error) but its time is still taken.
  if (const std::string& fault = FaultOnce(name, pieces, triangulate); !fault.empty() && contender.name != "glu") {
    state.SkipWithError(fault.c_str());
    return;
  }
  TimePieces(state, pieces, triangulate);
}

bool RegisterLargeInputBenchmarks() {
  const std::vector<TContender> contenders = Contenders();
  for (const TInputSpec& input : Inputs())
    for (const TContender& contender : contenders)
      benchmark::RegisterBenchmark(("Large/" + input.Name() + "/" + contender.name).c_str(),
                                   [&input, contender](benchmark::State& state) { RunLarge(state, input, contender); })
          ->Unit(benchmark::kMillisecond);
  return true;
}

[[maybe_unused]] const bool registered = RegisterLargeInputBenchmarks();

}  // namespace
}  // namespace kelp::bench
