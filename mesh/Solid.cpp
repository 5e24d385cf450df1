#include "mesh/Solid.hpp"

#include "mesh/DirectedEdges.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace kelp {
namespace {

constexpr std::uint32_t Unused = std::numeric_limits<std::uint32_t>::max();

// Room for `more` elements, growing by at least half: a text's object takes
// one piece after another, and room made to the exact size each time would
// copy the whole object again for every piece.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t more) {
  if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

}  // namespace

void AppendSolid(const TFace& face, const TExtrusion& extrusion, TMeshObject& object) {
  AppendSolid(face, TSideHeights{}, extrusion, object);
}

void AppendSolid(const TFace& face, const TSideHeights& heights, const TExtrusion& extrusion, TMeshObject& object) {
  // Each face point used by a triangle gets a front and a back vertex.
  std::vector<std::uint32_t> front(face.points.size(), Unused), back(face.points.size(), Unused);
  MakeRoom(object.vertices, 2 * face.points.size());
  auto vertexPair = [&](std::uint32_t i) {
    if (front[i] == Unused) {
      const double x = face.points[i].x * extrusion.mmPerGridUnit, y = face.points[i].y * extrusion.mmPerGridUnit;
      front[i] = static_cast<std::uint32_t>(object.vertices.size());
      object.vertices.push_back({x, y, heights.frontMm.empty() ? extrusion.depthMm : heights.frontMm[i]});
      back[i] = static_cast<std::uint32_t>(object.vertices.size());
      object.vertices.push_back({x, y, heights.backMm.empty() ? 0.0 : heights.backMm[i]});
    }
  };
  for (const TFaceTriangle& t : face.triangles)
    for (const std::uint32_t i : t) vertexPair(i);
  const TDirectedEdges edges(face.triangles);
  MakeRoom(object.triangles, 4 * face.triangles.size());
  for (const TFaceTriangle& t : face.triangles) {
    object.triangles.push_back({front[t[0]], front[t[1]], front[t[2]]});
    object.triangles.push_back({back[t[0]], back[t[2]], back[t[1]]});
  }
  // An edge used once bounds the face with the region on its left: its wall
  // faces right, outwards.
  for (const TFaceTriangle& t : face.triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t u = t[k], v = t[(k + 1) % 3];
      if (!edges.OnBoundary(u, v)) continue;
      object.triangles.push_back({back[u], back[v], front[v]});
      object.triangles.push_back({back[u], front[v], front[u]});
    }
  }
}

}  // namespace kelp
