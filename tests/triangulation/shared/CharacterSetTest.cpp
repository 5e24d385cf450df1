// Every glyph of the program's character set in FreeSans, on every
// triangulator (each sweep mode) under the rules it takes: the triangles
// cover exactly the region, counter-clockwise, without overlap.
#include "checking/GlyphOutlines.hpp"
#include "checking/TriangulationChecker.hpp"
#include "tests/triangulation/shared/EveryTriangulator.hpp"

#include <gtest/gtest.h>

namespace {

using kelp::triangulation_tests::TTriangulatorMode;

// The delaunay-clip output lies on a 1/10000 grid and the trapezoidal output
// has x sheared by 1e-10 y; the sweep keeps the input points.
double GlyphTolerance(const TTriangulatorMode& t) { return t.entry->name == "sweep" ? 1e-9 : 1e-6; }

class CharacterSet : public testing::TestWithParam<TTriangulatorMode> {};

TEST_P(CharacterSet, EveryGlyphOfFreeSansIsCoveredExactly) {
  static const auto glyphs = kelp::checking::LoadCharacterSetOutlines(kelp::checking::FreeSansPath());
  ASSERT_EQ(glyphs.size(), 149u);
  const TTriangulatorMode& triangulator = GetParam();
  int triangulated = 0;
  for (const auto& glyph : glyphs) {
    for (TFillRule rule : {0, 1}) {
      if (rule != 0 && !triangulator.entry->takesFillRule) continue;
      TKelpTriangulationTriangles out;
      const bool ok = triangulator.Triangulate(out, rule, glyph.contours);
      if (glyph.contours.empty()) {  // the space
        EXPECT_FALSE(ok);
        continue;
      }
      EXPECT_TRUE(ok) << "U+" << std::hex << glyph.code;
      const auto check =
          kelp::checking::CheckTriangulation(glyph.contours, kelp::checking::ClipperFillForCode(rule), out);
      EXPECT_TRUE(check.Holds(GlyphTolerance(triangulator)))
          << "U+" << std::hex << glyph.code << " rule " << int(rule) << ": " << check.Describe();
      triangulated += rule == 0;
    }
  }
  EXPECT_GE(triangulated, 140);
}

INSTANTIATE_TEST_SUITE_P(Triangulators, CharacterSet,
                         testing::ValuesIn(kelp::triangulation_tests::EveryTriangulatorMode()),
                         [](const auto& info) { return kelp::triangulation_tests::TestName(info.param); });

}  // namespace
