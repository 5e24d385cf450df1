// A vertex's triangles are joined into groups across the edges they share
// whose faces meet at no more than the crease angle. A corner's normal is
// the mean of the face normals in its group that lie within the crease
// angle of its own face, weighted by the triangles' angles at the vertex,
// which does not depend on how a surface happens to be cut into triangles.
// A group can reach further round the vertex than the crease angle: at a
// bevel's mitred corner the gently sloped bands of both sides join it, and
// at a sharp inner corner of the outline the bevel fans round from one wall
// to the other. Taking the whole group there would lean each side towards
// the other across a sharp edge.
//
// The flat front and back and the upright walls are the planes a text solid
// is built from, and a round bevel meets them tangentially: where a corner's
// share of its group holds triangles of them, its normal is their mean
// alone, so a flat front stays evenly lit up to its rim, a wall stays
// upright, and only the bevel between them turns.
#include "mesh/Normals.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <limits>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

namespace kelp {
namespace {

using TIndex = std::uint32_t;

// Added to the crease angle. The round bevel's segments turn by 90 / segments
// degrees across a straight edge, but where the layers curve, a band's
// triangles stand at up to about 2 degrees more to their neighbours (measured
// on FreeSans' round glyphs); 3 segments at the default 30 must look round.
constexpr double CreaseSlackDegrees = 3;

TMeshNormal Minus(const TMeshVertex& a, const TMeshVertex& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
TMeshNormal Cross(const TMeshNormal& a, const TMeshNormal& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const TMeshNormal& a, const TMeshNormal& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const TMeshNormal& v) { return std::sqrt(Dot(v, v)); }

TMeshNormal FaceCross(const TMeshObject& object, const TMeshTriangle& t) {
  return Cross(Minus(object.vertices[t[1]], object.vertices[t[0]]),
               Minus(object.vertices[t[2]], object.vertices[t[0]]));
}

// Zero for a triangle without area: it joins its neighbours' groups and
// adds nothing to their normals.
TMeshNormal UnitFaceNormal(const TMeshObject& object, const TMeshTriangle& t) {
  const TMeshNormal n = FaceCross(object, t);
  const double length = Length(n);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {n[0] / length, n[1] / length, n[2] / length};
}

// The object's lowest and highest z: its back and its front.
std::pair<double, double> ZRange(const TMeshObject& object) {
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const TMeshVertex& v : object.vertices) low = std::min(low, v[2]), high = std::max(high, v[2]);
  return {low, high};
}

// A triangle of the front, the back or a wall. A band triangle whose corners
// lie on one bevel layer is level too, but inside the bevel, so only the
// outermost levels count. Exact: a wall's corners stand in pairs above the
// same points, so the products that cancel in its normal are equal.
bool FrontBackOrWall(const TMeshObject& object, const TMeshTriangle& t, std::pair<double, double> zRange) {
  const double z = object.vertices[t[0]][2];
  const bool level = z == object.vertices[t[1]][2] && z == object.vertices[t[2]][2];
  if (level) return z == zRange.first || z == zRange.second;
  return FaceCross(object, t)[2] == 0;
}

// The weight of a group's triangles at one vertex that face one way and
// are, or are not, of a plane: a flat front's fan has a single one.
struct TDirection {
  std::size_t group;
  TMeshNormal normal;
  bool plane;
  double weight;
  auto operator<=>(const TDirection&) const = default;
};

// Sorted by group, normal and kind, equal ones merged.
void MergeDirections(std::vector<TDirection>& directions) {
  std::sort(directions.begin(), directions.end());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < directions.size(); ++i) {
    TDirection& last = directions[kept > 0 ? kept - 1 : 0];
    const TDirection& next = directions[i];
    if (kept > 0 && last.group == next.group && last.normal == next.normal && last.plane == next.plane)
      last.weight += next.weight;
    else
      directions[kept++] = next;
  }
  directions.resize(kept);
}

// A corner's normal: the mean over its group's directions within the crease
// of its face (all of them for a face without area), of the planes among
// them when there are any. Zero when they cancel.
TMeshNormal CornerSum(const std::vector<TDirection>& directions, std::size_t group, const TMeshNormal& face,
                      double minCosine) {
  const auto first =
      std::partition_point(directions.begin(), directions.end(), [&](const TDirection& d) { return d.group < group; });
  const bool degenerate = face == TMeshNormal{0, 0, 0};
  TMeshNormal plane{0, 0, 0}, all{0, 0, 0};
  for (auto d = first; d != directions.end() && d->group == group; ++d) {
    if (!degenerate && d->normal != face && Dot(d->normal, face) < minCosine) continue;
    for (int axis = 0; axis < 3; ++axis) {
      all[axis] += d->weight * d->normal[axis];
      if (d->plane) plane[axis] += d->weight * d->normal[axis];
    }
  }
  return plane == TMeshNormal{0, 0, 0} ? all : plane;
}

double CornerAngle(const TMeshObject& object, const TMeshTriangle& t, int k) {
  const TMeshNormal u = Minus(object.vertices[t[(k + 1) % 3]], object.vertices[t[k]]);
  const TMeshNormal v = Minus(object.vertices[t[(k + 2) % 3]], object.vertices[t[k]]);
  return std::atan2(Length(Cross(u, v)), Dot(u, v));
}

// For each vertex, the corners (3 * triangle + k) at it.
struct TCornersAtVertex {
  std::vector<TIndex> start;  // vertex v's corners are at [start[v], start[v + 1])
  std::vector<TIndex> corners;
};

TCornersAtVertex CornersAtVertices(const TMeshObject& object) {
  TCornersAtVertex at;
  at.start.assign(object.vertices.size() + 1, 0);
  for (const TMeshTriangle& t : object.triangles)
    for (TIndex v : t) ++at.start[v + 1];
  std::partial_sum(at.start.begin(), at.start.end(), at.start.begin());
  at.corners.resize(3 * object.triangles.size());
  std::vector<TIndex> next(at.start.begin(), at.start.end() - 1);
  for (TIndex c = 0; c < at.corners.size(); ++c) at.corners[next[object.triangles[c / 3][c % 3]]++] = c;
  return at;
}

// Union-find over one vertex's corners, by their place in its list.
class TGroups {
 public:
  explicit TGroups(std::size_t size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
  std::size_t Root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void Join(std::size_t a, std::size_t b) { parent_[Root(a)] = Root(b); }

 private:
  std::vector<std::size_t> parent_;
};

}  // namespace

void SmoothNormals(TMeshObject& object, double creaseDegrees) {
  const double crease = creaseDegrees > 0 ? std::min(creaseDegrees + CreaseSlackDegrees, MaxCreaseDegrees) : 0;
  const double minCosine = std::cos(crease * std::numbers::pi / 180);
  std::vector<TMeshNormal> faceNormals;
  faceNormals.reserve(object.triangles.size());
  for (const TMeshTriangle& t : object.triangles) faceNormals.push_back(UnitFaceNormal(object, t));
  auto degenerate = [&](TIndex triangle) { return faceNormals[triangle] == TMeshNormal{0, 0, 0}; };
  const std::pair<double, double> zRange = ZRange(object);
  std::vector<bool> planes;
  planes.reserve(object.triangles.size());
  for (const TMeshTriangle& t : object.triangles) planes.push_back(FrontBackOrWall(object, t, zRange));

  object.cornerNormals.assign(3 * object.triangles.size(), {0, 0, 0});
  const TCornersAtVertex at = CornersAtVertices(object);
  std::vector<std::pair<TIndex, std::size_t>> neighbours;  // (the other end of an edge, place in the list)
  std::vector<TDirection> directions;
  for (std::size_t v = 0; v < object.vertices.size(); ++v) {
    const TIndex* corners = at.corners.data() + at.start[v];
    const std::size_t count = at.start[v + 1] - at.start[v];
    neighbours.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const TMeshTriangle& t = object.triangles[corners[i] / 3];
      const int k = static_cast<int>(corners[i] % 3);
      neighbours.emplace_back(t[(k + 1) % 3], i);
      neighbours.emplace_back(t[(k + 2) % 3], i);
    }
    std::sort(neighbours.begin(), neighbours.end());
    // Triangles around v with an edge to the same neighbour share that edge.
    TGroups groups(count);
    for (std::size_t a = 0; a < neighbours.size(); ++a)
      for (std::size_t b = a + 1; b < neighbours.size() && neighbours[b].first == neighbours[a].first; ++b) {
        const TIndex ta = corners[neighbours[a].second] / 3, tb = corners[neighbours[b].second] / 3;
        if (degenerate(ta) || degenerate(tb) || Dot(faceNormals[ta], faceNormals[tb]) >= minCosine)
          groups.Join(neighbours[a].second, neighbours[b].second);
      }
    directions.clear();
    for (std::size_t i = 0; i < count; ++i) {
      const TIndex triangle = corners[i] / 3;
      const double weight = CornerAngle(object, object.triangles[triangle], static_cast<int>(corners[i] % 3));
      directions.push_back({groups.Root(i), faceNormals[triangle], planes[triangle], weight});
    }
    MergeDirections(directions);
    for (std::size_t i = 0; i < count; ++i) {
      const TMeshNormal sum = CornerSum(directions, groups.Root(i), faceNormals[corners[i] / 3], minCosine);
      const double length = Length(sum);
      // A group of opposite faces cancels out: each keeps its own normal.
      TMeshNormal normal = length > 0 ? TMeshNormal{sum[0] / length, sum[1] / length, sum[2] / length}
                                      : faceNormals[corners[i] / 3];
      if (normal == TMeshNormal{0, 0, 0}) normal = {0, 0, 1};
      object.cornerNormals[corners[i]] = normal;
    }
  }
}

}  // namespace kelp
