// Prints one line per triangulator call over fixed corpora: the call, its
// result and a hash of its triangles, bit for bit and in order. Two builds
// whose lines are the same give the same output on every corpus, which is
// how a speed-up proves it changes nothing:
//
//   build-a/bench/digest/output_digest > a.txt
//   build-b/bench/digest/output_digest > b.txt
//   diff a.txt b.txt
#include "bench/LargeInputs.hpp"
#include "checking/GlyphOutlines.hpp"
#include "checking/Triangulators.hpp"
#include "tests/differential/DifferentialShapes.hpp"
#include "triangulation/KelpTriangulation.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace kelp;

// One unit of work: Corpora fills a list of these, the workers in main each take one at a time,
// and DigestOf turns it into lines that all start with the name. The name carries the source, the
// glyph or case and the step count, so a line that differs between two runs leads back to its
// input.
struct TInput {
  std::string name;
  TKelpTriangulationPolygons contours;
};

// The 64-bit FNV-1a constants: the offset basis starts each hash and the prime multiplies it after
// every byte.
constexpr std::uint64_t FnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t FnvPrime = 0x100000001b3ull;

// Takes the bytes from the lowest up by shifting instead of reading memory, so the hash does not
// depend on the machine's byte order.
void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= (value >> (8 * byte)) & 0xff;
    hash *= FnvPrime;
  }
}

// Keeps the exact bit pattern, so even 0.0 and -0.0, which compare equal, hash differently.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Only the numbers go through the fixed buffer: at most 42 characters with the terminator, for a
// 20-digit count. The names are joined as strings and may be of any length.
std::string Line(const TInput& input, std::string_view call, bool ok, std::size_t count, std::uint64_t hash) {
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d %zu %016llx\n", ok ? 1 : 0, count, static_cast<unsigned long long>(hash));
  return input.name + " " + std::string(call) + tail;
}

// Every triangulator, mode and fill rule (4 stands for the codes past the
// named rules), and the Delaunay triangulation of the input's points.
std::string DigestOf(const TInput& input, std::string_view only) {
  std::string lines;
  TKelpTriangulationTriangles out;
  for (const checking::TTriangulatorEntry& entry : checking::Triangulators()) {
    if (!only.empty() && entry.name != only) continue;
    for (std::int32_t mode = 0; mode < entry.modes; ++mode)
      for (TFillRule rule = 0; rule <= (entry.takesFillRule ? 4 : 0); ++rule) {
        // A call that returns without touching its output then shows zero triangles, not those
        // left by the call before.
        out.clear();
        const bool ok = entry.triangulate(out, rule, mode, input.contours);
        // Starts afresh for each call, so one changed result alters one line only. With no
        // triangles the printed hash is FnvOffset itself.
        std::uint64_t hash = FnvOffset;
        for (const TKelpTriangulationTriangle& t : out)
          for (const TKelpTriangulationPoint& p : t) Mix(hash, Bits(p.x)), Mix(hash, Bits(p.y));
        lines += Line(input, std::string(entry.name) + " " + std::to_string(mode) + " " + std::to_string(rule), ok,
                      out.size(), hash);
      }
  }
  // Handled apart from the table because it takes bare points and returns indices, with neither
  // mode nor fill rule.
  if (only.empty() || only == "delaunay-2d") {
    TDelaunay2DVertices points;
    for (const TKelpTriangulationPolygon& contour : input.contours)
      for (const TKelpTriangulationPoint& p : contour) points.push_back({p.x, p.y});
    TDelaunay2DTriangles triangles;
    const bool ok = Delaunay2DTriangulate(triangles, points);
    std::uint64_t hash = FnvOffset;
    // The cast to 32 bits comes before the widening to 64, so an index of -1 would be mixed as
    // 0x00000000ffffffff.
    for (const TDelaunay2DTriangleIndices& t : triangles)
      for (const std::int32_t corner : t) Mix(hash, static_cast<std::uint32_t>(corner));
    // The two zeros fill the mode and rule columns, so these lines have the same fields as the
    // others.
    lines += Line(input, "delaunay-2d 0 0", ok, triangles.size(), hash);
  }
  return lines;
}

// Glyphs without contours, such as a space, are left out.
void AddFont(std::vector<TInput>& inputs, const std::string& label, const std::string& path, int steps) {
  checking::ForEachGlyphOutline(path, steps, [&](const checking::TGlyphContours& glyph, long) {
    if (!glyph.contours.empty())
      inputs.push_back({label + "/" + std::to_string(glyph.code) + "@" + std::to_string(steps), glyph.contours});
  });
}

