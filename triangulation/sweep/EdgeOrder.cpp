#include "triangulation/sweep/EdgeOrder.hpp"

namespace kelp::sweep {
namespace {

// Numbers lie strictly between 0 and Top, so the ends of the list have room.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;
// A renumbered stretch leaves at least this gap between neighbours, room
// for some sixteen more edges at any one place.
constexpr std::uint64_t RoomyGap = std::uint64_t{1} << 16;

std::uint64_t OrderBefore(const TSweepEdge* first) { return first->prev ? first->prev->order : 0; }
std::uint64_t OrderAfter(const TSweepEdge* last) { return last->next ? last->next->order : Top; }

// Numbers count edges from first on evenly between the numbers around them.
void Spread(TSweepEdge* first, std::size_t count, std::uint64_t before, std::uint64_t after) {
  const std::uint64_t gap = (after - before) / (count + 1);
  std::uint64_t order = before;
  for (TSweepEdge* e = first; count > 0; e = e->next, --count) e->order = order += gap;
}

}  // namespace

TEdgeOrder::TEdgeOrder(TTriangulatorState& state) : state_(state) {
  NumberAll();
  state.EdgeOrder = this;
}

void TEdgeOrder::NumberAll() {
  std::size_t count = 0;
  for (const TSweepEdge* e = state_.FirstEdge; e; e = e->next) ++count;
  if (state_.FirstEdge) Spread(state_.FirstEdge, count, 0, Top);
}

TEdgeOrder::~TEdgeOrder() { state_.EdgeOrder = nullptr; }

// Without room beside its neighbours, e and a stretch around it, doubled
// until it has room enough, are numbered afresh.
void TEdgeOrder::Linked(TSweepEdge* e) {
  const std::uint64_t before = OrderBefore(e), after = OrderAfter(e);
  if (after - before >= 2) {
    e->order = before + (after - before) / 2;
    return;
  }
  TSweepEdge *first = e, *last = e;
  std::size_t count = 1;
  for (;;) {
    for (const std::size_t wanted = 2 * count; count < wanted && (first->prev || last->next);) {
      if (first->prev) {
        first = first->prev;
        ++count;
      }
      if (count < wanted && last->next) {
        last = last->next;
        ++count;
      }
    }
    const std::uint64_t low = OrderBefore(first), high = OrderAfter(last);
    if ((high - low) / (count + 1) >= RoomyGap || (!first->prev && !last->next)) {
      Spread(first, count, low, high);
      return;
    }
  }
}

}  // namespace kelp::sweep
