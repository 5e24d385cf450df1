/*
 * Turns the argument list of the text tool into a filled request, a help or version action, or a
 * usage error with its message. The parser walks the arguments once and finds each option's
 * handler in one of two tables; the handlers check a value and write it straight into the result.
 * Rules that span several options, such as bevel against depth, wait until all arguments are read,
 * so the order of options on the command line does not matter to them. The first failure stops the
 * parse, and its message is the one reported. The number, variation and escape parsers below serve
 * the handlers, and the help text repeats the options as plain text.
 */
#include "tools/kelp_text/CommandLine.hpp"

#include "mesh/Normals.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace kelp {
namespace {

// Bounds that keep every number meaningful: a chord count beyond this adds
// nothing, a size beyond a kilometre is a typo.
constexpr int MaxSteps = 1024;
constexpr int MaxBevelSegments = 64;
constexpr double MaxLengthMm = 1e6;

// Accepts the text only when all of it is one finite number: "10mm" stops at the "m" and fails, an
// empty text fails, and "inf" or "nan", which from_chars can read, fail at isfinite. Parsing
// ignores the locale, so the decimal sign is a point. value may already be changed when this
// returns false, as with "10mm", which leaves 10 in it.
bool ParseDouble(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

// Whole decimal numbers only: "1.5" stops at the point and fails, and a number too large for long
// comes back as an error code instead of wrapping.
bool ParseLong(const std::string& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

class TParser {
 public:
  explicit TParser(TParsedCommandLine& result) : result_(result), request_(result.request) {}

  // Returns true for a request that can run and for help or version, false once Fail has stored a
  // message. Help and version end the walk at once: arguments after them are not looked at, and
  // the cross-option checks in Finish are skipped, but an error earlier on the line still wins.
  bool Parse(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      std::string name = arguments[i], value;
      bool hasValue = false;
      if (name.rfind("--", 0) != 0) return Fail("unexpected argument '" + name + "'");
      // Splits at the first equals sign only, so "--variation=wght=700" becomes the name
      // "--variation" and the value "wght=700".
      if (const std::size_t equals = name.find('='); equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        hasValue = true;
      }
      if (name == "--help" || name == "--version") {
        result_.action = name == "--help" ? TParsedCommandLine::TAction::Help : TParsedCommandLine::TAction::Version;
        return true;
      }
      if (const auto flag = Flags().find(name); flag != Flags().end()) {
        if (hasValue) return Fail("option '" + name + "' takes no value");
        flag->second();
        continue;
      }
      const auto option = ValueOptions().find(name);
      if (option == ValueOptions().end()) return Fail("unknown option '" + name + "'");
      // Tests hasValue and not an empty value: "--text=" gives an empty value of its own and must
      // not swallow the next argument.
      if (!hasValue) {
        if (i + 1 >= arguments.size()) return Fail("option '" + name + "' needs a value");
        // The next argument is taken as it stands, even when it begins with dashes. That lets
        // "--letter-spacing -0.5" and "--text-file -" work, and also makes "--text --help" set the
        // text to "--help".
        value = arguments[++i];
      }
      if (!option->second(value)) return false;
    }
    return Finish();
  }

 private:
  using TFlag = std::function<void()>;
  using TValueOption = std::function<bool(const std::string&)>;

  // Filled on the first call and then reused, so the iterators from find and end in Parse belong
  // to the same map. The handlers capture this: a copy of the parser made after that would still
  // write through the original.
  const std::map<std::string, TFlag>& Flags() {
    if (flags_.empty()) {
      flags_["--per-glyph"] = [this] { request_.solid.perGlyph = true; };
      flags_["--quiet"] = [this] { request_.quiet = true; };
      flags_["--list-variations"] = [this] { request_.listVariations = true; };
      flags_["--bevel-back"] = [this] { request_.solid.bevelBack = true; };
    }
    return flags_;
  }

  const std::map<std::string, TValueOption>& ValueOptions() {
    if (!options_.empty()) return options_;
    options_["--font"] = [this](const std::string& v) { return Text("--font", v, request_.fontPath); };
    options_["--text"] = [this](const std::string& v) {
      request_.text = UnescapeText(v);
      // An empty --text is accepted here, unlike the options that go through Text, so the string
      // alone cannot tell whether the option was given. Finish relies on this flag instead.
      textGiven_ = true;
      return true;
    };
    options_["--text-file"] = [this](const std::string& v) { return Text("--text-file", v, request_.textFile); };
    options_["--output"] = [this](const std::string& v) { return Text("--output", v, request_.outputPath); };
    options_["--size"] = [this](const std::string& v) { return Length("--size", v, request_.solid.sizeMm); };
    options_["--depth"] = [this](const std::string& v) { return Length("--depth", v, request_.solid.depthMm); };
    options_["--tolerance"] = [this](const std::string& v) {
      return Length("--tolerance", v, request_.solid.toleranceMm);
    };
    options_["--steps"] = [this](const std::string& v) {
      long steps = 0;
      // The range is checked while the number is still a long; narrowing it to int first could
      // turn a huge value into one that passes.
      if (!ParseLong(v, steps) || steps < 1 || steps > MaxSteps)
        return Fail("--steps takes a whole number from 1 to " + std::to_string(MaxSteps) + ", not '" + v + "'");
      request_.solid.steps = static_cast<int>(steps);
      return true;
    };
    options_["--bevel"] = [this](const std::string& v) {
      // Zero is allowed, unlike in Length, because it means no bevel.
      if (!ParseDouble(v, request_.solid.bevelMm) || request_.solid.bevelMm < 0 || request_.solid.bevelMm > MaxLengthMm)
        return Fail("--bevel takes a number of millimetres from 0, not '" + v + "'");
      return true;
    };
    options_["--bevel-depth"] = [this](const std::string& v) {
      return Length("--bevel-depth", v, request_.solid.bevelDepthMm);
    };
    options_["--bevel-segments"] = [this](const std::string& v) {
      long segments = 0;
      if (!ParseLong(v, segments) || segments < 1 || segments > MaxBevelSegments)
        return Fail("--bevel-segments takes a whole number from 1 to " + std::to_string(MaxBevelSegments) + ", not '" +
                    v + "'");
      request_.solid.bevelSegments = static_cast<int>(segments);
      return true;
    };
    options_["--bevel-profile"] = [this](const std::string& v) {
      const std::optional<TBevelProfile> profile = BevelProfileByName(v);
      if (!profile) return Fail("--bevel-profile takes round or chamfer, not '" + v + "'");
      request_.solid.bevelProfile = *profile;
      return true;
    };
    options_["--face-index"] = [this](const std::string& v) {
      // The upper bound keeps the index within 16 bits; FreeType reads the higher bits of a face
      // index as the number of a named instance.
      if (!ParseLong(v, request_.faceIndex) || request_.faceIndex < 0 || request_.faceIndex > 0xFFFF)
        return Fail("--face-index takes a whole number from 0, not '" + v + "'");
      return true;
    };
    options_["--fill"] = [this](const std::string& v) {
      return Choose("--fill", v,
                    {{"auto", TFillChoice::Auto}, {"non-zero", TFillChoice::NonZero}, {"even-odd", TFillChoice::EvenOdd}},
                    request_.solid.fill);
    };
    options_["--language"] = [this](const std::string& v) { return Text("--language", v, request_.layout.language); };
    options_["--script"] = [this](const std::string& v) { return Text("--script", v, request_.layout.script); };
    options_["--direction"] = [this](const std::string& v) { return Text("--direction", v, request_.layout.direction); };
    options_["--features"] = [this](const std::string& v) { return Text("--features", v, request_.layout.features); };
    options_["--align"] = [this](const std::string& v) {
      return Choose("--align", v, {{"left", TAlign::Left}, {"center", TAlign::Center}, {"right", TAlign::Right}},
                    request_.layout.align);
    };
    options_["--line-spacing"] = [this](const std::string& v) {
      double factor = 0;
      // Accepts factors above 0 up to and including 100.
      if (!ParseDouble(v, factor) || !(factor > 0) || factor > 100)
        return Fail("--line-spacing takes a positive factor of the line height, not '" + v + "'");
      request_.layout.lineSpacing = factor;
      return true;
    };
    options_["--letter-spacing"] = [this](const std::string& v) {
      // Negative spacing is allowed and draws characters together, so the bound applies to the
      // magnitude. The value stays in millimetres here, while the layout's own letterSpacing is in
      // font units, which cannot be worked out without the font.
      if (!ParseDouble(v, request_.letterSpacingMm) || std::fabs(request_.letterSpacingMm) > MaxLengthMm)
        return Fail("--letter-spacing takes a number of millimetres, not '" + v + "'");
      return true;
    };
    options_["--variation"] = [this](const std::string& v) {
      const auto variations = ParseVariations(v);
      if (!variations) return Fail("--variation takes axis=value pairs such as wght=700,wdth=80, not '" + v + "'");
      // Replaces the whole list: of "--variation wght=700 --variation wdth=80" only wdth=80 is
      // left. Several axes have to go into one option, separated by commas.
      request_.variations = *variations;
      return true;
    };
    options_["--preview"] = [this](const std::string& v) { return Text("--preview", v, request_.previewPath); };
    options_["--smooth"] = [this](const std::string& v) {
      if (!ParseDouble(v, request_.smoothDegrees) || request_.smoothDegrees < 0 ||
          request_.smoothDegrees > MaxCreaseDegrees)
        return Fail("--smooth takes an angle in degrees from 0 to 180, not '" + v + "'");
      return true;
    };
    options_["--triangulator"] = [this](const std::string& v) {
      const std::optional<TTriangulator> triangulator = TriangulatorByName(v);
      if (!triangulator) return Fail("--triangulator takes trapezoidal, delaunay-clip or sweep, not '" + v + "'");
      request_.solid.triangulator = *triangulator;
      return true;
    };
    return options_;
  }

  // One of a few named values; the message lists them in the order given.
  template <class T>
  bool Choose(const std::string& name, const std::string& value,
              const std::vector<std::pair<std::string, T>>& choices, T& target) {
    std::string names;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (choices[i].first == value) {
        target = choices[i].second;
        return true;
      }
      // The separator goes before each name: none before the first, " or " before the last, a
      // comma between. For the three sides this gives "left, center or right". The list is
      // complete only when no choice matched, which is the one case that uses it.
      names += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i].first;
    }
    return Fail(name + " takes " + names + ", not '" + value + "'");
  }

