#include "tests/support/GlyphOutlines.hpp"

#include "font/Program_char_set.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <stdexcept>

namespace kelp::testing {
namespace {

struct TFreeTypeDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using TLibrary = std::unique_ptr<FT_LibraryRec_, TFreeTypeDeleter>;
using TFace = std::unique_ptr<FT_FaceRec_, TFreeTypeDeleter>;

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    codes.push_back(code);
    i += length;
  }
  return codes;
}

struct TOutlinePoint {
  double x, y;
  bool onCurve;
};

// One contour as a closed polygon: implied on-curve midpoints between
// control points, each quadratic arc sampled at steps - 1 inner points.
TKelpTriangulationPolygon FlattenContour(const std::vector<TOutlinePoint>& points, int steps) {
  std::vector<TOutlinePoint> full;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TOutlinePoint& a = points[i];
    const TOutlinePoint& b = points[(i + 1) % points.size()];
    full.push_back(a);
    if (!a.onCurve && !b.onCurve) full.push_back({(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, true});
  }
  std::size_t start = 0;
  while (start < full.size() && !full[start].onCurve) ++start;
  TKelpTriangulationPolygon polygon;
  if (start == full.size()) return polygon;
  for (std::size_t k = 0; k < full.size(); ++k) {
    const std::size_t i = (start + k) % full.size();
    const TOutlinePoint& p = full[i];
    if (p.onCurve) {
      polygon.push_back({p.x, p.y});
      continue;
    }
    const TOutlinePoint& prev = full[(i + full.size() - 1) % full.size()];
    const TOutlinePoint& next = full[(i + 1) % full.size()];
    for (int s = 1; s < steps; ++s) {
      const double t = static_cast<double>(s) / steps, u = 1 - t;
      polygon.push_back({u * u * prev.x + 2 * u * t * p.x + t * t * next.x,
                         u * u * prev.y + 2 * u * t * p.y + t * t * next.y});
    }
  }
  return polygon;
}

TKelpTriangulationPolygons ContoursOf(const FT_Outline& outline, int steps) {
  TKelpTriangulationPolygons contours;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    std::vector<TOutlinePoint> points;
    for (int i = first; i <= last; ++i)
      points.push_back({static_cast<double>(outline.points[i].x), static_cast<double>(outline.points[i].y),
                        (outline.tags[i] & 1) != 0});
    first = last + 1;
    TKelpTriangulationPolygon polygon = FlattenContour(points, steps);
    if (!polygon.empty()) contours.push_back(std::move(polygon));
  }
  return contours;
}

}  // namespace

std::vector<TGlyphContours> LoadCharacterSetOutlines(const std::string& fontPath, int steps) {
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) throw std::runtime_error("FreeType could not start");
  TLibrary library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), fontPath.c_str(), 0, &rawFace) != 0)
    throw std::runtime_error("cannot open font " + fontPath);
  TFace face(rawFace);
  FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE);
  FT_Set_Char_Size(face.get(), 0, 10 * 64, 96, 96);
  std::vector<TGlyphContours> glyphs;
  for (std::uint32_t code : DecodeUtf8(Program_char_set)) {
    const FT_UInt index = FT_Get_Char_Index(face.get(), code);
    if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_HINTING) != 0)
      throw std::runtime_error("cannot load glyph for code " + std::to_string(code));
    glyphs.push_back({code, ContoursOf(face->glyph->outline, steps)});
  }
  return glyphs;
}

std::string FreeSansPath() { return KELP_FREESANS_PATH; }

}  // namespace kelp::testing
