// The triangulators the shared suites run over: the checking layer's table,
// each sweep mode a triangulator of its own.
#pragma once

#include "checking/Triangulators.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kelp::triangulation_tests {

struct TTriangulatorMode {
  const kelp::checking::TTriangulatorEntry* entry;
  std::int32_t mode;

  bool Triangulate(TKelpTriangulationTriangles& out, TFillRule rule, const TKelpTriangulationPolygons& input) const {
    return entry->triangulate(out, rule, mode, input);
  }
};

inline std::vector<const kelp::checking::TTriangulatorEntry*> EveryTriangulator() {
  std::vector<const kelp::checking::TTriangulatorEntry*> entries;
  for (const auto& entry : kelp::checking::Triangulators()) entries.push_back(&entry);
  return entries;
}

inline std::vector<TTriangulatorMode> EveryTriangulatorMode() {
  std::vector<TTriangulatorMode> modes;
  for (const auto* entry : EveryTriangulator())
    for (std::int32_t mode = 0; mode < entry->modes; ++mode) modes.push_back({entry, mode});
  return modes;
}

// The name as a test name: delaunay_clip, sweep, trapezoidal.
inline std::string TestName(const kelp::checking::TTriangulatorEntry& entry) {
  std::string name;
  for (char c : entry.name) name += c == '-' ? '_' : c;
  return name;
}

inline std::string TestName(const TTriangulatorMode& t) {
  return TestName(*t.entry) + (t.entry->modes > 1 ? "_Mode" + std::to_string(t.mode) : "");
}

}  // namespace kelp::triangulation_tests
