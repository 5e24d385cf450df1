/*
 * Sorts the arguments into the program's own options and those meant for Qt, without starting Qt.
 * The parser walks the list once from left to right: its own options are tried first, then Qt's
 * joined name=value forms, then a table that tells whether a value follows. The first error ends
 * the walk, and the result then carries only the message. Help and version come back as strings,
 * so printing is left to the caller.
 */
#include "app/CommandLine.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace kelp {
namespace {

struct TQtOption {
  std::string_view name;  // with one dash; Qt takes two as well
  // The value is the next argument, whatever it looks like: -title --help makes --help the title.
  bool takesValue;
  // Makes main skip its own look for a display and leave that check to Qt.
  bool choosesDisplay;
};

// What QApplication takes from the command line in Qt 6 (the xcb platform's
// -display, -geometry, -title, -icon, -name, -visual, -nograb and -dograb
// included). An option the running platform does not know is left over
// after Qt has started, and main reports it there.
constexpr std::array<TQtOption, 22> QtOptions{{
    {"-platform", true, true},
    {"-platformpluginpath", true, false},
    {"-platformtheme", true, false},
    {"-plugin", true, false},
    {"-display", true, true},
    {"-qwindowgeometry", true, false},
    {"-geometry", true, false},
    {"-qwindowtitle", true, false},
    {"-title", true, false},
    {"-qwindowicon", true, false},
    {"-icon", true, false},
    {"-name", true, false},
    {"-visual", true, false},
    {"-style", true, false},
    {"-stylesheet", true, false},
    {"-session", true, false},
    {"-qmljsdebugger", true, false},
    {"-reverse", false, false},
    {"-nograb", false, false},
    {"-dograb", false, false},
    {"-testability", false, false},
    {"-widgetcount", false, false},
}};

// Options whose value Qt also takes joined by '='.
constexpr std::array<std::string_view, 3> QtJoinedOptions{"-style", "-stylesheet", "-qmljsdebugger"};

// Compares the whole argument, so a joined form such as -title=x is not found. The result points
// into the constant table, and null means that Qt has no such option here.
const TQtOption* FindQtOption(std::string_view name) {
  // Drops one dash only: --title becomes -title and matches, while ---title becomes --title and
  // does not.
  if (name.starts_with("--")) name.remove_prefix(1);
  for (const TQtOption& option : QtOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Compares what stands before the first '=', so --style=a=b is looked up as -style. An empty value
// passes too: -style= matches.
bool IsJoinedQtOption(std::string_view argument) {
  if (argument.starts_with("--")) argument.remove_prefix(1);
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos) return false;
  for (const std::string_view name : QtJoinedOptions) {
    if (argument.substr(0, equals) == name) return true;
  }
  return false;
}

// Starts from a fresh result, so Qt options gathered before the error are not carried along.
TWindowCommandLine UsageError(std::string message) {
  TWindowCommandLine result;
  result.action = TWindowCommandLine::TAction::UsageError;
  result.error = std::move(message);
  return result;
}

}  // namespace

TWindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
  TWindowCommandLine result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone dash and an empty argument count as text, and so does anything after --.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-")
      return UsageError("unexpected argument '" + argument + "': the program takes no file or text");
    // The marker itself is not handed to Qt. Since whatever follows it is refused, it can only
    // stand last.
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Without '=' find gives npos and substr keeps the whole argument, so name and argument differ
    // exactly when a value was joined: --timing=1 gives --timing and is refused below.
    const std::string name = argument.substr(0, argument.find('='));
    if (name == "--help" || name == "--version" || name == "--timing") {
      if (name != argument) return UsageError("option '" + name + "' takes no value");
      if (name == "--timing") {
        result.timing = true;
        continue;
      }
      // Returns at once, leaving later arguments unchecked: --help --bogus shows the help, but
      // --bogus --help is a usage error.
      result.action = name == "--help" ? TWindowCommandLine::TAction::Help : TWindowCommandLine::TAction::Version;
      return result;
    }
    // Has to come before the table lookup, which would report the joined form as unknown.
    if (IsJoinedQtOption(argument)) {
      result.qtArguments.push_back(argument);
      continue;
    }
    const TQtOption* option = FindQtOption(argument);
    if (option == nullptr) return UsageError("unknown option '" + argument + "'");
    result.qtArguments.push_back(argument);
    result.choosesDisplay = result.choosesDisplay || option->choosesDisplay;
    if (!option->takesValue) continue;
    if (i + 1 >= arguments.size()) return UsageError("option '" + argument + "' needs a value");
    // Advances i past the value, so that the loop does not read it as an option of its own.
    result.qtArguments.push_back(arguments[++i]);
  }
  return result;
}

std::string WindowHelpText() {
  return "Usage: kelp_glyphs [OPTION]...\n"
         "Open a window of animated 3D text: the 149 characters of FreeSans.ttf, read\n"
         "from the program's own directory, are triangulated once at start and drawn\n"
         "with OpenGL every 20 ms.\n"
         "\n"
         "Options:\n"
         "      --timing    print how long each start-up stage took (Qt start, GL\n"
         "                  context, font build, first frame) to standard error;\n"
         "                  off by default\n"
         "      --help      show this help and exit\n"
         "      --version   show the version and exit\n"
         "\n"
         "Qt's own options are handed to Qt, with one dash or two:\n"
         "  -platform NAME, -platformpluginpath DIR, -platformtheme NAME, -plugin NAME,\n"
         "  -display DISPLAY, -geometry GEOMETRY, -qwindowgeometry GEOMETRY,\n"
         "  -title TITLE, -qwindowtitle TITLE, -icon ICON, -qwindowicon ICON,\n"
         "  -name NAME, -visual ID, -style NAME, -stylesheet FILE, -session ID,\n"
         "  -qmljsdebugger ARGS, -reverse, -nograb, -dograb, -testability, -widgetcount.\n"
         "\n"
         "Exit status:\n"
         "  0  the window was closed\n"
         "  1  the window could not be opened, or the font could not be built or\n"
         "     some of its characters could not be loaded (said in the window and\n"
         "     on standard error; the window stays open until it is closed)\n"
         "  2  usage error\n";
}

std::string WindowVersionText() { return "kelp_glyphs " KELP_VERSION "\n"; }

}  // namespace kelp