  bool Text(const std::string& name, const std::string& value, std::string& target) {
    // Finish reads an empty font, text file, output or preview path as "not given", so an explicit
    // empty value is refused here and not mistaken for a missing option.
    if (value.empty()) return Fail(name + " needs a non-empty value");
    target = value;
    return true;
  }

  bool Length(const std::string& name, const std::string& value, double& target) {
    // Accepts values above 0 up to and including MaxLengthMm. The target is written before the
    // range is checked, so a refused number stays in the request; the caller must pass the failure
    // on.
    if (!ParseDouble(value, target) || !(target > 0) || target > MaxLengthMm)
      return Fail(name + " takes a positive number of millimetres, not '" + value + "'");
    return true;
  }

  bool Finish() {
    if (request_.fontPath.empty()) return Fail("--font is required");
    // Set before the remaining checks; a later Fail replaces it with the usage error.
    result_.action = TParsedCommandLine::TAction::Run;
    // Listing the axes needs only the font, so text, layout, output and bevel are not checked for
    // it.
    if (request_.listVariations) return true;
    // The two sides are equal when both options were given (true and true) or neither was (false
    // and false); both cases are errors.
    if (textGiven_ == !request_.textFile.empty()) return Fail("give exactly one of --text and --text-file");
    if (const std::optional<std::string> error = LayoutOptionsError(request_.layout)) return Fail(*error);
    if (request_.outputPath.empty() && request_.previewPath.empty()) return Fail("--output or --preview is required");
    if (!request_.outputPath.empty()) {
      const std::optional<TModelFormat> format = ModelFormatForPath(request_.outputPath);
      if (!format)
        return Fail("cannot tell the format of '" + request_.outputPath + "': use one of the extensions " +
                    ModelFormatExtensions());
      request_.format = *format;
    }
    const TTextSolidOptions& solid = request_.solid;
    // A bevel depth that is not positive counts as not given, and the bevel's width then stands in
    // for it. The name chosen next follows the same test, so the message points at the option
    // whose value was used.
    const double bevelDepthMm = solid.bevelDepthMm > 0 ? solid.bevelDepthMm : solid.bevelMm;
    const std::string bevelDepthName =
        solid.bevelDepthMm > 0 ? "--bevel-depth" : "--bevel (also the bevel depth by default)";
    // Front and back bevels must leave some straight side between them. With depth 2 and a bevel
    // of 1 on both sides, 2 * 1 < 2 is false and the request is refused; without --bevel-back the
    // check below accepts it, as 1 < 2.
    if (solid.bevelMm > 0 && solid.bevelBack && !(2 * bevelDepthMm < solid.depthMm))
      return Fail("with --bevel-back, twice " + bevelDepthName + " must be less than --depth (" +
                  FormatMm(solid.depthMm) + " mm)");
    if (solid.bevelMm > 0 && !(bevelDepthMm < solid.depthMm))
      return Fail(bevelDepthName + " must be less than --depth (" + FormatMm(solid.depthMm) + " mm)");
    if (!request_.previewPath.empty() && !EndsWithPng(request_.previewPath))
      return Fail("--preview writes a PNG picture: its name ends in .png, not '" + request_.previewPath + "'");
    return true;
  }

