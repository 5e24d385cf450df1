// What the program checks before it opens its window, so that a machine
// without a display or without OpenGL gets a message and an exit code
// instead of a crash.
#pragma once

#include <QString>
#include <QSurfaceFormat>

#include <optional>

// The view's context: compatibility profile (display lists), double
// buffered, 8 bits per colour, no alpha, 24-bit depth, no stencil.
QSurfaceFormat View_format();

// Before the application object: a display to connect to at all.
std::optional<QString> Display_problem();

// While it lives, a fatal error of the toolkit (it cannot reach the display
// it was given) prints its text and ends the process with exit code 1
// instead of aborting.
class TStartup_fatal_guard {
 public:
  TStartup_fatal_guard();
  ~TStartup_fatal_guard();
  TStartup_fatal_guard(const TStartup_fatal_guard&) = delete;
  TStartup_fatal_guard& operator=(const TStartup_fatal_guard&) = delete;
};

// After the application object: a desktop OpenGL context with View_format.
std::optional<QString> Opengl_problem();
