// An open font face: the FreeType library and face it owns, released
// together. Geometry is read unscaled, in the font's own units.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <stdexcept>
#include <string>

namespace kelp {

// A font that cannot be opened or read: missing, unreadable, truncated or
// corrupt. The message names the file and the cause.
class TFontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFontFace {
 public:
  // Throws TFontError when the file cannot be opened as a scalable font or
  // has no face with that index.
  TFontFace(const std::string& path, long faceIndex = 0);

  FT_Face Face() const { return face_.get(); }
  const std::string& Path() const { return path_; }
  int UnitsPerEm() const;
  // Baseline to baseline: ascender - descender + line gap, in font units.
  long LineHeight() const;
  // The glyph for a character, 0 (the missing-glyph box) when the font lacks it.
  unsigned GlyphIndex(char32_t character) const;
  // Loads a glyph's unscaled outline into the face's slot; throws TFontError
  // (a glyph that fails to load means the file is damaged).
  const FT_Outline& LoadOutline(unsigned glyphIndex) const;
  // Horizontal advance of a glyph in font units.
  long Advance(unsigned glyphIndex) const;
  // Kerning between two glyphs from the font's kern table, in font units.
  long Kerning(unsigned left, unsigned right) const;

 private:
  struct TLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  };
  struct TFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
  };
  std::string path_;
  std::unique_ptr<FT_LibraryRec_, TLibraryDeleter> library_;
  std::unique_ptr<FT_FaceRec_, TFaceDeleter> face_;
};

// FreeType's words for an error code, for messages.
std::string FreeTypeErrorText(FT_Error error);

}  // namespace kelp
