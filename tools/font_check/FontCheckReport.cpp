#include "tools/font_check/FontCheckReport.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace kelp::font_check {

void TTally::Record(const TFailure& failure, std::size_t keep) {
  ++failedGlyphs;
  worstError = std::max(worstError, failure.error);
  worst.push_back(failure);
  std::sort(worst.begin(), worst.end(), [](const TFailure& a, const TFailure& b) { return a.error > b.error; });
  if (worst.size() > keep) worst.resize(keep);
}

void PrintTable(std::ostream& out, const std::vector<TTally>& tallies) {
  char line[256];
  std::snprintf(line, sizeof line, "%-22s %9s %11s %8s %8s %12s %9s\n", "triangulator", "glyphs", "triangles",
                "false", "failed", "worst error", "seconds");
  out << line;
  for (const TTally& t : tallies) {
    if (t.checked)
      std::snprintf(line, sizeof line, "%-22s %9ld %11ld %8ld %8ld %12.3g %9.2f\n", t.name.c_str(), t.glyphs,
                    t.triangles, t.falseReturns, t.failedGlyphs, t.worstError, t.seconds);
    else
      std::snprintf(line, sizeof line, "%-22s %9ld %11ld %8ld %8s %12s %9.2f\n", t.name.c_str(), t.glyphs,
                    t.triangles, t.falseReturns, "-", "(peer)", t.seconds);
    out << line;
  }
}

void PrintWorst(std::ostream& out, const std::vector<TTally>& tallies) {
  for (const TTally& t : tallies)
    for (const TFailure& f : t.worst)
      out << t.name << ": " << f.font << " glyph " << f.glyphIndex << " turned " << f.turn << ": error " << f.error
          << " (" << f.detail << ")\n";
}

}  // namespace kelp::font_check