// The order of the pushes here is the order of the printed lines. A randomCases of zero or less
// adds no random shapes.
std::vector<TInput> Corpora(bool large, int randomCases) {
  std::vector<TInput> inputs;
  for (const int steps : {2, 5, 12})
    for (const checking::TGlyphContours& glyph : checking::LoadCharacterSetOutlines(checking::FreeSansPath(), steps))
      inputs.push_back({"charset/" + std::to_string(glyph.code) + "@" + std::to_string(steps), glyph.contours});
  AddFont(inputs, "freesans", checking::FreeSansPath(), 5);
  AddFont(inputs, "dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 5);
  // Each class is run in all three variants, so the default of 150 cases makes 450 inputs per
  // class.
  const std::vector<differential::TVariant> variants{{false, false, false}, {true, false, false},
                                                     {true, true, true}};
  for (const differential::TShapeClass& shapeClass : differential::ShapeClasses())
    for (const differential::TVariant& variant : variants)
      for (int index = 0; index < randomCases; ++index)
        inputs.push_back({"random/" + std::string(shapeClass.name) + "/" + differential::VariantName(variant) + "/" +
                              std::to_string(index),
                          differential::MakeCase(shapeClass, variant, 1, index).contours});
  if (large) {
    for (const std::size_t points : {1000u, 10000u}) {
      inputs.push_back({"large/spiral/" + std::to_string(points), bench::SpiralBand(points)});
      inputs.push_back({"large/coast/" + std::to_string(points), bench::RadialCoastline(points)});
    }
    for (const std::size_t holes : {10u, 100u, 1000u})
      inputs.push_back({"large/holes/" + std::to_string(holes), bench::SquareWithHoles(holes)});
  }
  return inputs;
}

// Hands the code back so that main can return it directly. Errors send the text to stderr, which
// keeps it out of a redirected digest.
int Usage(std::FILE* to, int code) {
  std::fputs(
      "Usage: output_digest [--only NAME] [--large] [--random N] [--jobs N]\n"
      "\n"
      "Prints a line per triangulator call (input, triangulator, mode, fill rule,\n"
      "result, triangle count, hash of the triangles) over the program's character\n"
      "set at 2, 5 and 12 steps, every glyph of FreeSans and DejaVu Sans at 5 steps\n"
      "and seeded random shapes (plain, near-degenerate, moved and scaled).\n"
      "\n"
      "  --only NAME  one triangulator: delaunay-clip, sweep, trapezoidal, delaunay-2d\n"
      "  --large      add the large inputs of the benchmarks (spirals, coasts, holes)\n"
      "  --random N   random cases per class and variant (default 150)\n"
      "  --jobs N     threads (default: one per core)\n",
      to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  bool large = false;
  int randomCases = 150;
  // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed or
  // nothing would be digested.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last falls through to the error branch below.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") return Usage(stdout, 0);
    if (arg == "--large") {
      large = true;
    } else if (arg == "--only" && hasValue) {
      only = argv[++i];
    } else if (arg == "--random" && hasValue) {
      randomCases = std::atoi(argv[++i]);
    } else if (arg == "--jobs" && hasValue) {
      // Clamped before the cast: a negative number turned unsigned would ask for billions of
      // threads.
      jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      std::fprintf(stderr, "output_digest: unknown or incomplete option '%s'\n", argv[i]);
      return Usage(stderr, 2);
    }
  }
  // Without this check a misspelt name would match nothing and print nothing, and two such empty
  // outputs would compare as equal.
  if (!only.empty() && only != "delaunay-2d" && !checking::FindTriangulator(only)) {
    std::fprintf(stderr, "output_digest: no triangulator '%s'\n", only.c_str());
    return 2;
  }
  const std::vector<TInput> inputs = Corpora(large, randomCases);
  // Sized before the threads start and never resized; each worker writes only the slots whose
  // index it drew, so no lock is needed.
  std::vector<std::string> digests(inputs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      // fetch_add hands each index to one worker, and a worker stops at its first index past the
      // end. With 3 inputs and 2 workers the counter ends at 5.
      for (std::size_t i; (i = next.fetch_add(1)) < inputs.size();) digests[i] = DigestOf(inputs[i], only);
    });
  // All digests must be complete before they are read, and destroying a thread that was not joined
  // would end the program.
  for (std::thread& worker : workers) worker.join();
  // Printed in input order whichever worker finished first, so the number of jobs does not affect
  // the order of lines.
  for (const std::string& digest : digests) std::fputs(digest.c_str(), stdout);
  return 0;
}
