// Internals of the slab-sweep triangulator (TriangulateSweep).
//
// One TTriangulatorState lives for one call and owns everything: a block
// arena for every record (store points, edges, trapezoids, triangle nodes,
// ring polygons), the 256-bucket point store, the ordered set of scanline
// heights and the two box trees. All of it is released when the state dies,
// also when an exception passes through.
//
// Between the steps:
//   after BuildEdges        every contour (duplicates dropped) is a closed
//                           chain of edges on shared store points;
//   after SortEdges         the edge list is ordered by CompareEdges;
//   after SplitAtIntersections no two edges cross at interior points (collinear
//                           overlaps stay as they are);
//   after SplitAtScanlines  every non-horizontal edge spans exactly one band
//                           between consecutive scanline heights;
//   after SweepSlabs        the filled spans of every band are trapezoids
//                           (P0 lower left, P1 lower right, P2 upper right,
//                           P3 upper left), each a leaf of the quad tree.
// Winding: crossing an edge that runs towards increasing y adds +1, so a
// clockwise contour (y up) has winding +1 inside.
#pragma once

#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/KelpTriangulationShared.hpp"
#include "triangulation/sweep/BoxTree.hpp"
#include "triangulation/sweep/SweepNumeric.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <vector>
#include <type_traits>

namespace kelp::sweep {

struct TBlockHeader {
  TBlockHeader* prev;
  TBlockHeader* next;
};

// Block allocator: every record begins with a TBlockHeader and sits on one
// allocation list, so the whole list goes in one sweep at the end of a call.
// Memory comes from growing chunks; a freed block goes on a free list of its
// size and is reused by the next record of that size.
class TArena {
 public:
  TArena() = default;
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;
  ~TArena() { ArenaFreeAll(); }

  // A zero-filled record appended to the allocation list.
  template <class TRecord>
  TRecord* ArenaAlloc() {
    static_assert(std::is_standard_layout_v<TRecord> && std::is_trivially_destructible_v<TRecord>);
    static_assert(alignof(TRecord) <= alignof(std::max_align_t) && sizeof(TRecord) <= MaxBlockSize);
    TRecord* record = ::new (Obtain(sizeof(TRecord))) TRecord{};
    Link(&record->header);
    return record;
  }

  template <class TRecord>
  void ArenaFree(TRecord* record) {
    Unlink(&record->header);
    Recycle(record, sizeof(TRecord));
  }

  void ArenaFreeAll();

  std::size_t BlockCount() const;

 private:
  static constexpr std::size_t Granule = alignof(std::max_align_t);
  static constexpr std::size_t MaxBlockSize = 256;

  struct TFreeBlock {
    TFreeBlock* next;
  };

  void* Obtain(std::size_t size);
  void Recycle(void* block, std::size_t size);
  void Link(TBlockHeader* block);
  void Unlink(TBlockHeader* block);

  std::pmr::monotonic_buffer_resource chunks_;
  std::array<TFreeBlock*, MaxBlockSize / Granule + 1> free_{};
  TBlockHeader* first_ = nullptr;
  TBlockHeader* last_ = nullptr;
};

struct TStorePoint {
  TBlockHeader header;
  TStorePoint* bucketNext;
  std::int32_t hash;
  double x;
  double y;
};

struct TSweepEdge {
  TBlockHeader header;
  TSweepEdge* prev;
  TSweepEdge* next;
  TStorePoint* from;
  TStorePoint* to;
  double xmin, xmax, ymin, ymax;
  // Bookkeeping of the scanline passes: new or changed since the list was
  // last put in order; may still contain a scanline.
  bool changed;
  bool mayContainScanline;
  std::uint64_t order;  // grows along the list while a TEdgeOrder keeps it
};

struct TRingPolygon;

struct TQuad {
  TBlockHeader header;
  TQuad* prev;
  TQuad* next;
  TStorePoint* P0;
  TStorePoint* P1;
  TStorePoint* P2;
  TStorePoint* P3;
  std::int32_t proxy;
  double minx, miny, maxx, maxy;
  TRingPolygon* ring;
};

struct TTriangleNode {
  TBlockHeader header;
  TTriangleNode* prev;
  TTriangleNode* next;
  TStorePoint* P0;
  TStorePoint* P1;
  TStorePoint* P2;
  std::int32_t proxy;
  double minx, miny, maxx, maxy;
};

struct TRingVertex {
  TBlockHeader header;
  double x;
  double y;
  TRingVertex* prev;
  TRingVertex* next;
  TRingVertex* neighbour;
  double alpha;
  std::int32_t entry;
  std::int32_t intersection;
  std::int32_t visited;
};

struct TRingPolygon {
  TBlockHeader header;
  TRingPolygon* prev;
  TRingPolygon* next;
  TRingVertex* first;
  std::int32_t count;
};

struct TRingPolygonList {
  TBlockHeader header;
  TRingPolygon* first;
  TRingPolygon* last;
  std::int32_t count;
};

// Heights ordered numerically; NaN sorts above everything so the order stays
// strict and weak, and equal heights (0 and -0 too) are one scanline.
struct THeightOrder {
  bool operator()(double a, double b) const {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  }
};

// The ordered set of scanline heights. Heights are only added while edges are
// built and split at crossings and only read afterwards, so they are
// collected first and ordered (and made unique) once, on the first read.
class TScanlineSet {
 public:
  void AddScanline(double y) {
    heights_.push_back(y);
    ordered_ = false;
  }
  const std::vector<double>& Heights();
  void FreeScanlines() {
    heights_ = {};
    ordered_ = true;
  }

