#include "triangulation/sweep/SweepInternal.hpp"

namespace kelp::sweep {

void TArena::Link(TBlockHeader* block) {
  block->prev = last_;
  block->next = nullptr;
  if (last_)
    last_->next = block;
  else
    first_ = block;
  last_ = block;
}

void TArena::Unlink(TBlockHeader* block) {
  if (block->prev)
    block->prev->next = block->next;
  else
    first_ = block->next;
  if (block->next)
    block->next->prev = block->prev;
  else
    last_ = block->prev;
  block->prev = block->next = nullptr;
}

void* TArena::Obtain(std::size_t size) {
  TFreeBlock*& head = free_[(size + Granule - 1) / Granule];
  if (head) {
    void* block = head;
    head = head->next;
    return block;
  }
  return chunks_.allocate(size, Granule);
}

void TArena::Recycle(void* block, std::size_t size) {
  TFreeBlock*& head = free_[(size + Granule - 1) / Granule];
  head = ::new (block) TFreeBlock{head};
}

void TArena::ArenaFreeAll() {
  first_ = last_ = nullptr;
  free_.fill(nullptr);
  chunks_.release();
}

std::size_t TArena::BlockCount() const {
  std::size_t count = 0;
  for (const TBlockHeader* b = first_; b; b = b->next) ++count;
  return count;
}

TTrapezoidMode ClampMode(std::int32_t mergeMode) {
  if (mergeMode < 0) return TTrapezoidMode::Split;
  if (mergeMode > 4) return TTrapezoidMode::RingPolygonsThenFuse;
  return static_cast<TTrapezoidMode>(mergeMode);
}

TTriangulatorState::TTriangulatorState(TKelpTriangulationTriangles& output, TFillRule fillRule,
                                       TTrapezoidMode mode)
    : Emitter(output),
      FillRule(fillRule),
      MergeMode(mode),
      MergeTriangles(mode == TTrapezoidMode::MergeThenSplitThenFuse || mode == TTrapezoidMode::RingPolygonsThenFuse) {}

}  // namespace kelp::sweep
