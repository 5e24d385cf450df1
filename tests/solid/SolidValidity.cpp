/*
 * Judges whether an indexed triangle mesh bounds a solid, running cheap index checks first and
 * CGAL's topological and geometric checks after them. CheckSolid drives the sequence and fills one
 * TSolidValidity as it goes, so an early return or a caught exception leaves the later fields at
 * their initial values. The order matters: indices must be proven in range before a surface is
 * built from them, and coordinates must be finite before geometry is examined. Vertices that share
 * a position but not an index stay separate in the surface, which is why CGAL's intersection
 * result gets a second look by position.
 */
#include "tests/solid/SolidValidity.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <sstream>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/shape_predicates.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

namespace kelp::testing {
namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TPoint = TKernel::Point_3;
using TSurface = CGAL::Surface_mesh<TPoint>;
using TVertexIndex = TSurface::Vertex_index;
using TFaceIndex = TSurface::Face_index;
namespace PMP = CGAL::Polygon_mesh_processing;

bool IsFinite(const TMeshVertex& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Sorts pointers rather than vertices, so equal positions become neighbours without copying or
// reordering the caller's data. Infinite coordinates are dropped along with NaN.
std::size_t CountCoincidentPairs(const std::vector<TMeshVertex>& vertices) {
  std::vector<const TMeshVertex*> order;
  order.reserve(vertices.size());
  // NaN has no place in a strict weak order; it equals nothing anyway.
  for (const TMeshVertex& v : vertices) {
    if (IsFinite(v)) order.push_back(&v);
  }
  std::sort(order.begin(), order.end(), [](const TMeshVertex* a, const TMeshVertex* b) { return *a < *b; });
  std::size_t pairs = 0;
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && *order[end] == *order[begin]) ++end;
    const std::size_t run = end - begin;
    // A run of n equal positions holds n(n-1)/2 pairs: three vertices at one point add 3, a lone
    // vertex adds 0.
    pairs += run * (run - 1) / 2;
    begin = end;
  }
  return pairs;
}

// Topological soundness checked here because CGAL indexes without bounds checks.
bool IndicesUsable(std::size_t vertexCount, const std::vector<TMeshTriangle>& triangles, std::string& failure) {
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    const TMeshTriangle& tri = triangles[t];
    for (std::uint32_t index : tri) {
      if (index >= vertexCount) {
        failure = "triangle " + std::to_string(t) + " refers to missing vertex " + std::to_string(index);
        return false;
      }
    }
    // Compares indices only. A triangle with distinct indices at equal positions passes here and
    // is left to the degenerate-face check.
    if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
      failure = "triangle " + std::to_string(t) + " repeats a vertex index";
      return false;
    }
  }
  return true;
}

// Only referenced vertices enter the mesh: CGAL's per-component code walks
// every vertex's halfedge and isolated vertices have none.
bool BuildSurface(const std::vector<TMeshVertex>& vertices, const std::vector<TMeshTriangle>& triangles,
                  TSurface& surface, std::size_t& unused) {
  // Maps each input index to its surface vertex; null means not referenced so far. Indices must
  // already have passed IndicesUsable, since neither this map nor the vertex list is
  // bounds-checked below.
  std::vector<TVertexIndex> map(vertices.size(), TSurface::null_vertex());
  // A closed triangle mesh has 3/2 edges per face, so 12 triangles reserve 18 + 3 = 21 edges. Open
  // meshes can need more, and the surface then grows as usual.
  surface.reserve(static_cast<TSurface::size_type>(vertices.size()),
                  static_cast<TSurface::size_type>(triangles.size() * 3 / 2 + 3),
                  static_cast<TSurface::size_type>(triangles.size()));
  for (const TMeshTriangle& tri : triangles) {
    TVertexIndex corners[3];
    for (int k = 0; k < 3; ++k) {
      // Taken by reference so that adding the vertex also records it in the map, and later
      // triangles reuse it.
      TVertexIndex& v = map[tri[k]];
      if (v == TSurface::null_vertex()) {
        const TMeshVertex& p = vertices[tri[k]];
        v = surface.add_vertex(TPoint(p[0], p[1], p[2]));
      }
      corners[k] = v;
    }
    // CGAL returns the null face when adding the triangle would break the manifold structure. The
    // unused count is then left untouched.
    if (surface.add_face(corners[0], corners[1], corners[2]) == TSurface::null_face()) return false;
  }
  unused = static_cast<std::size_t>(std::count(map.begin(), map.end(), TSurface::null_vertex()));
  return true;
}

