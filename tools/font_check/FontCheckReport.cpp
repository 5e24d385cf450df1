/*
 * Adds up tallies and formats them as text. Record takes in single failures and Merge whole
 * partial tallies; both keep the list of worst failures sorted and short through the same
 * insertion, which the printing then relies on for its order.
 */
#include "tools/font_check/FontCheckReport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <tuple>

namespace kelp::font_check {
namespace {

// Orders by larger error first; the remaining fields only settle ties, so equal errors still have
// one fixed order.
bool Worse(const TFailure& a, const TFailure& b) {
  if (a.error != b.error) return a.error > b.error;
  return std::tie(a.font, a.glyphIndex, a.turn, a.detail) < std::tie(b.font, b.glyphIndex, b.turn, b.detail);
}

// Needs worst sorted by Worse already. With keep 2 and errors 5 and 3, a 4 goes in between and the
// 3 is cut off.
void KeepWorst(std::vector<TFailure>& worst, const TFailure& failure, std::size_t keep) {
  worst.insert(std::upper_bound(worst.begin(), worst.end(), failure, Worse), failure);
  if (worst.size() > keep) worst.resize(keep);
}

}  // namespace

void TTally::Record(const TFailure& failure, std::size_t keep) {
  ++failedRuns;
  worstError = std::max(worstError, failure.error);
  KeepWorst(worst, failure, keep);
}

void TTally::Merge(const TTally& other, std::size_t keep) {
  glyphs += other.glyphs;
  triangles += other.triangles;
  falseReturns += other.falseReturns;
  failedRuns += other.failedRuns;
  worstError = std::max(worstError, other.worstError);
  seconds += other.seconds;
  // The cut lists are enough: a failure dropped from one has `keep` worse ones ahead of it, so it
  // could not appear in the merged list either.
  for (const TFailure& failure : other.worst) KeepWorst(worst, failure, keep);
}

void PrintTable(std::ostream& out, const std::vector<TTally>& tallies, bool times) {
  char line[256];
  // The widths must match those of both row formats below, or the columns drift apart.
  std::snprintf(line, sizeof line, "%-22s %8s %5s %11s %7s %8s %12s", "triangulator", "glyphs", "turns", "triangles",
                "false", "failed", "worst error");
  out << line << (times ? "   seconds\n" : "\n");
  for (const TTally& t : tallies) {
    if (t.checked)
      std::snprintf(line, sizeof line, "%-22s %8ld %5d %11ld %7ld %8ld %12.3g", t.name.c_str(), t.glyphs, t.turns,
                    t.triangles, t.falseReturns, t.failedRuns, t.worstError);
    else
      std::snprintf(line, sizeof line, "%-22s %8ld %5d %11ld %7ld %8s %12s", t.name.c_str(), t.glyphs, t.turns,
                    t.triangles, t.falseReturns, "-", "(peer)");
    out << line;
    if (times) {
      std::snprintf(line, sizeof line, " %9.2f", t.seconds);
      out << line;
    }
    out << "\n";
  }
}

void PrintWorst(std::ostream& out, const std::vector<TTally>& tallies) {
  for (const TTally& t : tallies)
    for (const TFailure& f : t.worst)
      out << t.name << ": " << f.font << " glyph " << f.glyphIndex << " turned " << f.turn << ": error " << f.error
          << " (" << f.detail << ")\n";
}

// Rounds before splitting, so 59.6 gives "1:00" and not "0:60"; negative input counts as 0.
std::string FormatDuration(double seconds) {
  const long whole = std::lround(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

std::string ProgressLine(const std::string& font, int fontNumber, int fontCount, long done, long total,
                         double elapsedSeconds) {
  constexpr int Width = 10;
  const double share = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
  // Rounds down, so the bar is full only at a share of 1.
  const int filled = static_cast<int>(Width * share);
  std::string left = "estimating";
  // With 30 of 40 done after 60 seconds, 60 * 10 / 30 leaves "about 0:20 left". Before the first
  // glyph there is no pace to divide by.
  if (done > 0 && total > 0)
    left = "about " + FormatDuration(elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done)) +
           " left";
  char line[160];
  std::snprintf(line, sizeof line, "%-16.16s %d/%d [%.*s%*s] %3d%% %s elapsed, %s", font.c_str(), fontNumber,
                fontCount, filled, "##########", Width - filled, "", static_cast<int>(100 * share),
                FormatDuration(elapsedSeconds).c_str(), left.c_str());
  return line;
}

}  // namespace kelp::font_check