  // to_chars without a precision writes the shortest text that reads back as the same number, so
  // 2.0 prints as "2", in any locale.
  static std::string FormatMm(double mm) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, mm);
    return error == std::errc() ? std::string(text, end) : "?";
  }

  static bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of a non-ASCII name can be where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
  }

  // Always returns false, so a handler or check can store the message and stop the parse in one
  // return statement.
  bool Fail(const std::string& message) {
    result_.action = TParsedCommandLine::TAction::UsageError;
    result_.error = message;
    return false;
  }

  TParsedCommandLine& result_;
  // Refers to the request inside result_, so whatever the handlers store is already in the
  // caller's result.
  TTextRequest& request_;
  bool textGiven_ = false;
  std::map<std::string, TFlag> flags_;
  std::map<std::string, TValueOption> options_;
};

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TParsedCommandLine result;
  // The returned flag can be dropped: each way out of Parse has set the action, and a failure its
  // message too.
  TParser(result).Parse(arguments);
  return result;
}

// Splits at commas and reads each piece as tag=value; one bad piece rejects the whole text.
// Whether the font has such an axis is not checked here, and a repeated tag is kept twice, in
// order.
std::optional<std::vector<TVariationSetting>> ParseVariations(const std::string& text) {
  std::vector<TVariationSetting> settings;
  std::size_t start = 0;
  // The comparison includes the end of the text, so an empty text or a trailing comma yields one
  // empty piece, which is refused. For "wght=700,wdth=80" (16 characters) the pieces start at 0
  // and 9; the second finds no comma, is cut at 16, and start becomes 17, which ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t equals = item.find('=');
    TVariationSetting setting;
    // The position of the equals sign is also the length of the tag, which must be 1 to 4
    // characters.
    if (equals == std::string::npos || equals == 0 || equals > 4) return std::nullopt;
    setting.tag = item.substr(0, equals);
    if (!ParseDouble(item.substr(equals + 1), setting.value)) return std::nullopt;
    settings.push_back(setting);
    start = comma + 1;
  }
  return settings;
}