// CGAL's is_outward_oriented looks only at the component holding the highest
// vertex; a second glyph turned inside out would pass unnoticed.
bool EveryComponentOutward(TSurface& surface) {
  // CGAL fills both vectors with one entry per surface component; the volume ids are required by
  // the call but not read here. Example: a hollow box passes with its outer shell at level 0
  // facing outward and its cavity at level 1 facing inward, while a solid inside that cavity, at
  // level 2, must face outward again.
  std::vector<bool> componentOutward;
  std::vector<std::size_t> nesting;
  auto volumeIds = surface.add_property_map<TFaceIndex, std::size_t>("f:kelp_volume_id", 0).first;
  PMP::volume_connected_components(surface, volumeIds,
                                   PMP::parameters::is_cc_outward_oriented(std::ref(componentOutward))
                                       .nesting_levels(std::ref(nesting)));
  if (componentOutward.size() != nesting.size()) return false;
  for (std::size_t c = 0; c < nesting.size(); ++c) {
    // A cavity (odd nesting) must face inward to bound the solid.
    if (componentOutward[c] != (nesting[c] % 2 == 0)) return false;
  }
  return true;
}

// Matches corners by exact position, using each corner of b at most once. onlyA and onlyB receive
// the last unmatched corner, or -1 if there is none, so they identify the odd corner out only when
// two positions are shared.
std::size_t SharedPositions(const std::array<TPoint, 3>& a, const std::array<TPoint, 3>& b, int& onlyA, int& onlyB) {
  std::size_t shared = 0;
  onlyA = onlyB = -1;
  bool usedB[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    bool found = false;
    for (int j = 0; j < 3 && !found; ++j)
      if (!usedB[j] && a[i] == b[j]) found = usedB[j] = true;
    if (found) ++shared;
    else onlyA = i;
  }
  for (int j = 0; j < 3; ++j)
    if (!usedB[j]) onlyB = j;
  return shared;
}

// Two faces meeting at positions they share (not by index) intersect
// beyond them when, at one shared point, the edge facing it in one reaches
// the other; along a shared edge, when they lie in one plane on one side.
bool CrossBeyondSharedPositions(const std::array<TPoint, 3>& a, const std::array<TPoint, 3>& b) {
  int onlyA = -1, onlyB = -1;
  const std::size_t shared = SharedPositions(a, b, onlyA, onlyB);
  const TKernel::Triangle_3 triangleA(a[0], a[1], a[2]), triangleB(b[0], b[1], b[2]);
  // Expects a pair CGAL has already reported as intersecting. With no shared position the contact
  // must lie elsewhere, and with three shared the faces coincide, so both count as crossing.
  if (shared == 0 || shared == 3) return true;
  if (shared == 2) {
    // Stepping cyclically from the unshared corner gives the shared edge: onlyA = 1 yields corners
    // 2 and 0.
    const TPoint& p = a[(onlyA + 1) % 3];
    const TPoint& q = a[(onlyA + 2) % 3];
    // POSITIVE means both free corners lie on the same side of the edge, so the coplanar faces
    // overlap. On opposite sides they are flat neighbours and merely touch.
    return CGAL::coplanar(p, q, a[onlyA], b[onlyB]) &&
           CGAL::coplanar_orientation(p, q, a[onlyA], b[onlyB]) == CGAL::POSITIVE;
  }
  // One shared point: the edges facing it.
  std::array<TPoint, 2> edgeA, edgeB;
  for (int i = 0, k = 0; i < 3; ++i)
    if (std::find(b.begin(), b.end(), a[i]) == b.end()) edgeA[k++] = a[i];
  for (int j = 0, k = 0; j < 3; ++j)
    if (std::find(a.begin(), a.end(), b[j]) == a.end()) edgeB[k++] = b[j];
  return CGAL::do_intersect(TKernel::Segment_3(edgeA[0], edgeA[1]), triangleB) ||
         CGAL::do_intersect(TKernel::Segment_3(edgeB[0], edgeB[1]), triangleA);
}

std::array<TPoint, 3> FacePoints(const TSurface& surface, TFaceIndex face) {
  std::array<TPoint, 3> points;
  int k = 0;
  for (TVertexIndex v : CGAL::vertices_around_face(surface.halfedge(face), surface)) points[k++] = surface.point(v);
  return points;
}

// CGAL's pairs, less those that only touch at shared positions.
bool CrossingPairs(const TSurface& surface, std::size_t& touchingPairs) {
  std::vector<std::pair<TFaceIndex, TFaceIndex>> pairs;
  PMP::self_intersections(surface, std::back_inserter(pairs));
  bool crossing = false;
  // Runs through the whole list even after a crossing is found, so that touchingPairs is a full
  // count.
  for (const auto& [f, g] : pairs) {
    if (CrossBeyondSharedPositions(FacePoints(surface, f), FacePoints(surface, g)))
      crossing = true;
    else
      ++touchingPairs;
  }
  return crossing;
}

}  // namespace

// Touching pairs, coincident or unused vertices and the volumes do not affect the verdict. An open
// mesh fails on outward as well, because orientation is only tested once closed holds.
bool TSolidValidity::Valid() const {
  return polygonMesh && finiteCoordinates && closed && outward && !selfIntersecting && !degenerateFaces;
}

