#include "tools/kelp_text/CommandLine.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace kelp {
namespace {

// Bounds that keep every number meaningful: a chord count beyond this adds
// nothing, a size beyond a kilometre is a typo.
constexpr int MaxSteps = 1024;
constexpr double MaxLengthMm = 1e6;

bool ParseDouble(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

bool ParseLong(const std::string& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

class TParser {
 public:
  explicit TParser(TParsedCommandLine& result) : result_(result), request_(result.request) {}

  bool Parse(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      std::string name = arguments[i], value;
      bool hasValue = false;
      if (name.rfind("--", 0) != 0) return Fail("unexpected argument '" + name + "'");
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
      if (!hasValue) {
        if (i + 1 >= arguments.size()) return Fail("option '" + name + "' needs a value");
        value = arguments[++i];
      }
      if (!option->second(value)) return false;
    }
    return Finish();
  }

 private:
  using TFlag = std::function<void()>;
  using TValueOption = std::function<bool(const std::string&)>;

  const std::map<std::string, TFlag>& Flags() {
    if (flags_.empty()) {
      flags_["--per-glyph"] = [this] { request_.solid.perGlyph = true; };
      flags_["--quiet"] = [this] { request_.quiet = true; };
    }
    return flags_;
  }

  const std::map<std::string, TValueOption>& ValueOptions() {
    if (!options_.empty()) return options_;
    options_["--font"] = [this](const std::string& v) { return Text("--font", v, request_.fontPath); };
    options_["--text"] = [this](const std::string& v) {
      request_.text = UnescapeText(v);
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
      if (!ParseLong(v, steps) || steps < 1 || steps > MaxSteps)
        return Fail("--steps takes a whole number from 1 to " + std::to_string(MaxSteps) + ", not '" + v + "'");
      request_.solid.steps = static_cast<int>(steps);
      return true;
    };
    options_["--face-index"] = [this](const std::string& v) {
      if (!ParseLong(v, request_.faceIndex) || request_.faceIndex < 0 || request_.faceIndex > 0xFFFF)
        return Fail("--face-index takes a whole number from 0, not '" + v + "'");
      return true;
    };
    options_["--fill"] = [this](const std::string& v) {
      static const std::map<std::string, TFillChoice> fills = {
          {"auto", TFillChoice::Auto}, {"non-zero", TFillChoice::NonZero}, {"even-odd", TFillChoice::EvenOdd}};
      const auto fill = fills.find(v);
      if (fill == fills.end()) return Fail("--fill takes auto, non-zero or even-odd, not '" + v + "'");
      request_.solid.fill = fill->second;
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

  bool Text(const std::string& name, const std::string& value, std::string& target) {
    if (value.empty()) return Fail(name + " needs a non-empty value");
    target = value;
    return true;
  }

  bool Length(const std::string& name, const std::string& value, double& target) {
    if (!ParseDouble(value, target) || !(target > 0) || target > MaxLengthMm)
      return Fail(name + " takes a positive number of millimetres, not '" + value + "'");
    return true;
  }

  bool Finish() {
    if (request_.fontPath.empty()) return Fail("--font is required");
    if (textGiven_ == !request_.textFile.empty()) return Fail("give exactly one of --text and --text-file");
    if (request_.outputPath.empty()) return Fail("--output is required");
    const std::optional<TModelFormat> format = ModelFormatForPath(request_.outputPath);
    if (!format)
      return Fail("cannot tell the format of '" + request_.outputPath + "': use one of the extensions " +
                  ModelFormatExtensions());
    request_.format = *format;
    result_.action = TParsedCommandLine::TAction::Run;
    return true;
  }

  bool Fail(const std::string& message) {
    result_.action = TParsedCommandLine::TAction::UsageError;
    result_.error = message;
    return false;
  }

  TParsedCommandLine& result_;
  TTextRequest& request_;
  bool textGiven_ = false;
  std::map<std::string, TFlag> flags_;
  std::map<std::string, TValueOption> options_;
};

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TParsedCommandLine result;
  TParser(result).Parse(arguments);
  return result;
}

std::string UnescapeText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HelpText() {
  return R"(Usage: kelp_text --font FILE (--text TEXT | --text-file FILE) --output FILE [options]

Turns text set in an outline font (TrueType, OpenType/CFF, collections) into
closed, watertight solids and writes them as a 3D model. Millimetres, y up,
the first baseline at y = 0, the text read from +z, back at z = 0.

Input:
  --font FILE           the font file (required)
  --face-index N        face N of a font collection (default 0)
  --text TEXT           UTF-8 text; "\n" starts a new line, "\\" is a backslash
  --text-file FILE      read the text from FILE ("-": standard input)

Output:
  --output FILE         the model; its extension picks the format:
                        .stl (binary), .obj, .ply (binary), .gltf, .glb, .3mf
  --per-glyph           one closed object per glyph, named after its character,
                        instead of one solid for the whole text

Geometry:
  --size MM             height of the font's em square (default 10)
  --depth MM            extrusion depth (default 2)
  --tolerance MM        cut arcs so no chord strays more than MM from its curve
                        (default: size / 1000)
  --steps N             cut every arc into N equal parameter steps instead
  --fill RULE           auto (the outline's own rule), non-zero or even-odd
                        (default auto)
  --triangulator NAME   trapezoidal, delaunay-clip or sweep (default trapezoidal)

Other:
  --quiet               no progress or summary on standard error
  --help                show this help and exit
  --version             show the version and exit

Exit status: 0 written, 1 failure (font unreadable or damaged, nothing
drawable, output not writable), 2 usage error.
)";
}

}  // namespace kelp
