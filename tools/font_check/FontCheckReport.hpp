// Per-triangulator tallies of a font check, the table they print as, and the
// progress line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelp::font_check {

// One glyph in one turn whose triangles do not match its region.
struct TFailure {
  std::string font;
  std::uint32_t glyphIndex = 0;
  int turn = 0;  // degrees
  double error = 0;
  std::string detail;
};

struct TTally {
  std::string name;
  bool checked = true;  // the peer is measured, not judged
  int turns = 1;        // each glyph is given upright and, with 4, turned
  long glyphs = 0;      // glyphs with an outline given to the triangulator
  long triangles = 0;   // from here on over all glyphs and turns
  long falseReturns = 0;
  long failedRuns = 0;  // one glyph in one turn
  double worstError = 0;
  double seconds = 0;
  std::vector<TFailure> worst;  // the worst few, worst first

  // Keeps the worst `keep` failures; ties are broken by font, glyph and turn,
  // so the result does not depend on the order failures arrive in.
  void Record(const TFailure& failure, std::size_t keep);
  // Adds another tally of the same triangulator.
  void Merge(const TTally& other, std::size_t keep);
};

// With times false the seconds column is left out, so that two runs print
// the same bytes when they found the same.
void PrintTable(std::ostream& out, const std::vector<TTally>& tallies, bool times);
void PrintWorst(std::ostream& out, const std::vector<TTally>& tallies);

// "1:05", "1:02:03"
std::string FormatDuration(double seconds);

// One line of under 80 characters (up to 99 fonts and 10 hours): the font, a bar, the share of all
// glyphs done, the time so far and, once something is done, the time left
// at the pace so far.
std::string ProgressLine(const std::string& font, int fontNumber, int fontCount, long done, long total,
                         double elapsedSeconds);

}  // namespace kelp::font_check
