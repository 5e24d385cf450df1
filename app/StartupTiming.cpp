/*
 * Times stages as the gaps between successive marks on one running clock and prints them in order.
 */
#include "app/StartupTiming.hpp"

#include <utility>

namespace kelp {

TStartupTiming::TStartupTiming() { clock_.start(); }

void TStartupTiming::Mark(std::string stage) {
  // Read once and reused as the next start, so no time falls between stages: marks at 5 and 12 ms
  // give 5.0 and 7.0.
  const qint64 now = clock_.nsecsElapsed();
  stages_.push_back({std::move(stage), double(now - lastNs_) / 1e6});
  lastNs_ = now;
}

void TStartupTiming::Report(std::FILE* out) const {
  double total = 0;
  for (const TStage& stage : stages_) {
    std::fprintf(out, "kelp_glyphs: timing: %-11s %7.1f ms\n", stage.name.c_str(), stage.milliseconds);
    total += stage.milliseconds;
  }
  std::fprintf(out, "kelp_glyphs: timing: %-11s %7.1f ms\n", "total", total);
  std::fflush(out);
}

}  // namespace kelp
