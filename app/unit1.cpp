#include "app/unit1.hpp"

#include "app/Animation.hpp"
#include "app/Clock.hpp"
#include "app/Scene.hpp"
#include "app/Startup.hpp"
#include "font/Char_triangle_list.hpp"
#include "font/Program_char_set.hpp"

#include <GL/glu.h>

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QResizeEvent>

#include <algorithm>
#include <exception>

namespace {

constexpr QRect Window_geometry{378, 121, 1193, 669};
constexpr int View_margin_x = 32;
constexpr int View_margin_y = 16;
constexpr int Timer_interval_ms = 20;

QRect View_geometry(const QSize& Client) {
  return QRect(View_margin_x, View_margin_y, std::max(0, Client.width() - 2 * View_margin_x),
               std::max(0, Client.height() - 2 * View_margin_y));
}

// From the operating system, not the working directory.
std::string Directory_of_program() {
  std::string Directory = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  if (Directory.empty() || Directory.back() != '/') Directory += '/';
  return Directory;
}

}  // namespace

TOpenGLControl::TOpenGLControl(TForm1& Form) : QOpenGLWidget(&Form), Form(Form) { setFormat(View_format()); }

void TOpenGLControl::initializeGL() { Form.Create_in_context(); }

void TOpenGLControl::paintGL() { Form.Draw_frame(); }

TForm1::TForm1(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Kelp glyphs");
  setGeometry(Window_geometry);
  OpenGLControl = new TOpenGLControl(*this);
  OpenGLControl->setGeometry(View_geometry(Window_geometry.size()));
  Timer1 = new QTimer(this);
  Timer1->setInterval(Timer_interval_ms);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  FormCreate();
  Timer1->start();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  Z_step = 0.2;
  Z_pos = -3.0;
  Program_dir = Directory_of_program();
  // OpenGL and GLU are linked into the program: there is nothing to bind.
}

void TForm1::Create_in_context() {
  QOpenGLContext* Context = QOpenGLContext::currentContext();
  const TGl_proc_lookup Lookup = [Context](const char* Name) { return Context->getProcAddress(Name); };
  if (Context == nullptr || Context->isOpenGLES() || !Resolve_gl_functions(Gl, Lookup)) {
    emit Opengl_failed("Cannot draw: the view's OpenGL context lacks desktop OpenGL 1.1.");
    return;
  }
  Gl.gluPerspective = &::gluPerspective;
  Gl_ready = true;

  Char_font.Gl = &Gl;
  Char_font.Font_file = Program_dir + "FreeSans.ttf";
  Char_font.Char_set = std::string(Program_char_set);
  try {
    Char_font.Build_font();
  } catch (const std::exception& Error) {
    Show_startup_error(QString::fromUtf8(Error.what()));
  }
}

void TForm1::FormDestroy() {
  if (!Gl_ready) return;
  OpenGLControl->makeCurrent();
  Char_font.Delete_lists();
  OpenGLControl->doneCurrent();
  // The table dies with the window; the font outlives it.
  Char_font.Gl = nullptr;
  Gl_ready = false;
}

void TForm1::Timer1Timer() {
  Animation_step(Angle, Z_pos, Z_step);
  // The view draws the frame when it repaints; Qt then presents it.
  OpenGLControl->update();
}

void TForm1::Draw_frame() {
  if (!Gl_ready) return;
  const TScene_state State{Angle, Z_pos, OpenGLControl->width(), OpenGLControl->height()};
  Draw_scene(Gl, Char_font, State, Clock_line(QTime::currentTime()));
}

void TForm1::resizeEvent(QResizeEvent* Event) {
  OpenGLControl->setGeometry(View_geometry(Event->size()));
  QWidget::resizeEvent(Event);
}

// The view's context first exists while the window is being shown, so the
// box follows from the event loop rather than from inside that paint.
void TForm1::Show_startup_error(const QString& Text) {
  QMetaObject::invokeMethod(
      this,
      [this, Text] {
        auto* Box = new QMessageBox(QMessageBox::Critical, windowTitle(), Text, QMessageBox::Ok, this);
        Box->setAttribute(Qt::WA_DeleteOnClose);
        Box->open();
      },
      Qt::QueuedConnection);
}
