/*
 * Builds a solid glyph in stages, each reading what the one before stored. The constructor copies
 * the outline into contours that start on the curve, flattens them into polygons, and in the modes
 * that ask for it triangulates these into front faces. The back faces are derived from the front
 * ones, while the walls come straight from the polygon edges. The order of the calls therefore
 * matters, and the depth must be set before the back faces and walls are made.
 */
#include "glyph/zv_3d_Font.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr std::uint32_t Default_colour = 0xFF4848;
// In 26.6 units, so the back lies 500 / 64 = 7.8125 whole units behind the front.
constexpr double Back_face_depth = -500.0;
constexpr std::int32_t Sweep_merge_everything = 2147483647;

void Renumber_positions(std::vector<TPolygon_punkt>& points) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    points[i].Position = 2;
    if (i == 0) points[i].Position = 0;
    if (i == n - 1) points[i].Position = 1;
  }
}

// The result is marked as an inner on-curve point; a caller that stores it in a contour has to
// renumber the positions.
TPolygon_punkt Midpoint_on_curve(const TPolygon_punkt& a, const TPolygon_punkt& b) {
  return {(b.X + a.X) * 0.5, (b.Y + a.Y) * 0.5, 0, 2};
}

bool Has_on_curve_point(const TGlyph_polygon& contour) {
  return std::any_of(contour.Points.begin(), contour.Points.end(),
                     [](const TPolygon_punkt& p) { return p.Control == 0; });
}

// A contour of control points only is legal TrueType: its on-curve points
// are the implied midpoints of every neighbouring pair, the closing pair
// included. Without them the start rotation would never stop.
void Insert_implied_on_curve_points(TGlyph_polygon& contour) {
  // Control points c0, c1, c2 become c0, m01, c1, m12, c2, m20. A single control point is paired
  // with itself and gains an on-curve copy.
  std::vector<TPolygon_punkt> points;
  const std::size_t n = contour.Points.size();
  points.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    points.push_back(contour.Points[i]);
    points.push_back(Midpoint_on_curve(contour.Points[i], contour.Points[(i + 1) % n]));
  }
  contour.Points = std::move(points);
  Renumber_positions(contour.Points);
}

// Rotation keeps the cyclic order, and with it the contour's direction. The loop ends because at
// least one on-curve point exists by then.
void Begin_on_curve(TGlyph_polygon& contour) {
  if (contour.Points.empty()) return;
  if (!Has_on_curve_point(contour)) Insert_implied_on_curve_points(contour);
  while (contour.Points.front().Control != 0) contour.Rotate_start();
}

// Copies of the points with the implied on-curve midpoint between every two
// neighbouring control points; none after the last point, as the first one
// is on the curve.
std::vector<TPolygon_punkt> With_implied_points(const std::vector<TPolygon_punkt>& points) {
  // The points must not be empty, since the last one is read unconditionally; Flatten returns
  // before calling this for an empty contour.
  std::vector<TPolygon_punkt> result;
  result.reserve(2 * points.size());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TPolygon_punkt& a = points[i];
    const TPolygon_punkt& b = points[i + 1];
    result.push_back(a);
    if (a.Control == 1 && b.Control == 1) result.push_back(Midpoint_on_curve(a, b));
  }
  result.push_back(points.back());
  return result;
}

Vertex3 At_depth(const TPolygon_punkt& p, double z) { return {p.X, p.Y, z}; }
Vertex3 At_depth(const Vertex3& p, double z) { return {p.x, p.y, z}; }
Vertex3 At_depth(const TKelpTriangulationPoint& p, double z) { return {p.x, p.y, z}; }

TDreieck Triangle_with_normal(const Vertex3& p1, const Vertex3& p2, const Vertex3& p3) {
  TDreieck triangle{p1, p2, p3, {}};
  triangle.Compute_normal();
  return triangle;
}

}  // namespace

