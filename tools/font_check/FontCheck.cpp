// font_check FONT...: every glyph of each font, flattened as the program does
// (10 pt, 96 dpi, 5 steps per arc), as it is and turned by 90, 180 and 270
// degrees, through every triangulator and mode; each result is checked:
// counter-clockwise triangles, no overlap, union equal to the even-odd
// region within 1e-6 of its area. Prints a table per triangulator with the
// GLU tessellator as the peer; exits 1 when any glyph fails, naming the
// worst, or when a font cannot be read. `font_check --help` tells the rest.
#include "tools/font_check/FontCheckCommandLine.hpp"
#include "tools/font_check/FontCheckReport.hpp"
#include "tools/font_check/FontCheckRun.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kelp::font_check {
namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The cores this process may run on, as nproc counts them.
int CoreCount() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
    return std::min(CPU_COUNT(&cores), MaxJobs);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxJobs);
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The progress line, on a terminal only; cleared before any other message.
class TProgress {
 public:
  TProgress() : shown_(isatty(STDERR_FILENO) != 0) {}
  ~TProgress() { Clear(); }
  void Show(const std::string& line) {
    if (!shown_) return;
    std::cerr << "\r" << line << "\033[K" << std::flush;
    drawn_ = true;
  }
  void Clear() {
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  bool shown_;
  bool drawn_ = false;
};

struct TFont {
  std::string path;
  long selectedGlyphs = 0;  // glyph indices the stride selects: the progress line's unit
};

int Run(const TCheckOptions& options) {
  const TCheckSettings settings{options.only, options.stride, options.turns};
  std::vector<TTally> totals = EmptyTallies(settings);
  TProgress progress;
  std::vector<std::string> unreadable;
  const auto skip = [&](const std::string& path, const std::string& why) {
    progress.Clear();
    std::cerr << "font_check: cannot read '" << path << "' (" << why << "); skipped\n";
    unreadable.push_back(path);
  };

  std::vector<TFont> fonts;
  long total = 0;
  for (const std::string& path : options.fonts) {
    const long count = GlyphCount(path);
    if (count < 0) {
      skip(path, "not a font FreeType can open");
      continue;
    }
    const long selected = (count + options.stride - 1) / options.stride;
    fonts.push_back({path, selected});
    total += selected;
  }

  const auto start = std::chrono::steady_clock::now();
  std::atomic<long> done = 0;
  for (std::size_t f = 0; f < fonts.size(); ++f) {
    const std::string font = BaseName(fonts[f].path);
    const auto tick = [&] {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      progress.Show(ProgressLine(font, static_cast<int>(f + 1), static_cast<int>(fonts.size()), done, total, elapsed));
    };
    tick();
    std::vector<checking::TGlyphContours> glyphs;
    try {
      checking::ForEachGlyphOutline(fonts[f].path, 5,
                                   [&](const checking::TGlyphContours& glyph, long) { glyphs.push_back(glyph); });
    } catch (const std::runtime_error& error) {
      skip(fonts[f].path, error.what());
      done += fonts[f].selectedGlyphs;
      continue;
    }
    CheckGlyphs(font, glyphs, settings, options.jobs, totals, done, tick);
  }
  progress.Clear();

  bool anyFailed = false;
  for (const TTally& t : totals) anyFailed |= t.failedRuns > 0;
  PrintTable(std::cout, totals, options.times);
  if (anyFailed) {
    std::cout << "\nworst glyphs:\n";
    PrintWorst(std::cout, totals);
  }
  if (!unreadable.empty())
    std::cerr << "font_check: " << unreadable.size() << " of " << options.fonts.size()
              << " font files could not be read\n";
  return anyFailed || !unreadable.empty() ? ExitFailure : 0;
}

}  // namespace
}  // namespace kelp::font_check

int main(int argc, char** argv) {
  using namespace kelp::font_check;
  const int cores = CoreCount();
  const TParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cores);
  switch (parsed.action) {
    case TParsedCommandLine::TAction::Help: std::cout << HelpText(cores); return 0;
    case TParsedCommandLine::TAction::Version: std::cout << "font_check " KELP_VERSION "\n"; return 0;
    case TParsedCommandLine::TAction::UsageError:
      std::cerr << "font_check: " << parsed.error << "\nTry 'font_check --help' for more information.\n";
      return ExitUsage;
    case TParsedCommandLine::TAction::Run: break;
  }
  try {
    return Run(parsed.options);
  } catch (const std::exception& error) {
    std::cerr << "font_check: " << error.what() << "\n";
    return ExitFailure;
  }
}
