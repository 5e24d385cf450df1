// kelp_text: text in an outline font to closed solids in a model file.
#include "io/ModelFile.hpp"
#include "mesh/TextSolid.hpp"
#include "mesh/Normals.hpp"
#include "preview/Preview.hpp"
#include "text/Layout.hpp"
#include "text/Utf8.hpp"
#include "tools/kelp_text/CommandLine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kelp {
namespace {

// Turns a parsed request into model and preview files and maps the outcome to an exit status. main
// parses the arguments and answers help, version and usage errors itself; otherwise Run opens the
// font, selects its variation, decodes and lays out the text, builds the solids and writes the
// requested files. The font must be open before the variation tags and the letter spacing can be
// resolved, since both depend on its data. Helpers report errors by throwing, and main alone turns
// exceptions into a message and a status. Listings go to standard output, while warnings, progress
// and the summary go to standard error.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Ends the run with ExitFailure through main's general handler, unlike TUsageError, which gives
// ExitUsage.
class TFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadText(const TTextRequest& request) {
  if (request.textFile.empty()) return request.text;
  std::ostringstream contents;
  if (request.textFile == "-") {
    contents << std::cin.rdbuf();
  } else {
    std::ifstream file(request.textFile, std::ios::binary);
    if (!file) throw TFailure("cannot read the text file '" + request.textFile + "'");
    contents << file.rdbuf();
  }
  std::string text = contents.str();
  // Only one newline is dropped, so "A\n\n" becomes "A\n" and a deliberate blank line at the end
  // survives. Text given on the command line returned earlier and keeps its final newline.
  if (!text.empty() && text.back() == '\n') text.pop_back();  // a file's last line ends in one
  return text;
}

std::u32string DecodeText(const std::string& text) {
  TUtf8Error error;
  std::optional<std::u32string> decoded = DecodeUtf8(text, &error);
  if (!decoded) throw TFailure("the text is not valid UTF-8 (bad byte sequence at byte " +
                               std::to_string(error.byteOffset) + ")");
  return *decoded;
}

void WarnMissing(const TFontFace& font, const std::u32string& missing) {
  if (missing.empty()) return;
  std::string list;
  for (char32_t c : missing) {
    // "U+", at most eight hex digits and the terminating null take 11 bytes. Short codes are
    // padded to four digits: é is listed as U+00E9.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    list += (list.empty() ? "" : ", ") + std::string("'") + EncodeUtf8(c) + "' (" + code + ")";
  }
  std::cerr << "kelp_text: warning: " << font.Path() << " has no glyph for " << list
            << "; drawn as the font's missing-glyph box\n";
}

// A progress line on a terminal, redrawn at most ten times a second.
class TProgress {
 public:
  explicit TProgress(bool shown) : shown_(shown) {}
  ~TProgress() {
    // Returns to the first column and erases to the end of the line. This happens only if
    // something was drawn, so redirected output gets no escape codes.
    if (drawn_) std::cerr << "\r\033[K" << std::flush;
  }
  void operator()(std::size_t done, std::size_t total) {
    // An empty job would otherwise divide by zero in the percentage below.
    if (!shown_ || total == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // The final call, with done equal to total, skips the time limit, so 100% is drawn even right
    // after another update.
    if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    std::cerr << "\rkelp_text: building solids " << done << "/" << total << " (" << (100 * done / total) << "%)"
              << std::flush;
  }

 private:
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

void PrintSummary(const TTextRequest& request, const TModel& model) {
  std::size_t triangles = 0;
  // The bounds start inverted so that the first vertex replaces both. With no vertices they would
  // stay that way, and Run rejects a model without objects before it gets here.
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  for (const TMeshObject& object : model.objects) {
    triangles += object.triangles.size();
    for (const TMeshVertex& v : object.vertices)
      for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
  }
  char size[96];
  std::snprintf(size, sizeof size, "%.2f x %.2f x %.2f mm", high[0] - low[0], high[1] - low[1], high[2] - low[2]);
  std::string written = request.outputPath;
  if (!request.previewPath.empty()) written += (written.empty() ? "" : " and ") + request.previewPath;
  std::cerr << "kelp_text: wrote " << written << ": " << model.objects.size()
            << (model.objects.size() == 1 ? " object, " : " objects, ") << triangles << " triangles, " << size
            << "\n";
}

void CheckWritableDirectory(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name such as "out.stl" has an empty parent, which stands for the current
  // directory.
  const std::string directory = parent.empty() ? "." : parent.string();
  // Creating an entry in a directory takes both write and search permission on it.
  if (access(directory.c_str(), W_OK | X_OK) != 0)
    throw TFailure("cannot write " + path + ": " + std::strerror(errno));
}

// A usage error found only once the font is open.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string AxisList(const TFontFace& font) {
  std::string list;
  for (const TVariationAxis& axis : font.VariationAxes()) list += (list.empty() ? "" : ", ") + axis.tag;
  return list.empty() ? "none" : list;
}

void SelectInstance(TFontFace& font, const TTextRequest& request) {
  if (request.variations.empty()) return;
  // Every tag is checked before any setting is applied, so an unknown axis leaves the font as it
  // was.
  for (const TVariationSetting& setting : request.variations) {
    const std::vector<TVariationAxis> axes = font.VariationAxes();
    if (std::none_of(axes.begin(), axes.end(), [&](const TVariationAxis& a) { return a.tag == setting.tag; }))
      throw TUsageError("--variation: " + font.Path() + " has no axis '" + setting.tag + "' (its axes: " +
                        AxisList(font) + ")");
  }
  // The call in the loop header applies the settings, so it must run even when quiet; quiet drops
  // only the messages about clamped values.
  for (const TVariationSetting& clamped : font.SetVariations(request.variations))
    if (!request.quiet)
      std::cerr << "kelp_text: warning: --variation " << clamped.tag << " is outside the axis; " << clamped.value
                << " is used\n";
}

// Stream formatting drops trailing zeros: 400.0 prints as "400" and 87.5 as "87.5", where
// std::to_string would give six decimals.
std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

void ListVariations(const TFontFace& font) {
  const std::vector<TVariationAxis> axes = font.VariationAxes();
  if (axes.empty()) {
    std::cout << font.Path() << " has no variation axes\n";
    return;
  }
  std::cout << "Axes (minimum, default, maximum):\n";
  for (const TVariationAxis& axis : axes)
    std::cout << "  " << axis.tag << "  " << axis.name << ": " << Number(axis.minimum) << ", "
              << Number(axis.defaultValue) << ", " << Number(axis.maximum) << "\n";
  const std::vector<TNamedInstance> instances = font.NamedInstances();
  if (!instances.empty()) std::cout << "Named instances:\n";
  for (const TNamedInstance& instance : instances) {
    std::cout << "  " << instance.name << ":";
    // Coordinates pair with axes by position, stopping at the shorter list. The result, such as
    // "wght=700,wdth=80", has the form ParseVariations accepts.
    for (std::size_t i = 0; i < instance.coordinates.size() && i < axes.size(); ++i)
      std::cout << (i == 0 ? " " : ",") << axes[i].tag << "=" << Number(instance.coordinates[i]);
    std::cout << "\n";
  }
}

int Run(TTextRequest& request) {
  TFontFace font(request.fontPath, request.faceIndex);
  // Listing returns before the text is read, so it needs no text and does not wait on standard
  // input.
  if (request.listVariations) {
    ListVariations(font);
    return 0;
  }
  SelectInstance(font, request);
  const std::u32string text = DecodeText(ReadText(request));
  // Converts millimetres to font units, with sizeMm as the length of one em: 0.5 mm at 10 mm and
  // 1000 units per em gives 50 units.
  request.layout.letterSpacing = std::lround(request.letterSpacingMm * font.UnitsPerEm() / request.solid.sizeMm);
  const TTextLayout layout = LayOutText(font, text, request.layout);
  if (!request.quiet) WarnMissing(font, layout.missing);
  TModel model;
  TTextSolidReport report;
  {
    // The inner block destroys the progress line before the warnings below are printed; if
    // building throws, unwinding erases it before main prints the error.
    TProgress progress(!request.quiet && isatty(STDERR_FILENO));
    // std::ref keeps the callback on this one object, so its destructor knows whether a line was
    // drawn. The callback must not be invoked after this block.
    request.solid.progress = std::ref(progress);
    model = BuildTextSolids(font, layout, request.solid, &report);
  }
  if (report.fallbackPieces > 0 && !request.quiet)
    std::cerr << "kelp_text: warning: the " << TriangulatorName(ChosenTriangulator(request.solid)) << " triangulator left "
              << report.fallbackPieces << (report.fallbackPieces == 1 ? " piece" : " pieces")
              << " with gaps or overlaps; another triangulator covered them\n";
  if (model.objects.empty()) throw TFailure("nothing to draw: the text has no glyph with an outline");
  // Normals are smoothed only when the preview or the model format uses them. SmoothNormals works
  // on the objects in place, so it has to precede both rendering and writing.
  const bool shadingUsed = !request.previewPath.empty() ||
                           (!request.outputPath.empty() && ModelFormatKeepsShadingNormals(request.format));
  if (request.smoothDegrees > 0 && shadingUsed)
    for (TMeshObject& object : model.objects) SmoothNormals(object, request.smoothDegrees);
  // Everything that can fail before a file is written is done first, so a
  // failed run leaves neither file: the picture is rendered and both
  // directories are checked, then each file is written whole.
  TImage preview;
  if (!request.previewPath.empty()) preview = RenderPreview(model);
  for (const std::string& path : {request.outputPath, request.previewPath})
    if (!path.empty()) CheckWritableDirectory(path);
  if (!request.outputPath.empty()) WriteModelFile(model, request.outputPath, request.format);
  if (!request.previewPath.empty()) WritePreviewPng(preview, request.previewPath);
  if (!request.quiet) PrintSummary(request, model);
  return 0;
}

}  // namespace
}  // namespace kelp

int main(int argc, char** argv) {
  using namespace kelp;
  TParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case TParsedCommandLine::TAction::Help: std::cout << HelpText(); return 0;
    case TParsedCommandLine::TAction::Version: std::cout << "kelp_text " KELP_VERSION "\n"; return 0;
    case TParsedCommandLine::TAction::UsageError:
      std::cerr << "kelp_text: " << parsed.error << "\nTry 'kelp_text --help' for more information.\n";
      return ExitUsage;
    case TParsedCommandLine::TAction::Run: break;
  }
  // TUsageError is also a std::exception, so its handler must come first; in the other order an
  // unknown axis would exit with 1 instead of 2.
  try {
    return Run(parsed.request);
  } catch (const TUsageError& error) {
    std::cerr << "kelp_text: " << error.what() << "\n";
    return ExitUsage;
  } catch (const std::exception& error) {
    std::cerr << "kelp_text: " << error.what() << "\n";
    return ExitFailure;
  }
}
