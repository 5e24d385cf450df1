// The triangulators of triangulation/KelpTriangulation.hpp by name, for the
// tests, the benchmarks, font_check and the fuzz targets: one table, so that
// a name means the same triangulator everywhere.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelp::checking {

// Every entry function behind one signature. The sweep takes the merge mode
// (and clamps it to 0..4); the others ignore it. The trapezoidal
// triangulator ignores the fill rule: it fills the even-odd region.
using TTriangulate = bool (*)(TKelpTriangulationTriangles& output, TFillRule fillRule, std::int32_t mode,
                              const TKelpTriangulationPolygons& input);

struct TTriangulatorEntry {
  std::string_view name;  // its folder under triangulation/, with a hyphen for the underscore
  std::int32_t modes;     // the modes it has: 0 to modes - 1
  bool takesFillRule;     // false: even-odd whatever the code
  TTriangulate triangulate;
};

// delaunay-clip, sweep (five modes), trapezoidal: in this order, the order of
// every table that lists them.
std::span<const TTriangulatorEntry> Triangulators();

// The entry of that name, also written with the folder's underscore
// (delaunay_clip); nullptr when there is none.
const TTriangulatorEntry* FindTriangulator(std::string_view name);

// The names in table order.
std::vector<std::string_view> TriangulatorNames();

}  // namespace kelp::checking