std::string TSolidValidity::Describe() const {
  std::ostringstream out;
  // Seventeen significant digits let a printed double be read back exactly.
  out.precision(17);
  out << "polygonMesh=" << polygonMesh << " finite=" << finiteCoordinates << " closed=" << closed
      << " outward=" << outward << " selfIntersecting=" << selfIntersecting
      << " degenerateFaces=" << degenerateFaces << " volume=" << volume << " signedVolume=" << signedVolume
      << " touchingPairs=" << touchingPairs << " components=" << components
      << " coincidentVertexPairs=" << coincidentVertexPairs
      << " unusedVertices=" << unusedVertices;
  if (!failure.empty()) out << " failure=\"" << failure << '"';
  return out.str();
}

// Sums a · (b × c), six times the signed volume of the tetrahedron from the origin to each
// triangle. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1, giving 1/6. Outward-facing triangles
// make a closed mesh positive. Widening before each multiplication keeps rounding low where large
// terms cancel.
double MeshVolume(const std::vector<TMeshVertex>& vertices, const std::vector<TMeshTriangle>& triangles) {
  long double sum = 0;
  for (const TMeshTriangle& tri : triangles) {
    if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    const TMeshVertex& a = vertices[tri[0]];
    const TMeshVertex& b = vertices[tri[1]];
    const TMeshVertex& c = vertices[tri[2]];
    const long double cx = static_cast<long double>(b[1]) * c[2] - static_cast<long double>(b[2]) * c[1];
    const long double cy = static_cast<long double>(b[2]) * c[0] - static_cast<long double>(b[0]) * c[2];
    const long double cz = static_cast<long double>(b[0]) * c[1] - static_cast<long double>(b[1]) * c[0];
    sum += a[0] * cx + a[1] * cy + a[2] * cz;
  }
  return static_cast<double>(sum / 6);
}

TSolidValidity CheckSolid(const TMeshObject& mesh) { return CheckSolid(mesh.vertices, mesh.triangles); }

TSolidValidity CheckSolid(const std::vector<TMeshVertex>& vertices, const std::vector<TMeshTriangle>& triangles) {
  TSolidValidity result;
  // Done before the early returns, so these two results are reported even for a mesh without
  // triangles.
  result.coincidentVertexPairs = CountCoincidentPairs(vertices);
  result.finiteCoordinates = std::all_of(vertices.begin(), vertices.end(), IsFinite);
  if (triangles.empty()) {
    result.failure = "no triangles";
    return result;
  }
  if (!IndicesUsable(vertices.size(), triangles, result.failure)) return result;
  result.signedVolume = MeshVolume(vertices, triangles);

  try {
    // Looks at indices alone, so it can run before the surface exists and before coordinates are
    // known to be finite.
    if (!PMP::is_polygon_soup_a_polygon_mesh(triangles)) {
      result.failure = "not an oriented 2-manifold soup";
      return result;
    }
    TSurface surface;
    if (!BuildSurface(vertices, triangles, surface, result.unusedVertices) ||
        !CGAL::is_valid_polygon_mesh(surface)) {
      result.failure = "CGAL could not build a valid surface";
      return result;
    }
    result.polygonMesh = true;
    result.components = PMP::connected_components(
        surface, surface.add_property_map<TFaceIndex, std::size_t>("f:kelp_component", 0).first);
    result.closed = CGAL::is_closed(surface);
    // Component count and closedness depend on connectivity only and are already recorded;
    // everything after this point computes with coordinates.
    if (!result.finiteCoordinates) {
      result.failure = "non-finite coordinates";
      return result;
    }
    result.degenerateFaces = false;
    for (TFaceIndex f : surface.faces()) {
      if (PMP::is_degenerate_triangle_face(f, surface)) {
        result.degenerateFaces = true;
        break;
      }
    }
    result.selfIntersecting = PMP::does_self_intersect(surface);
    // Without coincident vertices, faces can share a position only through a shared index, which
    // CGAL already allows for, so its answer stands. Otherwise the pairs are sorted into crossing
    // and touching. If that step throws, the field stays true.
    if (result.selfIntersecting && result.coincidentVertexPairs > 0)
      result.selfIntersecting = CrossingPairs(surface, result.touchingPairs);
    if (result.closed) {
      result.volume = CGAL::to_double(PMP::volume(surface));
      // The single-component test runs first; the nesting analysis is needed only when there are
      // several components.
      result.outward = PMP::is_outward_oriented(surface) &&
                       (result.components <= 1 || EveryComponentOutward(surface));
    }
  } catch (const std::exception& error) {
    // CGAL reports violated preconditions (possible on degenerate input) by throwing.
    result.failure = std::string("CGAL threw: ") + error.what();
  }
  return result;
}

}  // namespace kelp::testing
