#include "triangulation/sweep/KeyClusterSort.hpp"

#include "triangulation/sweep/EdgeOrder.hpp"
#include "triangulation/sweep/EdgeSequence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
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

constexpr double Infinity = std::numeric_limits<double>::infinity();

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

bool CollectFiniteKeys(const TTriangulatorState& state, std::vector<TEdgeKeys>& keys) {
  std::uint32_t position = 0;
  for (TSweepEdge* e = state.FirstEdge; e; e = e->next) {
    if (!std::isfinite(e->ymin) || !std::isfinite(e->xmin) || !std::isfinite(e->xmax) || !std::isfinite(e->ymax))
      return false;
    keys.push_back({{}, e->ymax, position++, e});
  }
  return true;
}

bool NumberEveryCluster(std::vector<TEdgeKeys>& keys) {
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

// The cluster of each of the heights (finite, ordered and unique); false
// when they do not cluster.
bool NumberHeightClusters(const double* heights, std::size_t count, std::vector<std::uint32_t>& cluster) {
  cluster.resize(count);
  std::uint32_t number = 0;
  for (std::size_t first = 0, end = 0; first < count; first = end, ++number) {
    for (end = first + 1; end < count && !ClearlyAbove(heights[end], heights[end - 1]); ++end) {
    }
    if (!ApproxEqual(heights[first], heights[end - 1])) return false;
    std::fill(cluster.begin() + static_cast<std::ptrdiff_t>(first), cluster.begin() + static_cast<std::ptrdiff_t>(end),
              number);
  }
  return true;
}

// Runs of values each not ClearlyAbove the one before (in increasing
// order), as NumberClusters finds them: calls run(first, end) for each;
// false when the ends of one are not ApproxEqual or run says false.
template <class TValueOf, class TRun>
bool ForEachCluster(TEdgeKeys* first, TEdgeKeys* end, TValueOf&& valueOf, TRun&& run) {
  for (TEdgeKeys* r = first; r != end;) {
    TEdgeKeys* e = r + 1;
    while (e != end && !ClearlyAbove(valueOf(*e), valueOf(*(e - 1)))) ++e;
    if (!ApproxEqual(valueOf(*r), valueOf(*(e - 1))) || !run(r, e)) return false;
    r = e;
  }
  return true;
}

double XminOf(const TEdgeKeys& k) { return k.edge->xmin; }
double XmaxOf(const TEdgeKeys& k) { return k.edge->xmax; }

bool ByXmaxThenYmax(const TEdgeKeys& a, const TEdgeKeys& b) {
  if (!(XmaxOf(a) == XmaxOf(b))) return XmaxOf(a) < XmaxOf(b);
  if (a.ymax != b.ymax) return a.ymax < b.ymax;
  return a.position < b.position;
}

// One cluster of xmin, in the order of (xmax, ymax, list position): sorted
// by the xmax clusters where one of them holds two values.
bool SortOneXminCluster(TEdgeKeys* first, TEdgeKeys* end) {
  std::uint32_t number = 0;
  bool spread = false;
  if (!ForEachCluster(first, end, XmaxOf, [&](TEdgeKeys* r, TEdgeKeys* e) {
        spread = spread || !(XmaxOf(*r) == XmaxOf(*(e - 1)));
        for (; r != e; ++r) r->clusters[2] = number;
        ++number;
        return true;
      }))
    return false;
  if (spread) std::sort(first, end, Before);
  return true;
}

// The edges of one ymin cluster in the order of (xmin cluster, xmax
// cluster, ymax, list position): sorted by the values themselves, which is
// that order where each cluster holds one value, and mended where one holds
// more. False when the x values do not cluster.
bool SortOneHeightCluster(TEdgeKeys* first, TEdgeKeys* end) {
  std::sort(first, end, [](const TEdgeKeys& a, const TEdgeKeys& b) {
    if (!(XminOf(a) == XminOf(b))) return XminOf(a) < XminOf(b);
    return ByXmaxThenYmax(a, b);
  });
  std::uint32_t number = 0;
  return ForEachCluster(first, end, XminOf, [&](TEdgeKeys* r, TEdgeKeys* e) {
    for (TEdgeKeys* k = r; k != e; ++k) k->clusters[1] = number;
    ++number;
    if (e - r < 2) {
      r->clusters[2] = 0;
      return true;
    }
    if (!(XminOf(*r) == XminOf(*(e - 1)))) std::sort(r, e, ByXmaxThenYmax);
    return SortOneXminCluster(r, e);
  });
}

// CompareEdges reads xmin and xmax only between edges whose ymin are
// ApproxEqual, so it is a strict weak order, and the insertion pass's
// result the stable sort by it, as soon as the ymin values cluster and
// within each ymin cluster the xmin and the xmax values do. Every edge
// starts at a scanline height, and where the heights cluster so does every
// part of them, in the same order: the ymin clusters are the heights'. Each
// of them is then sorted on its own, a few edges rather than all at once.
// Puts the keys in that order; false, leaving them as they were, when the
// heights do not cluster, an edge starts off them, or the x values of a
// ymin cluster do not cluster.
bool SortWithinHeightClusters(const std::vector<double>& heights, std::vector<TEdgeKeys>& keys) {
  // The scanline set orders -inf first and +inf and NaN last.
  const auto lowest = std::find_if(heights.begin(), heights.end(), [](double h) { return !(h == -Infinity); });
  const auto end = std::find_if(lowest, heights.end(), [](double h) { return !std::isfinite(h); });
  std::vector<std::uint32_t> heightCluster;
  if (!NumberHeightClusters(heights.data() + (lowest - heights.begin()), static_cast<std::size_t>(end - lowest),
                            heightCluster))
    return false;
  // Pieces of one edge follow each other up the list, one height apart, so
  // the height found last and the next one are looked at first.
  std::size_t last = 0;
  const std::size_t count = static_cast<std::size_t>(end - lowest);
  for (TEdgeKeys& k : keys) {
    const double y = k.edge->ymin;
    if (!(last < count && lowest[last] == y)) {
      if (last + 1 < count && lowest[last + 1] == y) {
        ++last;
      } else {
        const auto at = std::lower_bound(lowest, end, y);
        if (at == end || !(*at == y)) return false;
        last = static_cast<std::size_t>(at - lowest);
      }
    }
    k.clusters[0] = heightCluster[last];
  }
  // By ymin cluster, each in list order.
  const std::size_t clusters = heightCluster.empty() ? 0 : heightCluster.back() + 1;
  std::vector<std::size_t> start(clusters + 1, 0);
  for (const TEdgeKeys& k : keys) ++start[k.clusters[0] + 1];
  for (std::size_t c = 0; c < clusters; ++c) start[c + 1] += start[c];
  std::vector<TEdgeKeys> sorted(keys.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const TEdgeKeys& k : keys) sorted[next[k.clusters[0]]++] = k;
  }
  for (std::size_t c = 0; c < clusters; ++c)
    if (start[c + 1] - start[c] > 1 && !SortOneHeightCluster(sorted.data() + start[c], sorted.data() + start[c + 1]))
      return false;
  keys.swap(sorted);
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
  if (!CollectFiniteKeys(state, keys)) return false;
  if (keys.empty()) return true;
  if (!SortWithinHeightClusters(state.Scanlines.Heights(), keys)) {
    if (!NumberEveryCluster(keys)) return false;
    if (!std::is_sorted(keys.begin(), keys.end(), Before)) std::sort(keys.begin(), keys.end(), Before);
  }
  Relink(state, keys);
  if (state.EdgeOrder) state.EdgeOrder->NumberAll();
  return true;
}

}  // namespace kelp::sweep
