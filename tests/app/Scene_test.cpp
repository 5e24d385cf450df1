/*
 * These tests replay scene drawing against a recorder in place of OpenGL and compare the recorded
 * calls with a list written out by hand. A small hand-made font supplies the text, so each drawn
 * line shows how many of its characters the font knows. One test fixes the whole call sequence of
 * a frame, another what remains of the text calls when the font is not built, and a parameterized
 * one how the projection follows the view size. The font keeps a pointer into the recorder's
 * table, so each test declares its recorder first and it outlives the font.
 */
#include "app/Scene.hpp"

#include "font/Utf8_to_utf16.hpp"
#include "tests/font/Gl_recorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kelp::testing::Single_call;
using kelp::testing::TGl_call;
using kelp::testing::TGl_recorder;

// A font that knows only "B" (one em wide, list 1), so every Draw_text
// shows up in the record as glListBase and each B as a list call.
TChar_triangle_list Font_of_b(const TGl_functions& Gl) {
  TChar_triangle_list Font;
  Font.Gl = &Gl;
  Font.Pixel_size = 10;
  Font.Char_set = "B";
  // Derived from Char_set, so it must be set after it for the two sets to agree.
  Font.Char_set_wide = Utf8_to_utf16(Font.Char_set);
  Font.Char_count = 1;
  // The 10 here over the Pixel_size of 10 is the step of 1 that Draw_text_calls expects in
  // glTranslatef after each B.
  Font.Char_positions = {{0, 10, -8, 0, 2}, {10, 0, -8, 0, 2}};
  Font.List_base = 1;
  return Font;
}

// Even a text without any B sets the list base, so 0 gives one call; 2 gives five: glListBase,
// then glCallList and glTranslatef twice.
std::vector<TGl_call> Draw_text_calls(int Bs) {
  std::vector<TGl_call> Calls{{"glListBase", {1}}};
  for (int i = 0; i < Bs; ++i) {
    Calls.push_back({"glCallList", {1}});
    Calls.push_back(Single_call("glTranslatef", {1, 0, 0}));
  }
  return Calls;
}

void Append(std::vector<TGl_call>& To, const std::vector<TGl_call>& Calls) {
  To.insert(To.end(), Calls.begin(), Calls.end());
}

