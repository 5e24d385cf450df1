/*
 * Fills a table of OpenGL function pointers by asking a caller-supplied lookup for each name, and
 * reports whether all of them were found.
 */
#include "font/Gl_functions.hpp"

namespace {

// The slot's own type is deduced, so the generic pointer is cast back to the exact signature and
// calling convention it will be called with. A failed lookup overwrites the slot with null.
template <typename TFunction>
bool Resolve(TFunction& Slot, const char* Name, const TGl_proc_lookup& Lookup) {
  Slot = reinterpret_cast<TFunction>(Lookup(Name));
  return Slot != nullptr;
}

}  // namespace

bool Resolve_gl_functions(TGl_functions& Gl, const TGl_proc_lookup& Lookup) {
  bool Complete = true;
  // The &= does not short-circuit: after a miss the remaining names are still looked up, and the
  // result stays false.
  Complete &= Resolve(Gl.glGenLists, "glGenLists", Lookup);
  Complete &= Resolve(Gl.glNewList, "glNewList", Lookup);
  Complete &= Resolve(Gl.glEndList, "glEndList", Lookup);
  Complete &= Resolve(Gl.glCallList, "glCallList", Lookup);
  Complete &= Resolve(Gl.glListBase, "glListBase", Lookup);
  Complete &= Resolve(Gl.glDeleteLists, "glDeleteLists", Lookup);
  Complete &= Resolve(Gl.glBegin, "glBegin", Lookup);
  Complete &= Resolve(Gl.glEnd, "glEnd", Lookup);
  Complete &= Resolve(Gl.glNormal3f, "glNormal3f", Lookup);
  Complete &= Resolve(Gl.glVertex3f, "glVertex3f", Lookup);
  Complete &= Resolve(Gl.glTranslatef, "glTranslatef", Lookup);
  Complete &= Resolve(Gl.glClearColor, "glClearColor", Lookup);
  Complete &= Resolve(Gl.glClear, "glClear", Lookup);
  Complete &= Resolve(Gl.glEnable, "glEnable", Lookup);
  Complete &= Resolve(Gl.glMatrixMode, "glMatrixMode", Lookup);
  Complete &= Resolve(Gl.glLoadIdentity, "glLoadIdentity", Lookup);
  Complete &= Resolve(Gl.glRotatef, "glRotatef", Lookup);
  Complete &= Resolve(Gl.glScalef, "glScalef", Lookup);
  Complete &= Resolve(Gl.glColor3f, "glColor3f", Lookup);
  return Complete;
}
