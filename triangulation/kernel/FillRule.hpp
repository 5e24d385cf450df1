// The fill-rule codes of TFillRule and the test of a winding number against
// them. Internal to the triangulation unit.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstdint>

namespace kelp {

enum TFillRuleCode : TFillRule {
  FillEvenOdd = 0,
  FillNonZero = 1,
  FillPositive = 2,
  FillNegative = 3,
};

// What a code beyond the four fills is each triangulator's choice: the
// delaunay-clip triangulator reads it as even-odd (as Clipper would), the
// sweep fills where the contours wind at least twice, either way round.
enum class TOtherFillCodes { EvenOdd, WindingAtLeastTwo };

// Whether a point the contours wind round `winding` times is filled.
constexpr bool IsFilled(TFillRule fillRule, std::int32_t winding, TOtherFillCodes other) {
  switch (fillRule) {
    case FillEvenOdd: return (winding & 1) != 0;
    case FillNonZero: return winding != 0;
    case FillPositive: return winding > 0;
    case FillNegative: return winding < 0;
    default:
      if (other == TOtherFillCodes::EvenOdd) return (winding & 1) != 0;
      return winding >= 2 || winding <= -2;
  }
}

}  // namespace kelp
