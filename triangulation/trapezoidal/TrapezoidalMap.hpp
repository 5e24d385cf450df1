// Triangulator C, first stage: Seidel's trapezoidal map along x.
//
// Per-call state: one TPool holding every record (points, edges, trapezoids,
// search nodes, mountain chains), each record chained to the one allocated
// before it through its leading TGarbageCollectedHeader, and one
// TTrapezoidMap. Nothing survives the call; the pool's owner frees all
// its blocks in one walk, also when an exception passes.
//
// Between insertions:
//  - every trapezoid that is not Deleted has vertical walls at the x of its
//    LeftPoint and RightPoint and lies between its Top and Bottom edges;
//  - neighbour links come in pairs: t.UpperLeft = u with u.UpperRight = t,
//    t.LowerLeft = w with w.LowerRight = t (and the same seen from the right);
//  - every live trapezoid has exactly one leaf (its Sink) in the search DAG;
//  - LastTop and LastBottom are nil.
//
// Numbers:
//  - 10^-10 shear: x' = x + 10^-10 y (extended precision), so that distinct
//    points of equal x get distinct x' and the sweep needs no tie rules.
//  - 10^-12: an edge whose ends differ by at most this in x' counts as
//    vertical and gets slope +inf (a fixed absolute threshold).
//  - Orientation and slopes are formed in extended precision (long double)
//    and rounded to double, as x87 arithmetic rounds its results.
// The map assumes that edges meet only at shared endpoints; for other input
// it still ends (every loop is bounded) and reports failure or goes on.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace kelp::trapezoidal {

// 32-bit truth value: 0 is false, true is stored as -1.
using TLongBool = std::int32_t;
inline constexpr TLongBool LongFalse = 0;
inline constexpr TLongBool LongTrue = -1;

inline constexpr long double ShearFactor = 1e-10L;
inline constexpr long double VerticalThreshold = 1e-12L;

// First field of every pool record: the record allocated just before it.
struct TGarbageCollectedHeader {
  TGarbageCollectedHeader* Next;
};

// The per-call pool. Records are carved, each zero-filled, from blocks of
// BlockSize bytes (one allocation per block, not per record); each record
// still carries the link to the record allocated before it. The blocks are
// chained through their own leading header and all released in one sweep
// (PoolFreeAll, also run by the destructor, so also when an exception
// passes). Nothing is released one by one.
namespace pool_layout {
// Records hold pointers, doubles and 32-bit numbers only.
inline constexpr std::size_t RecordAlignment = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
constexpr std::size_t RoundedUp(std::size_t size) {
  return (size + RecordAlignment - 1) / RecordAlignment * RecordAlignment;
}
inline constexpr std::size_t BlockHeaderSize = RoundedUp(sizeof(TGarbageCollectedHeader));
}  // namespace pool_layout

class TPool {
 public:
  static constexpr std::size_t BlockSize = 16 * 1024;

  TPool() = default;
  TPool(const TPool&) = delete;
  TPool& operator=(const TPool&) = delete;
  ~TPool() { PoolFreeAll(); }

  template <class TRecord>
  TRecord* PoolAlloc() {
    static_assert(std::is_standard_layout_v<TRecord> && std::is_trivially_destructible_v<TRecord>);
    static_assert(offsetof(TRecord, Header) == 0, "the header must be the record's first field");
    static_assert(alignof(TRecord) <= RecordAlignment && sizeof(TRecord) <= BlockSize - BlockHeaderSize);
    constexpr std::size_t size = RoundedUp(sizeof(TRecord));
    void* memory = Take(size);
    std::memset(memory, 0, size);
    auto* record = ::new (memory) TRecord{};
    record->Header.Next = Head_;
    Head_ = &record->Header;
    ++Count_;
    return record;
  }

  void PoolFreeAll() {
    TGarbageCollectedHeader* block = Blocks_;
    Blocks_ = nullptr;
    Head_ = nullptr;
    Count_ = 0;
    Free_ = nullptr;
    Left_ = 0;
    while (block != nullptr) {
      TGarbageCollectedHeader* previous = block->Next;
      std::free(block);
      block = previous;
    }
  }

  std::size_t RecordCount() const { return Count_; }

 private:
  static constexpr std::size_t RecordAlignment = pool_layout::RecordAlignment;
  static constexpr std::size_t BlockHeaderSize = pool_layout::BlockHeaderSize;
  static constexpr std::size_t RoundedUp(std::size_t size) { return pool_layout::RoundedUp(size); }

  // size bytes from the current block or a new one.
  void* Take(std::size_t size) {
    if (Left_ < size) NewBlock();
    void* memory = Free_;
    Free_ += size;
    Left_ -= size;
    return memory;
  }

  void NewBlock() {
    void* memory = std::malloc(BlockSize);
    if (memory == nullptr) throw std::bad_alloc();
    auto* block = static_cast<TGarbageCollectedHeader*>(memory);
    block->Next = Blocks_;
    Blocks_ = block;
    Free_ = static_cast<unsigned char*>(memory) + BlockHeaderSize;
    Left_ = BlockSize - BlockHeaderSize;
  }

