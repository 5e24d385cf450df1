/*
 * Keeps a fixed table that maps names to triangulators, with small adapters that drop the
 * arguments a triangulator does not take. Lookup, listing and the span all read this one table, so
 * its order is the order callers see, and the returned pointers and views stay valid for the whole
 * run.
 */
#include "checking/Triangulators.hpp"

#include <algorithm>

namespace kelp::checking {
namespace {

bool DelaunayClip(TKelpTriangulationTriangles& output, TFillRule fillRule, std::int32_t /*mode*/,
                  const TKelpTriangulationPolygons& input) {
  return TriangulateDelaunayClip(output, fillRule, input);
}

bool Trapezoidal(TKelpTriangulationTriangles& output, TFillRule /*fillRule*/, std::int32_t /*mode*/,
                 const TKelpTriangulationPolygons& input) {
  return TriangulateTrapezoidal(output, input);
}

constexpr TTriangulatorEntry Table[] = {
    {"delaunay-clip", 1, true, DelaunayClip},
    {"sweep", 5, true, TriangulateSweep},
    {"trapezoidal", 1, false, Trapezoidal},
};

}  // namespace

std::span<const TTriangulatorEntry> Triangulators() { return Table; }

const TTriangulatorEntry* FindTriangulator(std::string_view name) {
  const auto sameName = [name](const TTriangulatorEntry& entry) {
    // Only a given underscore may stand for a known hyphen, not the reverse. Lengths must match
    // too, so a prefix such as "delaunay" finds nothing.
    return std::ranges::equal(name, entry.name, [](char given, char known) {
      return given == known || (given == '_' && known == '-');
    });
  };
  const auto* found = std::ranges::find_if(Table, sameName);
  return found == std::end(Table) ? nullptr : found;
}

std::vector<std::string_view> TriangulatorNames() {
  std::vector<std::string_view> names;
  for (const TTriangulatorEntry& entry : Table) names.push_back(entry.name);
  return names;
}

}  // namespace kelp::checking
