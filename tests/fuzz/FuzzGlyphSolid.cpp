// A glyph solid from an arbitrary outline: points, flags and contour ends as
// the bytes say, including contours without on-curve points and ends that
// are not increasing or point past the last point.
#include "glyph/zv_3d_Font.hpp"
#include "tests/fuzz/FuzzInput.hpp"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelp::fuzz::TFuzzInput input(data, size);
  const std::int32_t steps = 1 + input.Byte() % 8;
  const std::uint8_t mode = input.Byte() % 5;
  const std::size_t pointCount = input.Byte() % 64;
  const std::size_t contourCount = input.Byte() % 8;
  std::vector<FT_Vector> points(pointCount);
  std::vector<char> tags(pointCount);
  for (std::size_t i = 0; i < pointCount; ++i) {
    points[i].x = static_cast<std::int16_t>(input.Int32());
    points[i].y = static_cast<std::int16_t>(input.Int32());
    tags[i] = static_cast<char>(input.Byte() & 3);
  }
  std::vector<short> ends(contourCount);
  for (auto& end : ends) end = static_cast<short>(static_cast<std::int8_t>(input.Byte()));
  FT_Outline outline{};
  outline.n_points = static_cast<short>(pointCount);
  outline.n_contours = static_cast<short>(contourCount);
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  const T3D_Glyph glyph(outline, steps, mode);
  (void)glyph;
  return 0;
}
