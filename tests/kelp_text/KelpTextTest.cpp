// kelp_text as a user runs it: every error has its exit code and message and
// leaves no file behind; what it writes reads back as the solids the library
// builds.
#include "io/ModelFile.hpp"
#include "mesh/TextSolid.hpp"
#include "tests/solid/SolidValidity.hpp"
#include "tests/support/ProgramRun.hpp"
#include "text/Utf8.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace kelp {
namespace {

namespace fs = std::filesystem;

using TRun = testing::TProgramRun;

// A fresh directory per test, removed after it.
class KelpText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelp_text_test.XXXXXX").string();
    // mkdtemp writes the directory's real name over the six X's, so it needs a writable buffer,
    // and dir_ takes the pattern once that has worked. A fatal failure here keeps the test body
    // from running without a directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  TRun Run(const std::vector<std::string>& arguments) const {
    return testing::RunShellCommand(testing::ProgramCommand(KELP_TEXT_PROGRAM, arguments), dir_);
  }

  // A directory iterator gives entries in no fixed order, so the names are sorted to make two
  // listings comparable. Subdirectories are not entered, but a new one shows up by its own name.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Each case's arguments, given the test's directory.
using TArguments = std::function<std::vector<std::string>(const std::string& dir)>;

// One row of the error table. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits. The message is a piece that must occur in the error output, not the
// whole of it.
struct TErrorCase {
  const char* name;
  // A function and not a list, because the table is built before the tests start, when the
  // directory that SetUp makes has no name yet.
  TArguments arguments;
  int exitCode;
  const char* message;
};

// KelpText derives from plain Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class KelpTextErrors : public KelpText, public ::testing::WithParamInterface<TErrorCase> {};

// The test runs once for each row of ErrorCases. Each run gets the same damaged files, whether its
// arguments name them or not, so a row can refer to them without any set-up of its own.
TEST_P(KelpTextErrors, ExitWithTheirCodeAndMessageAndLeaveNoFile) {
  // Damaged inputs the cases refer to.
  testing::WriteWholeFile(dir_ / "half.ttf", testing::ReadWholeFile(KELP_DEJAVU_SANS_TTF).substr(0, 120000));
  testing::WriteWholeFile(dir_ / "text.ttf", "this is not a font\n");
  // The byte E9 opens a three-byte sequence in UTF-8, but a line end follows it, so decoding fails
  // there. The bytes before it are c, a and f at 0, 1 and 2, which is why the TextNotUtf8 row
  // expects byte 3.
  testing::WriteWholeFile(dir_ / "latin1.txt", "caf\xE9\n");
  // Taken after the damaged inputs are written, so that they count as already there and the
  // comparison at the end sees just what the program added or removed.
  const std::vector<std::string> before = Listing();
  // The slash is added here because the argument builders join the directory and a file name by
  // plain concatenation.
  const TRun run = Run(GetParam().arguments(dir_.string() + "/"));
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
  // prefix.
  EXPECT_EQ(run.err.rfind("kelp_text: ", 0), 0u) << "messages name the program: " << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
  EXPECT_EQ(Listing(), before) << "a file was left behind";
}

// A good command line with one option changed or added.
TArguments Good(std::vector<std::string> extra = {}, const std::string& output = "out.stl") {
  // The captures must be copies: the returned function is called when the test runs, long after
  // extra and output are gone.
  return [=](const std::string& dir) {
    std::vector<std::string> arguments = {"--font", KELP_DEJAVU_SANS_TTF, "--text", "Kelp", "--output", dir + output};
    // A leading @ marks an argument as a path in the test's directory: "@pic.jpg" becomes dir +
    // "pic.jpg". Other arguments pass through as they are. They come after the good ones, so a
    // repeated option stands later on the command line than the first.
    for (const std::string& argument : extra)
      arguments.push_back(argument.rfind("@", 0) == 0 ? dir + argument.substr(1) : argument);
    return arguments;
  };
}

