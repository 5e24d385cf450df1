/*
 * Turns GL calls into entries of a list that tests can compare. Each table function forwards its
 * name and arguments to Record, which appends them to the one living recorder, found through a
 * file-wide pointer. The constructor sets that pointer and the destructor clears it, so calls are
 * accepted only in between. Single_call builds expected entries with the same float rounding that
 * the recorded arguments have gone through.
 */
#include "tests/font/Gl_recorder.hpp"

#include <cstdlib>
#include <initializer_list>
#include <iomanip>
#include <utility>

namespace kelp::testing {

namespace {

// The table's entries are plain function pointers, so they reach the
// recorder through this one slot.
TGl_recorder* Active = nullptr;

// Arguments are stored as doubles whatever their GL type; integers of 32 bits and floats both fit
// without loss, so entries can be compared exactly.
void Record(const char* Name, std::initializer_list<double> Args) {
  if (Active == nullptr) std::abort();  // a GL call outside any recorder's life
  Active->Calls.push_back({Name, Args});
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the table.
TGl_functions Make_recording_table() {
  TGl_functions Gl;
  Gl.glGenLists = [](GLsizei Range) -> GLuint {
    // Comes before the reads of Active, since Record stops the program when no recorder lives.
    Record("glGenLists", {double(Range)});
    const GLuint First = Active->Next_list;
    // Moves on by the whole range, so reservations never overlap: 149 names from 1000 leave 1149
    // as the next.
    Active->Next_list += GLuint(Range);
    return First;
  };
  Gl.glNewList = [](GLuint List, GLenum Mode) { Record("glNewList", {double(List), double(Mode)}); };
  Gl.glEndList = [] { Record("glEndList", {}); };
  Gl.glCallList = [](GLuint List) { Record("glCallList", {double(List)}); };
  Gl.glListBase = [](GLuint Base) { Record("glListBase", {double(Base)}); };
  Gl.glDeleteLists = [](GLuint List, GLsizei Range) { Record("glDeleteLists", {double(List), double(Range)}); };
  Gl.glBegin = [](GLenum Mode) { Record("glBegin", {double(Mode)}); };
  Gl.glEnd = [] { Record("glEnd", {}); };
  Gl.glNormal3f = [](GLfloat X, GLfloat Y, GLfloat Z) { Record("glNormal3f", {X, Y, Z}); };
  Gl.glVertex3f = [](GLfloat X, GLfloat Y, GLfloat Z) { Record("glVertex3f", {X, Y, Z}); };
  Gl.glTranslatef = [](GLfloat X, GLfloat Y, GLfloat Z) { Record("glTranslatef", {X, Y, Z}); };
  Gl.glClearColor = [](GLclampf R, GLclampf G, GLclampf B, GLclampf A) { Record("glClearColor", {R, G, B, A}); };
  Gl.glClear = [](GLbitfield Mask) { Record("glClear", {double(Mask)}); };
  Gl.glEnable = [](GLenum Cap) { Record("glEnable", {double(Cap)}); };
  Gl.glMatrixMode = [](GLenum Mode) { Record("glMatrixMode", {double(Mode)}); };
  Gl.glLoadIdentity = [] { Record("glLoadIdentity", {}); };
  Gl.glRotatef = [](GLfloat A, GLfloat X, GLfloat Y, GLfloat Z) { Record("glRotatef", {A, X, Y, Z}); };
  Gl.glScalef = [](GLfloat X, GLfloat Y, GLfloat Z) { Record("glScalef", {X, Y, Z}); };
  Gl.glColor3f = [](GLfloat R, GLfloat G, GLfloat B) { Record("glColor3f", {R, G, B}); };
  Gl.gluPerspective = [](GLdouble Fovy, GLdouble Aspect, GLdouble Near, GLdouble Far) {
    Record("gluPerspective", {Fovy, Aspect, Near, Far});
  };
  return Gl;
}

}  // namespace

std::ostream& operator<<(std::ostream& Out, const TGl_call& Call) {
  // Nine significant digits are enough to tell any two floats apart in a failure message. The
  // precision stays set on the stream afterwards.
  Out << Call.Name << '(' << std::setprecision(9);
  for (std::size_t i = 0; i < Call.Args.size(); ++i) Out << (i ? ", " : "") << Call.Args[i];
  return Out << ')';
}

TGl_call Single_call(std::string Name, std::initializer_list<double> Exact) {
  TGl_call Call{std::move(Name), {}};
  for (const double Value : Exact) {
    // The volatile variable forces a real store in single precision, so the rounding cannot be
    // optimised away.
    const volatile float Rounded = float(Value);
    Call.Args.push_back(Rounded);
  }
  return Call;
}

TGl_recorder::TGl_recorder(GLuint First_list) : Next_list(First_list) {
  // A second recorder would take over the calls of the first, so it stops the program. This also
  // lets the destructor simply clear the pointer, with no earlier one to restore.
  if (Active != nullptr) std::abort();
  Active = this;
}

TGl_recorder::~TGl_recorder() { Active = nullptr; }

const TGl_functions& TGl_recorder::Table() const {
  // Built on first use and shared by all recorders, so a font may keep the pointer beyond the life
  // of the recorder it came from.
  static const TGl_functions Recording_table = Make_recording_table();
  return Recording_table;
}

// The order of calls without their arguments, for checks where only the sequence matters.
std::vector<std::string> TGl_recorder::Names() const {
  std::vector<std::string> Out;
  for (const TGl_call& Call : Calls) Out.push_back(Call.Name);
  return Out;
}

}  // namespace kelp::testing
