/*
 * Opens one face of a font file in FreeType and HarfBuzz together and answers questions about its
 * glyphs, metrics and variation axes. The constructor builds the library, the face and the shaping
 * font in that order, since each rests on the one before. Outlines and advances are then read
 * through FreeType, axis and instance data through HarfBuzz. SetVariations writes the same axis
 * values to both libraries, which keep separate variation state. Failures leave as TFontError with
 * the path in front.
 */
#include "text/FontFace.hpp"

#include FT_ADVANCES_H
#include FT_MULTIPLE_MASTERS_H
#include <hb-ft.h>
#include <hb-ot.h>

#include <algorithm>
#include <cmath>

#include <cstdio>

namespace kelp {
namespace {

// LoadOutline and Advance share these flags, so both answer in font units, untouched by hinting or
// pixel size.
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
// Each list entry becomes a {code, text} pair; the numeric value v is dropped because e already
// names the code.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
// The include below supplies the braces, the entries and the closing semicolon, so nothing may
// follow it here.
const TFreeTypeMessage FreeTypeMessages[] =
#include FT_ERRORS_H

}  // namespace

std::string FreeTypeErrorText(FT_Error error) {
  // The end is told by the null text, not by the code: 0 is also FreeType's code for success.
  for (const TFreeTypeMessage* m = FreeTypeMessages; m->text != nullptr; ++m)
    if (m->code == error) return m->text;
  // Room enough: 17 characters of prefix, at most 8 hex digits and the terminator make 26.
  char code[32];
  std::snprintf(code, sizeof code, "FreeType error 0x%02X", static_cast<unsigned>(error));
  return code;
}

// Each handle goes to its owning member as soon as it exists, so a later throw frees what was
// built. Members are destroyed in reverse order: shaping font, face, library.
TFontFace::TFontFace(const std::string& path, long faceIndex) : path_(path) {
  FT_Library library = nullptr;
  if (const FT_Error error = FT_Init_FreeType(&library)) Fail(path, "FreeType could not start: " + FreeTypeErrorText(error));
  library_.reset(library);
  // Opened only as a probe, so that a missing or forbidden file gets its own message instead of a
  // font format error.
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
  // GlyphIndex looks characters up in the face's active charmap, so it has to be the Unicode one.
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // HarfBuzz reads the tables through the FreeType face, and a font made
  // without a size takes the em as its scale: positions in font units.
  hb_face_t* shapingFace = hb_ft_face_create_referenced(face);
  shapingFont_.reset(hb_font_create(shapingFace));
  // The font holds its own reference to the face; this drops the one from creation.
  hb_face_destroy(shapingFace);
}

int TFontFace::UnitsPerEm() const { return face_->units_per_EM; }

long TFontFace::LineHeight() const {
  const long height = face_->height;
  // Without a usable height, 1.2 em rounded to nearest: 2048 units give 12290 / 5 = 2458.
  return height > 0 ? height : (UnitsPerEm() * 6 + 2) / 5;
}

unsigned TFontFace::GlyphIndex(char32_t character) const { return FT_Get_Char_Index(face_.get(), character); }

// The result refers to the face's single glyph slot, so it holds only until the next glyph is
// loaded; copy it to keep it.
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
  // Unscaled advances come as plain font units, not 16.16, so no shift is needed.
  return advance;
}

namespace {

std::string TagText(hb_tag_t tag) {
  // The tag fills four bytes without a terminator; the zeroed fifth ends the string.
  char text[5] = {};
  hb_tag_to_string(tag, text);
  return text;
}

std::string NameText(hb_face_t* face, hb_ot_name_id_t id) {
  // Asked without a buffer, HarfBuzz only returns the length, terminator excluded. The second call
  // takes a capacity that includes it: a 6-byte name passes 7, and the last zero lands on the
  // string's own terminator.
  unsigned length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  std::string name(length, '\0');
  length += 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &length, name.data());
  return name;
}