 private:
  std::vector<double> heights_;
  bool ordered_ = true;
};
using TScanline = std::vector<double>::const_iterator;

// Store points by their exact coordinates. The coordinate hash rounds to
// integers, so sub-unit and huge coordinates share few hash values; buckets
// are chosen by the coordinates' bits instead, and their number doubles as
// points are added, so a lookup stays short however many points a call makes.
class TPointStore {
 public:
  TPointStore();
  TStorePoint* Find(double x, double y, std::int32_t hash) const;
  void Add(TStorePoint* p);
  void Release();

 private:
  std::size_t BucketOf(double x, double y) const;
  void Grow();

  std::vector<TStorePoint*> buckets_;
  std::size_t count_ = 0;
};

enum class TTrapezoidMode : std::int32_t {
  Split = 0,
  MergeThenSplit = 1,
  MergeThenSplitThenFuse = 2,
  RingPolygons = 3,
  RingPolygonsThenFuse = 4,
};

TTrapezoidMode ClampMode(std::int32_t mergeMode);

class TEdgeOrder;

struct TTriangulatorState {
  TTriangulatorState(TKelpTriangulationTriangles& output, TFillRule fillRule, TTrapezoidMode mode);

  TTriangleEmitter Emitter;  // the caller's OutputTriangles and Count
  TFillRule FillRule;
  TTrapezoidMode MergeMode;
  bool MergeTriangles;

  TArena Arena;
  TPointStore Points;
  TSweepEdge* FirstEdge = nullptr;
  TSweepEdge* LastEdge = nullptr;
  TEdgeOrder* EdgeOrder = nullptr;  // while the scanline passes run
  TScanlineSet Scanlines;
  TQuad* FirstQuad = nullptr;
  TQuad* LastQuad = nullptr;
  TTriangleNode* FirstTriangle = nullptr;
  TTriangleNode* LastTriangle = nullptr;
  std::optional<TBoxTree> QuadTree;
  std::optional<TBoxTree> TriangleTree;
};

// Numbers the edge list in list order and keeps the numbers so while edges
// are linked (every link goes through it while it lives), so that the list
// order of a few edges is known without walking the list.
class TEdgeOrder {
 public:
  explicit TEdgeOrder(TTriangulatorState& state);
  ~TEdgeOrder();
  TEdgeOrder(const TEdgeOrder&) = delete;
  TEdgeOrder& operator=(const TEdgeOrder&) = delete;

  // e has just been linked between its neighbours.
  void Linked(TSweepEdge* e);

  static bool Before(const TSweepEdge* a, const TSweepEdge* b) { return a->order < b->order; }

