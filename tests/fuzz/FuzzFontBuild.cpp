// The font build from arbitrary font bytes: whatever FreeType makes of them,
// Build_font either throws the "Cannot open font" error or builds, never
// crashes. GL calls go to a table that accepts and ignores them.
#include "font/Char_triangle_list.hpp"
#include "font/Program_char_set.hpp"
#include "tests/fuzz/FuzzTemporaryFile.hpp"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

GLuint GLAPIENTRY GenLists(GLsizei range) { return range > 0 ? 1 : 0; }
void GLAPIENTRY NewList(GLuint, GLenum) {}
void GLAPIENTRY EndList() {}
void GLAPIENTRY Begin(GLenum) {}
void GLAPIENTRY End() {}
void GLAPIENTRY Normal(GLfloat, GLfloat, GLfloat) {}
void GLAPIENTRY Vertex(GLfloat, GLfloat, GLfloat) {}
void GLAPIENTRY DeleteLists(GLuint, GLsizei) {}

const TGl_functions& IgnoringTable() {
  static const TGl_functions table = [] {
    TGl_functions gl;
    gl.glGenLists = &GenLists;
    gl.glNewList = &NewList;
    gl.glEndList = &EndList;
    gl.glBegin = &Begin;
    gl.glEnd = &End;
    gl.glNormal3f = &Normal;
    gl.glVertex3f = &Vertex;
    gl.glDeleteLists = &DeleteLists;
    return gl;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TFuzzTemporaryFile file(data, size);
  if (file.Path().empty()) return 0;
  TChar_triangle_list font;
  font.Gl = &IgnoringTable();
  font.Font_file = file.Path();
  font.Char_set = std::string(Program_char_set);
  try {
    font.Build_font();
  } catch (const std::runtime_error&) {
    // An unreadable font is reported this way by design.
  }
  font.Delete_lists();
  return 0;
}
