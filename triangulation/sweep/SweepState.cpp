// The per-call state: its constructor and the point store.
#include "triangulation/sweep/SweepState.hpp"

#include <bit>

namespace kelp::sweep {
namespace {

// Gives each exact coordinate pair one shared point. GetPoint hashes the pair, searches its bucket
// and, on a miss, fills an arena point and links it in through bucketNext. The bucket count must
// stay a power of two, because BucketOf masks the hash with size - 1.
constexpr std::size_t InitialBuckets = 256;

// Equal coordinates (ExactEqual: +0 equals -0, a NaN only its own bits)
// give equal keys.
std::uint64_t CoordinateKey(double v) { return v == 0 ? 0 : std::bit_cast<std::uint64_t>(v); }

std::uint64_t Mix(std::uint64_t z) {
  // BucketOf keeps only the low bits, which are all zero in doubles such as 1.0 and 2.0, so high
  // bits are folded down.
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9u;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

TTriangulatorState::TTriangulatorState(TKelpTriangulationTriangles& output, TFillRule fillRule,
                                       TTrapezoidMode mode)
    : Emitter(output),
      FillRule(fillRule),
      MergeMode(mode),
      MergeTriangles(mode == TTrapezoidMode::MergeThenSplitThenMergeTriangles ||
                     mode == TTrapezoidMode::RingPolygonsThenMergeTriangles) {}

TPointStore::TPointStore() : buckets_(InitialBuckets, nullptr) {}

// Without the inner Mix, every point with x == y would cancel to 0 and share one bucket.
std::uint64_t TPointStore::HashOf(double x, double y) { return Mix(CoordinateKey(x) ^ Mix(CoordinateKey(y))); }

TStorePoint* TPointStore::Find(double x, double y, std::uint64_t hash) const {
  if (buckets_.empty()) return nullptr;
  for (TStorePoint* p = buckets_[BucketOf(hash)]; p; p = p->bucketNext)
    if (p->hash == hash && ExactEqual(p->x, x) && ExactEqual(p->y, y)) return p;
  return nullptr;
}

void TPointStore::Add(TStorePoint* p) {
  if (buckets_.empty()) buckets_.assign(InitialBuckets, nullptr);
  // With 256 buckets the 513th point triggers growth, which must come before head is taken, a
  // reference into the replaced array.
  if (++count_ > 2 * buckets_.size()) Grow();
  TStorePoint*& head = buckets_[BucketOf(p->hash)];
  p->bucketNext = head;
  head = p;
}

void TPointStore::Grow() {
  std::vector<TStorePoint*> old(2 * buckets_.size(), nullptr);
  old.swap(buckets_);
  for (TStorePoint* chain : old) {
    while (chain) {
      // Saved first, since relinking overwrites bucketNext.
      TStorePoint* next = chain->bucketNext;
      TStorePoint*& head = buckets_[BucketOf(chain->hash)];
      chain->bucketNext = head;
      head = chain;
      chain = next;
    }
  }
}

void TPointStore::Release() {
  // Drops only the table; the points stay in the arena.
  buckets_ = {};
  count_ = 0;
}

TStorePoint* GetPoint(TTriangulatorState& state, double x, double y) {
  const std::uint64_t hash = TPointStore::HashOf(x, y);
  if (TStorePoint* found = state.Points.Find(x, y, hash)) return found;
  TStorePoint* p = state.Arena.ArenaAlloc<TStorePoint>();
  p->x = x;
  p->y = y;
  p->hash = hash;
  // Read before Add raises the count, so ids start at 0.
  p->id = static_cast<std::uint32_t>(state.Points.Count());
  state.Points.Add(p);
  return p;
}

}  // namespace kelp::sweep
