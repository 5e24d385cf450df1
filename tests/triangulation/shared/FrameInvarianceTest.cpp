// Where the input lies and how large it is does not change the triangles:
// glyphs scaled by powers of two outside the ordinary sizes, or moved far by
// multiples of a large power of two, reach every triangulator as the same
// contours, so the triangles agree up to the scaling (exactly) or the move
// (within one rounding of the mapping back), in every mode and rule.
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/shared/EveryTriangulator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kelp::triangulation_tests::TTriangulatorMode;

// Glyphs with holes, crossings of arcs and tight turns: '&', '@', 'B', 'g',
// on a grid of 2^-16 units, so that the moves below are exact.
const std::vector<TKelpTriangulationPolygons>& Glyphs() {
  static const std::vector<TKelpTriangulationPolygons> glyphs = [] {
    std::vector<TKelpTriangulationPolygons> chosen;
    for (const auto& glyph : kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath()))
      if (glyph.code == '&' || glyph.code == '@' || glyph.code == 'B' || glyph.code == 'g')
        chosen.push_back(glyph.contours);
    for (auto& contours : chosen)
      for (auto& contour : contours)
        for (auto& p : contour) p = {std::ldexp(std::nearbyint(std::ldexp(p.x, 16)), -16),
                                     std::ldexp(std::nearbyint(std::ldexp(p.y, 16)), -16)};
    return chosen;
  }();
  return glyphs;
}

TKelpTriangulationPolygons Transformed(const TKelpTriangulationPolygons& input, int exponent, double dx, double dy) {
  TKelpTriangulationPolygons out = input;
  for (auto& contour : out)
    for (auto& p : contour) p = {std::ldexp(p.x, exponent) + dx, std::ldexp(p.y, exponent) + dy};
  return out;
}

// True when b is a, corner for corner, within `reach` after undoing b's
// scaling and move.
bool SameTriangles(const TKelpTriangulationTriangles& a, const TKelpTriangulationTriangles& b, int exponent,
                   double dx, double dy, double reach, std::string& why) {
  if (a.size() != b.size()) {
    why = std::to_string(a.size()) + " against " + std::to_string(b.size()) + " triangles";
    return false;
  }
  auto sameCorner = [&](const TKelpTriangulationPoint& p, const TKelpTriangulationPoint& q) {
    const double x = std::ldexp(q.x - dx, -exponent), y = std::ldexp(q.y - dy, -exponent);
    return std::fabs(x - p.x) <= reach && std::fabs(y - p.y) <= reach;
  };
  for (std::size_t t = 0; t < a.size(); ++t) {
    const bool same = sameCorner(a[t][0], b[t][0]) && sameCorner(a[t][1], b[t][1]) && sameCorner(a[t][2], b[t][2]);
    // A sliver that rounding back turns over comes back reversed.
    const bool reversed =
        sameCorner(a[t][0], b[t][2]) && sameCorner(a[t][1], b[t][1]) && sameCorner(a[t][2], b[t][0]);
    if (!same && !reversed) {
      why = "triangle " + std::to_string(t) + " differs";
      return false;
    }
  }
  return true;
}

struct TPlacement {
  int exponent;
  double dx, dy;
};

// Each group reaches the triangulators as one contour set: the first
// placement of a group is the reference for the others.
void ExpectSameTrianglesWithin(const TTriangulatorMode& triangulator, const std::vector<TPlacement>& group) {
  for (std::size_t g = 0; g < Glyphs().size(); ++g)
    for (TFillRule rule : {0, 1}) {
      if (rule != 0 && !triangulator.entry->takesFillRule) continue;
      const TPlacement& first = group.front();
      TKelpTriangulationTriangles reference;
      ASSERT_TRUE(triangulator.Triangulate(reference, rule, Transformed(Glyphs()[g], first.exponent, first.dx, first.dy)))
          << "glyph " << g << " rule " << int(rule);
      for (auto& triangle : reference)
        for (auto& p : triangle) p = {std::ldexp(p.x - first.dx, -first.exponent), std::ldexp(p.y - first.dy, -first.exponent)};
      for (std::size_t i = 1; i < group.size(); ++i) {
        const TPlacement& placement = group[i];
        TKelpTriangulationTriangles out;
        ASSERT_TRUE(
            triangulator.Triangulate(out, rule, Transformed(Glyphs()[g], placement.exponent, placement.dx, placement.dy)));
        // Undoing a move rounds at the moved coordinates' magnitude, in
        // both the reference and this placement.
        const double reach = std::ldexp(4 * 0x1p-52 * std::max({std::fabs(first.dx), std::fabs(first.dy),
                                                                  std::fabs(placement.dx), std::fabs(placement.dy)}),
                                        -std::min(first.exponent, placement.exponent));
        std::string why;
        EXPECT_TRUE(SameTriangles(reference, out, placement.exponent, placement.dx, placement.dy, reach, why))
            << "glyph " << g << " rule " << int(rule) << " at 2^" << placement.exponent << " moved by " << placement.dx
            << ", " << placement.dy << ": " << why;
      }
    }
}

class FrameInvariance : public testing::TestWithParam<TTriangulatorMode> {};

TEST_P(FrameInvariance, GlyphsScaledFarDownGiveTheSameTriangles) {
  ExpectSameTrianglesWithin(GetParam(), {{-12, 0, 0}, {-20, 0, 0}, {-33, 0, 0}, {-40, 0, 0}});
}

// delaunay-clip keeps its grid of input units above 1 unit, so only the
// other triangulators see scaled-up glyphs as one contour set.
TEST_P(FrameInvariance, GlyphsScaledFarUpGiveTheSameTriangles) {
  if (GetParam().entry->name == "delaunay-clip") GTEST_SKIP() << "rounds to a grid of input units";
  ExpectSameTrianglesWithin(GetParam(), {{12, 0, 0}, {20, 0, 0}, {33, 0, 0}, {40, 0, 0}});
}

TEST_P(FrameInvariance, GlyphsMovedFarGiveTheSameTriangles) {
  ExpectSameTrianglesWithin(GetParam(), {{0, 0x1p20, 0x1p21}, {0, -0x1p23, 0x1p14}, {0, 0x1p24 * 3, -0x1p22 * 5}});
}

TEST_P(FrameInvariance, SmallGlyphsMovedFarGiveTheSameTriangles) {
  ExpectSameTrianglesWithin(GetParam(), {{-30, 0.75, -0.5}, {-30, 0x1p-10, 0x1p-6}, {-30, -40, 3}});
}

INSTANTIATE_TEST_SUITE_P(Triangulators, FrameInvariance,
                         testing::ValuesIn(kelp::triangulation_tests::EveryTriangulatorMode()),
                         [](const auto& info) { return kelp::triangulation_tests::TestName(info.param); });

}  // namespace
