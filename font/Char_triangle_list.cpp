#include "font/Char_triangle_list.hpp"

#include "font/Utf8_to_utf16.hpp"
#include "glyph/zv_3d_Font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>

TChar_triangle_list Char_font;

namespace {

constexpr std::int32_t Bezier_steps = 5;
constexpr std::uint8_t Triangulation_mode = 1;  // Delaunay-clip

// The program never changes the size: 10 pt at 96 x 96 dpi.
constexpr std::int32_t Font_dpi = 96;
constexpr float Font_points = 10.0f;

struct TFt_library_deleter {
  void operator()(FT_Library Library) const { FT_Done_FreeType(Library); }
};
struct TFt_face_deleter {
  void operator()(FT_Face Face) const { FT_Done_Face(Face); }
};

std::string Open_error(FT_Error Error, const std::string& Path) {
  return "Cannot open font (TT_Error " + std::to_string(Error) + ") \"" + Path + "\"";
}

// FreeType with one face at the program's size; lives only during a build.
class TFont_engine {
 public:
  explicit TFont_engine(const std::string& Path) {
    FT_Library Raw_library = nullptr;
    if (const FT_Error Error = FT_Init_FreeType(&Raw_library))
      throw std::runtime_error("Cannot start the font engine (FT_Error " + std::to_string(Error) + ")");
    Library.reset(Raw_library);

    FT_Face Raw_face = nullptr;
    if (const FT_Error Error = FT_New_Face(Library.get(), Path.c_str(), 0, &Raw_face))
      throw std::runtime_error(Open_error(Error, Path));
    Face.reset(Raw_face);
    // A face that cannot take the size (a bitmap-only font) is as unusable
    // as a missing one.
    if (const FT_Error Error = FT_Set_Char_Size(Face.get(), 0, FT_F26Dot6(Font_points * 64), Font_dpi, Font_dpi))
      throw std::runtime_error(Open_error(Error, Path));
    Has_unicode_map = FT_Select_Charmap(Face.get(), FT_ENCODING_UNICODE) == 0;
  }

  std::int32_t Resolution() const { return Font_dpi; }
  float Points() const { return Font_points; }
  float Ascent() const { return float(Face->size->metrics.ascender / 64.0); }
  float Descent() const { return float(-Face->size->metrics.descender / 64.0); }

  // Loads the glyph of a UTF-16 code unit, scaled and unhinted; glyph 0 (the
  // missing-glyph glyph) when the Unicode map lacks it. Nullptr when it
  // cannot be loaded. The slot is overwritten by the next load.
  const FT_GlyphSlotRec* Load(char16_t Code) {
    const FT_UInt Index = Has_unicode_map ? FT_Get_Char_Index(Face.get(), Code) : 0;
    if (FT_Load_Glyph(Face.get(), Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    return Face->glyph;
  }

 private:
  // Declared first so that it is released last.
  std::unique_ptr<FT_LibraryRec_, TFt_library_deleter> Library;
  std::unique_ptr<FT_FaceRec_, TFt_face_deleter> Face;
  bool Has_unicode_map = false;
};

// The characters as one line from x = 0 on the first baseline, and a
// closing entry at the total width.
ArrayOfCharPosition Lay_out_line(TFont_engine& Engine, const std::u16string& Text) {
  const float Top = -Engine.Ascent();
  const float Bottom = Engine.Descent();
  ArrayOfCharPosition Positions;
  Positions.reserve(Text.size() + 1);
  float X = 0;
  for (const char16_t Code : Text) {
    const FT_GlyphSlotRec* Glyph = Engine.Load(Code);
    const float Width = Glyph ? float(Glyph->advance.x / 64.0) : 0.0f;
    Positions.push_back({X, Width, Top, 0, Bottom});
    X += Width;
  }
  Positions.push_back({X, 0, Top, 0, Bottom});
  return Positions;
}

void Emit_triangle(const TGl_functions& Gl, const TDreieck& Triangle, float Vertex_scale) {
  Gl.glNormal3f(float(Triangle.Normal.x), float(Triangle.Normal.y), float(Triangle.Normal.z));
  Gl.glBegin(GL_POLYGON);
  for (const Vertex3* P : {&Triangle.P1, &Triangle.P2, &Triangle.P3})
    Gl.glVertex3f(float(P->x / Vertex_scale), float(P->y / Vertex_scale), float(P->z));
  Gl.glEnd();
}

// Owning lists may hold their triangles by value or by pointer.
const TDreieck& Triangle_of(const TDreieck& Triangle) { return Triangle; }
template <typename TPointer>
const TDreieck& Triangle_of(const TPointer& Triangle) {
  return *Triangle;
}

// Only the front face goes into the list; back face and walls stay unused.
// A glyph that cannot be loaded gets an empty list.
void Compile_front_face(const TGl_functions& Gl, GLuint List, const FT_GlyphSlotRec* Glyph, float Vertex_scale) {
  if (Glyph == nullptr || Glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    Gl.glNewList(List, GL_COMPILE);
    Gl.glEndList();
    return;
  }
  const T3D_Glyph Solid(Glyph->outline, Bezier_steps, Triangulation_mode);
  Gl.glNewList(List, GL_COMPILE);
  for (const auto& Entry : Solid.Front_triangles) Emit_triangle(Gl, Triangle_of(Entry), Vertex_scale);
  Gl.glEndList();
}

}  // namespace

void TChar_triangle_list::Build_font() {
  if (Gl == nullptr || Font_file.empty() || Char_set.empty()) return;

  Char_set_wide = Utf8_to_utf16(Char_set);
  Char_count = std::int32_t(Char_set_wide.size());
  List_base = Gl->glGenLists(Char_count);
  // No names to compile into: leave the font unbuilt, so it draws nothing.
  if (List_base == 0) return;

  TFont_engine Engine(Font_file);
  DPI = Engine.Resolution();
  Point_size = Engine.Points();
  Pixel_size = float(DPI) * Point_size / 72.0f;
  const float Vertex_scale = float(DPI) * Point_size;

  Char_positions = Lay_out_line(Engine, Char_set_wide);
  for (std::int32_t i = 0; i < Char_count; ++i)
    Compile_front_face(*Gl, List_base + GLuint(i), Engine.Load(Char_set_wide[std::size_t(i)]), Vertex_scale);
}

void TChar_triangle_list::Draw_text(std::string_view Text) const {
  if (Gl == nullptr || Text.empty() || Char_positions.empty()) return;

  const std::u16string Wide = Utf8_to_utf16(Text);
  const auto Advance = [this](std::size_t Position) {
    Gl->glTranslatef(float(double(Char_positions[Position].width) / double(Pixel_size)), 0, 0);
  };
  // A character outside the set is drawn as a blank: the pen moves by the
  // set's space, or not at all when the set has none.
  const std::size_t Space = Char_set_wide.find(u' ');

  Gl->glListBase(List_base);
  for (const char16_t Code : Wide) {
    const std::size_t Position = Char_set_wide.find(Code);
    if (Position != std::u16string::npos && Position < Char_positions.size()) {
      Gl->glCallList(List_base + GLuint(Position));
      Advance(Position);
    } else if (Space != std::u16string::npos && Space < Char_positions.size()) {
      Advance(Space);
    }
  }
}

void TChar_triangle_list::Delete_lists() const {
  if (Gl == nullptr) return;
  Gl->glDeleteLists(List_base, Char_count);
}
