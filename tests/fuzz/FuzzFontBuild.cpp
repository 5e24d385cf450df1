// The font build from arbitrary font bytes: whatever FreeType makes of them,
// Build_font either throws the "Cannot open font" error or builds, never
// crashes. GL calls go to a table that accepts and ignores them.
#include "font/Char_triangle_list.hpp"
#include "font/Program_char_set.hpp"

#include <unistd.h>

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

// The font engine opens files, so the bytes go to a private temporary file.
class TTemporaryFont {
 public:
  TTemporaryFont(const std::uint8_t* data, std::size_t size) {
    char name[] = "/tmp/kelp-fuzz-font-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = write(fd, data + written, size - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fd);
  }
  ~TTemporaryFont() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TTemporaryFont file(data, size);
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