// Swaps the value of an option that Good already gives; for a new option, use Good with extra
// arguments.
TArguments GoodBut(const std::string& option, const std::string& value) {
  return [=](const std::string& dir) {
    std::vector<std::string> arguments = Good()(dir);
    // The value is the element after the option's name. The option has to be --font, --text or
    // --output, because the result of the search is used without a check for the end. The @ prefix
    // works as in Good.
    const auto at = std::find(arguments.begin(), arguments.end(), option);
    at[1] = value.rfind("@", 0) == 0 ? dir + value.substr(1) : value;
    return arguments;
  };
}

// The text from a file instead of --text.
TArguments TextFrom(const std::string& file) {
  // Leaves --text out, since the program wants exactly one source of text; the TextTwice row shows
  // what it says to both.
  return [=](const std::string& dir) {
    return std::vector<std::string>{"--font", KELP_DEJAVU_SANS_TTF, "--text-file", dir + file, "--output",
                                    dir + "out.stl"};
  };
}

// Code 2 answers a command line that asks for something impossible, even where the font must be
// opened to know it, as with a missing axis. Code 1 answers a file that cannot be read or written,
// a face the font lacks, or text with nothing to draw. Rows without --depth rely on the default of
// 2 mm: a bevel depth of 2 is not less than 2, and neither are two bevels of 1. A change of that
// default changes these rows and their messages.
const TErrorCase ErrorCases[] = {
    {"NoArguments", [](const std::string&) { return std::vector<std::string>{}; }, 2, "--font is required"},
    {"UnknownOption", Good({"--colour", "red"}), 2, "unknown option '--colour'"},
    {"NotANumber", Good({"--size", "abc"}), 2, "--size takes a positive number"},
    {"ZeroDepth", Good({"--depth=0"}), 2, "--depth takes a positive number"},
    {"InfiniteSize", Good({"--size", "inf"}), 2, "--size takes a positive number"},
    {"MissingValue", Good({"--depth"}), 2, "option '--depth' needs a value"},
    {"StepsOutOfRange", Good({"--steps", "0"}), 2, "--steps takes a whole number"},
    {"UnknownFill", Good({"--fill", "winding"}), 2, "--fill takes auto"},
    {"UnknownTriangulator", Good({"--triangulator", "A"}), 2, "--triangulator takes"},
    {"UnknownBevelProfile", Good({"--bevel", "0.3", "--bevel-profile", "ogee"}), 2,
     "--bevel-profile takes round or chamfer, not 'ogee'"},
    {"NegativeBevel", Good({"--bevel", "-1"}), 2, "--bevel takes a number of millimetres from 0"},
    {"BevelSegmentsOutOfRange", Good({"--bevel-segments", "65"}), 2,
     "--bevel-segments takes a whole number from 1 to 64"},
    {"BevelAsDeepAsTheSolid", Good({"--bevel", "0.3", "--bevel-depth", "2"}), 2,
     "--bevel-depth must be less than --depth (2 mm)"},
    {"BevelsBackAndFrontAsDeepAsTheSolid", Good({"--bevel", "1", "--bevel-back"}), 2,
     "with --bevel-back, twice --bevel (also the bevel depth by default) must be less than --depth (2 mm)"},
    {"SmoothNotAnAngle", Good({"--smooth", "round"}), 2, "--smooth takes an angle in degrees from 0 to 180"},
    {"SmoothPastHalfATurn", Good({"--smooth", "181"}), 2, "--smooth takes an angle in degrees from 0 to 180"},
    {"FlagWithValue", Good({"--per-glyph=yes"}), 2, "takes no value"},
    {"UnknownExtension", Good({}, "out.xyz"), 2, "cannot tell the format"},
    {"TextTwice", Good({"--text-file", "x.txt"}), 2, "exactly one of"},
    {"StrayArgument", Good({"extra"}), 2, "unexpected argument 'extra'"},
    {"FontMissing", GoodBut("--font", "@none.ttf"), 1, "cannot open the font file"},
    {"FontTruncated", GoodBut("--font", "@half.ttf"), 1, "half.ttf"},
    {"NotAFont", GoodBut("--font", "@text.ttf"), 1, "not a readable font"},
    {"NoSuchFace", Good({"--face-index", "3"}), 1, "no face 3"},
    {"NothingDrawable", GoodBut("--text", " \\n "), 1, "nothing to draw"},
    {"TextNotUtf8", TextFrom("latin1.txt"), 1, "not valid UTF-8 (bad byte sequence at byte 3)"},
    {"TextFileMissing", TextFrom("none.txt"), 1, "cannot read the text file"},
    {"OutputDirectoryMissing", Good({}, "no/such/dir/out.3mf"), 1, "cannot write"},
    {"PreviewNotPng", Good({"--preview", "@pic.jpg"}), 2, "--preview writes a PNG picture"},
    {"PreviewDirectoryMissing", Good({"--preview", "@no/such/dir/pic.png"}), 1,
     "no/such/dir/pic.png: No such file or directory"},  // found before the model is written
    {"FeatureSyntax", Good({"--features", "kern,+"}), 2, "'+' is not a feature setting"},
    {"UnknownScript", Good({"--script", "Elvish"}), 2, "unknown script 'Elvish'"},
    {"UnknownDirection", Good({"--direction", "up"}), 2, "ltr or rtl"},
    {"UnknownAlignment", Good({"--align", "justify"}), 2, "--align takes left, center or right"},
    {"VariationSyntax", Good({"--variation", "wght:700"}), 2, "--variation takes axis=value pairs"},
    {"AxisTheFontLacks", Good({"--variation", "wght=700"}), 2, "has no axis 'wght' (its axes: none)"},
    {"NeitherOutputNorPreview",
     [](const std::string&) { return std::vector<std::string>{"--font", KELP_DEJAVU_SANS_TTF, "--text", "Kelp"}; },
     2, "--output or --preview is required"},
};

