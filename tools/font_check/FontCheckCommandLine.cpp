/*
 * Turns the argument list into a TParsedCommandLine and builds the help text. One pass over the
 * arguments sorts them into fonts and options; values are checked as they are met, and the first
 * error ends the pass with its message in the result. Triangulator names are resolved against the
 * registry, and the choice holds pointers to its entries, not copies. The caller learns the
 * outcome from the action field alone.
 */
#include "tools/font_check/FontCheckCommandLine.hpp"

#include <algorithm>
#include <charconv>

namespace kelp::font_check {
namespace {

// The separator goes in front of each name but the first, giving "a, b, c" with nothing trailing.
std::string KnownTriangulators() {
  std::string known;
  for (const std::string_view name : checking::TriangulatorNames())
    known += (known.empty() ? "" : ", ") + std::string(name);
  return known;
}

// The whole text must be the number: from_chars stops at the x of "12x", so stop differs from end
// and the result is false. A leading plus or space is refused too, and so is a number too large
// for long. A minus sign is accepted, so callers check the range themselves.
bool ParseLong(const std::string& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

// The comma-separated names of --only as the registry's entries in its own
// order, each once; false at the first unknown name.
bool ChooseTriangulators(const std::string& list, TTriangulatorChoice& choice, std::string& unknown) {
  // Collected first and copied later, so an unknown name returns before choice has been touched.
  std::vector<const checking::TTriangulatorEntry*> named;
  std::size_t start = 0;
  do {
    const std::size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const checking::TTriangulatorEntry* entry = checking::FindTriangulator(name);
    if (entry == nullptr) {
      unknown = name;
      return false;
    }
    named.push_back(entry);
    // One past the size ends the loop after the last name. After a trailing comma start equals the
    // size, so one more round looks up an empty name instead of dropping it silently.
    start = comma == std::string::npos ? list.size() + 1 : comma + 1;
  } while (start <= list.size());
  // Clearing makes a repeated --only replace the earlier list rather than add to it, and removes
  // the default of all triangulators.
  choice.clear();
  // Walking the registry instead of the list gives the fixed order and drops duplicates. Entries
  // are compared by address, so FindTriangulator has to return pointers into this same range.
  for (const checking::TTriangulatorEntry& entry : checking::Triangulators())
    if (std::ranges::find(named, &entry) != named.end()) choice.push_back(&entry);
  return true;
}

// Fills a result owned by the caller, which must outlive the parser: options_ refers to the
// options inside result_.
class TParser {
 public:
  TParser(TParsedCommandLine& result, int defaultJobs) : result_(result), options_(result.options) {
    // Set before any argument is read, so that --jobs can override it.
    options_.jobs = defaultJobs;
  }

  // Returns false after Fail, true otherwise; either way the action is set. Fonts and options may
  // come in any order until "--", after which every argument is a font, even one that starts with
  // a dash.
  bool Parse(const std::vector<std::string>& arguments) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      std::string name = arguments[i], value;
      if (optionsEnded || name.empty() || name[0] != '-') {
        options_.fonts.push_back(name);
        continue;
      }
      if (name == "--") {
        optionsEnded = true;
        continue;
      }
      bool hasValue = false;
      // Only names with two dashes are split, at the first equals sign: "--jobs=4" becomes
      // "--jobs" and "4". hasValue keeps "--jobs=" apart from "--jobs", so an empty value is
      // reported as a bad one and does not swallow the next argument.
      if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        hasValue = true;
      }
      if (name == "--help" || name == "--version" || name == "--no-times") {
        if (hasValue) return Fail("option '" + name + "' takes no value");
        if (name == "--no-times") {
          options_.times = false;
          continue;
        }
        // Ends the pass at once: later arguments are not looked at and no font is needed, but an
        // error before this point has already won.
        result_.action = name == "--help" ? TParsedCommandLine::TAction::Help : TParsedCommandLine::TAction::Version;
        return true;
      }
      if (name != "--only" && name != "--stride" && name != "--turns" && name != "--jobs")
        return Fail("unknown option '" + name + "'");
      if (!hasValue) {
        if (i + 1 >= arguments.size()) return Fail("option '" + name + "' needs a value");
        // The next argument is taken whatever it looks like, so "--stride --turns" tries "--turns"
        // as the number and fails there.
        value = arguments[++i];
      }
      if (!Value(name, value)) return false;
    }
    if (options_.fonts.empty()) return Fail("no font file given");
    result_.action = TParsedCommandLine::TAction::Run;
    return true;
  }

