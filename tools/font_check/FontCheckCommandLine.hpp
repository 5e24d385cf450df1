// font_check's command line: GNU-style long options and font files.
#pragma once

#include <string>
#include <vector>

namespace kelp::font_check {

// Which triangulators run; the GLU peer always does.
struct TTriangulatorChoice {
  bool sweep = true;         // A, in modes 0 to 4
  bool delaunayClip = true;  // B
  bool trapezoidal = true;   // C
};

struct TCheckOptions {
  std::vector<std::string> fonts;
  TTriangulatorChoice only;
  long stride = 1;  // every Nth glyph index
  bool turns = true;
  int jobs = 1;
  bool times = true;  // the seconds column
};

struct TParsedCommandLine {
  enum class TAction { Run, Help, Version, UsageError } action = TAction::UsageError;
  TCheckOptions options;
  std::string error;  // with UsageError
};

constexpr int MaxJobs = 1024;

// defaultJobs: what --jobs is when not given (the number of cores).
TParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, int defaultJobs);

std::string HelpText(int defaultJobs);

}  // namespace kelp::font_check