INSTANTIATE_TEST_SUITE_P(Table, KelpTextErrors, ::testing::ValuesIn(ErrorCases),
                         [](const ::testing::TestParamInfo<TErrorCase>& info) { return info.param.name; });

// Both options are given without a font or text, so they must be answered before the check for
// required options, which would end with code 2.
TEST_F(KelpText, HelpAndVersionGoToStandardOutput) {
  const TRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: kelp_text", 0), 0u) << help.out;
  for (const char* option : {"--font", "--text-file", "--size", "--depth", "--steps", "--tolerance", "--fill",
                             "--triangulator", "--face-index", "--per-glyph", "--bevel", "--bevel-profile",
                             "--bevel-back", "--smooth",
                             "(default 10)", "Exit status"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const TRun version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("kelp_text ", 0), 0u) << version.out;
}

// Bevelled front and back: a valid solid between z = 0 and the depth whose
// back rises to the bevel depth, shaded smooth in the file.
TEST_F(KelpText, ABevelledTextIsWritten) {
  const TRun run = Run({"--font", KELP_DEJAVU_SANS_TTF, "--text", "Kelp", "--bevel", "0.3", "--bevel-back",
                        "--output", In("x.glb")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const TModel model = ReadModelFile(In("x.glb"));
  ASSERT_EQ(model.objects.size(), 1u);
  const TMeshObject& text = model.objects[0];
  const testing::TSolidValidity validity = testing::CheckSolid(text);
  EXPECT_TRUE(validity.Valid()) << validity.Describe();
  // One normal for each corner of each triangle. A file written without normals would give none
  // here and fail, which is how the smooth shading is seen to have reached the file.
  EXPECT_EQ(text.cornerNormals.size(), 3 * text.triangles.size());
  // The back, the back's and front's bevel feet, the front.
  for (const double expected : {0.0, 0.3, 1.7, 2.0})
    EXPECT_TRUE(std::any_of(text.vertices.begin(), text.vertices.end(),
                            [&](const TMeshVertex& v) { return std::fabs(v[2] - expected) < 1e-6; }))
        << expected;
  // The loop above shows that each expected height occurs; this one shows that no vertex lies
  // outside the solid's depth. The margin of 1e-6 takes up the rounding of coordinates in the
  // file.
  for (const TMeshVertex& v : text.vertices) ASSERT_TRUE(v[2] > -1e-6 && v[2] < 2 + 1e-6) << v[2];
}

TEST_F(KelpText, AFailedRunLeavesTheFileThatWasThere) {
  testing::WriteWholeFile(dir_ / "out.glb", "an earlier model");
  // A single space gives nothing to draw, so the run fails after its options were accepted, with
  // an output path that already holds a file.
  const TRun run = Run({"--font", KELP_DEJAVU_SANS_TTF, "--text", " ", "--output", In("out.glb")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(testing::ReadWholeFile(dir_ / "out.glb"), "an earlier model");
  // The old file must also be alone: a temporary file left beside it would show up here.
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.glb"});
}

TEST_F(KelpText, MissingCharactersAreNamedOnceAndDrawnAsTheBox) {
  // The character U+4E00 stands twice in the text, so that a warning given for each occurrence
  // would be caught below. The escape takes exactly four hex digits, so the B after it is a letter
  // of its own.
  const TRun run = Run({"--font", KELP_FREESANS_TTF, "--text", "A\u4E00B\u4E00", "--output", In("out.obj")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("warning: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("'\u4E00' (U+4E00)"), std::string::npos) << run.err;
  // The second search starts one past the first hit, so finding nothing means that the code point
  // was named once.
  EXPECT_EQ(run.err.find("U+4E00", run.err.find("U+4E00") + 1), std::string::npos) << "named once: " << run.err;
}

// Listing needs neither text nor output. The 900 that ends the listed weight axis is the value
// that 2000 is cut down to, and the cut is a warning, so the run still ends with 0.
TEST_F(KelpText, VariationsAreListedAndOutOfRangeValuesClampedWithAWarning) {
  const TRun list = Run({"--font", KELP_INTER_VARIABLE_TTF, "--list-variations"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("wght  Weight: 100, 400, 900"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Named instances:"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("wght=900"), std::string::npos) << list.out;
  const TRun clamped =
      Run({"--font", KELP_INTER_VARIABLE_TTF, "--text", "Kelp", "--variation", "wght=2000", "--output", In("k.stl")});
  EXPECT_EQ(clamped.exitCode, 0) << clamped.err;
  EXPECT_NE(clamped.err.find("warning: --variation wght is outside the axis; 900 is used"), std::string::npos)
      << clamped.err;
}

TEST_F(KelpText, APreviewAloneNeedsNoDisplayAndNoModelFile) {
  // The program inherits its environment from this process, so the variables are removed here.
  // They are not put back, and tests that run later in the same process do without them too.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // In sanitizer builds LeakSanitizer's thread tracer crashes at exit on
  // Mesa's rasterizer threads; the preview's own leaks are checked in
  // process by preview_test.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  // A copy, because setenv may change or free the string that getenv pointed to. Afterwards the
  // pointer serves just to tell whether the variable was set.
  const std::string kept = sanitizerOptions ? sanitizerOptions : "";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const TRun run = Run({"--font", KELP_DEJAVU_SANS_TTF, "--text", "Kelp", "--preview", In("kelp.png")});
  // A variable that was not set is removed again instead of being left behind as an empty one.
  if (sanitizerOptions) {
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Listing(), std::vector<std::string>{"kelp.png"});
  const std::string png = testing::ReadWholeFile(dir_ / "kelp.png");
  // The height ends at byte 23, so the reads below need at least 24 bytes; the assertion stops the
  // test before they could run past the end.
  ASSERT_GT(png.size(), 24u);
  // The PNG signature starts with a byte that is not text, so the letters begin at 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The header's width and height: the picture's default size.
  auto bigEndian = [&](std::size_t at) {
    // The casts keep bytes from 80 hex up from being extended as negative numbers. The width 1200
    // is stored as 00 00 04 B0, which gives 4 * 256 + 176; a signed B0 would spoil the sum.
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // Eight bytes of signature, four of chunk length and four of chunk type come first, so the width
  // starts at 16 and the height at 20.
  EXPECT_EQ(bigEndian(16), 1200u);
  EXPECT_EQ(bigEndian(20), 800u);
}

TEST_F(KelpText, QuietRunsSayNothing) {
  // The same missing character brings a warning in the test above, so the empty error output shows
  // that --quiet held one back, not that there was nothing to say.
  const TRun run = Run({"--font", KELP_FREESANS_TTF, "--text", "A\u4E00", "--output", In("out.stl"), "--quiet"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

struct TExtent {
  // Starts inside out, so the first vertex added sets both ends on all three axes. An extent to
  // which no vertex was added keeps low above high.
  TMeshVertex low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
  void Add(const TMeshObject& object) {
    for (const TMeshVertex& v : object.vertices)
      for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
  }
};

std::size_t TriangleCount(const TModel& model) {
  std::size_t count = 0;
  for (const TMeshObject& object : model.objects) count += object.triangles.size();
  return count;
}

// Whole texts through every format: the file holds the library's solids.
TEST_F(KelpText, EveryFormatReadsBackAsTheSameValidSolids) {
  // Here the line break is a backslash and an n, two characters that the program itself turns into
  // a break; the library call below gets a real one.
  const std::string text = "AV To\\nWaTer 10%";
  const TFontFace font(KELP_DEJAVU_SANS_TTF);
  TTextSolidOptions options;
  // Size and depth must match the --size and --depth of the runs below, or the solids differ. What
  // is not set here relies on the program and the library having the same defaults.
  options.sizeMm = 12;
  options.depthMm = 3;
  const TModel expected = BuildTextSolids(font, LayOutText(font, U"AV To\nWaTer 10%"), options);
  ASSERT_EQ(expected.objects.size(), 1u);
  TExtent expectedExtent;
  expectedExtent.Add(expected.objects[0]);
  // A tolerance of 0 asks for exact equality: the library's flat back and front lie at 0 and at
  // the depth without rounding.
  EXPECT_NEAR(expectedExtent.low[2], 0, 0);
  EXPECT_NEAR(expectedExtent.high[2], 3, 0);
  EXPECT_LT(expectedExtent.low[1], -12) << "a second line below the first";
  for (const char* extension : {"stl", "obj", "ply", "gltf", "glb", "3mf"}) {
    SCOPED_TRACE(extension);
    const std::string output = In(std::string("text.") + extension);
    const TRun run = Run({"--font", KELP_DEJAVU_SANS_TTF, "--text", text, "--size", "12", "--depth", "3",
                          "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TModel model = ReadModelFile(output);
    ASSERT_EQ(model.objects.size(), 1u);
    // Triangles are compared and not vertices, because a format such as STL repeats the corners
    // for each triangle, so vertex counts need not survive the trip.
    EXPECT_EQ(TriangleCount(model), TriangleCount(expected));
    TExtent extent;
    extent.Add(model.objects[0]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(extent.low[k], expectedExtent.low[k], 1e-5) << k;
      EXPECT_NEAR(extent.high[k], expectedExtent.high[k], 1e-5) << k;
    }
    const testing::TSolidValidity validity = testing::CheckSolid(model.objects[0]);
    EXPECT_TRUE(validity.Valid()) << validity.Describe();
    // The tolerance is relative to the volume read back. Were that volume negative, the tolerance
    // would be too, and the check would fail.
    EXPECT_NEAR(validity.signedVolume, testing::MeshVolume(expected.objects[0].vertices, expected.objects[0].triangles),
                1e-6 * validity.signedVolume);
  }
}

// The space gives no object, a capital T and a small t are different names, and the second T gets
// the suffix _2 to stay distinct. So six characters give five objects, in the order of the text.
TEST_F(KelpText, PerGlyphObjectsAreNamedAfterTheirCharacters) {
  for (const char* extension : {"3mf", "glb", "obj"}) {
    SCOPED_TRACE(extension);
    const std::string output = In(std::string("glyphs.") + extension);
    const TRun run = Run({"--font", KELP_FREESANS_TTF, "--text", "Tot \u00E4T", "--per-glyph", "--output", output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const TModel model = ReadModelFile(output);
    std::vector<std::string> names;
    for (const TMeshObject& object : model.objects) {
      names.push_back(object.name);
      EXPECT_TRUE(testing::CheckSolid(object).Valid()) << object.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"T", "o", "t", "\u00E4", "T_2"}));
  }
}

}  // namespace
}  // namespace kelp
