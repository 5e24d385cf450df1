// triangulation_differential: seeded random shapes through every
// triangulator, mode and fill rule, each result checked against the fill
// region Clipper computes; failures shrunk and printed as fixtures.
#include "checking/Triangulators.hpp"
#include "tests/differential/DifferentialRun.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace kelp::differential;

// Kept apart from 1, which main returns when a check failed, so that a calling script can tell a
// mistyped option from a real finding.
constexpr int ExitUsage = 2;

// The class lines between the two fixed blocks come from ShapeClasses(), the same table that
// "--class all" walks. Name and description are copied into std::string because %s needs a
// terminating zero, which a string view does not promise; the copies live until the printf call
// has returned.
void PrintHelp() {
  std::printf(
      "Usage: triangulation_differential [OPTION]...\n"
      "Run seeded random shapes through every triangulator, merge mode and fill rule,\n"
      "check each result against the fill region computed with Clipper (triangles\n"
      "counter-clockwise, their union equal to the region, no overlap, no refusal),\n"
      "and print each group's first failure (per triangulator, class, variant and\n"
      "failed check) shrunk to a C++ fixture as it is found, then the failures per\n"
      "triangulator run, class and variant.\n"
      "\n"
      "Options:\n"
      "  --seed N               first seed of the shapes (default 1)\n"
      "  --cases N              cases per class and variant (default 20)\n"
      "  --class NAME           a shape class, or all (default all; may be repeated):\n");
  for (const TShapeClass& shapeClass : ShapeClasses())
    std::printf("                           %-9s %s\n", std::string(shapeClass.name).c_str(),
                std::string(shapeClass.description).c_str());
  std::printf(
      "  --triangulator NAME    sweep, delaunay-clip, trapezoidal or all (default all;\n"
      "                         may be repeated)\n"
      "  --plain on|off         the shapes as generated (default on)\n"
      "  --near-degenerate on|off  perturbed points, near-coincident points, contours\n"
      "                         doubling back, slivers (default on)\n"
      "  --move on|off          variants moved by up to 1e7 (default on)\n"
      "  --scale on|off         variants scaled by 2^-40 .. 2^40 (default on)\n"
      "  --cpu-limit N          seconds of CPU time per triangulator run, each run in a\n"
      "                         child process so that a crash or a run past the limit\n"
      "                         is reported (default 5; 0 runs them in this process)\n"
      "  --shrink-budget N      triangulator runs spent shrinking each finding\n"
      "                         (default 600; 0 prints the failing case as it is)\n"
      "  --help                 show this help and exit\n"
      "  --version              show the version and exit\n"
      "\n"
      "The summary goes to standard output, progress to standard error when it is a\n"
      "terminal. Exit status: 0 when nothing failed, 1 when a check failed, 2 on a\n"
      "usage error.\n");
}

// Hands back the exit status, so that main can report and leave in one return statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "triangulation_differential: %s\nTry 'triangulation_differential --help'.\n",
               message.c_str());
  return ExitUsage;
}