// Replaces backslash-n by a line feed and a double backslash by a single one, in one pass from the
// left. Any other backslash, including one at the very end, stays as it is.
std::string UnescapeText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      // Skips the second character of the pair, so that two backslashes followed by "n" give a
      // backslash and an "n", not a line feed.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HelpText() {
  // A raw string: the backslashes in it print as written, and a closing parenthesis directly
  // followed by a double quote would end it early. Ranges and defaults are typed in by hand, such
  // as the 64 of MaxBevelSegments, so a changed limit or option has to be changed here as well.
  return R"(Usage: kelp_text --font FILE (--text TEXT | --text-file FILE) --output FILE [options]
       kelp_text --font FILE (--text TEXT | --text-file FILE) --preview FILE.png [options]
       kelp_text --font FILE --list-variations

Sets text in an outline font (TrueType, OpenType/CFF, collections, variable
fonts) with HarfBuzz and turns it into closed, watertight solids, written as
a 3D model and/or shown in a shaded picture. Millimetres, y up, the first
baseline at y = 0, the text read from +z, back at z = 0.

Input:
  --font FILE           the font file (required)
  --face-index N        face N of a font collection (default 0)
  --variation AXES      instance of a variable font, e.g. wght=700,wdth=80;
                        values outside an axis are clamped, with a warning
  --list-variations     print the font's axes and named instances and exit
  --text TEXT           UTF-8 text; "\n" starts a new line, "\\" is a backslash
  --text-file FILE      read the text from FILE ("-": standard input)

