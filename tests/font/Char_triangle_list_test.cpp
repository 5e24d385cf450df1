/*
 * Checks the display list font by recording the GL calls it makes and comparing them with expected
 * sequences. One build of the full character set is made on first use and shared, while drawing
 * and deleting are recorded afresh in each test. The compiled triangles are compared with solids
 * made from a separately opened FreeType face, and the pen moves with the font's own position
 * table and the design advances. Since only one recorder may live at a time, the shared build has
 * to be requested before a test creates its own. The later tests cover fonts that lack a file, a
 * set or a table, or whose file cannot be opened.
 */
#include "font/Char_triangle_list.hpp"
#include "font/Program_char_set.hpp"
#include "font/Utf8_to_utf16.hpp"
#include "glyph/zv_3d_Font.hpp"
#include "tests/font/Gl_recorder.hpp"
#include "checking/GlyphOutlines.hpp"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

using kelp::testing::TGl_call;
using kelp::testing::TGl_recorder;
using kelp::testing::Single_call;

// Not zero, so a list name that lacks the base differs from the expected one.
constexpr GLuint First_list = 1000;

// One build of the program's font, recorded; building takes a while, so
// every test shares it.
struct TRecorded_build {
  TChar_triangle_list Font;
  std::vector<TGl_call> Calls;
};

// The first call builds the font and needs a recorder of its own, so it must not happen while
// another recorder lives: the second one would abort the program. The local recorder ends with the
// lambda, which leaves room for those of the tests.
const TRecorded_build& Program_font() {
  static const TRecorded_build Build = [] {
    TRecorded_build Out;
    TGl_recorder Recorder(First_list);
    // The table is a static object shared by all recorders, so this pointer stays valid after the
    // local recorder is gone, and later calls reach whichever recorder lives then.
    Out.Font.Gl = &Recorder.Table();
    Out.Font.Font_file = kelp::checking::FreeSansPath();
    Out.Font.Char_set = std::string(Program_char_set);
    Out.Font.Build_font();
    Out.Calls = Recorder.Calls;
    return Out;
  }();
  return Build;
}

// Records only the calls of this one text. An argument such as Program_font().Font is evaluated
// before the body starts, so a first build is finished before this recorder is made.
std::vector<TGl_call> Draw(const TChar_triangle_list& Font, std::string_view Text) {
  TGl_recorder Recorder;
  Font.Draw_text(Text);
  return Recorder.Calls;
}

// Position in UTF-16 code units plus the base: the code at index 3 has list 1003. A repeated code
// gives its first position. The code must be in the set, since a failed search would wrap round to
// 999.
GLuint List_of(std::u16string_view Code) {
  return First_list + GLuint(Utf8_to_utf16(Program_char_set).find(Code));
}

// The advance in ems, from a width in pixels: 8 pixels at 13.333 pixels per em give 0.6. A code
// outside the set makes at() throw.
double Pen_move(const TChar_triangle_list& Font, std::u16string_view Code) {
  const auto Position = Font.Char_set_wide.find(Code);
  return double(Font.Char_positions.at(Position).width) / double(Font.Pixel_size);
}

TGl_call Call_list(GLuint List) { return {"glCallList", {double(List)}}; }
// Goes through Single_call because glTranslatef takes floats, and the recorded value is the
// rounded one.
TGl_call Translate_x(double X) { return Single_call("glTranslatef", {X, 0, 0}); }

