// An open font face: the FreeType face that outlines are read from and the
// HarfBuzz font that shapes text, on the same file and always at the same
// variation instance, so outlines and advances agree. Everything is in the
// font's own units.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelp {

// A font that cannot be opened or read: missing, unreadable, truncated or
// corrupt. The message names the file and the cause.
class TFontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TVariationAxis {
  std::string tag;  // e.g. "wght"
  std::string name;
  double minimum = 0, defaultValue = 0, maximum = 0;
};

struct TNamedInstance {
  std::string name;
  std::vector<double> coordinates;  // one per axis, in axis order
};

struct TVariationSetting {
  std::string tag;
  double value = 0;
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
  // Horizontal advance of a glyph in font units, at the current instance.
  long Advance(unsigned glyphIndex) const;
  // The shaping font, scaled to font units.
  hb_font_t* ShapingFont() const { return shapingFont_.get(); }

  std::vector<TVariationAxis> VariationAxes() const;
  std::vector<TNamedInstance> NamedInstances() const;
  // Selects an instance of a variable font for outlines and shaping alike.
  // Axes not named keep their default; a value outside its axis is clamped
  // to it, and the clamped settings are returned. Throws TFontError for a tag
  // the font has no axis for.
  std::vector<TVariationSetting> SetVariations(const std::vector<TVariationSetting>& settings);

 private:
  struct TLibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
  };
  struct TFaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
  };
  struct TShapingFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
  };
  std::string path_;
  std::unique_ptr<FT_LibraryRec_, TLibraryDeleter> library_;
  std::unique_ptr<FT_FaceRec_, TFaceDeleter> face_;
  std::unique_ptr<hb_font_t, TShapingFontDeleter> shapingFont_;
};

// FreeType's words for an error code, for messages.
std::string FreeTypeErrorText(FT_Error error);

}  // namespace kelp