Layout:
  --language TAG        BCP 47 language, e.g. ar, hi, tr (default: the locale's)
  --script CODE         ISO 15924 script for the whole text, e.g. Arab, Deva
                        (default: each run's own)
  --direction DIR       ltr or rtl for the whole text (default: each run's own)
  --features LIST       OpenType features in HarfBuzz syntax, e.g. -liga,ss01
  --align SIDE          left, center or right, per line (default left)
  --line-spacing F      baseline distance as a factor of the font's line
                        height (default 1)
  --letter-spacing MM   extra room between characters (default 0)

Output:
  --output FILE         the model; its extension picks the format:
                        .stl (binary), .obj, .ply (binary), .gltf, .glb, .3mf
  --per-glyph           one closed object per glyph, named after its
                        characters, instead of one solid for the whole text
  --preview FILE.png    a shaded picture of the model, drawn without a display

Geometry:
  --size MM             height of the font's em square (default 10)
  --depth MM            extrusion depth (default 2)
  --tolerance MM        cut arcs so no chord strays more than MM from its curve
                        (default: size / 1000)
  --steps N             cut every arc into N equal parameter steps instead
  --fill RULE           auto (the outline's own rule), non-zero or even-odd
                        (default auto)
  --triangulator NAME   trapezoidal, delaunay-clip or sweep (default
                        trapezoidal)
  --bevel MM            bevel the front's edges, reaching MM into the face
                        (default 0: none)
  --bevel-depth MM      how far the bevel drops along z, less than the depth
                        (default: the bevel's MM)
  --bevel-segments N    steps of the round bevel, 1 to 64 (default 3)
  --bevel-profile P     round (a quarter circle) or chamfer (one straight
                        step) (default round)
  --bevel-back          bevel the back as the front
  --smooth DEGREES      shading normals for glTF, OBJ and PLY: smooth across
                        edges where faces meet at up to DEGREES, sharp
                        elsewhere; 0 shades every triangle flat (default 30;
                        STL and 3MF store no such normals)

Other:
  --quiet               no progress, warnings or summary on standard error
  --help                show this help and exit
  --version             show the version and exit

Exit status: 0 written, 1 failure (font unreadable or damaged, nothing
drawable, output not writable), 2 usage error (also an axis the font lacks).
)";
}

}  // namespace kelp
