/*
 * Checks how the window program's command line is parsed and that its help text agrees with the
 * parser. A table of argument lists runs through ParseWindowCommandLine, and the results are
 * compared with the expected action, timing flag, Qt arguments and display choice. The help test
 * works the other way round: it picks Qt option names out of the text and feeds them to the same
 * parser. The last test ties the version text to KELP_VERSION.
 */
#include "app/CommandLine.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using kelp::ParseWindowCommandLine;
using kelp::TWindowCommandLine;
using TAction = TWindowCommandLine::TAction;

struct TParseCase {
  // gtest uses it as the case's name, so it must be unique and free of blanks and punctuation.
  const char* Name;
  std::vector<std::string> Arguments;
  TAction Action;
  bool Timing;
  std::vector<std::string> Qt_arguments;
  bool Chooses_display;
  const char* Error;  // a part of the message, with UsageError
};

class WindowCommandLine : public testing::TestWithParam<TParseCase> {};

TEST_P(WindowCommandLine, ParsesAsExpected) {
  const TParseCase& Case = GetParam();
  const TWindowCommandLine Result = ParseWindowCommandLine(Case.Arguments);
  EXPECT_EQ(Result.action, Case.Action);
  // A usage error is judged by its message alone: the row's other fields are not compared, so the
  // false and {} in such rows say nothing about the result.
  if (Case.Action == TAction::UsageError) {
    EXPECT_NE(Result.error.find(Case.Error), std::string::npos) << Result.error;
    return;
  }
  EXPECT_TRUE(Result.error.empty()) << Result.error;
  EXPECT_EQ(Result.timing, Case.Timing);
  EXPECT_EQ(Result.qtArguments, Case.Qt_arguments);
  EXPECT_EQ(Result.choosesDisplay, Case.Chooses_display);
}

// A Qt option with a separate value swallows the next argument whatever it looks like:
// '-qwindowtitle --help' runs the window and shows no help. A joined value passes in -style=fusion
// but not in -platform=xcb, and after a double dash even --help counts as an operand. Among the
// rows that run, only those with -platform or -display expect a chosen display.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowCommandLine,
    testing::Values(
        TParseCase{"Nothing", {}, TAction::Run, false, {}, false, ""},
        TParseCase{"Help", {"--help"}, TAction::Help, false, {}, false, ""},
        TParseCase{"Version", {"--version"}, TAction::Version, false, {}, false, ""},
        TParseCase{"Timing", {"--timing"}, TAction::Run, true, {}, false, ""},
        TParseCase{"HelpAfterOtherOptions", {"--timing", "-reverse", "--help"}, TAction::Help, true, {"-reverse"}, false,
                   ""},
        TParseCase{"QtPlatformWithOneDash", {"-platform", "offscreen"}, TAction::Run, false, {"-platform", "offscreen"},
                   true, ""},
        TParseCase{"QtPlatformWithTwoDashes", {"--platform", "xcb", "--timing"}, TAction::Run, true,
                   {"--platform", "xcb"}, true, ""},
        TParseCase{"QtDisplay", {"-display", ":3"}, TAction::Run, false, {"-display", ":3"}, true, ""},
        TParseCase{"QtValueThatLooksLikeAnOption", {"-qwindowtitle", "--help"}, TAction::Run, false,
                   {"-qwindowtitle", "--help"}, false, ""},
        TParseCase{"QtStyleJoined", {"-style=fusion", "--stylesheet=a.qss"}, TAction::Run, false,
                   {"-style=fusion", "--stylesheet=a.qss"}, false, ""},
        TParseCase{"QtFlags", {"-reverse", "-nograb"}, TAction::Run, false, {"-reverse", "-nograb"}, false, ""},
        TParseCase{"OptionsEndedByDoubleDash", {"--timing", "--"}, TAction::Run, true, {}, false, ""},
        TParseCase{"UnknownLongOption", {"--frobnicate"}, TAction::UsageError, false, {}, false,
                   "unknown option '--frobnicate'"},
        TParseCase{"UnknownShortOption", {"-x"}, TAction::UsageError, false, {}, false, "unknown option '-x'"},
        TParseCase{"OwnOptionWithOneDash", {"-help"}, TAction::UsageError, false, {}, false, "unknown option '-help'"},
        TParseCase{"QtOptionJoinedThatQtTakesOnlyApart", {"-platform=xcb"}, TAction::UsageError, false, {}, false,
                   "unknown option '-platform=xcb'"},
        TParseCase{"QtFlagWithValue", {"-reverse=1"}, TAction::UsageError, false, {}, false,
                   "unknown option '-reverse=1'"},
        TParseCase{"QtOptionWithoutItsValue", {"--timing", "-platform"}, TAction::UsageError, false, {}, false,
                   "option '-platform' needs a value"},
        TParseCase{"OwnFlagWithValue", {"--timing=yes"}, TAction::UsageError, false, {}, false,
                   "option '--timing' takes no value"},
        TParseCase{"HelpWithValue", {"--help=all"}, TAction::UsageError, false, {}, false,
                   "option '--help' takes no value"},
        TParseCase{"Operand", {"FreeSans.ttf"}, TAction::UsageError, false, {}, false,
                   "unexpected argument 'FreeSans.ttf'"},
        TParseCase{"OperandAfterDoubleDash", {"--", "--help"}, TAction::UsageError, false, {}, false,
                   "unexpected argument '--help'"},
        TParseCase{"LoneDash", {"-"}, TAction::UsageError, false, {}, false, "unexpected argument '-'"},
        TParseCase{"EmptyArgument", {""}, TAction::UsageError, false, {}, false, "unexpected argument ''"}),
    [](const testing::TestParamInfo<TParseCase>& Info) { return std::string(Info.param.Name); });

