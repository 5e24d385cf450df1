/*
 * Triangulates polygon sets with the GLU tessellator under the odd winding rule. Triangulate
 * copies the input points into the state and feeds them to GLU contour by contour, and the
 * callbacks gather the resulting corners in that same state. Once the polygon is ended, the
 * corners are read off in threes as triangles. The tessellator and its state are reused from call
 * to call, so one object can serve only one call at a time.
 */
#include "checking/GluTessellator.hpp"

#include <GL/glu.h>

#include <array>
#include <deque>
#include <vector>

namespace kelp::checking {

struct TGluTessellator::TState {
  GLUtesselator* tessellator = nullptr;
  // OnCombine appends while GLU and corners already hold pointers into this container. A deque
  // keeps them valid on push_back, where a vector could move its elements.
  std::deque<std::array<GLdouble, 3>> vertices;  // stable addresses for GLU
  std::vector<const GLdouble*> corners;
  bool failed = false;
};

namespace {

void OnVertex(void* vertex, void* data) {
  static_cast<TGluTessellator::TState*>(data)->corners.push_back(static_cast<const GLdouble*>(vertex));
}

// GLU asks for a new vertex where contours cross or points merge. The pointer handed back returns
// later through OnVertex, so the point has to stay in the state.
void OnCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** outData, void* data) {
  auto* state = static_cast<TGluTessellator::TState*>(data);
  state->vertices.push_back({coords[0], coords[1], coords[2]});
  *outData = state->vertices.back().data();
}

void OnError(GLenum /*error*/, void* data) { static_cast<TGluTessellator::TState*>(data)->failed = true; }

// Registering an edge-flag callback makes GLU emit independent triangles only.
void OnEdgeFlag(GLboolean /*flag*/, void* /*data*/) {}

void OnBegin(GLenum /*type*/, void* /*data*/) {}

}  // namespace

TGluTessellator::TGluTessellator() : state_(std::make_unique<TState>()) {
  state_->tessellator = gluNewTess();
  using Callback = void (*)();
  gluTessCallback(state_->tessellator, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
  gluTessCallback(state_->tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
  gluTessCallback(state_->tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
  gluTessCallback(state_->tessellator, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
  gluTessCallback(state_->tessellator, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
  // A point is filled when its winding number is odd, so a contour nested in another cuts a hole
  // whichever way it runs.
  gluTessProperty(state_->tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // The fixed normal spares GLU from estimating a plane and makes the triangles counter-clockwise
  // seen from +z.
  gluTessNormal(state_->tessellator, 0, 0, 1);
}

TGluTessellator::~TGluTessellator() { gluDeleteTess(state_->tessellator); }

bool TGluTessellator::Triangulate(TKelpTriangulationTriangles& output, const TKelpTriangulationPolygons& input) {
  state_->vertices.clear();
  state_->corners.clear();
  state_->failed = false;
  for (const auto& contour : input)
    for (const auto& p : contour) state_->vertices.push_back({p.x, p.y, 0});
  gluTessBeginPolygon(state_->tessellator, state_.get());
  std::size_t next = 0;
  for (const auto& contour : input) {
    gluTessBeginContour(state_->tessellator);
    // The index runs on across contours: after one of 4 points, the next contour starts at vertex
    // 4.
    for (std::size_t i = 0; i < contour.size(); ++i, ++next)
      gluTessVertex(state_->tessellator, state_->vertices[next].data(), state_->vertices[next].data());
    gluTessEndContour(state_->tessellator);
  }
  // The corners are complete only after this call.
  gluTessEndPolygon(state_->tessellator);
  output.clear();
  const auto& c = state_->corners;
  for (std::size_t i = 0; i + 2 < c.size(); i += 3)
    output.push_back({{{c[i][0], c[i][1]}, {c[i + 1][0], c[i + 1][1]}, {c[i + 2][0], c[i + 2][1]}}});
  // After a GLU error the output may still hold triangles, so callers must go by the result. Input
  // that yields no triangles also returns false.
  return !state_->failed && !output.empty();
}

}  // namespace kelp::checking