// Accepts the text only when the whole of it is one number that fits T: "20" passes, while "20x",
// "", " 20" and "+20" fail. After "20x" the value already holds 20 although the result is false,
// so callers must not use it after a failure. Numbers too large for T are refused and not wrapped.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// Exactly "on" or "off", in lower case; any other text leaves the value as it was.
bool ParseSwitch(std::string_view text, bool& value) {
  if (text == "on") value = true;
  else if (text == "off") value = false;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TRunOptions options;
  // The limit promised by the help text is set here, while seed, cases and shrink budget keep the
  // defaults of TRunOptions unless an option replaces them.
  options.cpuLimitSeconds = 5;
  bool plain = true, nearDegenerate = true, move = true, scale = true;
  // The index also moves inside the body, when an option takes the following argument as its
  // value.
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // Acts as soon as it is reached: an error in an earlier argument is reported first, and later
    // arguments are not looked at.
    if (argument == "--help") {
      PrintHelp();
      return 0;
    }
    if (argument == "--version") {
      std::printf("triangulation_differential %s\n", KELP_VERSION);
      return 0;
    }
    std::string_view name = argument, value;
    bool hasValue = false;
    // Splits at the first equals sign, so "--seed=7" gives the name "--seed" and the value "7".
    // "--seed=" counts as having an empty value, which then fails to parse instead of swallowing
    // the next argument.
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    static constexpr std::string_view Valued[] = {"--seed",  "--cases", "--class", "--triangulator", "--plain",
                                                  "--near-degenerate", "--move", "--scale", "--shrink-budget", "--cpu-limit"};
    // Checked before a value is fetched, so an unknown option at the end of the line is called
    // unknown and not short of a value. The last branch of the chain below also relies on this
    // list.
    if (std::find(std::begin(Valued), std::end(Valued), name) == std::end(Valued))
      return UsageError("unknown option '" + std::string(argument) + "'");
    if (!hasValue) {
      if (i + 1 >= argc) return UsageError("option '" + std::string(name) + "' needs a value");
      // The next argument is taken whatever it looks like: in "--seed --cases 3" the text
      // "--cases" becomes the seed's value and is refused as a number.
      value = argv[++i];
    }
    const std::string bad = "invalid value '" + std::string(value) + "' for " + std::string(name);
    if (name == "--seed") {
      if (!ParseNumber(value, options.seed)) return UsageError(bad);
    } else if (name == "--cases") {
      // Zero passes here as it does for the CPU limit and the shrink budget; only negative numbers
      // are refused.
      if (!ParseNumber(value, options.cases) || options.cases < 0) return UsageError(bad);
    } else if (name == "--cpu-limit") {
      if (!ParseNumber(value, options.cpuLimitSeconds) || options.cpuLimitSeconds < 0) return UsageError(bad);
    } else if (name == "--shrink-budget") {
      if (!ParseNumber(value, options.shrinkBudget) || options.shrinkBudget < 0) return UsageError(bad);
    } else if (name == "--class") {
      if (value == "all") {
        // Pointers to the table's own entries are kept, so the table has to outlive the run.
        // Repeated options add to the list instead of replacing it.
        for (const TShapeClass& shapeClass : ShapeClasses()) options.classes.push_back(&shapeClass);
      } else if (const TShapeClass* shapeClass = FindShapeClass(value)) {
        options.classes.push_back(shapeClass);
      } else {
        return UsageError("unknown class '" + std::string(value) + "'");
      }
    } else if (name == "--triangulator") {
      if (value == "all") {
        for (const auto& entry : kelp::checking::Triangulators()) options.triangulators.push_back(&entry);
      } else if (const auto* entry = kelp::checking::FindTriangulator(value)) {
        options.triangulators.push_back(entry);
      } else {
        return UsageError("unknown triangulator '" + std::string(value) + "'");
      }
    } else {
      // Only the four switches get this far, and whatever is not one of the first three is taken
      // as --scale. A new entry in Valued therefore needs its own branch above this one. A switch
      // given twice keeps its last value.
      bool& flag = name == "--plain" ? plain : name == "--near-degenerate" ? nearDegenerate : name == "--move" ? move : scale;
      if (!ParseSwitch(value, flag)) return UsageError(bad + " (on or off)");
    }
  }
  // An empty list means that the option was not given, which stands for all classes; the
  // triangulators follow the same rule.
  if (options.classes.empty())
    for (const TShapeClass& shapeClass : ShapeClasses()) options.classes.push_back(&shapeClass);
  if (options.triangulators.empty())
    for (const auto& entry : kelp::checking::Triangulators()) options.triangulators.push_back(&entry);
  options.variants = VariantsOf(plain, nearDegenerate, move, scale);
  // Without this check, a run with nothing to test could end with status 0 and look like a
  // success.
  if (options.variants.empty()) return UsageError("--plain off and --near-degenerate off leave no shapes");

  // Standard error is asked, not standard output, because the progress goes there: with the
  // results redirected to a file the progress still shows, and a redirected error stream gets no
  // control codes.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  if (terminal)
    options.progress = [](const std::string& origin) { std::fprintf(stderr, "\r\033[K%s", origin.c_str()); };
  // Each finding as soon as it is shrunk, so that a long run shows its
  // results while it goes; the summary at the end.
  options.found = [terminal](const TFinding& finding) {
    // Wipes the progress line, which has no line end of its own, so that the finding does not
    // start behind it.
    if (terminal) std::fprintf(stderr, "\r\033[K");
    PrintFinding(stdout, finding);
    // Output to a file or pipe is normally held back in a large buffer; without the flush a
    // finding could appear much later.
    std::fflush(stdout);
  };
  // Options and both callbacks must be complete by now; the findings are printed from within this
  // call.
  const TReport report = RunDifferential(options);
  if (terminal) std::fprintf(stderr, "\r\033[K");
  std::printf("\n");
  PrintSummary(stdout, report);
  return report.failedRuns == 0 ? 0 : 1;
}
