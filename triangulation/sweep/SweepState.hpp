// The per-call state of the slab-sweep triangulator (TriangulateSweep) and
// its records.
//
// One TTriangulatorState lives for one call and owns everything: the arena
// every record comes from (store points, edges, trapezoids, triangle nodes,
// ring polygons), the point store, the ordered set of scanline heights and
// the two box trees. All of it is released when the state dies, also when an
// exception passes through.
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
//                           P3 upper left), each a leaf of the trapezoid tree.
// Winding: crossing an edge that runs towards increasing y adds +1, so a
// clockwise contour (y up) has winding +1 inside.
//
// Merging joins two records of one kind into one record of that kind (two
// trapezoids into a trapezoid, two triangles into a triangle); fusing unites
// trapezoids into ring polygons (modes 3 and 4).
#pragma once

#include "triangulation/KelpTriangulation.hpp"
#include "triangulation/KelpTriangulationShared.hpp"
#include "triangulation/kernel/Arena.hpp"
#include "triangulation/kernel/IntrusiveList.hpp"
#include "triangulation/sweep/BoxTree.hpp"
#include "triangulation/sweep/SweepNumeric.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kelp::sweep {

struct TStorePoint {
  TStorePoint* bucketNext;
  double x;
  double y;
  std::uint64_t hash;  // of x and y, kept for the point store's growth
  std::uint32_t id;    // points of a call are numbered from 0 as they are made
};

struct TSweepEdge {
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
  TTriangleNode* prev;
  TTriangleNode* next;
  TStorePoint* P0;
  TStorePoint* P1;
  TStorePoint* P2;
  std::int32_t proxy;
  double minx, miny, maxx, maxy;
};

struct TRingVertex {
  double x;
  double y;
  TRingVertex* prev;
  TRingVertex* next;
  TRingVertex* neighbour;
  double alpha;
  std::int32_t entry;
  std::int32_t intersection;
  std::int32_t visited;
  // Fusing: where the edge to the next vertex comes from (TEdgeLineage).
  std::int32_t lineage;
  // Fusing in place: the leaf of the edge to edgeTo in the edge index of the
  // growing polygon (edgeTo null when the vertex has none).
  std::int32_t edgeLeaf;
  TRingVertex* edgeTo;
};

struct TRingPolygon {
  TRingPolygon* prev;
  TRingPolygon* next;
  TRingVertex* first;
  std::int32_t count;
};

struct TRingPolygonList {
  TRingPolygon* first;
  TRingPolygon* last;
  std::int32_t count;
};

using TEdgeList = TIntrusiveList<TSweepEdge>;
using TTrapezoidList = TIntrusiveList<TQuad>;
using TTriangleList = TIntrusiveList<TTriangleNode>;
using TPolygonList = TIntrusiveList<TRingPolygon>;
using TRing = TIntrusiveRing<TRingVertex>;

// The vertices of a ring polygon, first to last.
inline TRing::TWalk VerticesOf(const TRingPolygon& polygon) { return {polygon.first, polygon.count}; }

// The ordered set of scanline heights. Heights are only added while edges are
// built and split at crossings and only read afterwards, so they are
// collected first and ordered (and made unique) once, on the first read.
// ApproxEqual is an equivalence on the input's heights (PointSnapping.hpp);
// a crossing's height that would chain two of its classes takes the nearest
// known height, so that it stays one.
class TScanlineSet {
 public:
  void AddScanline(double y) {
    heights_.push_back(y);
    ordered_ = false;
    if (knownBuilt_) known_.insert(y);
  }
  // The height a crossing at y gets, added: y, unless the heights
  // ApproxEqual in a chain with it would hold two that are not ApproxEqual;
  // then the nearest known height ApproxEqual to y.
  double AddCrossingHeight(double y);
  const std::vector<double>& Heights();
  // Heights known to be those added so far, ordered and unique.
  void UseOrderedHeights(std::vector<double> heights) {
    heights_ = std::move(heights);
    ordered_ = true;
  }
  void FreeScanlines() {
    heights_ = {};
    known_ = {};
    knownBuilt_ = false;
    ordered_ = true;
  }

 private:
  std::vector<double> heights_;
  bool ordered_ = true;
  // Every finite height, ordered, from the first crossing on.
  std::set<double> known_;
  bool knownBuilt_ = false;
};
using TScanline = std::vector<double>::const_iterator;

// Store points by their exact coordinates (ExactEqual). Buckets are chosen by
// the coordinates' bits, and their number doubles as points are added, so a
// lookup stays short however many points a call makes, sub-unit and huge
// coordinates alike.
class TPointStore {
 public:
  TPointStore();
  static std::uint64_t HashOf(double x, double y);
  TStorePoint* Find(double x, double y, std::uint64_t hash) const;
  // A point whose hash is set.
  void Add(TStorePoint* p);
  std::size_t Count() const { return count_; }
  void Release();

 private:
  std::size_t BucketOf(std::uint64_t hash) const { return hash & (buckets_.size() - 1); }
  void Grow();

  std::vector<TStorePoint*> buckets_;
  std::size_t count_ = 0;
};

enum class TTrapezoidMode : std::int32_t {
  Split = 0,
  MergeThenSplit = 1,
  MergeThenSplitThenMergeTriangles = 2,
  RingPolygons = 3,
  RingPolygonsThenMergeTriangles = 4,
};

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
  TQuad* FirstTrapezoid = nullptr;
  TQuad* LastTrapezoid = nullptr;
  TTriangleNode* FirstTriangle = nullptr;
  TTriangleNode* LastTriangle = nullptr;
  std::optional<TBoxTree> TrapezoidTree;
  std::optional<TBoxTree> TriangleTree;
  // The triangles of one ring's ear clipping, checked before they go out.
  TKelpTriangulationTriangles RingTriangles;
};

// The store point at exactly (x, y), made on first use.
TStorePoint* GetPoint(TTriangulatorState& state, double x, double y);

}  // namespace kelp::sweep