 private:
  TTriangulatorState& state_;
};

// Point store and scanline set.
TStorePoint* GetPoint(TTriangulatorState& state, double x, double y);
std::int32_t PointHash(double x, double y);
void AddScanline(TTriangulatorState& state, double y);

// Edge list.
TSweepEdge* NewEdge(TTriangulatorState& state, TStorePoint* from, TStorePoint* to, bool linked);
void UpdateEdgeBounds(TSweepEdge& e);
// Lower height, then left to right; inline, as the re-sort and the merge sort
// spend most of their time in it.
inline int CompareEdges(const TSweepEdge& a, const TSweepEdge& b) {
  if (!ApproxEqual(a.ymin, b.ymin)) return Sign(a.ymin - b.ymin);
  if (!ApproxEqual(a.xmin, b.xmin)) return Sign(a.xmin - b.xmin);
  if (!ApproxEqual(a.xmax, b.xmax)) return Sign(a.xmax - b.xmax);
  return Sign(a.ymax - b.ymax);
}
void AppendEdge(TTriangulatorState& state, TSweepEdge* e);
void InsertEdgeNear(TTriangulatorState& state, TSweepEdge* p, TSweepEdge* e);
void BuildEdges(TTriangulatorState& state, const TKelpTriangulationPolygons& input);
void SortEdges(TTriangulatorState& state);
void ResortEdges(TTriangulatorState& state);
// How far the pass walks back one edge at a time: plainSteps in all, and
// after that walkSteps per edge, before going on through a position tree.
struct TResortWalk {
  std::size_t plainSteps;
  std::size_t walkSteps;
};
// The same pass, whatever the walk (the result does not depend on it). With
// onlyChanged, neighbours of which neither has changed since the last pass
// are taken as in order without a comparison, as that pass left them.
// Returns the plain steps left.
std::size_t ResortEdges(TTriangulatorState& state, TResortWalk walk, bool onlyChanged = false);
// The pass with onlyChanged, given the changed edges (in any order, repeats
// allowed) and a TEdgeOrder keeping the list numbered.
std::size_t ResortChanged(TTriangulatorState& state, const std::vector<TSweepEdge*>& changed, TResortWalk walk);
void SplitAtIntersections(TTriangulatorState& state);
void SplitAtScanlines(TTriangulatorState& state);

// Trapezoids and triangles.
TQuad* NewQuad(TTriangulatorState& state);
void FreeQuad(TTriangulatorState& state, TQuad* q);
void UpdateQuadBounds(TQuad& q);
TTriangleNode* NewTriangleNode(TTriangulatorState& state);
void FreeTriangleNode(TTriangulatorState& state, TTriangleNode* t);
void UpdateTriangleBounds(TTriangleNode& t);
bool IsFilled(TFillRule fillRule, std::int32_t winding);
void SweepSlabs(TTriangulatorState& state);
void SweepBand(TTriangulatorState& state, TSweepEdge* e, double y0, double y1);
void OrderQuadDiagonal(TQuad& q);
void SplitQuads(TTriangulatorState& state);
void PutTriangle(TTriangulatorState& state, TStorePoint* a, TStorePoint* b, TStorePoint* c);
void PutTriangle(TTriangulatorState& state, double ax, double ay, double bx, double by, double cx, double cy);

// Merging.
bool TryMergeQuads(TQuad& A, const TQuad& B);
bool TryMergeTriangles(TTriangleNode& A, const TTriangleNode& B);
void MergeQuads(TTriangulatorState& state);
void MergeTriangleNodes(TTriangulatorState& state);
// The same walks; after plainQueryLimit refusals of the box query (at once
// for 0) they look among the records sharing two corners (the result does
// not depend on the limit).
void MergeQuads(TTriangulatorState& state, std::size_t plainQueryLimit);
void MergeTriangleNodes(TTriangulatorState& state, std::size_t plainQueryLimit);
void EmitTriangleNodes(TTriangulatorState& state);

// Ring polygons (modes 3 and 4).
TRingPolygon* NewRingPolygon(TTriangulatorState& state);
TRingVertex* NewRingVertex(TTriangulatorState& state, double x, double y);
void AppendVertex(TRingPolygon& polygon, TRingVertex* v);
void RemoveRingVertex(TTriangulatorState& state, TRingPolygon& polygon, TRingVertex* q);
void FreeRingPolygon(TTriangulatorState& state, TRingPolygon* polygon);
TRingPolygonList* NewRingPolygonList(TTriangulatorState& state);
void AppendPolygon(TRingPolygonList& list, TRingPolygon* polygon);
void FreeRingPolygonList(TTriangulatorState& state, TRingPolygonList* list);
bool IsSimpleContour(const TKelpTriangulationPolygon& contour);
void SimplifyRing(TTriangulatorState& state, TRingPolygon& polygon);
void TriangulateRing(TTriangulatorState& state, TRingPolygon& polygon);
void TriangulateRings(TTriangulatorState& state, TRingPolygonList& list);

// Fusing trapezoids into ring polygons (modes 3 and 4).
TRingPolygonList* FuseQuads(TTriangulatorState& state, std::size_t inputPoints);
bool TryFuse(TTriangulatorState& state, TRingPolygon*& current, TRingPolygon& other);
TRingPolygon* CopyRing(TTriangulatorState& state, const TRingPolygon& polygon);
void RemoveDuplicateVertices(TTriangulatorState& state, TRingPolygon& polygon);
double PointSegmentDistance(double px, double py, double ax, double ay, double bx, double by);
bool Touches(const TRingPolygon& A, const TRingPolygon& B);
bool CrossesProperly(const TRingPolygon& A, const TRingPolygon& B);
// Self checks of a fused outline; both prune by x and answer as the plain
// comparison of every pair would.
bool CrossesItself(const TRingPolygon& ring);
bool TouchesItself(const TRingPolygon& ring);
bool PointInRing(double px, double py, const TRingPolygon& ring);
TRingPolygonList* UnionRings(TTriangulatorState& state, TRingPolygon& A, TRingPolygon& B);

// The whole call after the input check; the single-triangle shortcut included.
bool Triangulate(TKelpTriangulationTriangles& output, TFillRule fillRule, std::int32_t mergeMode,
                 const TKelpTriangulationPolygons& input);

}  // namespace kelp::sweep
