// font_check as a user runs it: its command line with exit codes and
// messages, the choice of triangulators, the table's columns, fonts that
// cannot be read, and the same table for any number of jobs. The two
// smallest of the test fonts and a large stride keep each run to a few dozen
// glyphs.
#include "checking/GlyphOutlines.hpp"
#include "tests/support/ProgramRun.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelp {
namespace {

namespace fs = std::filesystem;

using TRun = testing::TProgramRun;

// A fresh directory per test, removed after it.
class FontCheckProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string that
    // ends in them. dir_ is set only once the call has succeeded, so TearDown never works on the
    // raw pattern.
    std::string pattern = (fs::temp_directory_path() / "font_check_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  TRun Run(const std::vector<std::string>& arguments) const { return RunShell(Command(arguments)); }

  // Kept apart from Run so that a test can add a redirection to the command line before a shell
  // sees it, as the terminal test does.
  static std::string Command(const std::vector<std::string>& arguments) {
    return testing::ProgramCommand(KELP_FONT_CHECK_PROGRAM, arguments);
  }

  TRun RunShell(const std::string& command) const { return testing::RunShellCommand(command, dir_); }

  fs::path dir_;
};

constexpr const char* SmallFont = KELP_LOHIT_DEVANAGARI_TTF;  // 711 glyphs
constexpr const char* OtherFont = KELP_LIBERATION_SANS_TTF;   // 2,620 glyphs

// A quick run of the given options on the small font.
std::vector<std::string> Quick(std::vector<std::string> options) {
  // The defaults come first, so a test's own --stride or --turns follows them on the line, and the
  // font comes last. An option that lacks its value therefore cannot be tested through here: the
  // font path would be taken as that value.
  std::vector<std::string> arguments = {"--stride", "100", "--turns", "0"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(SmallFont);
  return arguments;
}

// One printed line of the table, split by TableRows. The numbers stay text because some columns
// hold "-" or "(peer)".
struct TTableRow {
  std::string name;
  std::vector<std::string> numbers;  // the columns after the name, as printed
};

// The rows under the header; the name is the first 22 characters.
std::vector<TTableRow> TableRows(const std::string& out) {
  // The first line is dropped as the header without a look at it, and reading ends at the first
  // empty line, so text below a blank line never becomes a row.
  std::vector<TTableRow> rows;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && !line.empty()) {
    // The split is by width, not by blanks, because names contain blanks: "GLU tessellator (peer)"
    // fills exactly 22 characters. The min and the size test below keep a shorter line from
    // throwing in substr.
    TTableRow row{line.substr(0, std::min<std::size_t>(22, line.size())), {}};
    // Cuts the padding: in "sweep mode 0" the last non-blank is at 11, so erasing starts at 12.
    // For a name of blanks only, npos + 1 wraps to 0 and the name becomes empty.
    row.name.erase(row.name.find_last_not_of(' ') + 1);
    std::istringstream numbers(line.size() > 22 ? line.substr(22) : "");
    for (std::string number; numbers >> number;) row.numbers.push_back(number);
    rows.push_back(row);
  }
  return rows;
}

struct TCommandCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::vector<std::string> out;  // each found in standard output; none: it stays empty
  const char* err;               // found in standard error; empty: it stays empty
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of its bytes.
void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from FontCheckProgram.
class FontCheckCommandLine : public FontCheckProgram, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(FontCheckCommandLine, ExitsWithItsCodeAndMessage) {
  const TCommandCase& c = GetParam();
  const TRun run = Run(c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  for (const std::string& text : c.out) EXPECT_NE(run.out.find(text), std::string::npos) << text << " in\n" << run.out;
  // With no expected text, the loop above checks nothing, so emptiness is tested here: a usage
  // error must not print part of a table.
  if (c.out.empty()) {
    EXPECT_EQ(run.out, "");
  }
  if (*c.err == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // rfind with position 0 can match only at the very start, so this is a prefix test; a match
    // further on gives npos.
    EXPECT_EQ(run.err.rfind("font_check: ", 0), 0u) << "messages name the program: " << run.err;
  }
}

// Usage errors exit with 2 and print no table. FontMissing exits with 1 and still expects a table
// row, since Quick adds the readable font after the missing one. MissingValue spells out its
// arguments so that --jobs really is the last word.
INSTANTIATE_TEST_SUITE_P(
    Table, FontCheckCommandLine,
    ::testing::Values(
        TCommandCase{"Help",
                     {"--help"},
                     0,
                     {"Usage: font_check [options] FONT...", "--only LIST", "delaunay-clip, sweep, trapezoidal",
                      "--stride N", "--turns 0|1", "--jobs N", "--no-times", "--version", "  glyphs ", "  turns ",
                      "  false ", "  failed ", "Exit status: 0", "2 usage error"},
                     ""},
        TCommandCase{"HelpWithAFont", {"--help", SmallFont}, 0, {"Usage: font_check"}, ""},
        TCommandCase{"Version", {"--version"}, 0, {"font_check " KELP_VERSION "\n"}, ""},
        TCommandCase{"NoFont", {}, 2, {}, "no font file given"},
        TCommandCase{"UnknownOption", Quick({"--colour"}), 2, {}, "unknown option '--colour'"},
        TCommandCase{"Letters", Quick({"--only", "BC"}), 2, {},
                     "--only: unknown triangulator 'BC' (known: delaunay-clip, sweep, trapezoidal)"},
        TCommandCase{"NameInCapitals", Quick({"--only", "Sweep"}), 2, {}, "unknown triangulator 'Sweep'"},
        TCommandCase{"UnknownName", Quick({"--only", "sweep,delaunay"}), 2, {}, "unknown triangulator 'delaunay'"},
        TCommandCase{"EmptyName", Quick({"--only", "sweep,,trapezoidal"}), 2, {}, "unknown triangulator ''"},
        TCommandCase{"TrailingComma", Quick({"--only", "sweep,"}), 2, {}, "unknown triangulator ''"},
        TCommandCase{"StrideNotANumber", Quick({"--stride", "abc"}), 2, {},
                     "--stride takes a whole number from 1, not 'abc'"},
        TCommandCase{"StrideWithTrailingLetters", Quick({"--stride=7x"}), 2, {}, "not '7x'"},
        TCommandCase{"StrideZero", Quick({"--stride", "0"}), 2, {}, "--stride takes a whole number from 1, not '0'"},
        TCommandCase{"TurnsTwo", Quick({"--turns", "2"}), 2, {}, "--turns takes 0 or 1, not '2'"},
        TCommandCase{"JobsZero", Quick({"--jobs", "0"}), 2, {}, "--jobs takes a whole number from 1 to 1024, not '0'"},
        TCommandCase{"JobsTooMany", Quick({"--jobs", "1025"}), 2, {}, "not '1025'"},
        TCommandCase{"MissingValue", {SmallFont, "--jobs"}, 2, {}, "option '--jobs' needs a value"},
        TCommandCase{"FlagWithValue", Quick({"--no-times=1"}), 2, {}, "option '--no-times' takes no value"},
        TCommandCase{"FontMissing", Quick({"/nonexistent/font.ttf"}), 1, {"trapezoidal"},
                     "cannot read '/nonexistent/font.ttf'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The value given to --only and the complete list of row names it must produce, in printed order.
struct TSelectionCase {
  const char* name;
  const char* only;
  std::vector<std::string> rows;
};

void PrintTo(const TSelectionCase& c, std::ostream* out) { *out << c.name; }

class FontCheckSelection : public FontCheckProgram, public ::testing::WithParamInterface<TSelectionCase> {};

// Whole vectors are compared, so an extra, missing, repeated or misplaced row fails.
TEST_P(FontCheckSelection, RunsTheNamedTriangulatorsInTableOrder) {
  const TRun run = Run(Quick({"--only", GetParam().only, "--no-times"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> names;
  for (const TTableRow& row : TableRows(run.out)) names.push_back(row.name);
  EXPECT_EQ(names, GetParam().rows) << run.out;
  EXPECT_EQ(run.out.find("seconds"), std::string::npos) << "--no-times keeps the seconds column:\n" << run.out;
}

// The single name "sweep" selects all five of these rows, one for each mode.
const std::vector<std::string> SweepRows = {"sweep mode 0", "sweep mode 1", "sweep mode 2", "sweep mode 3",
                                            "sweep mode 4"};

// Joins the groups in the order given and adds the peer's row, which is expected last in every
// selection although --only never names it.
std::vector<std::string> Rows(std::vector<std::vector<std::string>> groups) {
  std::vector<std::string> rows;
  for (const auto& group : groups) rows.insert(rows.end(), group.begin(), group.end());
  rows.push_back("GLU tessellator (peer)");
  return rows;
}

// The order of names in --only must not matter, a repeated name must not repeat its rows, and
// "delaunay_clip" with an underscore is accepted for "delaunay-clip".
INSTANTIATE_TEST_SUITE_P(
    Table, FontCheckSelection,
    ::testing::Values(
        TSelectionCase{"All", "delaunay-clip,sweep,trapezoidal",
                       Rows({{"delaunay-clip"}, SweepRows, {"trapezoidal"}})},
        TSelectionCase{"TwoInTheOtherOrder", "trapezoidal,delaunay-clip", Rows({{"delaunay-clip"}, {"trapezoidal"}})},
        TSelectionCase{"OneWithModes", "sweep", Rows({SweepRows})},
        TSelectionCase{"Names", "trapezoidal,sweep", Rows({SweepRows, {"trapezoidal"}})},
        TSelectionCase{"FolderName", "delaunay_clip", Rows({{"delaunay-clip"}})},
        TSelectionCase{"RepeatedName", "sweep,trapezoidal,sweep", Rows({SweepRows, {"trapezoidal"}})}),
    [](const auto& info) { return std::string(info.param.name); });

// Glyphs with an outline among those the stride selects, counted here
// independently of the program.
long GlyphsWithOutline(const std::string& font, long stride) {
  long glyphs = 0;
  checking::ForEachGlyphOutline(font, 5, [&](const checking::TGlyphContours& glyph, long) {
    // The bool adds 0 or 1. Selection goes by the glyph's code, not by its position in the font: a
    // stride of 23 takes codes 0, 23, 46 and so on. The stride must not be 0.
    glyphs += !glyph.contours.empty() && glyph.code % stride == 0;
  });
  return glyphs;
}

TEST_F(FontCheckProgram, CountsGlyphsAndTurnsInColumnsOfTheirOwn) {
  const long expected = GlyphsWithOutline(SmallFont, 23);
  // Guards the comparison below: with hardly any glyphs selected, equal counts would prove little.
  ASSERT_GT(expected, 10);
  // The glyphs column must stay the same for both settings; only the turns column changes, from 1
  // to 4.
  for (const char* turns : {"0", "1"}) {
    const TRun run = Run({"--only", "trapezoidal", "--stride", "23", "--turns", turns, SmallFont});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string header =
        "triangulator             glyphs turns   triangles   false   failed  worst error   seconds\n";
    EXPECT_EQ(run.out.rfind(header, 0), 0u) << run.out;
    const std::vector<TTableRow> rows = TableRows(run.out);
    // One row for trapezoidal and one for the peer.
    ASSERT_EQ(rows.size(), 2u) << run.out;
    for (const TTableRow& row : rows) {
      ASSERT_EQ(row.numbers.size(), 7u) << run.out;  // the peer's failed and worst error are "-" and "(peer)"
      EXPECT_EQ(row.numbers[0], std::to_string(expected)) << row.name;
      EXPECT_EQ(row.numbers[1], *turns == '1' ? "4" : "1") << row.name;
      EXPECT_EQ(row.numbers[3], "0") << row.name << ": no false returns";
    }
    // Only the first row is tested, because the peer prints "-" in this column.
    EXPECT_EQ(rows[0].numbers[4], "0") << "no failed runs";
  }
}

TEST_F(FontCheckProgram, UnreadableFontsAreNamedAndSkippedAndTheOthersChecked) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program reads it.
  std::ofstream(dir_ / "text.ttf") << "this is not a font\n";
  const std::string notAFont = (dir_ / "text.ttf").string(), missing = (dir_ / "missing.ttf").string();
  // Two separate runs are compared as text below, so the seconds column, which varies from run to
  // run, has to be left out.
  const std::vector<std::string> options = {"--only", "delaunay-clip,trapezoidal", "--stride", "61", "--no-times"};
  std::vector<std::string> good = options, mixed = options;
  good.insert(good.end(), {SmallFont, OtherFont});
  // The unreadable paths stand between the readable ones, so a program that stopped at the first
  // failure would lose OtherFont's glyphs and print a different table.
  mixed.insert(mixed.end(), {SmallFont, notAFont, missing, OtherFont});

  const TRun goodRun = Run(good), mixedRun = Run(mixed);
  ASSERT_EQ(goodRun.exitCode, 0) << goodRun.err;
  EXPECT_EQ(mixedRun.exitCode, 1);
  EXPECT_EQ(mixedRun.out, goodRun.out) << "the fonts around the unreadable ones are checked as without them";
  for (const std::string& path : {notAFont, missing})
    EXPECT_NE(mixedRun.err.find("font_check: cannot read '" + path + "'"), std::string::npos) << mixedRun.err;
  EXPECT_NE(mixedRun.err.find("2 of 4 font files could not be read"), std::string::npos) << mixedRun.err;
  EXPECT_EQ(mixedRun.err.find(SmallFont), std::string::npos) << mixedRun.err;
}

TEST_F(FontCheckProgram, ShowsItsProgressOnStandardErrorOfATerminal) {
  // script(1) runs it on a terminal and copies what reaches the terminal;
  // standard output goes to a file.
  const fs::path table = dir_ / "table.txt";
  // The redirection is part of the command that script runs, so only standard error is left on the
  // terminal. The whole line is then quoted again to reach script as one argument.
  const std::string command = Command(Quick({"--only", "delaunay-clip,trapezoidal"})) + " >" + testing::ShellQuoted(table.string());
  // -e makes script return the command's own exit code, which the next check relies on; -q drops
  // its start and end messages, and /dev/null takes the typescript.
  const TRun run = RunShell("script -qec " + testing::ShellQuoted(command) + " /dev/null");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& terminal = run.out;
  EXPECT_EQ(terminal.rfind("\rLohit-Devanagari 1/1 [          ]   0% 0:00 elapsed, estimating\033[K", 0), 0u)
      << terminal;
  EXPECT_EQ(terminal.find('\n'), std::string::npos) << "the line is redrawn in place: " << terminal;
  // Without this, a shorter output would make size() - 4 wrap around and substr throw.
  ASSERT_GE(terminal.size(), 4u);
  EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K") << "the line is cleared at the end: " << terminal;
  EXPECT_EQ(testing::ReadWholeFile(table).rfind("triangulator ", 0), 0u) << testing::ReadWholeFile(table);
}

TEST_F(FontCheckProgram, AnyNumberOfJobsPrintsTheSameTable) {
  // No --only here, so every triangulator runs. Times are left out because they would differ
  // between runs.
  const auto arguments = [](const char* jobs) {
    return std::vector<std::string>{"--jobs", jobs, "--stride", "29", "--turns", "0", "--no-times", SmallFont,
                                    OtherFont};
  };
  const TRun one = Run(arguments("1"));
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.err, "") << "no progress line when standard error is not a terminal";
  // Eight rows: delaunay-clip, five sweep modes, trapezoidal and the peer. The check keeps the
  // comparisons below from passing on tables that are equally incomplete.
  ASSERT_EQ(TableRows(one.out).size(), 8u) << one.out;
  for (const char* jobs : {"2", "5"}) {
    const TRun many = Run(arguments(jobs));
    EXPECT_EQ(many.exitCode, 0) << many.err;
    EXPECT_EQ(many.out, one.out) << "--jobs " << jobs;
  }
}

}  // namespace
}  // namespace kelp
