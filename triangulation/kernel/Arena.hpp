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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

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
    // Zeroing the whole block first lets the compiler clear it in wide
    // stores; the value-initialisation after it then costs nothing.
    void* block = Obtain(sizeof(TRecord));
    std::memset(block, 0, sizeof(TRecord));
    return ::new (block) TRecord{};
  }

  template <class TRecord>
  void ArenaFree(TRecord* record) {
    static_assert(sizeof(TRecord) >= sizeof(TFreeBlock));
    TFreeBlock*& head = FreeListOf(sizeof(TRecord));
    head = ::new (static_cast<void*>(record)) TFreeBlock{head};
  }

  void ArenaFreeAll() {
    free_.fill(nullptr);
    chunks_.clear();
    next_ = end_ = nullptr;
    chunkSize_ = FirstChunkSize;
  }

 private:
  static constexpr std::size_t Granule = alignof(std::max_align_t);
  static constexpr std::size_t MaxRecordSize = 256;
  // Chunks double from a page up to a megabyte: small glyphs touch little
  // memory, large inputs take few allocations.
  static constexpr std::size_t FirstChunkSize = 4096;
  static constexpr std::size_t LastChunkSize = std::size_t{1} << 20;

  struct TFreeBlock {
    TFreeBlock* next;
  };

  static constexpr std::size_t Rounded(std::size_t size) { return (size + Granule - 1) / Granule * Granule; }
  TFreeBlock*& FreeListOf(std::size_t size) { return free_[Rounded(size) / Granule]; }

  void* Obtain(std::size_t size) {
    TFreeBlock*& head = FreeListOf(size);
    if (head) {
      void* block = head;
      head = head->next;
      return block;
    }
    const std::size_t rounded = Rounded(size);
    if (static_cast<std::size_t>(end_ - next_) < rounded) Grow();
    void* block = next_;
    next_ += rounded;
    return block;
  }

  // operator new[] aligns every chunk for any fundamental type. Kept out of
  // line, so that the common path of Obtain stays small enough to inline.
  [[gnu::noinline]] void Grow() {
    chunks_.emplace_back(new std::byte[chunkSize_]);
    next_ = chunks_.back().get();
    end_ = next_ + chunkSize_;
    chunkSize_ = std::min(2 * chunkSize_, LastChunkSize);
  }

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t chunkSize_ = FirstChunkSize;
  std::array<TFreeBlock*, MaxRecordSize / Granule + 1> free_{};
};

}  // namespace kelp
