/*
 * Stands between the font and OpenGL while display lists are compiled, merging triangles and
 * counting polygons. Inside a list, Begin to End only records calls; End then counts the polygon
 * and replays it, into the open GL_TRIANGLES batch if it has three corners. A normal given between
 * polygons waits until the next replay or the list's end. The static entries find their state
 * through Active, which the constructor sets and the destructor clears.
 */
#include "app/ListCompiler.hpp"

#include <cstdlib>

namespace kelp {

// table_ starts as a copy, so entries not replaced below still lead straight to the context's
// functions.
TListCompiler::TListCompiler(const TGl_functions& gl) : real_(gl), table_(gl) {
  if (Active != nullptr) std::abort();  // two at once would share one pointer
  table_.glNewList = &NewList;
  table_.glEndList = &EndList;
  table_.glBegin = &Begin;
  table_.glEnd = &End;
  table_.glNormal3f = &Normal3f;
  table_.glVertex3f = &Vertex3f;
  Active = this;
}

TListCompiler::~TListCompiler() { Active = nullptr; }

void GLAPIENTRY TListCompiler::NewList(GLuint list, GLenum mode) {
  Active->list_ = list;
  Active->inList_ = true;
  Active->polygons_[list] = 0;
  Active->real_.glNewList(list, mode);
}

void GLAPIENTRY TListCompiler::EndList() {
  // The batch must end before the list does, and the normal left over goes after it, so that it
  // becomes the current normal.
  Active->CloseBatch();
  Active->FlushNormal();
  Active->inList_ = false;
  Active->real_.glEndList();
}

void GLAPIENTRY TListCompiler::Begin(GLenum mode) {
  if (!Active->inList_) return Active->real_.glBegin(mode);
  Active->inPolygon_ = true;
  Active->mode_ = mode;
  Active->polygon_.clear();
}

void GLAPIENTRY TListCompiler::End() {
  if (!Active->inPolygon_) return Active->real_.glEnd();
  Active->inPolygon_ = false;
  ++Active->polygons_[Active->list_];
  Active->EmitPolygon();
}

void GLAPIENTRY TListCompiler::Normal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (Active->inPolygon_) return Active->polygon_.push_back({false, x, y, z});
  if (!Active->inList_) return Active->real_.glNormal3f(x, y, z);
  // Held back until the next polygon's corners or the list's end.
  Active->pendingNormal_ = TCall{false, x, y, z};
}

void GLAPIENTRY TListCompiler::Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (Active->inPolygon_) return Active->polygon_.push_back({true, x, y, z});
  Active->real_.glVertex3f(x, y, z);
}

void TListCompiler::EmitPolygon() {
  int corners = 0;
  // A bool adds 0 or 1, so normals inside the polygon are not counted as corners.
  for (const TCall& call : polygon_) corners += call.vertex;
  const bool triangle = corners == 3 && (mode_ == GL_POLYGON || mode_ == GL_TRIANGLES);
  if (!triangle) {
    // Primitives cannot nest, so an open batch ends before this polygon starts its own.
    CloseBatch();
    real_.glBegin(mode_);
  } else if (!batchOpen_) {
    real_.glBegin(GL_TRIANGLES);
    batchOpen_ = true;
  }
  // glNormal3f is allowed between glBegin and glEnd, so a new normal does not break the batch.
  FlushNormal();
  for (const TCall& call : polygon_) (call.vertex ? real_.glVertex3f : real_.glNormal3f)(call.x, call.y, call.z);
  if (!triangle) real_.glEnd();
}

void TListCompiler::CloseBatch() {
  if (!batchOpen_) return;
  real_.glEnd();
  batchOpen_ = false;
}

void TListCompiler::FlushNormal() {
  if (!pendingNormal_) return;
  real_.glNormal3f(pendingNormal_->x, pendingNormal_->y, pendingNormal_->z);
  pendingNormal_.reset();
}

}  // namespace kelp