// The front faces as the glyph unit builds them, from an engine set up here
// the way the program describes it: 10 pt, 96 dpi, unhinted, Unicode map.
class TReference_glyphs {
 public:
  TReference_glyphs() {
    // The steps depend on each other from left to right, and the first error stops the chain.
    // Sizes are in 1/64 point, hence 10 * 64; 10 pt at 96 dpi are 10 * 96 / 72 = 13.333 pixels per
    // em, the Pixel_size expected of the font.
    if (FT_Init_FreeType(&Library) || FT_New_Face(Library, kelp::checking::FreeSansPath().c_str(), 0, &Face) ||
        FT_Set_Char_Size(Face, 0, 10 * 64, 96, 96) || FT_Select_Charmap(Face, FT_ENCODING_UNICODE))
      throw std::runtime_error("FreeSans cannot be loaded");
  }
  ~TReference_glyphs() {
    // The face goes first, because closing the library would destroy it too and leave the handle
    // invalid.
    FT_Done_Face(Face);
    FT_Done_FreeType(Library);
  }
  // The outline belongs to the face's single glyph slot, which the next load overwrites. A
  // character missing from the font gets index 0 and so loads the missing-glyph shape instead of
  // failing.
  T3D_Glyph Solid(char16_t Code) {
    if (FT_Load_Glyph(Face, FT_Get_Char_Index(Face, Code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
      throw std::runtime_error("glyph cannot be loaded");
    return T3D_Glyph(Face->glyph->outline, 5, 1);
  }
  // Open to the tests, because one of them loads glyphs unscaled to read the design advances.
  FT_Face Face = nullptr;

 private:
  FT_Library Library = nullptr;
};

TEST(DisplayListFont, ProgramSetCounts) {
  // Bytes of UTF-8 here, UTF-16 code units below. The 149 units hold 145 distinct ones, so four
  // places are repeats, and they still count as characters with lists of their own.
  EXPECT_EQ(Program_char_set.size(), 208u);
  const TChar_triangle_list& Font = Program_font().Font;
  EXPECT_EQ(Font.Char_count, 149);
  EXPECT_EQ(Font.Char_set_wide.size(), 149u);
  EXPECT_EQ(std::set<char16_t>(Font.Char_set_wide.begin(), Font.Char_set_wide.end()).size(), 145u);
  EXPECT_EQ(Font.List_base, First_list);
  EXPECT_EQ(Font.DPI, 96);
  EXPECT_EQ(Font.Point_size, 10.0f);
  EXPECT_FLOAT_EQ(Font.Pixel_size, 13.333333f);
}

TEST(DisplayListFont, PositionsAreOneLineWithClosingEntry) {
  const TChar_triangle_list& Font = Program_font().Font;
  ASSERT_EQ(Font.Char_positions.size(), 150u);
  float X = 0;
  for (const TCharPosition& Position : Font.Char_positions) {
    // An exact comparison works only while the sum is built in float and in the same order as the
    // positions; a double sum would differ in the last digits.
    EXPECT_EQ(Position.x, X);
    EXPECT_EQ(Position.base, 0);
    EXPECT_LT(Position.top, 0);
    EXPECT_GT(Position.bottom, 0);
    X += Position.width;
  }
  // The closing entry has no width, so its x is the length of the whole line.
  EXPECT_EQ(Font.Char_positions.back().width, 0);
  for (std::size_t i = 0; i + 1 < Font.Char_positions.size(); ++i) {
    EXPECT_GT(Font.Char_positions[i].width, 0) << i;
  }
}

TEST(DisplayListFont, CompilesOneListPerCodeUnitInOrder) {
  const auto& Calls = Program_font().Calls;
  ASSERT_FALSE(Calls.empty());
  // All names are reserved in one call before any list is opened, which is what makes them
  // consecutive.
  EXPECT_EQ(Calls.front(), (TGl_call{"glGenLists", {149}}));
  std::vector<double> Lists;
  for (const TGl_call& Call : Calls) {
    if (Call.Name != "glNewList") continue;
    EXPECT_EQ(Call.Args.at(1), double(GL_COMPILE));
    Lists.push_back(Call.Args.at(0));
  }
  ASSERT_EQ(Lists.size(), 149u);
  // Names run from 1000 to 1148 without a gap, so drawing can find a list from the character's
  // index alone.
  for (std::size_t i = 0; i < Lists.size(); ++i) EXPECT_EQ(Lists[i], First_list + i);
}

// Each list holds, per front triangle of the solid and in its order, one
// normal and one three-vertex polygon with x and y divided by 960.
TEST(DisplayListFont, ListsHoldTheFrontFacesScaledToEms) {
  const auto& Calls = Program_font().Calls;
  const std::u16string Set = Utf8_to_utf16(Program_char_set);
  TReference_glyphs Reference;
  std::size_t At = 1;  // after glGenLists
  for (std::size_t i = 0; i < Set.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "character " << i << " (U+" << std::hex << int(Set[i]) << ")");
    // Fatal checks guard the index before each read, because a missing call would otherwise send
    // the walk past the end of the record.
    ASSERT_LT(At, Calls.size());
    ASSERT_EQ(Calls[At++].Name, "glNewList");
    const T3D_Glyph Solid = Reference.Solid(Set[i]);
    // The space has no outline and may give an empty list. For every other character the check
    // keeps the triangle loop below from passing without comparing anything.
    if (Set[i] != u' ') {
      EXPECT_FALSE(Solid.Front_triangles.empty());
    }
    for (const TDreieck& Triangle : Solid.Front_triangles) {
      // Six calls per triangle: the normal, glBegin, three vertices and glEnd. The reads below
      // rely on this one check.
      ASSERT_LE(At + 6, Calls.size());
      EXPECT_EQ(Calls[At++],
                Single_call("glNormal3f", {Triangle.Normal.x, Triangle.Normal.y, Triangle.Normal.z}));
      EXPECT_EQ(Calls[At++], (TGl_call{"glBegin", {double(GL_POLYGON)}}));
      for (const Vertex3* P : {&Triangle.P1, &Triangle.P2, &Triangle.P3}) {
        EXPECT_EQ(P->z, 0);
        // The division is done in double and rounded to float once, by Single_call; the comparison
        // is exact, so a different rounding would show.
        EXPECT_EQ(Calls[At++], Single_call("glVertex3f", {P->x / 960.0, P->y / 960.0, 0}));
      }
      EXPECT_EQ(Calls[At++], (TGl_call{"glEnd", {}}));
    }
    ASSERT_LT(At, Calls.size());
    ASSERT_EQ(Calls[At++].Name, "glEndList");
  }
  // The walk must use up the whole record, or extra calls at the end would go unnoticed.
  EXPECT_EQ(At, Calls.size()) << "calls after the last list";
}

// FreeSans has 1000 units per em, so unhinted advances in ems are the
// design advances / 1000, up to the 1/64 pixel of the 26.6 format.
TEST(DisplayListFont, DrawsListsAndMovesThePenInEms) {
  const TChar_triangle_list& Font = Program_font().Font;
  const auto Calls = Draw(Font, "Bla");
  // One glListBase, then a list call and a pen move for each of the three letters, so the moves
  // stand at 2, 4 and 6.
  ASSERT_EQ(Calls.size(), 7u);
  EXPECT_EQ(Calls[0], (TGl_call{"glListBase", {double(First_list)}}));
  EXPECT_EQ(Calls[1], Call_list(List_of(u"B")));
  EXPECT_EQ(Calls[3], Call_list(List_of(u"l")));
  EXPECT_EQ(Calls[5], Call_list(List_of(u"a")));
  TReference_glyphs Reference;
  const char16_t Codes[] = {u'B', u'l', u'a'};
  for (std::size_t k = 0; k < 3; ++k) {
    // Unscaled loading gives the advance in font units: 600 of 1000 units would be 0.6 em.
    FT_Load_Glyph(Reference.Face, FT_Get_Char_Index(Reference.Face, Codes[k]), FT_LOAD_NO_SCALE);
    const double Design_ems = Reference.Face->glyph->advance.x / double(Reference.Face->units_per_EM);
    const TGl_call& Move = Calls[2 + 2 * k];
    ASSERT_EQ(Move.Name, "glTranslatef");
    // The tolerance is 1/64 pixel expressed in ems, about 0.0012. The next check then compares the
    // same move exactly with the font's own table.
    EXPECT_NEAR(Move.Args[0], Design_ems, 1.0 / 64 / 13.333333);
    EXPECT_EQ(Move, Translate_x(Pen_move(Font, std::u16string(1, Codes[k]))));
  }
}

TEST(DisplayListFont, DuplicatesUseTheFirstOccurrence) {
  const TChar_triangle_list& Font = Program_font().Font;
  const std::u16string Set = Font.Char_set_wide;
  for (const char16_t Code : {u'-', u'\\', u'γ', u'χ'}) {
    const auto First = Set.find(Code);
    // Makes sure that a second occurrence exists; without one the test could not tell first from
    // last.
    ASSERT_NE(Set.find(Code, First + 1), std::u16string::npos) << "not a duplicate";
  }
  const auto Calls = Draw(Font, "-\\γχ");
  ASSERT_EQ(Calls.size(), 9u);
  EXPECT_EQ(Calls[1], Call_list(List_of(u"-")));
  EXPECT_EQ(Calls[3], Call_list(List_of(u"\\")));
  EXPECT_EQ(Calls[5], Call_list(List_of(u"γ")));
  EXPECT_EQ(Calls[7], Call_list(List_of(u"χ")));
  EXPECT_EQ(Calls[8], Translate_x(Pen_move(Font, u"χ")));
}

// Characters outside the set, including each half of a surrogate pair and
// malformed bytes, are drawn as blanks of the set's space width.
TEST(DisplayListFont, CharactersOutsideTheSetMoveByTheSpace) {
  const TChar_triangle_list& Font = Program_font().Font;
  const TGl_call Space = Translate_x(Pen_move(Font, u" "));
  ASSERT_GT(Space.Args[0], 0);
  // The tilde gives one blank, the four-byte sequence two, one per surrogate, and the byte FF one:
  // four in all, none with a list call. The literal is split before "b" because the hex escape
  // would otherwise take the letter as another digit.
  const auto Calls = Draw(Font, "a~\xF0\x9F\x98\x80\xFF" "b");
  const std::vector<TGl_call> Expected{{"glListBase", {double(First_list)}},
                                       Call_list(List_of(u"a")),
                                       Translate_x(Pen_move(Font, u"a")),
                                       Space,
                                       Space,
                                       Space,
                                       Space,
                                       Call_list(List_of(u"b")),
                                       Translate_x(Pen_move(Font, u"b"))};
  EXPECT_EQ(Calls, Expected);
}

// Not even glListBase is sent when there is nothing to draw.
TEST(DisplayListFont, EmptyTextMakesNoCall) { EXPECT_TRUE(Draw(Program_font().Font, "").empty()); }

TEST(DisplayListFont, DeleteListsGivesBackEveryName) {
  const TChar_triangle_list& Font = Program_font().Font;
  TGl_recorder Recorder;
  Font.Delete_lists();
  // One call covers the whole range, as the names were reserved together. The recorder only notes
  // it, so the shared record of the build stays as it was.
  EXPECT_EQ(Recorder.Calls, (std::vector<TGl_call>{{"glDeleteLists", {double(First_list), 149}}}));
}

// One way of leaving the font unconfigured; the name also becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct TUnbuiltCase {
  const char* Name;
  std::string Font_file;
  std::string Char_set;
};

// By name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const TUnbuiltCase& Case, std::ostream* Out) { *Out << Case.Name; }

class UnbuiltFont : public testing::TestWithParam<TUnbuiltCase> {};

// Without a file or a set the build does nothing, so the font stays empty.
TEST_P(UnbuiltFont, MakesNoCallButDeletesZeroLists) {
  TChar_triangle_list Font;
  TGl_recorder Recorder;
  Font.Gl = &Recorder.Table();
  Font.Font_file = GetParam().Font_file;
  Font.Char_set = GetParam().Char_set;
  Font.Build_font();
  Font.Draw_text("Bla");
  // Checked after both building and drawing, so neither may have reached the table, although it is
  // set.
  EXPECT_TRUE(Recorder.Calls.empty());
  EXPECT_EQ(Font.Char_count, 0);
  EXPECT_EQ(Font.List_base, 0u);
  Font.Delete_lists();
  // Deleting is still passed on, with base 0 and count 0, and is the only call of the test.
  EXPECT_EQ(Recorder.Calls, (std::vector<TGl_call>{{"glDeleteLists", {0, 0}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnbuiltFont,
    testing::Values(TUnbuiltCase{"NeverConfigured", "", ""},
                    TUnbuiltCase{"NoFontFile", "", std::string(Program_char_set)},
                    TUnbuiltCase{"NoCharacterSet", kelp::checking::FreeSansPath(), ""}),
    [](const testing::TestParamInfo<TUnbuiltCase>& Info) { return std::string(Info.param.Name); });

TEST(DisplayListFont, WithoutTableMakesNoCallAndDoesNotCrash) {
  TChar_triangle_list Font;
  Font.Font_file = kelp::checking::FreeSansPath();
  Font.Char_set = "ab";
  // File and set are usable here, so the unset table alone is what keeps the font quiet. The
  // recorder would notice calls that reached the recording table by some other way.
  TGl_recorder Recorder;
  Font.Build_font();
  Font.Draw_text("ab");
  Font.Delete_lists();
  EXPECT_TRUE(Recorder.Calls.empty());
}

struct TUnopenableCase {
  const char* Name;
  const char* Contents;  // nullptr: the file does not exist
  // The FreeType code that has to appear as a number in the exception's text.
  FT_Error Engine_error;
};

void PrintTo(const TUnopenableCase& Case, std::ostream* Out) { *Out << Case.Name; }

class UnopenableFont : public testing::TestWithParam<TUnopenableCase> {};

// The names are reserved before the file is opened, so they are given back
// even though nothing was compiled; the font draws nothing.
TEST_P(UnopenableFont, ThrowsTheEngineErrorAndDrawsNothing) {
  const auto Path = std::filesystem::path(testing::TempDir()) / (std::string(GetParam().Name) + ".ttf");
  // A file left by an earlier run would turn the missing-file case into a different one.
  std::filesystem::remove(Path);
  // The temporary stream closes at the end of the statement, so the contents are written out
  // before the font opens the file.
  if (GetParam().Contents != nullptr) std::ofstream(Path) << GetParam().Contents;

  TChar_triangle_list Font;
  // Starts at 7 instead of the default 1000, so List_base must come from what glGenLists returned.
  TGl_recorder Recorder(7);
  Font.Gl = &Recorder.Table();
  Font.Font_file = Path.string();
  Font.Char_set = std::string(Program_char_set);
  try {
    Font.Build_font();
    // Reached only when the build did not throw; without it a silent success would skip the
    // message check.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& Error) {
    EXPECT_EQ(std::string(Error.what()), "Cannot open font (TT_Error " + std::to_string(GetParam().Engine_error) +
                                             ") \"" + Path.string() + "\"");
  }
  EXPECT_EQ(Recorder.Calls, (std::vector<TGl_call>{{"glGenLists", {149}}}));
  EXPECT_EQ(Font.Char_count, 149);
  EXPECT_EQ(Font.List_base, 7u);
  // Still 0, as are the positions empty, while count and base are already set: a failed build
  // leaves the font half filled, and drawing has to cope with that.
  EXPECT_EQ(Font.DPI, 0);
  EXPECT_TRUE(Font.Char_positions.empty());

  // Drops the glGenLists entry so that the following checks see only what drawing and deleting
  // add.
  Recorder.Calls.clear();
  Font.Draw_text("Bla");
  EXPECT_TRUE(Recorder.Calls.empty());
  Font.Delete_lists();
  EXPECT_EQ(Recorder.Calls, (std::vector<TGl_call>{{"glDeleteLists", {7, 149}}}));
  std::filesystem::remove(Path);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenableFont,
                         testing::Values(TUnopenableCase{"Missing", nullptr, FT_Err_Cannot_Open_Resource},
                                         TUnopenableCase{"NotAFont", "plain text, not a font\n",
                                                         FT_Err_Unknown_File_Format}),
                         [](const testing::TestParamInfo<TUnopenableCase>& Info) {
                           return std::string(Info.param.Name);
                         });

}  // namespace
