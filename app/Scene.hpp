// The five text lines of one frame, drawn through the GL table with the
// display-list font. Lighting stays off, so each line shows its colour as is.
#pragma once

#include "font/Char_triangle_list.hpp"

#include <string_view>

struct TScene_colour {
  float r, g, b;
};

inline constexpr TScene_colour Background_colour{0.0f, 0.0f, 0.3f};
inline constexpr TScene_colour Clock_colour{0.8f, 0.8f, 1.0f};
inline constexpr TScene_colour Greek_colour{1.0f, 0.0f, 0.0f};
inline constexpr TScene_colour Latin_colour{1.0f, 1.0f, 0.0f};
inline constexpr TScene_colour Umlaut_colour{0.7f, 0.7f, 0.0f};
inline constexpr TScene_colour Bla_colour{1.0f, 0.0f, 1.0f};

inline constexpr std::string_view Bla_text = "Bla,Bla,Telebla";

struct TScene_state {
  float Angle = 0;
  double Z_pos = 0;
  int View_width = 1;
  int View_height = 1;
};

// Clears the view and draws the lines; Clock_line is "Time: " and the time.
// The caller presents the frame.
void Draw_scene(const TGl_functions& Gl, const TChar_triangle_list& Font, const TScene_state& State,
                std::string_view Clock_line);