 private:
  // Parse lets just four names through, so the last branch can only be --only; a name added there
  // needs its own branch here.
  bool Value(const std::string& name, const std::string& value) {
    long number = 0;
    if (name == "--stride") {
      if (!ParseLong(value, number) || number < 1)
        return Fail("--stride takes a whole number from 1, not '" + value + "'");
      options_.stride = number;
    } else if (name == "--turns") {
      if (value != "0" && value != "1") return Fail("--turns takes 0 or 1, not '" + value + "'");
      options_.turns = value == "1";
    } else if (name == "--jobs") {
      if (!ParseLong(value, number) || number < 1 || number > MaxJobs)
        return Fail("--jobs takes a whole number from 1 to " + std::to_string(MaxJobs) + ", not '" + value + "'");
      options_.jobs = static_cast<int>(number);
    } else if (std::string unknown; !ChooseTriangulators(value, options_.only, unknown)) {
      return Fail("--only: unknown triangulator '" + unknown + "' (known: " + KnownTriangulators() + ")");
    }
    return true;
  }

  // Returns false so that callers can report and leave in one statement.
  bool Fail(const std::string& message) {
    result_.action = TParsedCommandLine::TAction::UsageError;
    result_.error = message;
    return false;
  }

  TParsedCommandLine& result_;
  TCheckOptions& options_;
};

}  // namespace

TTriangulatorChoice AllTriangulators() {
  TTriangulatorChoice all;
  for (const checking::TTriangulatorEntry& entry : checking::Triangulators()) all.push_back(&entry);
  return all;
}

// The parser's bool is dropped because result.action already tells success from failure.
TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, int defaultJobs) {
  TParsedCommandLine result;
  TParser(result, defaultJobs).Parse(arguments);
  return result;
}

// Pass the same defaultJobs as to ParseCommandLine, or the help names a default that is not used.
// The other figures are plain text: the 1024 has to follow MaxJobs by hand, and the 1e-6 the
// tolerance of the check.
std::string HelpText(int defaultJobs) {
  return R"(Usage: font_check [options] FONT...

Checks every glyph of each font through every triangulator. Each glyph (by
glyph index, not only those of a character map) is flattened as the program
does it (10 pt at 96 dpi, unhinted, 5 steps per arc), given upright and
turned by 90, 180 and 270 degrees, to:
  delaunay-clip  the Delaunay triangulation cut by Clipper, even-odd fill
  sweep          the slab sweep in modes 0 to 4, even-odd fill
  trapezoidal    the trapezoidal map
and every result is checked against the glyph's even-odd region, computed
independently by Clipper: each triangle counter-clockwise and finite, none
overlapping another, their union the region within 1e-6 of its area.
The GLU tessellator runs on the same input as the peer: timed, not judged.

Options:
  --only LIST    the triangulators to run, comma-separated names from
                 delaunay-clip, sweep, trapezoidal (default: all)
  --stride N     check only glyphs whose index is a multiple of N (default 1)
  --turns 0|1    0 checks each glyph upright only (default 1: four turns)
  --jobs N       threads to check on, 1 to 1024 (default: one per core,
                 here )" + std::to_string(defaultJobs) + R"(); the results are the same for any N
  --no-times     leave out the seconds column, so that runs can be compared
  --help         show this help and exit
  --version      show the version and exit

A font that cannot be read is named on standard error and skipped; the
others are still checked. On a terminal, standard error shows a progress
line: the font, the share of all glyphs done, the time so far and the time
left at the pace so far.

Output: one row per triangulator run (the sweep once per mode), then, when any run
failed, the worst few per triangulator (font, glyph index, turn), ready to
be turned into fixtures. The columns:
  glyphs       glyphs with an outline that were checked (empty glyphs such
               as the space are skipped)
  turns        how often each glyph was given: 4 (upright and three turns),
               or 1 with --turns 0; a run is one glyph in one turn
  triangles    triangles returned, over all runs
  false        runs in which the triangulator returned false, refusing the
               input; it then gives no triangles, so such a run also counts
               as failed unless the glyph's region is empty
  failed       runs whose triangles do not match the region
  worst error  the largest missed, spilled or overlapping area of any run,
               relative to the region's area (at least 1 when a triangle
               is clockwise)
  seconds      time spent inside the triangulator, added up over the jobs

Exit status: 0 every run passed and every font was read, 1 a run failed or
a font could not be read, 2 usage error.
)";
}

}  // namespace kelp::font_check
