/*
 * Runs kelp::BuildFont with a recorder in place of OpenGL, on the good font, on damaged ones and
 * on a font without a GL table. The good font is also compiled by its own Build_font, and those
 * calls, rewritten into batches, are what BuildFont must have recorded. The other cases check the
 * report and the message that FontProblem makes from it.
 */
#include "app/FontBuild.hpp"

#include "font/Program_char_set.hpp"
#include "tests/app/Damaged_fonts.hpp"
#include "tests/font/Gl_recorder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using kelp::testing::TGl_call;
using kelp::testing::TGl_recorder;

// Passed to the recorder by the cases that need list names; NoListNames passes 0 instead and
// expects the build to fail.
constexpr GLuint First_list = 1000;

// Call it only from a running test, since current_test_info() is null outside one. A parameterised
// test has a slash in its name, as in IsReportedAndNeverPassesSilently/Missing, so the path gets a
// further level and needs create_directories.
std::filesystem::path Scratch_dir() {
  const auto Dir = std::filesystem::path(testing::TempDir()) /
                   ("kelp_font_build_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  return Dir;
}

void Write(const std::filesystem::path& Path, const std::string& Bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return. Empty bytes still create the file.
  std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

// The font gets a pointer to the recorder's table, so the recorder must outlive it.
TChar_triangle_list Program_font(const TGl_recorder& Recorder, const std::string& Font_file) {
  TChar_triangle_list Font;
  Font.Gl = &Recorder.Table();
  Font.Font_file = Font_file;
  Font.Char_set = std::string(Program_char_set);
  return Font;
}

// What the font compiles when left alone (a normal, then a polygon of
// three corners, for every triangle), with each list's triangles as one
// GL_TRIANGLES primitive and every normal just before its triangle's
// corners.
std::vector<TGl_call> As_one_triangle_batch_per_list(const std::vector<TGl_call>& Calls) {
  std::vector<TGl_call> Out;
  // A normal comes before its glBegin but belongs after the batch has opened, so it is held back
  // until then.
  std::optional<TGl_call> Normal;
  bool Batch = false;
  for (const TGl_call& Call : Calls) {
    if (Call.Name == "glNormal3f") {
      Normal = Call;
    } else if (Call.Name == "glBegin") {
      // The rewrite holds for polygons only; another mode fails the test here but does not stop
      // the loop.
      EXPECT_EQ(Call.Args, std::vector<double>{GL_POLYGON});
      // Only a list's first polygon opens a primitive. Two polygons with their normals become one
      // glBegin, normal, three corners, normal, three corners, and one glEnd.
      if (!Batch) Out.push_back({"glBegin", {GL_TRIANGLES}});
      Batch = true;
      if (Normal) Out.push_back(*Normal);
      Normal.reset();
    } else if (Call.Name == "glEndList") {
      // A list without polygons opened no batch and must get no glEnd.
      if (Batch) Out.push_back({"glEnd", {}});
      Batch = false;
      Out.push_back(Call);
    } else if (Call.Name != "glEnd") {
      // A polygon's own glEnd falls through to nothing, as the batch is closed at glEndList.
      Out.push_back(Call);
    }
  }
  return Out;
}

// The same vertices, normals and lists as the font's own build, and the
// table handed back afterwards.
TEST(ProgramFontBuild, CompilesEachListAsOneTriangleBatch) {
  std::vector<TGl_call> Direct;
  {
    // The direct build has a recorder of its own, with the same first list name, so that the list
    // numbers in both recordings can match.
    TGl_recorder Recorder(First_list);
    TChar_triangle_list Font = Program_font(Recorder, KELP_FREESANS_TTF);
    Font.Build_font();
    Direct = Recorder.Calls;
  }
  TGl_recorder Recorder(First_list);
  TChar_triangle_list Font = Program_font(Recorder, KELP_FREESANS_TTF);
  const kelp::TFontBuildReport Report = kelp::BuildFont(Font);

  EXPECT_EQ(Report.error, "");
  EXPECT_EQ(Report.characters, 149);
  EXPECT_EQ(Report.charactersWithoutShape, 0);
  EXPECT_EQ(kelp::FontProblem(Report, Font.Font_file), std::nullopt);
  EXPECT_EQ(Font.Gl, &Recorder.Table());
  // Keeps two empty or nearly empty recordings from passing as equal.
  ASSERT_GT(Direct.size(), 20000u);
  EXPECT_EQ(Recorder.Calls, As_one_triangle_batch_per_list(Direct));
  int Primitives = 0;
  for (const TGl_call& Call : Recorder.Calls) Primitives += Call.Name == "glBegin";
  EXPECT_EQ(Primitives, 148);  // every character of the set but the space
}

struct TDamaged_font_case {
  const char* Name;
  // Writes the font into the directory and gives its path.
  std::function<std::string(const std::filesystem::path&)> Make_font;
  GLuint First_list;
  const char* Error;  // a part of the error; empty: the build goes through
  int Without_shape;
  const char* Problem;  // a part of what the user is told
};

class DamagedProgramFont : public testing::TestWithParam<TDamaged_font_case> {};

TEST_P(DamagedProgramFont, IsReportedAndNeverPassesSilently) {
  const TDamaged_font_case& Case = GetParam();
  const std::string Path = Case.Make_font(Scratch_dir());
  TGl_recorder Recorder(Case.First_list);
  TChar_triangle_list Font = Program_font(Recorder, Path);
  const kelp::TFontBuildReport Report = kelp::BuildFont(Font);

  // An empty Case.Error is found in any string, so this line alone would let every error through;
  // the next one then demands that the report's error be empty too.
  EXPECT_NE(Report.error.find(Case.Error), std::string::npos) << Report.error;
  EXPECT_EQ(Report.error.empty(), std::string(Case.Error).empty()) << Report.error;
  EXPECT_EQ(Report.charactersWithoutShape, Case.Without_shape);
  EXPECT_EQ(Font.Gl, &Recorder.Table());
  const auto Problem = kelp::FontProblem(Report, Path);
  // A build without an error must still give the user a message when shapes are missing.
  ASSERT_TRUE(Problem.has_value());
  EXPECT_NE(Problem->find(Case.Problem), std::string::npos) << *Problem;
}

// The cases fail in two ways. A missing or empty file and a lack of list names give an error and a
// count of 0. The two cut fonts build without an error, so only the count gives them away: 148 is
// the whole set of 149 less the space.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedProgramFont,
    testing::Values(
        TDamaged_font_case{"Missing",
                           [](const std::filesystem::path& Dir) { return (Dir / "FreeSans.ttf").string(); },
                           First_list, "Cannot open font (TT_Error 1) \"", 0, "FreeSans.ttf\""},
        TDamaged_font_case{"Empty",
                           [](const std::filesystem::path& Dir) {
                             // The expected error stops before the TT_Error number, so this case
                             // does not fix which one an empty file gives.
                             Write(Dir / "FreeSans.ttf", "");
                             return (Dir / "FreeSans.ttf").string();
                           },
                           First_list, "Cannot open font (TT_Error ", 0, "Cannot open font"},
        // Every outline loads empty, without an error; only the space is right.
        TDamaged_font_case{"CutInHalf", kelp::testing::Write_half_font, First_list, "", 148,
                           "Cannot load 148 of the 149 characters from \""},
        TDamaged_font_case{"GlyphTableCutShort", kelp::testing::Write_font_with_short_glyph_table, First_list, "",
                           kelp::testing::Short_glyph_table_failures, "Cannot load 51 of the 149 characters from \""},
        TDamaged_font_case{"NoListNames", [](const std::filesystem::path&) { return std::string(KELP_FREESANS_TTF); },
                           0, "OpenGL gave it no display lists", 0, "no display lists"}),
    [](const testing::TestParamInfo<TDamaged_font_case>& Info) { return std::string(Info.param.Name); });

TEST(ProgramFontBuild, WithoutGlFunctionsIsAnError) {
  // Gl is left as the constructor sets it; the file and the character set are good, so the lack of
  // a table is all there is to report.
  TChar_triangle_list Font;
  Font.Font_file = KELP_FREESANS_TTF;
  Font.Char_set = std::string(Program_char_set);
  const kelp::TFontBuildReport Report = kelp::BuildFont(Font);
  EXPECT_NE(Report.error, "");
  EXPECT_TRUE(kelp::FontProblem(Report, Font.Font_file).has_value());
}

}  // namespace