// Every Qt option the help names is one the parser hands on, with a value
// where the help shows one.
TEST(WindowCommandLineHelp, NamesOnlyOptionsTheParserTakes) {
  const std::string Help = kelp::WindowHelpText();
  const std::size_t Qt_part = Help.find("Qt's own options");
  ASSERT_NE(Qt_part, std::string::npos);
  const std::string Qt_text = Help.substr(Qt_part, Help.find("Exit status") - Qt_part);
  int Options = 0;
  // Each option is a dash and lower-case letters, its value a word in
  // capitals after a blank.
  for (std::size_t At = Qt_text.find(" -"); At != std::string::npos; At = Qt_text.find(" -", At + 1)) {
    // At is the blank before the dash, so the letters start two further on. For ' -display NAME'
    // with At 0, End stops at 9, the argument is the 8 characters '-display', and the capital at
    // 10 marks a value.
    std::size_t End = At + 2;
    while (End < Qt_text.size() && std::islower(static_cast<unsigned char>(Qt_text[End]))) ++End;
    std::vector<std::string> Arguments{Qt_text.substr(At + 1, End - At - 1)};
    // Any word serves as the value. Giving one to a flag, or none to an option that needs it, is a
    // usage error, so help that is wrong in either direction fails the checks that follow.
    if (End + 1 < Qt_text.size() && Qt_text[End] == ' ' && std::isupper(static_cast<unsigned char>(Qt_text[End + 1])))
      Arguments.push_back("value");
    const TWindowCommandLine Result = ParseWindowCommandLine(Arguments);
    EXPECT_EQ(Result.action, TAction::Run) << Arguments[0] << ": " << Result.error;
    // Run alone is not enough: an option the parser keeps for itself, as it does --timing, would
    // pass the action check but be missing here.
    EXPECT_EQ(Result.qtArguments, Arguments);
    ++Options;
  }
  // Catches a scan that finds too little; the number has to change whenever the help gains or
  // loses a Qt option.
  EXPECT_EQ(Options, 22);
  for (const char* Own : {"--timing", "--help", "--version"}) EXPECT_NE(Help.find(Own), std::string::npos) << Own;
  EXPECT_EQ(Help.rfind("Usage: kelp_glyphs", 0), 0u);
  for (const char* Code : {"  0  ", "  1  ", "  2  "}) EXPECT_NE(Help.find(Code), std::string::npos) << Code;
}

TEST(WindowCommandLineHelp, VersionIsTheProjects) {
  // KELP_VERSION must be a string literal, as it is joined to its neighbours at compile time.
  EXPECT_EQ(kelp::WindowVersionText(), "kelp_glyphs " KELP_VERSION "\n");
  const std::string Version = KELP_VERSION;
  ASSERT_FALSE(Version.empty());
  // A version such as 1.2-rc1 fails here. The cast keeps isdigit within its defined range where
  // char is signed.
  for (const char Letter : Version) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(Letter)) || Letter == '.');
}

}  // namespace
