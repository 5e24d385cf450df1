// Lists threaded through their records' own link fields. Internal to the
// triangulation unit.
//
// TIntrusiveList: a doubly linked list held by its two ends (first, last),
// null-terminated both ways. TIntrusiveRing: a circular one held by one
// record. The link fields default to prev and next; a record type with other
// names passes them. Counts, where a list keeps one, are the caller's.
#pragma once

#include <cstdint>

namespace kelp {

template <class TRecord, TRecord* TRecord::*Prev = &TRecord::prev, TRecord* TRecord::*Next = &TRecord::next>
struct TIntrusiveList {
  // r goes after anchor; a null anchor puts it at the front.
  static void LinkAfter(TRecord*& first, TRecord*& last, TRecord* anchor, TRecord* r) {
    r->*Prev = anchor;
    r->*Next = anchor ? anchor->*Next : first;
    if (r->*Next)
      (r->*Next)->*Prev = r;
    else
      last = r;
    if (anchor)
      anchor->*Next = r;
    else
      first = r;
  }

  static void LinkBefore(TRecord*& first, TRecord*& last, TRecord* anchor, TRecord* r) {
    LinkAfter(first, last, anchor->*Prev, r);
  }

  static void Append(TRecord*& first, TRecord*& last, TRecord* r) { LinkAfter(first, last, last, r); }

  // Takes r out and clears its links.
  static void Unlink(TRecord*& first, TRecord*& last, TRecord* r) {
    if (r->*Prev)
      (r->*Prev)->*Next = r->*Next;
    else
      first = r->*Next;
    if (r->*Next)
      (r->*Next)->*Prev = r->*Prev;
    else
      last = r->*Prev;
    r->*Prev = r->*Next = nullptr;
  }
};

template <class TRecord, TRecord* TRecord::*Prev = &TRecord::prev, TRecord* TRecord::*Next = &TRecord::next>
struct TIntrusiveRing {
  // r goes just before at, which is in a ring.
  static void LinkBefore(TRecord* at, TRecord* r) {
    r->*Prev = at->*Prev;
    r->*Next = at;
    (at->*Prev)->*Next = r;
    at->*Prev = r;
  }

  // r goes last, just before first; the first record of an empty ring.
  static void Append(TRecord*& first, TRecord* r) {
    if (!first)
      first = r->*Prev = r->*Next = r;
    else
      LinkBefore(first, r);
  }

  // Takes r out of its ring; the ring must be held by another record.
  static void Unlink(TRecord* r) {
    (r->*Next)->*Prev = r->*Prev;
    (r->*Prev)->*Next = r->*Next;
  }

  // `count` records of the ring from `first` on, as a range for range-for.
  class TWalk {
   public:
    struct TEnd {};
    class TIterator {
     public:
      TIterator(TRecord* at, std::int32_t left) : at_(at), left_(left) {}
      TRecord& operator*() const { return *at_; }
      TIterator& operator++() {
        at_ = at_->*Next;
        --left_;
        return *this;
      }
      bool operator==(TEnd) const { return left_ <= 0; }

     private:
      TRecord* at_;
      std::int32_t left_;
    };

    TWalk(TRecord* first, std::int32_t count) : first_(first), count_(count) {}
    TIterator begin() const { return {first_, count_}; }
    TEnd end() const { return {}; }

   private:
    TRecord* first_;
    std::int32_t count_;
  };
};

}  // namespace kelp
