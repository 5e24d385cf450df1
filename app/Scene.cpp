#include "app/Scene.hpp"

#include "font/Program_char_set.hpp"

#include <array>
#include <optional>

namespace {

// Each line's glyphs are flattened into its own plane: z scales by 0.
constexpr double Line_scale = 1.0;

// Where in a line's calls its colour is set. The colour is state for the
// draw alone, so the place changes nothing on screen; it keeps each frame's
// call sequence as recorded.
enum class TColour_at { Start, After_turn, Before_draw };

// A rotation by Factor times the scene angle about Axis.
struct TScene_turn {
  float Factor;
  float Axis_x, Axis_y, Axis_z;
};

// One text line: its colour, where it sits (depth as a multiple of the
// scene's depth plus an offset, an optional rise, a shift left to its start),
// how it turns (before or after the shift: about the view's centre or the
// line's start), its size and its text. An empty text is the clock line.
struct TScene_line {
  TScene_colour Colour;
  TColour_at Colour_at;
  double Depth_factor;
  double Depth_offset;
  std::optional<float> Rise;
  float Shift;
  std::optional<TScene_turn> Turn;
  bool Turn_before_shift;
  double Scale;
  std::string_view Text;
};

constexpr TScene_turn Diagonal_turn{1.0f, 0.0f, 1.0f, 1.0f};

const std::array<TScene_line, 5> Scene_lines{{
    // The clock turns about the diagonal axis, a little nearer the viewer.
    {Clock_colour, TColour_at::Before_draw, 1.0, 1.0, std::nullopt, -3.4f, Diagonal_turn, true, 1.0, {}},
    // The Greek line spins in the screen plane at three times the angle.
    {Greek_colour, TColour_at::Start, 1.0, 0.0, std::nullopt, -14.0f, TScene_turn{3.0f, 0.0f, 0.0f, 1.0f}, true, 1.0,
     Greek_text},
    // Alphabet and umlauts stand still.
    {Latin_colour, TColour_at::Start, 1.0, 0.0, 2.0f, -17.7f, std::nullopt, false, 1.0, Latin_text},
    {Umlaut_colour, TColour_at::Start, 1.0, 0.0, 1.0f, -8.0f, std::nullopt, false, 1.0, Umlaut_text},
    // Five times larger, twice as deep, turning backwards about its start.
    {Bla_colour, TColour_at::After_turn, 2.0, 0.0, std::nullopt, -4.2f, TScene_turn{-2.0f, 0.0f, 1.0f, 1.0f}, false,
     5.0, Bla_text},
}};

void Set_up_frame(const TGl_functions& Gl, const TScene_state& State) {
  Gl.glClearColor(Background_colour.r, Background_colour.g, Background_colour.b, 1.0f);
  Gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Gl.glEnable(GL_DEPTH_TEST);
  Gl.glMatrixMode(GL_PROJECTION);
  Gl.glLoadIdentity();
  Gl.gluPerspective(45.0, double(State.View_width) / double(State.View_height), 0.1, 100.0);
  Gl.glMatrixMode(GL_MODELVIEW);
}

void Set_colour(const TGl_functions& Gl, const TScene_colour& Colour) { Gl.glColor3f(Colour.r, Colour.g, Colour.b); }

void Turn(const TGl_functions& Gl, const TScene_turn& Turn, float Angle) {
  Gl.glRotatef(Turn.Factor * Angle, Turn.Axis_x, Turn.Axis_y, Turn.Axis_z);
}

void Draw_line(const TGl_functions& Gl, const TChar_triangle_list& Font, const TScene_line& Line,
               const TScene_state& State, std::string_view Text) {
  Gl.glLoadIdentity();
  if (Line.Colour_at == TColour_at::Start) Set_colour(Gl, Line.Colour);
  Gl.glTranslatef(0.0f, 0.0f, float(Line.Depth_factor * State.Z_pos + Line.Depth_offset));
  if (Line.Rise) Gl.glTranslatef(0.0f, *Line.Rise, 0.0f);
  if (Line.Turn && Line.Turn_before_shift) Turn(Gl, *Line.Turn, State.Angle);
  Gl.glTranslatef(Line.Shift, 0.0f, 0.0f);
  if (Line.Turn && !Line.Turn_before_shift) Turn(Gl, *Line.Turn, State.Angle);
  if (Line.Colour_at == TColour_at::After_turn) Set_colour(Gl, Line.Colour);
  const double Scale = Line.Scale * Line_scale;
  Gl.glScalef(float(Scale), float(Scale), 0.0f);
  if (Line.Colour_at == TColour_at::Before_draw) Set_colour(Gl, Line.Colour);
  Font.Draw_text(Text);
}

}  // namespace

void Draw_scene(const TGl_functions& Gl, const TChar_triangle_list& Font, const TScene_state& State,
                std::string_view Clock_line) {
  Set_up_frame(Gl, State);
  for (const TScene_line& Line : Scene_lines)
    Draw_line(Gl, Font, Line, State, Line.Text.empty() ? Clock_line : Line.Text);
}
