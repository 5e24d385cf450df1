// Fuzzer bytes as a glyph outline for the font engine's outline record.
#pragma once

#include "tests/fuzz/FuzzInput.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace kelp::fuzz {

// A glyph outline as the bytes say: points, flags and contour ends taken as
// they come, so contours without on-curve points and ends that are not
// increasing or point past the last point come up.
struct TFuzzOutline {
  std::int32_t steps = 1;
  std::uint8_t mode = 0;
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  FT_Outline outline{};

  explicit TFuzzOutline(TFuzzInput& input) {
    steps = 1 + input.Byte() % 8;
    mode = input.Byte() % 5;
    const std::size_t pointCount = input.Byte() % 64;
    const std::size_t contourCount = input.Byte() % 8;
    points.resize(pointCount);
    tags.resize(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i) {
      points[i].x = static_cast<std::int16_t>(input.Int32());
      points[i].y = static_cast<std::int16_t>(input.Int32());
      tags[i] = static_cast<char>(input.Byte() & 3);
    }
    ends.resize(contourCount);
    for (auto& end : ends) end = static_cast<short>(static_cast<std::int8_t>(input.Byte()));
    outline.n_points = static_cast<short>(pointCount);
    outline.n_contours = static_cast<short>(contourCount);
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
  }
  TFuzzOutline(const TFuzzOutline&) = delete;
  TFuzzOutline& operator=(const TFuzzOutline&) = delete;
};

}  // namespace kelp::fuzz
