#include "triangulation/sweep/KeyClusterSort.hpp"

#include "triangulation/sweep/EdgeOrder.hpp"
#include "triangulation/sweep/EdgeSequence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelp::sweep {
namespace {

// The keys CompareEdges reads, in its order: the cluster of ymin, of xmin
// and of xmax, then ymax itself (it compares that one exactly), and the list
// position, which makes the sort stable.
struct TEdgeKeys {
  std::array<std::uint32_t, 3> clusters;
  double ymax;
  std::uint32_t position;
  TSweepEdge* edge;
};

bool Before(const TEdgeKeys& a, const TEdgeKeys& b) {
  for (std::size_t k = 0; k < a.clusters.size(); ++k)
    if (a.clusters[k] != b.clusters[k]) return a.clusters[k] < b.clusters[k];
  if (a.ymax != b.ymax) return a.ymax < b.ymax;
  return a.position < b.position;
}

struct TValue {
  double value;
  std::uint32_t position;
};

// Whether the values of a run (in order) are all ApproxEqual in pairs: so
// they are when its ends are, as no pair lies further apart than the ends
// and the tolerance of a pair is never below theirs (a run across zero lies
// within the absolute tolerance).
bool CleanCluster(const std::vector<TValue>& values, std::size_t first, std::size_t end) {
  return ApproxEqual(values[first].value, values[end - 1].value);
}

// Numbers the clusters of one key in increasing order: runs of values each
// not ClearlyAbove the one before, all ApproxEqual in pairs, so that
// consecutive runs lie ClearlyAbove each other and no value of one run is
// ApproxEqual to any value of another. False when the values do not fall
// into such runs: ApproxEqual is then no equivalence on them.
bool NumberClusters(std::vector<TValue>& values, std::vector<TEdgeKeys>& keys, std::size_t key) {
  std::sort(values.begin(), values.end(), [](const TValue& a, const TValue& b) { return a.value < b.value; });
  std::uint32_t cluster = 0;
  for (std::size_t first = 0, end = 0; first < values.size(); first = end, ++cluster) {
    for (end = first + 1; end < values.size() && !ClearlyAbove(values[end].value, values[end - 1].value); ++end) {
    }
    if (!CleanCluster(values, first, end)) return false;
    for (std::size_t i = first; i < end; ++i) keys[values[i].position].clusters[key] = cluster;
  }
  return true;
}

bool CollectKeys(const TTriangulatorState& state, std::vector<TEdgeKeys>& keys) {
  std::uint32_t position = 0;
  for (TSweepEdge* e = state.FirstEdge; e; e = e->next) {
    if (!std::isfinite(e->ymin) || !std::isfinite(e->xmin) || !std::isfinite(e->xmax) || !std::isfinite(e->ymax))
      return false;
    keys.push_back({{}, e->ymax, position++, e});
  }
  std::vector<TValue> values(keys.size());
  for (std::size_t key = 0; key < 3; ++key) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const TSweepEdge& e = *keys[i].edge;
      values[i] = {key == 0 ? e.ymin : key == 1 ? e.xmin : e.xmax, static_cast<std::uint32_t>(i)};
    }
    if (!NumberClusters(values, keys, key)) return false;
  }
  return true;
}

void Relink(TTriangulatorState& state, const std::vector<TEdgeKeys>& sorted) {
  TSweepEdge* previous = nullptr;
  for (const TEdgeKeys& k : sorted) {
    TSweepEdge* e = k.edge;
    e->prev = previous;
    e->changed = false;
    if (previous)
      previous->next = e;
    else
      state.FirstEdge = e;
    previous = e;
  }
  previous->next = nullptr;
  state.LastEdge = previous;
}

}  // namespace

bool SortByKeyClusters(TTriangulatorState& state, std::size_t shortest) {
  std::size_t count = 0;
  for (const TSweepEdge* e = state.FirstEdge; e && count < shortest; e = e->next) ++count;
  if (count < shortest) return false;
  std::vector<TEdgeKeys> keys;
  if (!CollectKeys(state, keys)) return false;
  if (keys.empty()) return true;
  if (!std::is_sorted(keys.begin(), keys.end(), Before)) std::sort(keys.begin(), keys.end(), Before);
  Relink(state, keys);
  if (state.EdgeOrder) state.EdgeOrder->NumberAll();
  return true;
}

}  // namespace kelp::sweep
