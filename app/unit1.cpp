#include "app/unit1.hpp"

#include "app/Animation.hpp"
#include "app/Clock.hpp"
#include "app/FontBuild.hpp"
#include "app/Scene.hpp"
#include "app/Startup.hpp"
#include "app/WindowLayout.hpp"
#include "font/Char_triangle_list.hpp"
#include "font/Program_char_set.hpp"

#include <GL/glu.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QScreen>

namespace {

constexpr int Timer_interval_ms = 20;

// The documented place, moved and shrunk into the available area of the
// screen it lies on (or the primary screen) when that area cannot hold it.
QRect Window_geometry() {
  const QRect Wanted = kelp::DocumentedWindowGeometry;
  QScreen* Screen = QGuiApplication::screenAt(Wanted.center());
  if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
  if (Screen == nullptr) return Wanted;
  return kelp::PlaceWindow(Wanted, Screen->availableGeometry());
}

// From the operating system, not the working directory.
std::string Directory_of_program() {
  std::string Directory = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  if (Directory.empty() || Directory.back() != '/') Directory += '/';
  return Directory;
}

}  // namespace

TOpenGLView::TOpenGLView(TForm1& Form) : Form(Form) { setFormat(View_format()); }

void TOpenGLView::initializeGL() { Form.Create_in_context(); }

void TOpenGLView::paintGL() { Form.Draw_frame(); }

TForm1::TForm1(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Kelp glyphs");
  const QRect Geometry = Window_geometry();
  setGeometry(Geometry);
  OpenGLView = new TOpenGLView(*this);
  OpenGLControl = QWidget::createWindowContainer(OpenGLView, this);
  OpenGLControl->setGeometry(kelp::ViewGeometry(Geometry.size()));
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
  if (Context == nullptr) {
    emit Opengl_failed("Cannot draw: no OpenGL context can be created for the view.");
    return;
  }
  const TGl_proc_lookup Lookup = [Context](const char* Name) { return Context->getProcAddress(Name); };
  if (Context->isOpenGLES() || !Resolve_gl_functions(Gl, Lookup)) {
    emit Opengl_failed("Cannot draw: the view's OpenGL context lacks desktop OpenGL 1.1.");
    return;
  }
  Gl.gluPerspective = &::gluPerspective;
  Gl_ready = true;

  Char_font.Gl = &Gl;
  Char_font.Font_file = Program_dir + "FreeSans.ttf";
  Char_font.Char_set = std::string(Program_char_set);
  emit Context_ready();
  const kelp::TFontBuildReport Report = kelp::BuildFont(Char_font);
  emit Font_built();
  if (const auto Problem = kelp::FontProblem(Report, Char_font.Font_file)) {
    const QString Text = QString::fromStdString(*Problem);
    emit Font_failed(Text);
    Show_startup_error(Text);
  }
}

void TForm1::FormDestroy() {
  if (!Gl_ready) return;
  OpenGLView->makeCurrent();
  Char_font.Delete_lists();
  OpenGLView->doneCurrent();
  // The table dies with the window; the font outlives it.
  Char_font.Gl = nullptr;
  Gl_ready = false;
}

void TForm1::Timer1Timer() {
  Animation_step(Angle, Z_pos, Z_step);
  // The view draws the frame when it repaints; Qt then presents it.
  OpenGLView->update();
}

void TForm1::Draw_frame() {
  if (!Gl_ready) return;
  const TScene_state State{Angle, Z_pos, OpenGLView->width(), OpenGLView->height()};
  Draw_scene(Gl, Char_font, State, Clock_line(QTime::currentTime()));
}

void TForm1::resizeEvent(QResizeEvent* Event) {
  OpenGLControl->setGeometry(kelp::ViewGeometry(Event->size()));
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
