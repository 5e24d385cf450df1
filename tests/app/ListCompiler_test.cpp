/*
 * Plays short, hand-written sequences of GL calls through kelp::TListCompiler and compares what
 * comes out with the expected sequence. Replay makes the given calls on the compiler's table, the
 * compiler calls the recorder's table in turn, and the recorder keeps what arrives. The helpers
 * write calls in the recorder's own form, so given, expected and recorded calls are all of one
 * type and compare directly.
 */
#include "app/ListCompiler.hpp"

#include "tests/font/Gl_recorder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using kelp::testing::TGl_call;
using kelp::testing::TGl_recorder;

// Calls as the recorder writes them; their arguments are exact in float.
TGl_call New_list(GLuint List) { return {"glNewList", {double(List), GL_COMPILE}}; }
TGl_call End_list() { return {"glEndList", {}}; }
TGl_call Begin(GLenum Mode) { return {"glBegin", {double(Mode)}}; }
TGl_call End() { return {"glEnd", {}}; }
// Z serves as a label that tells one normal from another, so it need not be of unit length.
TGl_call Normal(double Z) { return {"glNormal3f", {0, 0, Z}}; }
// X numbers the corner. No number occurs twice within a case's given calls, so a lost, doubled or
// swapped corner shows in the comparison.
TGl_call Vertex(double X) { return {"glVertex3f", {X, 1, 0}}; }

// Replays recorded calls into a table.
void Replay(const TGl_functions& Gl, const std::vector<TGl_call>& Calls) {
  // A call whose name is not listed here is skipped without a word, so a case that uses a further
  // GL function needs a line for it. Arguments are read by position, without a check of their
  // number.
  for (const TGl_call& Call : Calls) {
    const auto& A = Call.Args;
    if (Call.Name == "glNewList") Gl.glNewList(GLuint(A[0]), GLenum(A[1]));
    if (Call.Name == "glEndList") Gl.glEndList();
    if (Call.Name == "glBegin") Gl.glBegin(GLenum(A[0]));
    if (Call.Name == "glEnd") Gl.glEnd();
    if (Call.Name == "glNormal3f") Gl.glNormal3f(GLfloat(A[0]), GLfloat(A[1]), GLfloat(A[2]));
    if (Call.Name == "glVertex3f") Gl.glVertex3f(GLfloat(A[0]), GLfloat(A[1]), GLfloat(A[2]));
  }
}

struct TCompileCase {
  const char* Name;
  std::vector<TGl_call> Given;
  std::vector<TGl_call> Compiled;
  // Primitives given per list, whatever their mode, not the primitives compiled: two polygons
  // merged into one batch still count 2, and a line loop counts 1. A list that draws nothing has
  // an entry of 0.
  std::map<GLuint, int> Polygons;
};

class ListCompiler : public testing::TestWithParam<TCompileCase> {};

TEST_P(ListCompiler, KeepsVerticesNormalsAndListsButNotThePrimitives) {
  TGl_recorder Recorder;
  {
    // The compiler calls into the recorder's table, so the recorder is declared outside this block
    // and outlives it. The recording is compared after the compiler is gone, which would bring any
    // call made by its destructor into the comparison.
    kelp::TListCompiler Compiler(Recorder.Table());
    Replay(Compiler.Table(), GetParam().Given);
    EXPECT_EQ(Compiler.PolygonsPerList(), GetParam().Polygons);
  }
  EXPECT_EQ(Recorder.Calls, GetParam().Compiled);
}

// A polygon of three corners is a triangle and can join the batch. One of four cannot:
// GL_TRIANGLES would draw corners 4, 5 and 6 and drop 7. So the batch ends before it, it keeps its
// own glBegin, and the triangle after it opens a new batch. A normal moves behind the glBegin of
// the primitive it precedes. One left over at the end of a list is still written, because the
// current normal outlasts the list. Outside a list the calls pass unchanged and are not counted.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ListCompiler,
    testing::Values(
        TCompileCase{"TrianglesOfAListBecomeOneBatch",
                     {New_list(1), Normal(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End(), Normal(2),
                      Begin(GL_POLYGON), Vertex(4), Vertex(5), Vertex(6), End(), End_list()},
                     {New_list(1), Begin(GL_TRIANGLES), Normal(1), Vertex(1), Vertex(2), Vertex(3), Normal(2),
                      Vertex(4), Vertex(5), Vertex(6), End(), End_list()},
                     {{1, 2}}},
        TCompileCase{"PolygonOfFourCornersKeepsAPrimitiveOfItsOwn",
                     {New_list(1), Normal(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End(), Normal(2),
                      Begin(GL_POLYGON), Vertex(4), Vertex(5), Vertex(6), Vertex(7), End(), Normal(3),
                      Begin(GL_TRIANGLES), Vertex(8), Vertex(9), Vertex(10), End(), End_list()},
                     {New_list(1), Begin(GL_TRIANGLES), Normal(1), Vertex(1), Vertex(2), Vertex(3), End(),
                      Begin(GL_POLYGON), Normal(2), Vertex(4), Vertex(5), Vertex(6), Vertex(7), End(),
                      Begin(GL_TRIANGLES), Normal(3), Vertex(8), Vertex(9), Vertex(10), End(), End_list()},
                     {{1, 3}}},
        TCompileCase{"OtherModesKeepTheirPrimitive",
                     {New_list(1), Begin(GL_LINE_LOOP), Vertex(1), Vertex(2), Vertex(3), End(), End_list()},
                     {New_list(1), Begin(GL_LINE_LOOP), Vertex(1), Vertex(2), Vertex(3), End(), End_list()},
                     {{1, 1}}},
        TCompileCase{"NormalsInsideAPolygonStayWithTheirCorners",
                     {New_list(1), Begin(GL_POLYGON), Normal(1), Vertex(1), Normal(2), Vertex(2), Vertex(3), End(),
                      End_list()},
                     {New_list(1), Begin(GL_TRIANGLES), Normal(1), Vertex(1), Normal(2), Vertex(2), Vertex(3), End(),
                      End_list()},
                     {{1, 1}}},
        TCompileCase{"NormalAfterTheLastPolygonIsStillTheCurrentOne",
                     {New_list(1), Normal(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End(), Normal(2),
                      End_list()},
                     {New_list(1), Begin(GL_TRIANGLES), Normal(1), Vertex(1), Vertex(2), Vertex(3), End(), Normal(2),
                      End_list()},
                     {{1, 1}}},
        TCompileCase{"EmptyListsAreCountedEmpty",
                     {New_list(1), End_list(), New_list(2), Normal(1), End_list()},
                     {New_list(1), End_list(), New_list(2), Normal(1), End_list()},
                     {{1, 0}, {2, 0}}},
        TCompileCase{"EachListGetsItsOwnBatch",
                     {New_list(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End(), End_list(), New_list(2),
                      Begin(GL_POLYGON), Vertex(4), Vertex(5), Vertex(6), End(), End_list()},
                     {New_list(1), Begin(GL_TRIANGLES), Vertex(1), Vertex(2), Vertex(3), End(), End_list(),
                      New_list(2), Begin(GL_TRIANGLES), Vertex(4), Vertex(5), Vertex(6), End(), End_list()},
                     {{1, 1}, {2, 1}}},
        TCompileCase{"OutsideAListNothingChanges",
                     {Normal(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End()},
                     {Normal(1), Begin(GL_POLYGON), Vertex(1), Vertex(2), Vertex(3), End()},
                     {}}),
    [](const testing::TestParamInfo<TCompileCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
