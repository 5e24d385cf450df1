// The parts of font_check's report that a run cannot show on a pipe or only
// by luck: the progress line, and the worst glyphs kept whatever order the
// jobs deliver them in.
#include "tools/font_check/FontCheckReport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

namespace kelp::font_check {
namespace {

// Glyphs done out of a total, the seconds elapsed, and pieces of text the line must contain.
struct TProgressCase {
  const char* name;
  long done;
  long total;
  double elapsed;
  std::vector<std::string> shown;
};

void PrintTo(const TProgressCase& c, std::ostream* out) { *out << c.name; }

class ProgressLineOf : public ::testing::TestWithParam<TProgressCase> {};

TEST_P(ProgressLineOf, ShowsShareElapsedTimeAndEstimate) {
  const TProgressCase& c = GetParam();
  const std::string line = ProgressLine("DejaVuSans.ttf", 2, 3, c.done, c.total, c.elapsed);
  // rfind with position 0 succeeds only at the start, so this is a prefix test. The name is padded
  // to 16 columns before the file count.
  EXPECT_EQ(line.rfind("DejaVuSans.ttf   2/3 [", 0), 0u) << line;
  for (const std::string& text : c.shown) EXPECT_NE(line.find(text), std::string::npos) << text << " in " << line;
}

// The time left is elapsed * (total - done) / done: 30 s for 100 of 400 gives 90 s, shown as 1:30,
// and 3700 s for 1 of 3 gives 7400 s, or 2:03:20. With nothing done there is no rate to use.
// Shares round down, so 399 of 400 is 99%, and an empty font counts as complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineOf,
    ::testing::Values(
        TProgressCase{"NothingDone", 0, 400, 0.4, {"[          ]   0% ", "0:00 elapsed, estimating"}},
        TProgressCase{"AQuarter", 100, 400, 30, {"[##        ]  25% ", "0:30 elapsed, about 1:30 left"}},
        TProgressCase{"AlmostAll", 399, 400, 399, {"[######### ]  99% ", "6:39 elapsed, about 0:01 left"}},
        TProgressCase{"All", 400, 400, 75.4, {"[##########] 100% ", "1:15 elapsed, about 0:00 left"}},
        TProgressCase{"Hours", 1, 3, 3700, {" 33% ", "1:01:40 elapsed, about 2:03:20 left"}},
        TProgressCase{"NoGlyphs", 0, 0, 1, {"[##########] 100% "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressLine, StaysWithinATerminalLine) {
  // Long values in every field at once: the name is cut to 16 characters, and half the glyphs done
  // makes the time left equal the time elapsed.
  const std::string line = ProgressLine("DejaVuSansCondensed-BoldOblique.ttf", 99, 99, 500, 1000, 35999);
  EXPECT_LT(line.size(), 80u) << line;
  EXPECT_EQ(line.rfind("DejaVuSansConden 99/99 [", 0), 0u) << line;
  EXPECT_NE(line.find("9:59:59 elapsed, about 9:59:59 left"), std::string::npos) << line;
}

std::vector<TFailure> SomeFailures() {
  // Equal errors on purpose: their order must not depend on arrival.
  return {{"B.ttf", 7, 0, 0.5, "x"},  {"A.ttf", 9, 90, 0.5, "x"}, {"A.ttf", 9, 0, 0.5, "x"},
          {"A.ttf", 3, 180, 2.0, "x"}, {"C.ttf", 1, 0, 1e-3, "x"}, {"A.ttf", 4, 270, 0.5, "x"},
          {"B.ttf", 2, 0, 0.75, "x"}};
}

// Reduces each kept failure to font, glyph and turn, which identify it uniquely in this data.
std::vector<std::string> Keys(const TTally& tally) {
  std::vector<std::string> keys;
  for (const TFailure& f : tally.worst)
    keys.push_back(f.font + " " + std::to_string(f.glyphIndex) + " " + std::to_string(f.turn));
  return keys;
}

TEST(Tally, KeepsTheSameWorstGlyphsWhateverTheOrderAndSplit) {
  // Largest error first, ties by font, then glyph, then turn. Four failures share 0.5 but two
  // places remain after 2.0 and 0.75, so A.ttf 9 at turn 90 and B.ttf 7 drop out.
  const std::vector<std::string> expected = {"A.ttf 3 180", "B.ttf 2 0", "A.ttf 4 270", "A.ttf 9 0"};
  std::vector<TFailure> failures = SomeFailures();
  const auto byPlace = [](const TFailure& a, const TFailure& b) {
    return std::tie(a.font, a.glyphIndex, a.turn) < std::tie(b.font, b.glyphIndex, b.turn);
  };
  // next_permutation returns false after the last order, so the loop covers all 5040 only if it
  // starts from the sorted one.
  std::sort(failures.begin(), failures.end(), byPlace);
  do {
    TTally whole;
    // At most four failures are kept, yet failedRuns must still count all seven.
    for (const TFailure& f : failures) whole.Record(f, 4);
    ASSERT_EQ(Keys(whole), expected);
    EXPECT_EQ(whole.failedRuns, 7);
    EXPECT_EQ(whole.worstError, 2.0);

    // As the jobs deliver it: two chunks merged into an empty tally.
    TTally first, second, merged;
    // Deals three failures to one chunk and four to the other. A failure dropped by a chunk
    // already has four worse ones there, so it could not be in the merged list either.
    for (std::size_t k = 0; k < failures.size(); ++k) (k % 3 == 0 ? first : second).Record(failures[k], 4);
    merged.Merge(first, 4);
    merged.Merge(second, 4);
    ASSERT_EQ(Keys(merged), expected);
    EXPECT_EQ(merged.failedRuns, 7);
    EXPECT_EQ(merged.worstError, 2.0);
  } while (std::next_permutation(failures.begin(), failures.end(), byPlace));
}

TEST(Tally, MergeAddsEveryCount) {
  TTally a, b;
  a.glyphs = 3, a.triangles = 40, a.falseReturns = 1, a.seconds = 0.5;
  b.glyphs = 4, b.triangles = 2, b.falseReturns = 2, b.seconds = 0.25;
  // The failure goes in through Record, so the merged failedRuns and worstError come from its own
  // bookkeeping.
  b.Record({"A.ttf", 1, 0, 0.125, "x"}, 5);
  a.Merge(b, 5);
  EXPECT_EQ(a.glyphs, 7);
  EXPECT_EQ(a.triangles, 42);
  EXPECT_EQ(a.falseReturns, 3);
  EXPECT_EQ(a.failedRuns, 1);
  EXPECT_EQ(a.worstError, 0.125);
  // 0.5 and 0.25 are exact in binary, so the sum can be compared for equality.
  EXPECT_EQ(a.seconds, 0.75);
}

TEST(ReportTable, LeavesOutTheSecondsOnRequest) {
  TTally tally;
  tally.name = "trapezoidal";
  tally.turns = 4;
  tally.glyphs = 12;
  tally.seconds = 1.5;
  // The same tally is printed both ways; comparing whole strings also fixes the column widths and
  // shows that no trailing blanks remain without the seconds.
  std::ostringstream withTimes, without;
  PrintTable(withTimes, {tally}, true);
  PrintTable(without, {tally}, false);
  EXPECT_EQ(withTimes.str(),
            "triangulator             glyphs turns   triangles   false   failed  worst error   seconds\n"
            "trapezoidal                  12     4           0       0        0            0      1.50\n");
  EXPECT_EQ(without.str(),
            "triangulator             glyphs turns   triangles   false   failed  worst error\n"
            "trapezoidal                  12     4           0       0        0            0\n");
}

}  // namespace
}  // namespace kelp::font_check
