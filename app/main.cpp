// The program: one window of animated 3D text, no command line.
#include "app/Startup.hpp"
#include "app/unit1.hpp"

#include <QApplication>
#include <QSurfaceFormat>

#include <cstdio>
#include <memory>

namespace {

int Fail(const QString& Message) {
  std::fprintf(stderr, "%s\n", qPrintable(Message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto Problem = Display_problem()) return Fail(*Problem);
  // The view's format is every window's: Qt composes the view through the
  // top-level window's context.
  QSurfaceFormat::setDefaultFormat(View_format());

  // Only the program's own name: it takes no options.
  int Qt_argc = argc > 0 ? 1 : 0;
  std::unique_ptr<QApplication> Application;
  {
    TStartup_fatal_guard Guard;
    Application = std::make_unique<QApplication>(Qt_argc, argv);
  }
  if (const auto Problem = Opengl_problem()) return Fail(*Problem);

  TForm1 Form1;
  int Exit_code = 0;
  QObject::connect(&Form1, &TForm1::Opengl_failed, [&Exit_code](const QString& Reason) {
    std::fprintf(stderr, "%s\n", qPrintable(Reason));
    Exit_code = 1;
    // Queued: the view may start its context before the event loop runs,
    // and an exit requested then would be lost.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  });
  Form1.show();
  const int Loop_result = Application->exec();
  return Exit_code != 0 ? Exit_code : Loop_result;
}
