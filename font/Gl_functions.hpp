// The OpenGL 1.1 and GLU calls the program makes, as one table of function
// pointers. The program fills it from the current context once; tests fill
// it with recorders, so the font and the scene can be checked without a
// screen.
#pragma once

#include <GL/gl.h>

#include <functional>

struct TGl_functions {
  // Display lists and immediate-mode polygons (the font).
  GLuint(GLAPIENTRY* glGenLists)(GLsizei range) = nullptr;
  void(GLAPIENTRY* glNewList)(GLuint list, GLenum mode) = nullptr;
  void(GLAPIENTRY* glEndList)() = nullptr;
  void(GLAPIENTRY* glCallList)(GLuint list) = nullptr;
  void(GLAPIENTRY* glListBase)(GLuint base) = nullptr;
  void(GLAPIENTRY* glDeleteLists)(GLuint list, GLsizei range) = nullptr;
  void(GLAPIENTRY* glBegin)(GLenum mode) = nullptr;
  void(GLAPIENTRY* glEnd)() = nullptr;
  void(GLAPIENTRY* glNormal3f)(GLfloat nx, GLfloat ny, GLfloat nz) = nullptr;
  void(GLAPIENTRY* glVertex3f)(GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void(GLAPIENTRY* glTranslatef)(GLfloat x, GLfloat y, GLfloat z) = nullptr;

  // Frame set-up and per-line transforms (the scene).
  void(GLAPIENTRY* glClearColor)(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) = nullptr;
  void(GLAPIENTRY* glClear)(GLbitfield mask) = nullptr;
  void(GLAPIENTRY* glEnable)(GLenum cap) = nullptr;
  void(GLAPIENTRY* glMatrixMode)(GLenum mode) = nullptr;
  void(GLAPIENTRY* glLoadIdentity)() = nullptr;
  void(GLAPIENTRY* glRotatef)(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void(GLAPIENTRY* glScalef)(GLfloat x, GLfloat y, GLfloat z) = nullptr;
  void(GLAPIENTRY* glColor3f)(GLfloat red, GLfloat green, GLfloat blue) = nullptr;

  // GLU is a library linked into the program, not a context entry point, so
  // the caller sets this one itself.
  void(GLAPIENTRY* gluPerspective)(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) = nullptr;
};

using TGl_proc = void (*)();
using TGl_proc_lookup = std::function<TGl_proc(const char* name)>;

// Fills every gl* entry from the lookup (gluPerspective is left alone).
// False when the lookup lacks any of them; the table is then unusable.
bool Resolve_gl_functions(TGl_functions& Gl, const TGl_proc_lookup& Lookup);
