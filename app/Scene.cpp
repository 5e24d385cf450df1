#include "app/Scene.hpp"

#include "font/Program_char_set.hpp"

namespace {

// Each line's glyphs are flattened into its own plane: z scales by 0.
constexpr double Line_scale = 1.0;

void Set_up_frame(const TGl_functions& Gl, const TScene_state& State) {
  Gl.glClearColor(Background_colour.r, Background_colour.g, Background_colour.b, 1.0f);
  Gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Gl.glEnable(GL_DEPTH_TEST);
  Gl.glMatrixMode(GL_PROJECTION);
  Gl.glLoadIdentity();
  Gl.gluPerspective(45.0, double(State.View_width) / double(State.View_height), 0.1, 100.0);
  Gl.glMatrixMode(GL_MODELVIEW);
  Gl.glLoadIdentity();
}

void Set_colour(const TGl_functions& Gl, const TScene_colour& Colour) { Gl.glColor3f(Colour.r, Colour.g, Colour.b); }

void Flatten_line(const TGl_functions& Gl, double Scale) { Gl.glScalef(float(Scale), float(Scale), 0.0f); }

}  // namespace

void Draw_scene(const TGl_functions& Gl, const TChar_triangle_list& Font, const TScene_state& State,
                std::string_view Clock_line) {
  const double s = Line_scale;
  const float Angle = State.Angle;
  const double Z_pos = State.Z_pos;
  Set_up_frame(Gl, State);

  // The clock turns about the diagonal axis.
  Gl.glTranslatef(0.0f, 0.0f, float(Z_pos + 1.0));
  Gl.glRotatef(Angle, 0.0f, 1.0f, 1.0f);
  Gl.glTranslatef(-3.4f, 0.0f, 0.0f);
  Flatten_line(Gl, s);
  Set_colour(Gl, Clock_colour);
  Font.Draw_text(Clock_line);

  // The Greek line spins in the screen plane at three times the angle.
  Gl.glLoadIdentity();
  Set_colour(Gl, Greek_colour);
  Gl.glTranslatef(0.0f, 0.0f, float(Z_pos));
  Gl.glRotatef(3.0f * Angle, 0.0f, 0.0f, 1.0f);
  Gl.glTranslatef(-14.0f, 0.0f, 0.0f);
  Flatten_line(Gl, s);
  Font.Draw_text(Greek_text);

  // Alphabet and umlauts stand still.
  Gl.glLoadIdentity();
  Set_colour(Gl, Latin_colour);
  Gl.glTranslatef(0.0f, 0.0f, float(Z_pos));
  Gl.glTranslatef(0.0f, 2.0f, 0.0f);
  Gl.glTranslatef(-17.7f, 0.0f, 0.0f);
  Flatten_line(Gl, s);
  Font.Draw_text(Latin_text);

  Gl.glLoadIdentity();
  Set_colour(Gl, Umlaut_colour);
  Gl.glTranslatef(0.0f, 0.0f, float(Z_pos));
  Gl.glTranslatef(0.0f, 1.0f, 0.0f);
  Gl.glTranslatef(-8.0f, 0.0f, 0.0f);
  Flatten_line(Gl, s);
  Font.Draw_text(Umlaut_text);

  // Five times larger, twice as deep, turning backwards about its start.
  Gl.glLoadIdentity();
  Gl.glTranslatef(0.0f, 0.0f, float(2.0 * Z_pos));
  Gl.glTranslatef(-4.2f, 0.0f, 0.0f);
  Gl.glRotatef(-2.0f * Angle, 0.0f, 1.0f, 1.0f);
  Set_colour(Gl, Bla_colour);
  Flatten_line(Gl, 5.0 * s);
  Font.Draw_text(Bla_text);
}
