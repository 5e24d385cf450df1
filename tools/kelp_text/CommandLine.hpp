// kelp_text's command line: GNU-style long options turned into a request.
#pragma once

#include "io/ModelFile.hpp"
#include "mesh/TextSolid.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kelp {

struct TTextRequest {
  std::string fontPath;
  long faceIndex = 0;
  std::vector<TVariationSetting> variations;
  bool listVariations = false;  // print the font's axes and instances instead
  std::string text;             // UTF-8, newlines already in place
  std::string textFile;         // read when set instead of text ("-": standard input)
  TLayoutOptions layout;
  double letterSpacingMm = 0;   // into layout.letterSpacing once the font is known
  std::string outputPath;       // empty: no model file (a preview only)
  TModelFormat format = TModelFormat::Stl;
  std::string previewPath;
  TTextSolidOptions solid;
  double smoothDegrees = 30;    // crease angle of the shading normals; 0: flat
  bool quiet = false;
};

struct TParsedCommandLine {
  enum class TAction { Run, Help, Version, UsageError } action = TAction::UsageError;
  TTextRequest request;
  std::string error;  // with UsageError
};

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// In --text, "\n" starts a new line and "\\" is one backslash.
std::string UnescapeText(const std::string& text);

// "wght=700,wdth=80"; nullopt when malformed.
std::optional<std::vector<TVariationSetting>> ParseVariations(const std::string& text);

std::string HelpText();

}  // namespace kelp
