// The GL table the font compiles its display lists through: the context's
// own, with two changes. It counts the polygons of each list. And it
// compiles a list's triangles as one GL_TRIANGLES primitive, each with the
// normal the font gave just before it: the same vertices with the same
// normals, and the same current normal left behind. Mesa (llvmpipe, 22.3)
// otherwise keeps every triangle of a list as a block of its own, which
// makes the build about twice and the first frames several times slower,
// and it loses memory on deleting lists of many merged polygons.
//
// Lists are expected to hold nothing but normals and polygons; polygons of
// other than three corners keep a primitive of their own. Outside a list
// every call goes through unchanged.
#pragma once

#include "font/Gl_functions.hpp"

#include <map>
#include <optional>
#include <vector>

namespace kelp {

// One at a time: the GL table holds plain function pointers, so its entries
// reach the compiler through one static pointer.
class TListCompiler {
 public:
  explicit TListCompiler(const TGl_functions& gl);
  ~TListCompiler();
  TListCompiler(const TListCompiler&) = delete;
  TListCompiler& operator=(const TListCompiler&) = delete;

  const TGl_functions& Table() const { return table_; }
  // Every list compiled so far, with the polygons given for it.
  const std::map<GLuint, int>& PolygonsPerList() const { return polygons_; }

 private:
  struct TCall {
    bool vertex;  // else a normal
    GLfloat x, y, z;
  };

  static void GLAPIENTRY NewList(GLuint list, GLenum mode);
  static void GLAPIENTRY EndList();
  static void GLAPIENTRY Begin(GLenum mode);
  static void GLAPIENTRY End();
  static void GLAPIENTRY Normal3f(GLfloat x, GLfloat y, GLfloat z);
  static void GLAPIENTRY Vertex3f(GLfloat x, GLfloat y, GLfloat z);

  void EmitPolygon();
  void CloseBatch();
  void FlushNormal();

  static inline TListCompiler* Active = nullptr;
  const TGl_functions& real_;
  TGl_functions table_;
  GLuint list_ = 0;
  bool inList_ = false;
  bool inPolygon_ = false;
  bool batchOpen_ = false;
  GLenum mode_ = GL_POLYGON;
  std::vector<TCall> polygon_;
  std::optional<TCall> pendingNormal_;
  std::map<GLuint, int> polygons_;
};

}  // namespace kelp
