// A glyph solid from an arbitrary outline: points, flags and contour ends as
// the bytes say, including contours without on-curve points and ends that
// are not increasing or point past the last point.
#include "glyph/zv_3d_Font.hpp"
#include "tests/fuzz/FuzzOutline.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelp::fuzz::TFuzzInput input(data, size);
  const kelp::fuzz::TFuzzOutline fuzzed(input);
  const T3D_Glyph glyph(fuzzed.outline, fuzzed.steps, fuzzed.mode);
  (void)glyph;
  return 0;
}
