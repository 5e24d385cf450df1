// The lists threaded through the records of every triangulator, against a
// plain model: after any sequence of links and unlinks, both directions read
// the model's order and the ends are the model's ends.
#include "triangulation/kernel/IntrusiveList.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <random>
#include <vector>

namespace {

struct TRecord {
  TRecord* prev;
  TRecord* next;
  int id;
};

// Other link names, as the trapezoidal triangulator's records have them.
struct TNamedRecord {
  TNamedRecord* Previous;
  TNamedRecord* Next;
  int id;
};

template <class TList, class T, auto Prev, auto Next>
void ExpectListIs(T* first, T* last, const std::list<T*>& model) {
  std::vector<T*> forward, backward;
  // The size bound ends the walk after one record more than the model holds, so a cycle left by a
  // bad link shows up as a mismatch instead of an endless loop.
  for (T* r = first; r && forward.size() <= model.size(); r = r->*Next) forward.push_back(r);
  for (T* r = last; r && backward.size() <= model.size(); r = r->*Prev) backward.push_back(r);
  // The backward walk starts at the last record, so it is reversed to compare with the same
  // expected order.
  std::reverse(backward.begin(), backward.end());
  const std::vector<T*> expected(model.begin(), model.end());
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

template <class T, auto Prev, auto Next>
void RandomOperationsMatchTheModel(unsigned seed) {
  using TList = kelp::TIntrusiveList<T, Prev, Next>;
  // The vector must not grow after this, because the lists, the model and out all hold pointers to
  // its elements. Its elements start with null links.
  std::vector<T> records(40);
  for (int i = 0; i < 40; ++i) records[i].id = i;
  std::list<T*> model;
  std::vector<T*> out;
  for (T& r : records) out.push_back(&r);
  T* first = nullptr;
  T* last = nullptr;
  std::mt19937 random(seed);
  for (int step = 0; step < 2000; ++step) {
    // 0 appends, 1 links after, 2 links before and 3 unlinks. A link drawn when all 40 records are
    // in the list becomes an unlink, and an unlink drawn on an empty list changes nothing.
    const int operation = static_cast<int>(random() % 4);
    if (operation < 3 && !out.empty()) {
      T* r = out.back();
      out.pop_back();
      auto at = model.begin();
      // The empty check avoids a modulo by zero; otherwise the index stays below the size, so at
      // can be dereferenced.
      std::advance(at, model.empty() ? 0 : random() % model.size());
      if (operation == 0) {
        TList::Append(first, last, r);
        model.push_back(r);
      } else if (operation == 1 || model.empty()) {
        // A null anchor means the front of the list. An empty list also comes here when operation
        // is 2, since LinkBefore needs a record to stand before.
        T* anchor = model.empty() || random() % 5 == 0 ? nullptr : *at;
        TList::LinkAfter(first, last, anchor, r);
        // std::list inserts in front of the iterator, so linking after the anchor means inserting
        // at the one that follows.
        model.insert(anchor ? std::next(at) : model.begin(), r);
      } else {
        TList::LinkBefore(first, last, *at, r);
        model.insert(at, r);
      }
    } else if (!model.empty()) {
      auto at = model.begin();
      std::advance(at, random() % model.size());
      T* r = *at;
      TList::Unlink(first, last, r);
      EXPECT_EQ(r->*Prev, nullptr);
      EXPECT_EQ(r->*Next, nullptr);
      model.erase(at);
      // The record goes on the end that the next link takes from, so a record just unlinked is
      // soon linked again, often at another place.
      out.push_back(r);
    }
    ExpectListIs<TList, T, Prev, Next>(first, last, model);
    // One wrong link would spoil the later comparisons too, so the run stops at the first step
    // that fails.
    if (testing::Test::HasFailure()) return;
  }
}

TEST(IntrusiveList, RandomLinksAndUnlinksMatchAPlainList) {
  for (unsigned seed = 1; seed <= 5; ++seed) RandomOperationsMatchTheModel<TRecord, &TRecord::prev, &TRecord::next>(seed);
}

TEST(IntrusiveList, RecordsWithOtherLinkNamesBehaveTheSame) {
  for (unsigned seed = 1; seed <= 5; ++seed)
    RandomOperationsMatchTheModel<TNamedRecord, &TNamedRecord::Previous, &TNamedRecord::Next>(seed);
}

// A ring has no null end, so count alone stops the walk. With a count of 0, first may be null.
std::vector<int> Walk(TRecord* first, std::int32_t count) {
  std::vector<int> ids;
  for (const TRecord& r : kelp::TIntrusiveRing<TRecord>::TWalk(first, count)) ids.push_back(r.id);
  return ids;
}

TEST(IntrusiveRing, AppendLinkBeforeAndUnlinkKeepTheCircleClosed) {
  using TRing = kelp::TIntrusiveRing<TRecord>;
  std::vector<TRecord> r(5);
  for (int i = 0; i < 5; ++i) r[i].id = i;
  TRecord* first = nullptr;
  EXPECT_EQ(Walk(first, 0), std::vector<int>{});
  TRing::Append(first, &r[0]);
  EXPECT_EQ(r[0].next, &r[0]);
  EXPECT_EQ(r[0].prev, &r[0]);
  TRing::Append(first, &r[1]);
  TRing::Append(first, &r[2]);
  // LinkBefore is not given first, so first stays at r[0] and the order 0, 1, 2 becomes 0, 1, 3,
  // 2.
  TRing::LinkBefore(&r[2], &r[3]);
  EXPECT_EQ(Walk(first, 4), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(r[0].prev, &r[2]) << "the last record closes the circle";
  // Unlink is not given first either, so a caller that unlinks its first record must move that
  // pointer itself.
  TRing::Unlink(&r[1]);
  EXPECT_EQ(Walk(first, 3), (std::vector<int>{0, 3, 2}));
  // A walk may start at any record: from 2 it wraps round to 0.
  EXPECT_EQ(Walk(&r[2], 3), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(r[3].prev, &r[0]);
}

}  // namespace