  TGarbageCollectedHeader* Head_ = nullptr;    // the record chain
  TGarbageCollectedHeader* Blocks_ = nullptr;  // the block chain, released by PoolFreeAll
  unsigned char* Free_ = nullptr;
  std::size_t Left_ = 0;
  std::size_t Count_ = 0;
};

struct TTrapezoid;
struct TNode;
struct TPolygon;

struct TPoint {
  TGarbageCollectedHeader Header;
  double x;  // sheared
  double y;
};

struct TEdge {
  TGarbageCollectedHeader Header;
  TPoint* P1;  // the end with the smaller sheared x
  TPoint* P2;
  double Slope;  // +inf for vertical or infinite edges
  TPolygon* Polygon;  // mountain chain
  // The lower and upper parts last recorded while this edge was inserted.
  // Later insertions may reuse them on the far side of a newer edge, so they
  // are no guide to what borders the edge once the map is complete.
  TTrapezoid* LastBelow;
  TTrapezoid* LastAbove;
  // Even-odd selection: the face on each side, 0 = none.
  std::int32_t FaceAbove;
  std::int32_t FaceBelow;
};

struct TTrapezoid {
  TGarbageCollectedHeader Header;
  TTrapezoid* Previous;
  TTrapezoid* Next;
  TPoint* LeftPoint;
  TPoint* RightPoint;
  TEdge* Top;
  TEdge* Bottom;
  TLongBool Inside;
  TLongBool Deleted;
  TNode* Sink;
  TTrapezoid* UpperLeft;
  TTrapezoid* LowerLeft;
  TTrapezoid* UpperRight;
  TTrapezoid* LowerRight;
  std::int32_t Face;  // face of the arrangement, 1-based; 0 until labelled
};

// Exactly one of Point (point node), Edge (edge node) or Trapezoid (leaf).
// Point node: Left has smaller x, Right greater or equal x.
// Edge node: Left is above the edge, Right below.
struct TNode {
  TGarbageCollectedHeader Header;
  TPoint* Point;
  TEdge* Edge;
  TNode* Left;
  TNode* Right;
  TTrapezoid* Trapezoid;
};

// Appends a record to an intrusive doubly linked list held by its two ends.
template <class TRecord>
void AppendLinked(TRecord*& first, TRecord*& last, TRecord* record) {
  record->Next = nullptr;
  record->Previous = last;
  if (last != nullptr)
    last->Next = record;
  else
    first = record;
  last = record;
}

struct TTrapezoidMap {
  TTrapezoid* Bounding = nullptr;
  TTrapezoid* First = nullptr;
  TTrapezoid* Last = nullptr;
  TNode* Root = nullptr;
  TEdge* LastBottom = nullptr;
  TEdge* LastTop = nullptr;
  // Never in the list: the end-of-edge result of NextTrapezoid.
  TTrapezoid* StopMarker = nullptr;
  // Bounds for the loops, so that a map corrupted by crossing edges still ends.
  std::size_t TrapezoidCount = 0;
  std::size_t NodeCount = 0;
};

TPoint* NewPoint(TPool& pool, const TKelpTriangulationPoint& p);
// a and b already ordered by the caller (OrderedEnds).
TEdge* NewEdge(TPool& pool, TPoint* a, TPoint* b);
// The slope NewEdge gives the edge from a to b: +inf when vertical within
// the threshold or at infinity.
double EdgeSlope(const TPoint& a, const TPoint& b);
// True when the edge from current to next keeps current as its P1: the
// smaller sheared x, with ties and unordered comparisons going to current.
inline bool CurrentIsFirst(const TPoint& current, const TPoint& next) { return !(current.x > next.x); }

// The edges: one per contour point in input order, ends ordered
// by sheared x; a contour's first point gets two records. Edges whose ends
// coincide after the shear are left out.
std::vector<TEdge*> MakeEdges(TPool& pool, const TKelpTriangulationPolygons& polygons);

TTrapezoidMap InitMap(TPool& pool);
bool InsertEdge(TPool& pool, TTrapezoidMap& map, TEdge* e);

double Orientation(const TPoint& a, const TPoint& b, const TPoint& c);
inline bool IsAbove(const TEdge& e, const TPoint& p) { return Orientation(*e.P1, *e.P2, p) > 0; }
inline bool IsBelow(const TEdge& e, const TPoint& p) { return Orientation(*e.P1, *e.P2, p) < 0; }

// The trapezoid that an edge starting at p with the given slope enters, or
// nil when the search structure has no answer.
TTrapezoid* Locate(const TTrapezoidMap& map, const TPoint& p, double slope);
bool IsInside(const TTrapezoid& t, const TPoint& p);

}  // namespace kelp::trapezoidal
