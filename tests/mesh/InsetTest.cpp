// The shrunk region against what it must be: exact corners and arcs on
// shapes whose erosion is known, and Clipper's own offsetting of every
// glyph of a font, within the rounding of the points.
#include "mesh/Bevel.hpp"
#include "mesh/GlyphOutline.hpp"
#include "mesh/Inset.hpp"
#include "mesh/Region.hpp"
#include "text/FontFace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace kelp {
namespace {

using ClipperLib::Path;
using ClipperLib::Paths;

double Area(const Paths& rings) {
  double area = 0;
  for (const Path& ring : rings) area += ClipperLib::Area(ring);
  return area;
}

double Perimeter(const Paths& rings) {
  double length = 0;
  for (const Path& ring : rings)
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      length += std::hypot(static_cast<double>(ring[i].X - ring[j].X), static_cast<double>(ring[i].Y - ring[j].Y));
  return length;
}

Paths Combined(const Paths& a, const Paths& b, ClipperLib::ClipType operation) {
  ClipperLib::Clipper clipper;
  clipper.AddPaths(a, ClipperLib::ptSubject, true);
  clipper.AddPaths(b, ClipperLib::ptClip, true);
  Paths result;
  clipper.Execute(operation, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return result;
}

// Clipper's own round-joined offsetting: the reference.
// Points where a ring runs straight back along itself.
int Spikes(const Paths& rings) {
  int spikes = 0;
  for (const Path& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const ClipperLib::IntPoint a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i],
                                 c = ring[(i + 1) % ring.size()];
      const long double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
      if (ux * vy == uy * vx && ux * vx + uy * vy < 0) ++spikes;
    }
  return spikes;
}

Paths ClipperShrunk(const Paths& rings, double inset, double arcTolerance) {
  ClipperLib::ClipperOffset offset(2, arcTolerance);
  offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  Paths shrunk;
  offset.Execute(shrunk, -inset);
  return shrunk;
}

Path Rectangle(ClipperLib::cInt left, ClipperLib::cInt bottom, ClipperLib::cInt right, ClipperLib::cInt top) {
  return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

struct TKnownCase {
  const char* name;
  Paths rings;
  double inset;
  double area;  // of the exact erosion
  std::size_t ringCount;
};

// Erosions with a closed form. Corners that turn towards the region stay
// sharp; those that turn away become arcs of the inset's radius, cut as
// chords within the arc tolerance.
std::vector<TKnownCase> KnownCases() {
  const double pi = std::numbers::pi;
  Path hole = Rectangle(4000, 4000, 6000, 6000);
  std::reverse(hole.begin(), hole.end());
  return {
      {"Square", {Rectangle(0, 0, 10000, 10000)}, 1000, 8000.0 * 8000, 1},
      // Two arms 4000 wide: 2000 wide once shrunk, with a quarter circle
      // round the inner corner between them.
      {"LShape",
       {{{0, 0}, {10000, 0}, {10000, 4000}, {4000, 4000}, {4000, 10000}, {0, 10000}}},
       1000,
       8000.0 * 2000 + 2000.0 * 6000 + 1000.0 * 1000 * (1 - pi / 4),
       1},
      // A hole grows by the inset, its corners rounded.
      {"SquareHole", {Rectangle(0, 0, 10000, 10000), hole}, 1000, 8000.0 * 8000 - (12e6 + pi * 1e6), 2},
      // Corners cut by short edges that the inset swallows: the moved edges
      // of the square's sides meet beyond them, at a square's corners.
      {"ChamferedSquare",
       {{{100, 0}, {9900, 0}, {10000, 100}, {10000, 9900}, {9900, 10000}, {100, 10000}, {0, 9900}, {0, 100}}},
       1000,
       8000.0 * 8000,
       1},
      // A stroke thinner than twice the inset vanishes.
      {"ThinStroke", {Rectangle(0, 0, 10000, 1500)}, 1000, 0, 0},
      // A needle: its tip is far too sharp for its moved edges to meet at
      // their crossing, which lies far outside it.
      {"Needle", {{{0, 0}, {20000, 1000}, {0, 2000}}}, 1200, 0, 0},
      // The same needle on a square: where the crossing of its moved edges
      // lies (deep inside the square's far side) nothing may be cut away.
      {"SquareWithNeedle",
       {{{0, 0}, {10000, 0}, {10000, 4900}, {30000, 5000}, {10000, 5100}, {10000, 10000}, {0, 10000}}},
       1000,
       8000.0 * 8000,
       1},
  };
}

TEST(ShrinkRings, KnownErosionsComeOutWithinTheArcToleranceAndTheGrid) {
  constexpr double ArcTolerance = 5;
  for (const TKnownCase& c : KnownCases()) {
    SCOPED_TRACE(c.name);
    const Paths shrunk = ShrinkRings(c.rings, c.inset, ArcTolerance);
    EXPECT_EQ(shrunk.size(), c.ringCount);
    // Chords within the tolerance of the arcs, points rounded to the grid.
    const double slack = (ArcTolerance + 1) * Perimeter(shrunk);
    EXPECT_NEAR(Area(shrunk), c.area, slack);
    EXPECT_EQ(Area(Combined(shrunk, c.rings, ClipperLib::ctDifference)), 0) << "strays outside the region";
  }
}

TEST(ShrinkRings, CornersTurningTowardsTheRegionStaySharp) {
  const Path chamfered{{100, 0}, {9900, 0}, {10000, 100}, {10000, 9900}, {9900, 10000}, {100, 10000}, {0, 9900}, {0, 100}};
  for (const Path& ring : {Rectangle(0, 0, 10000, 10000), chamfered}) {
    const Paths shrunk = ShrinkRings({ring}, 1000, 5);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(Area(shrunk), 8000.0 * 8000);
    EXPECT_EQ(shrunk[0].size(), 4u);
  }
}

// A hole cut as a polygon of many small corners grows by the inset: each
// corner turns away from the region so little that the moved edges' crossing
// stays within the tolerance of the arc, and stands for it alone.
TEST(ShrinkRings, SmallTurnsAwayKeepOnePointEach) {
  constexpr double ArcTolerance = 5, Inset = 1000, Radius = 2000;
  constexpr int Corners = 200;
  Path hole;
  for (int k = 0; k < Corners; ++k) {
    const double a = -2 * std::numbers::pi * k / Corners;  // clockwise, as a hole
    hole.push_back({std::llround(5000 + Radius * std::cos(a)), std::llround(5000 + Radius * std::sin(a))});
  }
  const Paths shrunk = ShrinkRings({Rectangle(0, 0, 10000, 10000), hole}, Inset, ArcTolerance);
  ASSERT_EQ(shrunk.size(), 2u);
  const Path& grown = ClipperLib::Area(shrunk[0]) < 0 ? shrunk[0] : shrunk[1];
  EXPECT_LE(grown.size(), hole.size());  // rounding may leave some in line
  const double exact = 8000.0 * 8000 - std::numbers::pi * (Radius + Inset) * (Radius + Inset);
  EXPECT_NEAR(Area(shrunk), exact, (ArcTolerance + 1) * Perimeter(shrunk));
  EXPECT_EQ(Area(Combined(shrunk, {Rectangle(0, 0, 10000, 10000), hole}, ClipperLib::ctDifference)), 0);
}

// Every third glyph of FreeSans at the bevel's usual insets: the result lies
// inside the region, is left as it is by uniting it (whether the raw rings
// were united or stood as they were), and is apart from Clipper's
// offsetting by no more than the two constructions' chords stray from the
// true arcs, and rounding.
// FreeSans glyphs flattened as kelp_text flattens them by default, each
// piece's rings in one list, and the bevel's arc tolerance for them.
class TFreeSansPieces {
 public:
  TFreeSansPieces() : font_(KELP_FREESANS_TTF), grid_(GridForEm(font_.UnitsPerEm())) {
    flattening_.toleranceFontUnits = font_.UnitsPerEm() / 1000.0;
  }

  std::vector<Paths> Pieces(unsigned glyph) const {
    const std::optional<TGlyphContours> contours = FlattenOutline(font_.LoadOutline(glyph), flattening_, grid_);
    if (!contours) return {};
    std::vector<Paths> pieces;
    for (const TRegionPiece& piece :
         BuildRegion(contours->contours, contours->evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero)) {
      Paths& rings = pieces.emplace_back(Paths{piece.outer});
      rings.insert(rings.end(), piece.holes.begin(), piece.holes.end());
    }
    return pieces;
  }

  unsigned GlyphCount() const { return static_cast<unsigned>(font_.Face()->num_glyphs); }
  double Em() const { return font_.UnitsPerEm() * grid_.PerFontUnit(); }
  double ArcTolerance() const { return BevelArcTolerance(flattening_.toleranceFontUnits * grid_.PerFontUnit()); }

 private:
  TFontFace font_;
  TGrid grid_;
  TFlattening flattening_;
};

// Where Clipper's union split rings that touched, it left a ring running
// out and back along itself, which a band's triangulation then covered
// from both sides.
TEST(ShrinkRings, LeavesNoRingRunningBackAlongItself) {
  const TFreeSansPieces font;
  for (const unsigned g : {5951u, 6039u, 6040u})
    for (const Paths& rings : font.Pieces(g)) {
      const Paths shrunk = ShrinkRings(rings, 0.025 * font.Em(), font.ArcTolerance());
      EXPECT_EQ(Spikes(shrunk), 0) << "glyph " << g;
      for (const Path& ring : shrunk) EXPECT_GE(ring.size(), 3u) << "glyph " << g;
    }
}

TEST(ShrinkRings, EveryFreeSansGlyphMatchesClipperOffsetting) {
  const TFreeSansPieces font;
  const double arcTolerance = font.ArcTolerance();
  const double em = font.Em();
  double worst = 0;
  std::string worstGlyph;
  for (unsigned g = 0; g < font.GlyphCount(); g += 3) {
    for (const Paths& rings : font.Pieces(g)) {
      for (const double insetEm : {0.02, 0.05, 0.1}) {
        const double inset = insetEm * em;
        const Paths ours = ShrinkRings(rings, inset, arcTolerance);
        const Paths reference = ClipperShrunk(rings, inset, arcTolerance);
        ASSERT_EQ(Area(Combined(ours, rings, ClipperLib::ctDifference)), 0) << "glyph " << g;
        EXPECT_EQ(Spikes(ours), 0) << "glyph " << g << " at " << insetEm;
        // Rings that overlap or cross themselves would be changed by uniting
        // them, beyond the unit Clipper may move a point by where edges
        // converge.
        ClipperLib::Clipper unite;
        unite.StrictlySimple(true);
        unite.AddPaths(ours, ClipperLib::ptSubject, true);
        Paths united;
        unite.Execute(ClipperLib::ctUnion, united, ClipperLib::pftPositive, ClipperLib::pftPositive);
        ASSERT_EQ(united.size(), ours.size()) << "glyph " << g << " at " << insetEm;
        ASSERT_LE(std::fabs(Area(united) - Area(ours)), Perimeter(ours)) << "glyph " << g << " at " << insetEm;
        const double apart = Area(Combined(ours, reference, ClipperLib::ctXor));
        const double meanBoundary = (Perimeter(reference) + Perimeter(ours)) / 2;
        const double perUnitOfBoundary = apart / std::max(1.0, meanBoundary);
        if (perUnitOfBoundary > worst) worst = perUnitOfBoundary, worstGlyph = std::to_string(g) + " at " + std::to_string(insetEm);
      }
    }
  }
  EXPECT_LE(worst, arcTolerance + 1) << "worst: glyph " << worstGlyph;
}

}  // namespace
}  // namespace kelp
