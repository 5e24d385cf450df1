// Flattening of real arcs: cubic arcs are cubics, the tolerance bounds every
// chord, a step count gives exactly that many chords, and the outline's own
// fill rule is reported.
#include "mesh/GlyphOutline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelp {
namespace {

// Font units, in double, so that measured distances are not rounded to the grid.
struct TPoint {
  double x, y;
};

// An FT_Outline over arrays the fixture owns: one closed contour.
class TOneContourOutline {
 public:
  // The outline holds bare pointers into this object: to both vectors' buffers and to contourEnd_.
  // It is usable only while this object lives, and a copy's outline would still point into the
  // source. CubicTopSquare returns an object built in place, so its pointers hold.
  TOneContourOutline(std::vector<FT_Vector> points, std::vector<char> tags, int flags = 0)
      : points_(std::move(points)), tags_(std::move(tags)) {
    // FreeType ends a contour with the index of its last point: six points give 5.
    contourEnd_ = static_cast<short>(points_.size() - 1);
    outline_.n_contours = 1;
    outline_.n_points = static_cast<short>(points_.size());
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = &contourEnd_;
    outline_.flags = flags;
  }
  const FT_Outline& Outline() const { return outline_; }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  short contourEnd_ = 0;
  FT_Outline outline_{};
};

constexpr char On = FT_CURVE_TAG_ON, Conic = FT_CURVE_TAG_CONIC, Cubic = FT_CURVE_TAG_CUBIC;

// A 1000-unit square whose top side is a cubic arc bulging up.
TOneContourOutline CubicTopSquare() {
  // The two off-curve points are the arc's controls, 900 above and 900 below the top side, so the
  // arc crosses that side at its middle. The last point joins back to the first, which makes the
  // left side.
  return TOneContourOutline({{0, 0}, {1000, 0}, {1000, 1000}, {800, 1900}, {200, 100}, {0, 1000}},
                            {On, On, On, Cubic, Cubic, On});
}

// Weighs the same four points as the arc in CubicTopSquare; change both together. At t = 0.5 the
// weights are 1/8, 3/8, 3/8, 1/8 and the point is (500, 1000).
TPoint CubicAt(double t) {
  const TPoint p[4] = {{1000, 1000}, {800, 1900}, {200, 100}, {0, 1000}};
  const double s = 1 - t;
  const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Shoelace sum, positive for a counter-clockwise ring with y up. j trails i and starts at the last
// point, so the closing edge counts; an empty ring gives 0.
double PolygonArea(const std::vector<TPoint>& ring) {
  double twice = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    twice += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  return twice / 2;
}

std::vector<TPoint> InFontUnits(const ClipperLib::Path& path, const TGrid& grid) {
  std::vector<TPoint> ring;
  for (const ClipperLib::IntPoint& p : path)
    ring.push_back({static_cast<double>(p.X) / grid.PerFontUnit(), static_cast<double>(p.Y) / grid.PerFontUnit()});
  return ring;
}

// Projects p on the line and clamps to the ends: p (5, 3) against (0, 0)-(4, 0) gives t = 20 / 16,
// cut to 1, and a distance of hypot(1, 3). A segment of no length counts as its point a.
double DistanceToSegment(TPoint p, TPoint a, TPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// An empty ring gives infinity, which fails the upper bound in the tolerance test.
double DistanceToRing(TPoint p, const std::vector<TPoint>& ring) {
  double best = INFINITY;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    best = std::min(best, DistanceToSegment(p, ring[j], ring[i]));
  return best;
}

const TGrid Grid = GridForEm(1000);

TEST(GlyphOutline, CubicArcsAreCubicsWhoseAreaTheChordsApproach) {
  std::vector<TPoint> dense{{0, 0}, {1000, 0}};
  for (int k = 0; k <= 100000; ++k) dense.push_back(CubicAt(k / 100000.0));
  const double exactArea = PolygonArea(dense);
  TFlattening flattening;
  flattening.toleranceFontUnits = 0.5;
  const auto glyph = FlattenOutline(CubicTopSquare().Outline(), flattening, Grid);
  ASSERT_TRUE(glyph);
  ASSERT_EQ(glyph->contours.size(), 1u);
  const std::vector<TPoint> ring = InFontUnits(glyph->contours[0], Grid);
  EXPECT_NEAR(PolygonArea(ring), exactArea, 0.5 * 3000);  // tolerance times the arc's length
}

TEST(GlyphOutline, EveryPointOfTheArcIsWithinTheToleranceOfTheChords) {
  for (double tolerance : {10.0, 1.0, 0.1, 0.01}) {
    TFlattening flattening;
    flattening.toleranceFontUnits = tolerance;
    const auto glyph = FlattenOutline(CubicTopSquare().Outline(), flattening, Grid);
    ASSERT_TRUE(glyph);
    const std::vector<TPoint> ring = InFontUnits(glyph->contours[0], Grid);
    double worst = 0;
    for (int k = 0; k <= 2000; ++k) worst = std::max(worst, DistanceToRing(CubicAt(k / 2000.0), ring));
    // Flattened points lie on whole grid steps, so one step is allowed on top of the tolerance.
    const double gridRounding = 1 / Grid.PerFontUnit();
    EXPECT_LE(worst, tolerance + gridRounding) << "tolerance " << tolerance;
    // The gap shrinks with the square of the chord count, so a gap below an eighth means nearly
    // three times the chords required. At tolerance 10 it must exceed 1.25.
    EXPECT_GT(worst, tolerance / 8) << "tolerance " << tolerance << ": far more chords than needed";
  }
}

TEST(GlyphOutline, StepsCutEveryArcIntoThatManyChords) {
  // A square with a quadratic top and a cubic right side: 4 corners + arcs.
  const TOneContourOutline outline({{0, 0}, {1000, 0}, {1300, 300}, {1300, 700}, {1000, 1000}, {500, 1400}, {0, 1000}},
                                   {On, On, Cubic, Cubic, On, Conic, On});
  // 1 step leaves the 4 corners alone, 7 steps give 4 + 2 * 6 = 16 points and 40 give 82.
  for (int steps : {1, 2, 7, 40}) {
    TFlattening flattening;
    flattening.steps = steps;
    const auto glyph = FlattenOutline(outline.Outline(), flattening, Grid);
    ASSERT_TRUE(glyph);
    // Four on-curve points, and steps - 1 inner points for each of two arcs.
    EXPECT_EQ(glyph->contours[0].size(), 4u + 2u * (steps - 1)) << steps << " steps";
  }
}

TEST(GlyphOutline, TheOutlinesFillRuleIsReported) {
  const std::vector<FT_Vector> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  EXPECT_FALSE(FlattenOutline(TOneContourOutline(square, {On, On, On, On}).Outline(), {}, Grid)->evenOdd);
  EXPECT_TRUE(FlattenOutline(TOneContourOutline(square, {On, On, On, On}, FT_OUTLINE_EVEN_ODD_FILL).Outline(), {},
                             Grid)
                  ->evenOdd);
}

TEST(GlyphOutline, ContoursThatEncloseNothingAreDropped) {
  // A repeated point and a line there and back have area 0. The result still holds a value, with
  // an empty list of contours.
  const TOneContourOutline sliver({{0, 0}, {0, 0}, {100, 0}}, {On, On, On});
  EXPECT_TRUE(FlattenOutline(sliver.Outline(), {}, Grid)->contours.empty());
}

}  // namespace
}  // namespace kelp
