// kelp_glyphs' command line: its own long options, and Qt's options, which
// are checked here and handed on to Qt.
#pragma once

#include <string>
#include <vector>

namespace kelp {

struct TWindowCommandLine {
  enum class TAction { Run, Help, Version, UsageError } action = TAction::Run;
  bool timing = false;                   // --timing: start-up stages on standard error
  std::vector<std::string> qtArguments;  // Qt's options with their values, as given
  bool choosesDisplay = false;           // a Qt option names the display or the platform
  std::string error;                     // with UsageError
};

// The arguments after the program's name.
TWindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

std::string WindowHelpText();
std::string WindowVersionText();

}  // namespace kelp
