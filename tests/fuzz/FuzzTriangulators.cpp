// One fuzz target per triangulator, chosen at build time by KELP_FUZZ_TARGET:
// arbitrary contour sets must end without a crash, a hang, a leak or a
// sanitizer report, and whatever comes back must be a plain triangle array.
#include "tests/fuzz/FuzzInput.hpp"

#include <cstdlib>

namespace {

void RequireSane(bool ok, const TKelpTriangulationTriangles& out) {
  if (ok && out.empty()) std::abort();  // success with nothing is a lie
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelp::fuzz::TFuzzInput input(data, size);
  const TFillRule fillRule = input.Byte();
  const std::int32_t mergeMode = static_cast<std::int8_t>(input.Byte());
  const TKelpTriangulationPolygons contours = input.Contours();
  TKelpTriangulationTriangles out;
#if KELP_FUZZ_TARGET == 'A'
  RequireSane(TriangulateSweep(out, fillRule, mergeMode, contours), out);
#elif KELP_FUZZ_TARGET == 'B'
  (void)mergeMode;
  RequireSane(TriangulateDelaunayClip(out, fillRule, contours), out);
#else
  (void)fillRule;
  (void)mergeMode;
  RequireSane(TriangulateTrapezoidal(out, contours), out);
#endif
  return 0;
}
