// The per-call arena every triangulator takes its records from.
#include "triangulation/kernel/Arena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using kelp::TArena;

struct TSmall {
  TSmall* link;
  double x, y;
  std::int32_t mark;
};

struct TLarge {
  double values[24];
  TLarge* self;
};

bool IsZero(const TSmall& r) { return r.link == nullptr && r.x == 0 && r.y == 0 && r.mark == 0; }

// Records come from growing chunks: across chunk ends they must still be
// zero-filled, aligned and disjoint, however records of two sizes interleave.
TEST(Arena, RecordsAcrossManyChunksAreZeroedAlignedAndDisjoint) {
  TArena arena;
  std::vector<TSmall*> small;
  std::vector<TLarge*> large;
  for (int i = 0; i < 20000; ++i) {
    TSmall* s = arena.ArenaAlloc<TSmall>();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(s) % alignof(TSmall), 0u);
    ASSERT_TRUE(IsZero(*s)) << "record " << i;
    s->mark = i;
    s->link = s;  // the last field written would spill into the next record
    small.push_back(s);
    if (i % 7 == 0) {
      TLarge* l = arena.ArenaAlloc<TLarge>();
      ASSERT_TRUE(std::all_of(std::begin(l->values), std::end(l->values), [](double v) { return v == 0; }));
      l->self = l;
      std::fill(std::begin(l->values), std::end(l->values), 1.0);
      large.push_back(l);
    }
  }
  for (std::size_t i = 0; i < small.size(); ++i) {
    EXPECT_EQ(small[i]->mark, static_cast<std::int32_t>(i));
    EXPECT_EQ(small[i]->link, small[i]);
  }
  for (TLarge* l : large) EXPECT_EQ(l->self, l);
}

// A freed record is handed out again to the next record of its size, and
// comes back zero-filled; records of another size never take it.
TEST(Arena, FreedRecordIsReusedZeroFilledBySameSizeOnly) {
  TArena arena;
  TSmall* first = arena.ArenaAlloc<TSmall>();
  first->mark = 7;
  first->x = 2.5;
  arena.ArenaFree(first);
  TLarge* other = arena.ArenaAlloc<TLarge>();
  EXPECT_NE(static_cast<void*>(other), static_cast<void*>(first));
  TSmall* again = arena.ArenaAlloc<TSmall>();
  EXPECT_EQ(again, first);
  EXPECT_TRUE(IsZero(*again));
  EXPECT_NE(arena.ArenaAlloc<TSmall>(), first) << "the free list held it once";
}

TEST(Arena, FreeAllForgetsFreedRecordsAndStartsAfresh) {
  TArena arena;
  for (int i = 0; i < 1000; ++i) arena.ArenaFree(arena.ArenaAlloc<TSmall>());
  arena.ArenaFreeAll();
  std::vector<TSmall*> records;
  for (int i = 0; i < 3; ++i) records.push_back(arena.ArenaAlloc<TSmall>());
  std::sort(records.begin(), records.end());
  EXPECT_EQ(std::unique(records.begin(), records.end()), records.end());
  for (TSmall* r : records) EXPECT_TRUE(IsZero(*r));
}

}  // namespace
