// The program: one window of animated 3D text. The command line takes
// --help, --version, --timing and Qt's own options.
#include "app/CommandLine.hpp"
#include "app/Startup.hpp"
#include "app/StartupTiming.hpp"
#include "app/unit1.hpp"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Exit_failure = 1;
constexpr int Exit_usage = 2;

int Fail(const QString& Message) {
  std::fprintf(stderr, "kelp_glyphs: %s\n", qPrintable(Message));
  return Exit_failure;
}

int Usage_error(const std::string& Message) {
  std::fprintf(stderr, "kelp_glyphs: %s\nTry 'kelp_glyphs --help' for more information.\n", Message.c_str());
  return Exit_usage;
}

// Qt rewrites argc and argv in place, and keeps pointing into them for
// the application's whole life.
struct TQt_arguments {
  TQt_arguments(const char* Program, const std::vector<std::string>& Options) : Strings{Program} {
    Strings.insert(Strings.end(), Options.begin(), Options.end());
    for (std::string& Argument : Strings) Pointers.push_back(Argument.data());
    Pointers.push_back(nullptr);
    Count = int(Strings.size());
  }
  std::vector<std::string> Strings;
  std::vector<char*> Pointers;
  int Count = 0;
};

}  // namespace

int main(int argc, char** argv) {
  kelp::TStartupTiming Timing;
  const kelp::TWindowCommandLine Command_line =
      kelp::ParseWindowCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (Command_line.action) {
    case kelp::TWindowCommandLine::TAction::Help:
      std::fputs(kelp::WindowHelpText().c_str(), stdout);
      return 0;
    case kelp::TWindowCommandLine::TAction::Version:
      std::fputs(kelp::WindowVersionText().c_str(), stdout);
      return 0;
    case kelp::TWindowCommandLine::TAction::UsageError:
      return Usage_error(Command_line.error);
    case kelp::TWindowCommandLine::TAction::Run:
      break;
  }

  // A display or platform named on the command line is Qt's to check.
  if (!Command_line.choosesDisplay) {
    if (const auto Problem = Display_problem()) return Fail(*Problem);
  }
  TQt_arguments Qt_arguments(argc > 0 ? argv[0] : "kelp_glyphs", Command_line.qtArguments);
  std::unique_ptr<QApplication> Application;
  {
    TStartup_fatal_guard Guard;
    Application = std::make_unique<QApplication>(Qt_arguments.Count, Qt_arguments.Pointers.data());
  }
  // Options of another platform than the one Qt started (-display without xcb).
  if (Qt_arguments.Count > 1) {
    return Usage_error("option '" + std::string(Qt_arguments.Pointers[1]) + "' is not understood by the '" +
                       QGuiApplication::platformName().toStdString() + "' platform");
  }
  if (Command_line.timing) Timing.Mark("Qt start");
  if (const auto Problem = Opengl_problem()) return Fail(*Problem);

  TForm1 Form1;
  int Exit_code = 0;
  QObject::connect(&Form1, &TForm1::Opengl_failed, [&Exit_code](const QString& Reason) {
    Fail(Reason);
    Exit_code = Exit_failure;
    // Queued: the view may start its context before the event loop runs,
    // and an exit requested then would be lost.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(Exit_failure); }, Qt::QueuedConnection);
  });
  // The window stays open with what could be drawn; the failure shows in
  // the exit code once it is closed.
  QObject::connect(&Form1, &TForm1::Font_failed, [&Exit_code](const QString& Reason) {
    Fail(Reason);
    Exit_code = Exit_failure;
  });
  bool Timing_reported = false;
  if (Command_line.timing) {
    QObject::connect(&Form1, &TForm1::Context_ready, [&Timing] { Timing.Mark("GL context"); });
    QObject::connect(&Form1, &TForm1::Font_built, [&Timing] { Timing.Mark("font build"); });
    QObject::connect(
        Form1.OpenGLView, &QOpenGLWindow::frameSwapped, Form1.OpenGLView,
        [&Timing, &Timing_reported] {
          Timing.Mark("first frame");
          Timing.Report(stderr);
          Timing_reported = true;
        },
        Qt::SingleShotConnection);
  }
  Form1.show();
  const int Loop_result = Application->exec();
  if (Command_line.timing && !Timing_reported) Timing.Report(stderr);
  return Exit_code != 0 ? Exit_code : Loop_result;
}
