// The main window: an OpenGL view with fixed margins and a 20 ms timer that
// animates five lines of 3D text. It takes its documented place and size
// where the screen holds them, and fits into the screen otherwise.
#pragma once

#include "font/Gl_functions.hpp"

#include <QOpenGLWindow>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>

class TForm1;

// The view's surface: hands its context's start and each repaint to the
// window. Qt keeps the viewport at the view's size before every paint.
// A window of its own inside the form, not a widget: a widget's frames
// would be composed into the form through a second context, which on a
// software renderer costs more than the frame itself.
class TOpenGLView : public QOpenGLWindow {
  Q_OBJECT

 public:
  explicit TOpenGLView(TForm1& Form);

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  TForm1& Form;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  QWidget* OpenGLControl = nullptr;  // holds the view in the form's layout
  TOpenGLView* OpenGLView = nullptr;
  QTimer* Timer1 = nullptr;
  std::string Program_dir;  // ends in one separator
  double Z_step = 0;
  float Angle = 0;
  double Z_pos = 0;

  // Steps that need no context; the rest runs once the view's context
  // exists (Create_in_context), before the first frame.
  void FormCreate();
  void FormDestroy();
  void Timer1Timer();

  void Create_in_context();
  void Draw_frame();

 signals:
  // No usable OpenGL in the view's context: the program cannot go on.
  void Opengl_failed(const QString& Reason);
  // The view's context is current and the font build starts.
  void Context_ready();
  // The font build is over, whether or not it went well.
  void Font_built();
  // The font could not be built, or some of its characters could not be
  // loaded; the window shows the same text and draws what did load.
  void Font_failed(const QString& Reason);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Show_startup_error(const QString& Text);

  TGl_functions Gl;
  bool Gl_ready = false;
};
