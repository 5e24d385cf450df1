// font_check's command line: GNU-style long options and font files.
#pragma once

#include "checking/Triangulators.hpp"

#include <string>
#include <vector>

namespace kelp::font_check {

// The triangulators that run, each once, in the registry's order; the GLU
// peer always runs.
using TTriangulatorChoice = std::vector<const checking::TTriangulatorEntry*>;

// Every triangulator of the registry.
TTriangulatorChoice AllTriangulators();

struct TCheckOptions {
  std::vector<std::string> fonts;
  TTriangulatorChoice only = AllTriangulators();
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
