// font_check FONT...: every glyph of each font, flattened as the program does
// (10 pt, 96 dpi, 5 steps per arc), as it is and turned by 90, 180 and 270
// degrees, through every triangulator and mode; each result is checked:
// counter-clockwise triangles, no overlap, union equal to the even-odd
// region within 1e-6 of its area. Prints a table per triangulator with the
// GLU tessellator as the peer; exits 1 when any glyph fails, naming the worst.
//
// Options: --stride N checks every Nth glyph only; --turns 0 skips the turns;
// --only LETTERS runs only the triangulators named by their letters (e.g. BC).
#include "bench/GluTessellator.hpp"
#include "tests/support/GlyphOutlines.hpp"
#include "tests/support/TriangulationChecker.hpp"
#include "tools/font_check/FontCheckReport.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace kelp::font_check {
namespace {

constexpr double Tolerance = 1e-6;
constexpr std::size_t WorstKept = 5;

using TTriangulate = std::function<bool(TKelpTriangulationTriangles&, const TKelpTriangulationPolygons&)>;

struct TTriangulator {
  TTally tally;
  TTriangulate run;
};

struct TOptions {
  std::vector<std::string> fonts;
  long stride = 1;
  bool turns = true;
  std::string only = "ABC";
};

TTriangulator MakeTriangulator(std::string name, TTriangulate run, bool checked = true) {
  TTriangulator triangulator;
  triangulator.tally.name = std::move(name);
  triangulator.tally.checked = checked;
  triangulator.run = std::move(run);
  return triangulator;
}

std::vector<TTriangulator> ChosenTriangulators(const std::string& letters, kelp::bench::TGluTessellator& glu) {
  std::vector<TTriangulator> list;
  auto chosen = [&](char letter) { return letters.find(letter) != std::string::npos; };
  if (chosen('B'))
    list.push_back(MakeTriangulator(
        "B delaunay-clip", [](auto& out, const auto& in) { return TriangulateDelaunayClip(out, 0, in); }));
  for (int mode = 0; mode <= 4 && chosen('A'); ++mode)
    list.push_back(MakeTriangulator("A sweep mode " + std::to_string(mode), [mode](auto& out, const auto& in) {
      return TriangulateSweep(out, 0, mode, in);
    }));
  if (chosen('C'))
    list.push_back(
        MakeTriangulator("C trapezoidal", [](auto& out, const auto& in) { return TriangulateTrapezoidal(out, in); }));
  list.push_back(MakeTriangulator(
      "GLU tessellator (peer)", [&glu](auto& out, const auto& in) { return glu.Triangulate(out, in); }, false));
  return list;
}

// A quarter turn counter-clockwise, exact in floating point.
TKelpTriangulationPolygons Turned(const TKelpTriangulationPolygons& contours, int quarterTurns) {
  TKelpTriangulationPolygons turned = contours;
  for (auto& contour : turned)
    for (auto& p : contour)
      for (int k = 0; k < quarterTurns; ++k) p = {-p.y, p.x};
  return turned;
}

void CheckOne(TTriangulator& triangulator, const std::string& font, std::uint32_t glyphIndex, int turn,
              const TKelpTriangulationPolygons& contours) {
  TKelpTriangulationTriangles out;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = triangulator.run(out, contours);
  triangulator.tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TTally& tally = triangulator.tally;
  ++tally.glyphs;
  if (!ok) {
    ++tally.falseReturns;
    out.clear();  // a false return may leave the caller's array as it was
  }
  tally.triangles += static_cast<long>(out.size());
  if (!tally.checked) return;
  const auto check = kelp::testing::CheckTriangulation(contours, ClipperLib::pftEvenOdd, out);
  if (check.clockwiseTriangles == 0 && check.nonFiniteTriangles == 0 && check.WorstRelativeError() <= Tolerance)
    return;
  const double error = check.clockwiseTriangles > 0 ? std::max(1.0, check.WorstRelativeError())
                                                    : check.WorstRelativeError();
  tally.Record({font, glyphIndex, turn, error, check.Describe()}, WorstKept);
}

class TProgress {
 public:
  TProgress() : enabled_(isatty(STDERR_FILENO) != 0) {}
  void Show(const std::string& font, long done, long total) {
    if (!enabled_ || total == 0 || (done % 16 != 0 && done != total)) return;
    const int width = 40;
    const int filled = static_cast<int>(width * done / total);
    std::fprintf(stderr, "\r%-28.28s [%.*s%*s] %ld/%ld", font.c_str(), filled, "########################################",
                 width - filled, "", done, total);
    if (done == total) std::fputc('\n', stderr);
  }

 private:
  bool enabled_;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stride" && i + 1 < argc)
      options.stride = std::max(1L, std::atol(argv[++i]));
    else if (arg == "--turns" && i + 1 < argc)
      options.turns = std::atoi(argv[++i]) != 0;
    else if (arg == "--only" && i + 1 < argc)
      options.only = argv[++i];
    else if (!arg.empty() && arg[0] == '-')
      return false;
    else
      options.fonts.push_back(arg);
  }
  return !options.fonts.empty();
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace
}  // namespace kelp::font_check

int main(int argc, char** argv) {
  using namespace kelp::font_check;
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << "usage: font_check [--stride N] [--turns 0|1] [--only ABC] FONT...\n";
    return 2;
  }
  kelp::bench::TGluTessellator glu;
  std::vector<TTriangulator> triangulators = ChosenTriangulators(options.only, glu);
  TProgress progress;
  try {
    for (const std::string& path : options.fonts) {
      const std::string font = BaseName(path);
      kelp::testing::ForEachGlyphOutline(path, 5, [&](const kelp::testing::TGlyphContours& glyph, long count) {
        progress.Show(font, glyph.code + 1, count);
        if (glyph.contours.empty() || glyph.code % options.stride != 0) return;
        for (int turn = 0; turn < (options.turns ? 4 : 1); ++turn) {
          const TKelpTriangulationPolygons contours = Turned(glyph.contours, turn);
          for (TTriangulator& t : triangulators) CheckOne(t, font, glyph.code, 90 * turn, contours);
        }
      });
    }
  } catch (const std::exception& error) {
    std::cerr << "font_check: " << error.what() << "\n";
    return 2;
  }
  std::vector<TTally> tallies;
  bool anyFailed = false;
  for (const TTriangulator& t : triangulators) {
    tallies.push_back(t.tally);
    anyFailed |= t.tally.failedGlyphs > 0;
  }
  PrintTable(std::cout, tallies);
  if (anyFailed) {
    std::cout << "\nworst glyphs:\n";
    PrintWorst(std::cout, tallies);
  }
  return anyFailed ? 1 : 0;
}
