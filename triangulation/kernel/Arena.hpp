// The per-call arena every triangulator takes its records from. Internal to
// the triangulation unit.
//
// Memory comes from growing chunks and is all released at once when the
// arena dies (or by ArenaFreeAll), also when an exception passes: one owner
// per call, no record freed one by one on the way out. A record given back
// by ArenaFree goes on a free list of its size and is reused by the next
// record of that size. Records are plain data: zero-filled on allocation,
// never destroyed.
#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <new>
#include <type_traits>

namespace kelp {

class TArena {
 public:
  TArena() = default;
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  // A zero-filled record.
  template <class TRecord>
  TRecord* ArenaAlloc() {
    static_assert(std::is_standard_layout_v<TRecord> && std::is_trivially_destructible_v<TRecord>);
    static_assert(alignof(TRecord) <= Granule && sizeof(TRecord) <= MaxRecordSize);
    return ::new (Obtain(sizeof(TRecord))) TRecord{};
  }

  template <class TRecord>
  void ArenaFree(TRecord* record) {
    static_assert(sizeof(TRecord) >= sizeof(TFreeBlock));
    TFreeBlock*& head = FreeListOf(sizeof(TRecord));
    head = ::new (static_cast<void*>(record)) TFreeBlock{head};
  }

  void ArenaFreeAll() {
    free_.fill(nullptr);
    chunks_.release();
  }

 private:
  static constexpr std::size_t Granule = alignof(std::max_align_t);
  static constexpr std::size_t MaxRecordSize = 256;

  struct TFreeBlock {
    TFreeBlock* next;
  };

  TFreeBlock*& FreeListOf(std::size_t size) { return free_[(size + Granule - 1) / Granule]; }

  void* Obtain(std::size_t size) {
    TFreeBlock*& head = FreeListOf(size);
    if (!head) return chunks_.allocate(size, Granule);
    void* block = head;
    head = head->next;
    return block;
  }

  std::pmr::monotonic_buffer_resource chunks_;
  std::array<TFreeBlock*, MaxRecordSize / Granule + 1> free_{};
};

}  // namespace kelp
