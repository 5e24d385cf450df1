// One fuzz target per triangulator, named at build time by
// KELP_FUZZ_TRIANGULATOR (a name of checking/Triangulators.hpp): arbitrary
// contour sets, fill-rule codes and modes must end without a crash, a hang, a
// leak or a sanitizer report, and whatever comes back must be a plain
// triangle array.
#include "checking/Triangulators.hpp"
#include "tests/fuzz/FuzzInput.hpp"

#include <cstdlib>

namespace {

const kelp::checking::TTriangulatorEntry& Triangulator() {
  static const kelp::checking::TTriangulatorEntry* const entry = [] {
    const auto* found = kelp::checking::FindTriangulator(KELP_FUZZ_TRIANGULATOR);
    if (found == nullptr) std::abort();  // a build naming no triangulator fuzzes nothing
    return found;
  }();
  return *entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelp::fuzz::TFuzzInput input(data, size);
  const TFillRule fillRule = input.Byte();
  // Any byte, so that modes out of range reach the sweep's clamping.
  const std::int32_t mode = static_cast<std::int8_t>(input.Byte());
  const TKelpTriangulationPolygons contours = input.Contours();
  TKelpTriangulationTriangles out;
  const bool ok = Triangulator().triangulate(out, fillRule, mode, contours);
  if (ok && out.empty()) std::abort();  // success with nothing is a lie
  return 0;
}
