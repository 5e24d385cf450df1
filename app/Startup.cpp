/*
 * Finds out whether the window can be opened and drawn, and supplies the surface format for it.
 * Display_problem reads only environment variables, so it works before Qt starts, while
 * Opengl_problem tries out a real context. In between, the guard swaps in a message handler that
 * turns Qt's fatal message into a plain exit.
 */
#include "app/Startup.hpp"

#include <QOpenGLContext>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// One variable serves every guard, so their lifetimes must not overlap: a second would save
// Exit_on_fatal here, which would then call itself on ordinary messages.
QtMessageHandler Previous_handler = nullptr;

void Exit_on_fatal(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
  if (Type != QtFatalMsg) {
    if (Previous_handler) Previous_handler(Type, Context, Message);
    return;
  }
  std::fprintf(stderr, "kelp_glyphs: Cannot open the window: %s\n", qPrintable(Message));
  // _Exit runs no destructors or exit handlers and need not flush streams, so the text is pushed
  // out first.
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

QSurfaceFormat View_format() {
  QSurfaceFormat Format;
  Format.setRenderableType(QSurfaceFormat::OpenGL);
  Format.setProfile(QSurfaceFormat::CompatibilityProfile);
  Format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  Format.setRedBufferSize(8);
  Format.setGreenBufferSize(8);
  Format.setBlueBufferSize(8);
  Format.setAlphaBufferSize(0);
  Format.setDepthBufferSize(24);
  Format.setStencilBufferSize(0);
  return Format;
}

std::optional<QString> Display_problem() {
  // The toolkit aborts when it finds no display; QT_QPA_PLATFORM names a
  // platform that may need none (offscreen, for instance).
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return QString("Cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).");
  return std::nullopt;
}

TStartup_fatal_guard::TStartup_fatal_guard() { Previous_handler = qInstallMessageHandler(Exit_on_fatal); }

TStartup_fatal_guard::~TStartup_fatal_guard() { qInstallMessageHandler(Previous_handler); }

std::optional<QString> Opengl_problem() {
  // A throwaway context, destroyed on return; it is created but not made current, so no surface is
  // needed.
  QOpenGLContext Probe;
  Probe.setFormat(View_format());
  if (!Probe.create()) return QString("Cannot draw: no OpenGL context can be created on this display.");
  // Display lists and immediate mode exist only in desktop OpenGL.
  if (Probe.isOpenGLES()) return QString("Cannot draw: this display offers only OpenGL ES, not desktop OpenGL.");
  return std::nullopt;
}