std::vector<hb_ot_var_axis_info_t> AxisInfos(hb_face_t* face) {
  std::vector<hb_ot_var_axis_info_t> axes(hb_ot_var_get_axis_count(face));
  // Goes in as capacity and comes back as the number written, to which the list is trimmed.
  unsigned count = static_cast<unsigned>(axes.size());
  hb_ot_var_get_axis_infos(face, 0, &count, axes.data());
  axes.resize(count);
  return axes;
}

}  // namespace

std::vector<TVariationAxis> TFontFace::VariationAxes() const {
  hb_face_t* face = hb_font_get_face(shapingFont_.get());
  std::vector<TVariationAxis> axes;
  for (const hb_ot_var_axis_info_t& info : AxisInfos(face))
    axes.push_back({TagText(info.tag), NameText(face, info.name_id), info.min_value, info.default_value,
                    info.max_value});
  return axes;
}

std::vector<TNamedInstance> TFontFace::NamedInstances() const {
  hb_face_t* face = hb_font_get_face(shapingFont_.get());
  const unsigned axisCount = hb_ot_var_get_axis_count(face);
  std::vector<TNamedInstance> instances;
  for (unsigned i = 0; i < hb_ot_var_get_named_instance_count(face); ++i) {
    TNamedInstance& instance = instances.emplace_back();
    instance.name = NameText(face, hb_ot_var_named_instance_get_subfamily_name_id(face, i));
    std::vector<float> coordinates(axisCount);
    unsigned count = axisCount;
    hb_ot_var_named_instance_get_design_coords(face, i, &count, coordinates.data());
    instance.coordinates.assign(coordinates.begin(), coordinates.begin() + count);
  }
  return instances;
}

// Starts from the defaults on each call, so settings replace the earlier instance rather than add
// to it, and an empty list restores the defaults. Tags are all checked before either library is
// touched.
std::vector<TVariationSetting> TFontFace::SetVariations(const std::vector<TVariationSetting>& settings) {
  const std::vector<hb_ot_var_axis_info_t> axes = AxisInfos(hb_font_get_face(shapingFont_.get()));
  std::vector<double> values;
  for (const hb_ot_var_axis_info_t& axis : axes) values.push_back(axis.default_value);
  std::vector<TVariationSetting> clamped;
  for (const TVariationSetting& setting : settings) {
    const hb_tag_t tag = hb_tag_from_string(setting.tag.c_str(), -1);
    const auto axis = std::find_if(axes.begin(), axes.end(), [&](const auto& a) { return a.tag == tag; });
    if (axis == axes.end()) Fail(path_, "no variation axis '" + setting.tag + "' in this font");
    // On an axis from 100 to 900, a request for 950 becomes 900 and is reported back. When a tag
    // is repeated, the last value wins.
    const double value = std::clamp<double>(setting.value, axis->min_value, axis->max_value);
    if (value != setting.value) clamped.push_back({setting.tag, value});
    values[axis - axes.begin()] = value;
  }
  std::vector<FT_Fixed> design;
  std::vector<hb_variation_t> variations;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    // FreeType takes 16.16 fixed point by axis position, so every axis needs an entry: 412.5
    // becomes 27033600. HarfBuzz takes floats by tag.
    design.push_back(static_cast<FT_Fixed>(std::lround(values[i] * 65536.0)));
    variations.push_back({axes[i].tag, static_cast<float>(values[i])});
  }
  // FreeType returns an error for a font without variations, so a static font skips the call.
  if (!axes.empty()) {
    if (const FT_Error error = FT_Set_Var_Design_Coordinates(face_.get(), static_cast<FT_UInt>(design.size()), design.data()))
      Fail(path_, "the variation instance cannot be set (" + FreeTypeErrorText(error) + ")");
  }
  // Comes after the FreeType call, which can throw, so a failure there leaves the shaping font on
  // its previous instance.
  hb_font_set_variations(shapingFont_.get(), variations.data(), static_cast<unsigned>(variations.size()));
  return clamped;
}

}  // namespace kelp
