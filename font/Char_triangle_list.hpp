// The display-list text font: one OpenGL display list per character of a
// fixed set, holding the front face of that character's glyph solid, and
// text drawn as list calls with the pen moved by each advance.
//
// Units: list vertices are 26.6 outline units divided by DPI x Point_size
// (960 at 10 pt, 96 dpi), advances are pixels divided by Pixel_size, so
// both come out in ems. Characters are counted in UTF-16 code units.
#pragma once

#include "font/Gl_functions.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Layout of one character of the set laid out as one line, in pixels at
// the font's pixel size, y growing downward from the baseline.
struct TCharPosition {
  float x = 0;       // sum of the widths before it
  float width = 0;   // the glyph's advance; 0 without a glyph
  float top = 0;     // base minus the ascent
  float base = 0;    // line offset
  float bottom = 0;  // base plus the descent
};

using ArrayOfCharPosition = std::vector<TCharPosition>;

struct TChar_triangle_list {
  std::int32_t DPI = 0;
  float Point_size = 0;
  float Pixel_size = 0;
  std::string Font_file;
  std::string Char_set;  // UTF-8
  std::u16string Char_set_wide;
  std::int32_t Char_count = 0;  // UTF-16 code units = display lists
  ArrayOfCharPosition Char_positions;  // Char_count entries, then a closing one
  GLuint List_base = 0;

  // Where the GL calls go. Set with Font_file and Char_set, before the
  // build; without it the font makes no call at all.
  const TGl_functions* Gl = nullptr;

  // Needs a current context. Throws std::runtime_error with the engine's
  // error when Font_file cannot be opened; the list names stay reserved.
  void Build_font();
  void Draw_text(std::string_view Text) const;
  void Delete_lists() const;
};

// The program's one font, alive for the whole run.
extern TChar_triangle_list Char_font;