Vertex3 operator-(const Vertex3& a, const Vertex3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vertex3 Cross(const Vertex3& a, const Vertex3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vertex3 Normalize(const Vertex3& v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// A rotation by one: A, B, C becomes C, A, B.
void TGlyph_polygon::Rotate_start() {
  if (Points.empty()) return;
  std::rotate(Points.begin(), Points.end() - 1, Points.end());
  Renumber_positions(Points);
}

TGlyph_polygon TGlyph_polygon::Flatten(std::int32_t Steps) const {
  TGlyph_polygon result;
  if (Points.empty()) return result;
  // The rotated copy starts on the curve, so this recursion goes only one level deep, and the
  // contour itself stays unchanged.
  if (Points.front().Control != 0) {
    TGlyph_polygon started = *this;
    Begin_on_curve(started);
    return started.Flatten(Steps);
  }
  const std::vector<TPolygon_punkt> work = With_implied_points(Points);
  // For three control points these are 1, 2, 1, the weights of a quadratic arc.
  const doubarray coef = Binomial_coefficients(3);
  doubarray samples_x, samples_y;
  const std::size_t m = work.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (work[i].Control == 0) {
      // On-curve points are copied exactly instead of being taken from a sampled arc, so
      // neighbouring segments share the same bits.
      result.Points.push_back({work[i].X, work[i].Y, 0, 2});
      continue;
    }
    // The index cannot underflow, as the first point is on the curve. Both neighbours are on the
    // curve too, because implied midpoints separate adjacent control points; a control point at
    // the end closes on the first point.
    const TPolygon_punkt& prev = work[i - 1];
    const TPolygon_punkt& next = i == m - 1 ? work[0] : work[i + 1];
    Bezier_curve(3, {prev.X, work[i].X, next.X}, {prev.Y, work[i].Y, next.Y}, coef, Steps, samples_x, samples_y);
    // Samples 0 and Steps are the arc's end points, which are added on their own. Steps = 4 adds
    // the points at t = 0.25, 0.5 and 0.75; Steps of 1 or less adds none and leaves a straight
    // chord.
    for (std::int32_t s = 1; s < Steps; ++s) result.Points.push_back({samples_x[s], samples_y[s], 0, 2});
  }
  return result;
}

// Swapping two corners reverses the winding: (0,0), (0,1), (1,0) has normal -z and becomes (0,1),
// (0,0), (1,0) with normal +z. The normal must be computed again after the swap.
TDreieck Front_triangle(const TKelpTriangulationTriangle& corners) {
  TDreieck front = Triangle_with_normal(At_depth(corners[0], 0), At_depth(corners[1], 0), At_depth(corners[2], 0));
  // NaN and signed-zero normals compare false and keep the delivered order.
  if (front.Normal.z < 0) {
    std::swap(front.P1, front.P2);
    front.Compute_normal();
  }
  return front;
}

// Two consecutive edges give a normal by the right-hand rule, so the corner order alone decides
// which way it points. Collinear or coincident corners give a zero cross product.
void TDreieck::Compute_normal() {
  const Vertex3 a = P2 - P1;
  const Vertex3 b = P3 - P2;
  Normal = Normalize(Cross(a, b));
}

T3D_Glyph::T3D_Glyph(const FT_Outline& outline, std::int32_t Steps, std::uint8_t Mode)
    : Outline(&outline), Colour(Default_colour), Depth(Back_face_depth) {
  Compute_bounds();
  Extract_contours();
  for (const TGlyph_polygon& contour : Contours) {
    TGlyph_polygon polygon = contour.Flatten(Steps);
    // Flatten returns a new polygon with the default tag, so the contour's tag is carried over
    // here.
    polygon.Tag = contour.Tag;
    Polygons.push_back(std::move(polygon));
  }
  if (Mode == 0) return;
  Triangulate_front(Mode);
  Add_back_faces();
  Add_walls();
}

// The limits start inverted so that the first point replaces them; without points they stay
// inverted. Control points count as well, so the box can be larger than the curve itself.
void T3D_Glyph::Compute_bounds() {
  Bbox_min = {10000000.0, 10000000.0, 0};
  Bbox_max = {-10000000.0, -10000000.0, 0};
  const std::int32_t point_count = Outline->points != nullptr ? Outline->n_points : 0;
  for (std::int32_t i = 0; i < point_count; ++i) {
    const auto x = static_cast<double>(Outline->points[i].x);
    const auto y = static_cast<double>(Outline->points[i].y);
    if (Bbox_min.x > x) Bbox_min.x = x;
    if (Bbox_min.y > y) Bbox_min.y = y;
    if (Bbox_max.x < x) Bbox_max.x = x;
    if (Bbox_max.y < y) Bbox_max.y = y;
  }
}

// Contour ends that do not increase or point past the last point end the
// usable outline there; the contours before stay.
void T3D_Glyph::Extract_contours() {
  const bool has_points = Outline->points != nullptr && Outline->tags != nullptr;
  const std::int32_t point_count = has_points ? Outline->n_points : 0;
  const std::int32_t declared = Outline->contours != nullptr ? Outline->n_contours : 0;
  std::int32_t start = 0;
  for (std::int32_t c = 0; c < declared; ++c) {
    // The cast keeps the index within 0..65535 even where the field is a signed short.
    const std::int32_t end = static_cast<std::uint16_t>(Outline->contours[c]);
    if (end < start || end >= point_count) break;
    TGlyph_polygon contour;
    for (std::int32_t i = start; i <= end; ++i) {
      TPolygon_punkt point;
      point.X = static_cast<double>(Outline->points[i].x);
      point.Y = static_cast<double>(Outline->points[i].y);
      // Bit 0 of a FreeType tag is set for a point on the curve, so Control is its inverse.
      point.Control = (Outline->tags[i] & 1) != 0 ? 0 : 1;
      point.Position = 2;
      if (i == start) point.Position = 0;
      if (i == end) point.Position = 1;
      contour.Points.push_back(point);
    }
    Contours.push_back(std::move(contour));
    // Contour ends are inclusive: ends 3 and 7 describe the points 0..3 and 4..7.
    start = end + 1;
  }
  Contour_count = static_cast<std::int32_t>(Contours.size());
  for (TGlyph_polygon& contour : Contours) Begin_on_curve(contour);
}

// Real fonts carry stray contours of one or two points (anchors, leftovers).
// They enclose nothing, but a triangulator refuses any set that holds one,
// which would cost the glyph its whole face: they are left out here.
TKelpTriangulationPolygons T3D_Glyph::Build_polygon_set() const {
  TKelpTriangulationPolygons set;
  set.reserve(Polygons.size());
  for (const TGlyph_polygon& polygon : Polygons) {
    if (polygon.Points.size() < 3) continue;
    TKelpTriangulationPolygon& points = set.emplace_back();
    points.reserve(polygon.Points.size());
    for (const TPolygon_punkt& p : polygon.Points) points.push_back({p.X, p.Y});
  }
  return set;
}

// The triangulator's verdict is not consulted: whatever it left in the
// array (nothing, when it rejects the set) becomes the front face.
void T3D_Glyph::Triangulate_front(std::uint8_t Mode) {
  const TKelpTriangulationPolygons set = Build_polygon_set();
  TKelpTriangulationTriangles triangles;
  switch (Mode) {
    case 1: TriangulateDelaunayClip(triangles, 0, set); break;
    case 2: TriangulateSweep(triangles, 0, Sweep_merge_everything, set); break;
    case 3: TriangulateTrapezoidal(triangles, set); break;
    default: break;
  }
  Front_triangles.reserve(triangles.size());
  // Every triangle is wound the same way here, which lets the back faces be made by a plain swap
  // of corners.
  for (const TKelpTriangulationTriangle& corners : triangles) Front_triangles.push_back(Front_triangle(corners));
}

void T3D_Glyph::Add_back_faces() {
  std::size_t polygon_points = 0;
  for (const TGlyph_polygon& polygon : Polygons) polygon_points += polygon.Points.size();
  // Room for a copy and a back per front triangle, and two wall triangles per edge; a closed
  // polygon has as many edges as points. A square cut into two triangles needs 2 * 2 + 2 * 4 = 12.
  Solid_triangles.reserve(2 * Front_triangles.size() + 2 * polygon_points);
  for (const TDreieck& front : Front_triangles) {
    Solid_triangles.push_back(Triangle_with_normal(front.P1, front.P2, front.P3));
    // The first two corners trade places so that the back face winds the other way and its normal
    // points to -z, away from the solid.
    Solid_triangles.push_back(
        Triangle_with_normal(At_depth(front.P2, Depth), At_depth(front.P1, Depth), At_depth(front.P3, Depth)));
  }
}

void T3D_Glyph::Add_walls() {
  for (const TGlyph_polygon& polygon : Polygons) {
    const std::size_t n = polygon.Points.size();
    for (std::size_t j = 0; j < n; ++j) {
      const TPolygon_punkt& a = polygon.Points[j];
      // The last point connects back to the first, which supplies the closing edge.
      const TPolygon_punkt& b = polygon.Points[j + 1 == n ? 0 : j + 1];
      // The wall rectangle is split along the diagonal from b at the front to a at the back, and
      // both halves wind alike. With the negative depth their normals point to the left of the
      // edge's direction: an edge from (0,0) to (1,0) gives +y. That is outward for outer contours
      // running clockwise, as is the TrueType convention.
      Solid_triangles.push_back(Triangle_with_normal(At_depth(a, 0), At_depth(b, 0), At_depth(a, Depth)));
      Solid_triangles.push_back(Triangle_with_normal(At_depth(b, 0), At_depth(b, Depth), At_depth(a, Depth)));
    }
  }
}
