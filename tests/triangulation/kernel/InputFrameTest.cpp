// The frame the triangulators work in: ordinary input untouched, other input
// moved and scaled so that its points make the round trip bit for bit.
#include "triangulation/kernel/InputFrame.hpp"
#include "triangulation/kernel/Geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kelp;

TKelpTriangulationPolygons Square(double x, double y, double size) {
  return {{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}};
}

struct TFrameCase {
  const char* name;
  TKelpTriangulationPolygons input;
  bool moved;
  int exponent;
};

TEST(InputFrame, MovesOnlyFarInputAndScalesOnlyOutsideTheOrdinarySizes) {
  const TFrameCase cases[] = {
      {"a glyph in font units", Square(-100, 40, 1500), false, 0},
      {"a glyph beside the origin", Square(15 * 64, 0, 64), false, 0},
      {"a glyph far along the line", Square(17 * 64, 0, 64), true, 0},
      {"smaller than 32 units", Square(0, 0, 1), false, 5},
      {"larger than 2048 units", Square(0, 0, 3000), false, -1},
      {"tiny and far", Square(1e7, -1e7, 0x1p-25), true, 30},
  };
  for (const TFrameCase& c : cases) {
    const TInputFrame frame = ChooseInputFrame(c.input);
    EXPECT_EQ(frame.OriginX != 0 || frame.OriginY != 0, c.moved) << c.name;
    EXPECT_EQ(frame.Exponent, c.exponent) << c.name;
  }
}

TEST(InputFrame, NoFrameWithoutAnExtent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(ChooseInputFrame({}).IsIdentity());
  EXPECT_TRUE(ChooseInputFrame({{{5e9, 5e9}, {5e9, 5e9}, {5e9, 5e9}}}).IsIdentity());
  EXPECT_TRUE(ChooseInputFrame({{{nan, 0}, {0, nan}, {nan, nan}}}).IsIdentity());
  EXPECT_TRUE(ChooseInputFrame({{{-1e308, 0}, {1e308, 0}, {0, 1}}}).IsIdentity());
}

// Points spread over the box at their own rounding: each comes back exactly,
// and the frame keeps them within the ordinary sizes of the origin.
TEST(InputFrame, InputPointsMakeTheRoundTripExactly) {
  for (const double centre : {0.0, 3e5, -1e7, 1.2345e15})
    for (const int sizeExponent : {-40, -12, 0, 7, 20, 40}) {
      const double size = std::ldexp(1.0, sizeExponent);
      TKelpTriangulationPolygon ring;
      for (int i = 0; i < 50; ++i) {
        const double t = i / 49.0;
        ring.push_back({centre + size * (t - 0.5), centre - size * 0.37 * std::sin(7 * t)});
      }
      const TKelpTriangulationPolygons input{ring};
      const TInputFrame frame = ChooseInputFrame(input);
      for (const TKelpTriangulationPoint& p : ring) {
        const TKelpTriangulationPoint f = frame.ToFrame(p);
        if (!frame.IsIdentity()) {  // not when rounding has merged the points
          EXPECT_LE(std::fabs(f.x), (FarFromOriginRatio + 1) * std::ldexp(1.0, OrdinarySizes.HighExponent)) << centre << " 2^" << sizeExponent;
        }
        const TKelpTriangulationPoint back = frame.FromFrame(f);
        EXPECT_EQ(back.x, p.x) << centre << " 2^" << sizeExponent;
        EXPECT_EQ(back.y, p.y) << centre << " 2^" << sizeExponent;
      }
    }
}

TEST(InputFrame, TrianglesComeBackOnlyAfterATrueReturn) {
  const TKelpTriangulationPolygons input = Square(0, 0, 0.5);
  TKelpTriangulationTriangles output{{{{7, 7}, {7, 7}, {7, 7}}}};
  EXPECT_FALSE(TriangulateInFrame(output, input, [](TKelpTriangulationTriangles&, const TKelpTriangulationPolygons&) {
    return false;
  }));
  EXPECT_EQ(output[0][0].x, 7);
  EXPECT_TRUE(TriangulateInFrame(output, input, [](TKelpTriangulationTriangles& out, const TKelpTriangulationPolygons& in) {
    out = {{in[0][0], in[0][1], in[0][2]}};
    return true;
  }));
  EXPECT_EQ(output[0][1].x, 0.5);
  EXPECT_EQ(output[0][2].y, 0.5);
}

}  // namespace

namespace {

// A sliver counter-clockwise in the frame, whose corners round onto one
// line, or past it, at the input's magnitude.
TEST(InputFrame, TrianglesStayCounterClockwiseAfterRoundingBack) {
  const kelp::TInputFrame frame{0x1p41, 0x1p41, 0};
  const double ulp = 0x1p-11;  // spacing of doubles near 2^41
  TKelpTriangulationTriangles triangles{{{{0, 0}, {10 * ulp, 0.6 * ulp}, {5 * ulp, 0.4 * ulp}}}};
  ASSERT_GT(kelp::TwiceArea<long double>(triangles[0][0], triangles[0][1], triangles[0][2]), 0);
  kelp::FromFrame(frame, triangles);
  EXPECT_GE(kelp::TwiceArea<long double>(triangles[0][0], triangles[0][1], triangles[0][2]), 0);
}

}  // namespace