TEST(Scene, DrawsTheFiveLinesInOrder) {
  TGl_recorder Recorder;
  const TChar_triangle_list Font = Font_of_b(Recorder.Table());
  // The 10 returns as the angle of the clock's glRotatef, the -5.0 as the depth of the three
  // middle lines, and 800 / 400 as the aspect 2.0.
  Draw_scene(Recorder.Table(), Font, {10, -5.0, 800, 400}, "Time: 12:00:00");

  std::vector<TGl_call> Expected{
      Single_call("glClearColor", {0, 0, 0.3, 1}),
      {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
      {"glEnable", {GL_DEPTH_TEST}},
      {"glMatrixMode", {GL_PROJECTION}},
      {"glLoadIdentity", {}},
      {"gluPerspective", {45.0, 2.0, 0.1, 100.0}},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glLoadIdentity", {}},
      // Clock
      Single_call("glTranslatef", {0, 0, -4}),
      Single_call("glRotatef", {10, 0, 1, 1}),
      Single_call("glTranslatef", {-3.4, 0, 0}),
      Single_call("glScalef", {1, 1, 0}),
      Single_call("glColor3f", {0.8, 0.8, 1.0}),
  };
  // "Time: 12:00:00" holds no B, so only the list base is recorded.
  Append(Expected, Draw_text_calls(0));
  // Each further line starts from glLoadIdentity, without which it would inherit the transforms of
  // the line before. The z scale of 0 flattens the glyphs into a plane.
  Append(Expected, {{"glLoadIdentity", {}},
                    Single_call("glColor3f", {1, 0, 0}),
                    Single_call("glTranslatef", {0, 0, -5}),
                    Single_call("glRotatef", {30, 0, 0, 1}),
                    Single_call("glTranslatef", {-14, 0, 0}),
                    Single_call("glScalef", {1, 1, 0})});
  Append(Expected, Draw_text_calls(0));  // Greek: its capital beta is not B
  Append(Expected, {{"glLoadIdentity", {}},
                    Single_call("glColor3f", {1, 1, 0}),
                    Single_call("glTranslatef", {0, 0, -5}),
                    Single_call("glTranslatef", {0, 2, 0}),
                    Single_call("glTranslatef", {-17.7, 0, 0}),
                    Single_call("glScalef", {1, 1, 0})});
  Append(Expected, Draw_text_calls(1));
  Append(Expected, {{"glLoadIdentity", {}},
                    Single_call("glColor3f", {0.7, 0.7, 0}),
                    Single_call("glTranslatef", {0, 0, -5}),
                    Single_call("glTranslatef", {0, 1, 0}),
                    Single_call("glTranslatef", {-8, 0, 0}),
                    Single_call("glScalef", {1, 1, 0})});
  Append(Expected, Draw_text_calls(0));
  // Here the shift of -4.2 comes before the rotation, so the text turns about its own start; the
  // clock rotates first and so swings its shifted text about the view's centre.
  Append(Expected, {{"glLoadIdentity", {}},
                    Single_call("glTranslatef", {0, 0, -10}),
                    Single_call("glTranslatef", {-4.2, 0, 0}),
                    Single_call("glRotatef", {-20, 0, 1, 1}),
                    Single_call("glColor3f", {1, 0, 1}),
                    Single_call("glScalef", {5, 5, 0})});
  Append(Expected, Draw_text_calls(2));

  // The sizes must match before the loop, which indexes the record by the expected length.
  ASSERT_EQ(Recorder.Calls.size(), Expected.size());
  for (std::size_t i = 0; i < Expected.size(); ++i) EXPECT_EQ(Recorder.Calls[i], Expected[i]) << "call " << i;
}

// Without a built font each frame is only the cleared background and the
// transforms: no list is called.
TEST(Scene, UnbuiltFontDrawsNoText) {
  TGl_recorder Recorder;
  TChar_triangle_list Font;
  Font.Gl = &Recorder.Table();
  Draw_scene(Recorder.Table(), Font, {0, -3.0, 1129, 637}, "Time: 12:00:00");
  const auto Names = Recorder.Names();
  EXPECT_EQ(Names.front(), "glClearColor");
  // This differs from a built font that knows none of the characters, which still records
  // glListBase.
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "glListBase"), 0);
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "glCallList"), 0);
}

struct TAspectCase {
  int Width;
  int Height;
  double Aspect;
};

class SceneProjection : public testing::TestWithParam<TAspectCase> {};

TEST_P(SceneProjection, FollowsTheViewSize) {
  TGl_recorder Recorder;
  const TChar_triangle_list Font;
  Draw_scene(Recorder.Table(), Font, {0, -3.0, GetParam().Width, GetParam().Height}, "");
  const auto Perspective = std::find_if(Recorder.Calls.begin(), Recorder.Calls.end(),
                                        [](const TGl_call& Call) { return Call.Name == "gluPerspective"; });
  // Stops the test before the iterator is dereferenced when no such call was recorded.
  ASSERT_NE(Perspective, Recorder.Calls.end());
  EXPECT_EQ(*Perspective, (TGl_call{"gluPerspective", {45.0, GetParam().Aspect, 0.1, 100.0}}));
}

// Whole-number division would give 1 for 1129 / 637 and 0 for 300 / 600, so these two sizes also
// show that the aspect is computed in floating point.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneProjection,
                         testing::Values(TAspectCase{1129, 637, 1129.0 / 637.0}, TAspectCase{800, 400, 2.0},
                                         TAspectCase{300, 600, 0.5}));

}  // namespace
