#include "text/FontFace.hpp"

#include FT_ADVANCES_H

#include <cstdio>

namespace kelp {
namespace {

constexpr FT_Int32 UnscaledOutline = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw TFontError(path + ": " + what);
}

// FreeType's own table of messages, built from its error list as fterrors.h
// describes; FT_Error_String is empty in builds without error strings.
struct TFreeTypeMessage {
  int code;
  const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const TFreeTypeMessage FreeTypeMessages[] =
#include FT_ERRORS_H

}  // namespace

std::string FreeTypeErrorText(FT_Error error) {
  for (const TFreeTypeMessage* m = FreeTypeMessages; m->text != nullptr; ++m)
    if (m->code == error) return m->text;
  char code[32];
  std::snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(error));
  return code;
}

TFontFace::TFontFace(const std::string& path, long faceIndex) : path_(path) {
  FT_Library library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&library)) Fail(path, "FreeType could not start: " + FreeTypeErrorText(error));
  library_.reset(library);
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
  } else {
    Fail(path, "cannot open the font file");
  }
  FT_Face face = nullptr;
  if (const FT_Error error = FT_New_Face(library, path.c_str(), faceIndex, &face)) {
    if (error == FT_Err_Invalid_Argument && faceIndex != 0) Fail(path, "no face " + std::to_string(faceIndex) + " in this font");
    Fail(path, "not a readable font (" + FreeTypeErrorText(error) + ")");
  }
  face_.reset(face);
  if (!FT_IS_SCALABLE(face)) Fail(path, "a bitmap font has no outlines");
  if (face->units_per_EM == 0) Fail(path, "the font gives no em size");
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
}

int TFontFace::UnitsPerEm() const { return face_->units_per_EM; }

long TFontFace::LineHeight() const {
  const long height = face_->height;
  return height > 0 ? height : (UnitsPerEm() * 6 + 2) / 5;
}

unsigned TFontFace::GlyphIndex(char32_t character) const { return FT_Get_Char_Index(face_.get(), character); }

const FT_Outline& TFontFace::LoadOutline(unsigned glyphIndex) const {
  if (const FT_Error error = FT_Load_Glyph(face_.get(), glyphIndex, UnscaledOutline))
    Fail(path_, "glyph " + std::to_string(glyphIndex) + " cannot be read (" + FreeTypeErrorText(error) + ")");
  if (face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    Fail(path_, "glyph " + std::to_string(glyphIndex) + " has no outline");
  return face_->glyph->outline;
}

long TFontFace::Advance(unsigned glyphIndex) const {
  FT_Fixed advance = 0;
  if (const FT_Error error = FT_Get_Advance(face_.get(), glyphIndex, UnscaledOutline, &advance))
    Fail(path_, "glyph " + std::to_string(glyphIndex) + " has no readable advance (" + FreeTypeErrorText(error) + ")");
  return advance;
}

long TFontFace::Kerning(unsigned left, unsigned right) const {
  if (!FT_HAS_KERNING(face_.get())) return 0;
  FT_Vector kerning{};
  if (FT_Get_Kerning(face_.get(), left, right, FT_KERNING_UNSCALED, &kerning) != 0) return 0;
  return kerning.x;
}

}  // namespace kelp
