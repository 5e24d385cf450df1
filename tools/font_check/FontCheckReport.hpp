// Per-triangulator tallies of a font check and the table they print as.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kelp::font_check {

// One glyph (in one turn) whose triangles do not match its region.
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
  long glyphs = 0;
  long triangles = 0;
  long falseReturns = 0;
  long failedGlyphs = 0;
  double worstError = 0;
  double seconds = 0;
  std::vector<TFailure> worst;  // the worst few, worst first

  void Record(const TFailure& failure, std::size_t keep);
};

void PrintTable(std::ostream& out, const std::vector<TTally>& tallies);
void PrintWorst(std::ostream& out, const std::vector<TTally>& tallies);

}  // namespace kelp::font_check
