// Joins trapezoids that continue each other straight across a whole side,
// and triangle pairs whose union is a triangle.
#include "triangulation/sweep/Merging.hpp"

#include "triangulation/sweep/MergeCandidates.hpp"
#include "triangulation/sweep/SlabSweep.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kelp::sweep {
namespace {

constexpr std::int32_t NextCorner[3] = {1, 2, 0};
constexpr std::int32_t ThirdCorner[3][3] = {{-1, 2, 1}, {2, -1, 0}, {1, 0, -1}};

bool Straight(const TStorePoint* p, const TStorePoint* q, const TStorePoint* r, const TStorePoint* s) {
  return SameDirection(*p, *q, *r, *s);
}

// Everything the two merge walks differ in.
struct TTrapezoidRecords {
  using TRecord = TQuad;
  static constexpr std::size_t Corners = 4;
  static TRecord* First(TTriangulatorState& s) { return s.FirstTrapezoid; }
  static TBoxTree& Tree(TTriangulatorState& s) { return *s.TrapezoidTree; }
  static std::array<const TStorePoint*, 4> CornersOf(const TRecord& r) { return {r.P0, r.P1, r.P2, r.P3}; }
  static bool TryMerge(TRecord& a, const TRecord& b) { return TryMergeQuads(a, b); }
  static void Free(TTriangulatorState& s, TRecord* r) { FreeQuad(s, r); }
  static void UpdateBounds(TRecord& r) { UpdateQuadBounds(r); }
};

struct TTriangleRecords {
  using TRecord = TTriangleNode;
  static constexpr std::size_t Corners = 3;
  static TRecord* First(TTriangulatorState& s) { return s.FirstTriangle; }
  static TBoxTree& Tree(TTriangulatorState& s) { return *s.TriangleTree; }
  static std::array<const TStorePoint*, 3> CornersOf(const TRecord& r) { return {r.P0, r.P1, r.P2}; }
  static bool TryMerge(TRecord& a, const TRecord& b) { return TryMergeTriangles(a, b); }
  static void Free(TTriangulatorState& s, TRecord* r) { FreeTriangleNode(s, r); }
  static void UpdateBounds(TRecord& r) { UpdateTriangleBounds(r); }
};

template <class TRecords>
using TCandidatesFor = TMergeCandidates<typename TRecords::TRecord, TRecords::Corners>;

struct TCandidate {
  std::string route;
  std::size_t index;
};

// The first record the box query with A's box offers that A can take; gives
// up without an answer after `limit` refusals.
template <class TRecords>
typename TRecords::TRecord* FirstTakenByPlainQuery(TTriangulatorState& state, typename TRecords::TRecord& A,
                                                   std::size_t limit, bool& gaveUp) {
  using TRecord = typename TRecords::TRecord;
  TBoxTree& tree = TRecords::Tree(state);
  TRecord* taken = nullptr;
  std::size_t refused = 0;
  gaveUp = limit == 0;
  if (gaveUp) return nullptr;
  TreeQuery(tree, TBox{A.minx, A.miny, A.maxx, A.maxy}, [&](std::int32_t leaf) {
    auto* B = static_cast<TRecord*>(tree.nodes[leaf].payload);
    if (B == &A || !TRecords::TryMerge(A, *B)) {
      gaveUp = ++refused == limit;
      return gaveUp;
    }
    taken = B;
    return true;
  });
  return taken;
}

// The same answer from the records sharing two of A's corners, as the box
// query would meet them; the others it would meet could not merge with A
// anyway. Only when A could take more than one does their order in the
// query matter. With finite corners every box of the tree holds the boxes of
// its leaves, so the query reaches exactly the leaves whose boxes overlap
// A's bounds.
template <class TRecords>
typename TRecords::TRecord* FirstTakenAmongCandidates(TTriangulatorState& state, TCandidatesFor<TRecords>& candidates,
                                                      std::size_t a, bool cornersFinite, std::vector<TCandidate>& met) {
  using TRecord = typename TRecords::TRecord;
  TRecord& A = *candidates.Record(a);
  const TBoxTree& tree = TRecords::Tree(state);
  const TBox query{A.minx, A.miny, A.maxx, A.maxy};
  std::size_t count = 0;
  for (std::size_t b : candidates.SharingTwoCorners(a)) {
    const TRecord& B = *candidates.Record(b);
    if (cornersFinite && !Overlaps(tree.nodes[B.proxy].box, query)) continue;
    TRecord trial = A;
    if (!TRecords::TryMerge(trial, B)) continue;
    if (count == met.size()) met.emplace_back();
    met[count++].index = b;
  }
  if (count > 1 || !cornersFinite) {
    std::size_t reached = 0;
    for (std::size_t k = 0; k < count; ++k)
      if (TreeRoute(tree, candidates.Record(met[k].index)->proxy, query, met[k].route)) std::swap(met[reached++], met[k]);
    count = reached;
    std::sort(met.begin(), met.begin() + static_cast<std::ptrdiff_t>(count),
              [](const TCandidate& x, const TCandidate& y) { return x.route < y.route; });
  }
  if (count == 0) return nullptr;
  TRecord* B = candidates.Record(met[0].index);
  TRecords::TryMerge(A, *B);
  return B;
}

// Absorbs into A every record it can take, the one the box tree offers first
// each time, asking afresh after each merge since A's box has grown. The
// candidate index is made when a neighbourhood first turns out crowded.
template <class TRecords>
void AbsorbNeighbours(TTriangulatorState& state, typename TRecords::TRecord& A, std::size_t plainQueryLimit,
                      bool cornersFinite, std::optional<TCandidatesFor<TRecords>>& candidates,
                      std::vector<TCandidate>& met) {
  using TRecord = typename TRecords::TRecord;
  TBoxTree& tree = TRecords::Tree(state);
  for (;;) {
    const auto before = TRecords::CornersOf(A);
    bool crowded = false;
    TRecord* absorbed = FirstTakenByPlainQuery<TRecords>(state, A, candidates ? 0 : plainQueryLimit, crowded);
    if (crowded) {
      if (!candidates) candidates.emplace(TRecords::First(state), &TRecords::CornersOf);
      absorbed = FirstTakenAmongCandidates<TRecords>(state, *candidates, candidates->IndexOf(A), cornersFinite, met);
    }
    if (!absorbed) return;
    if (candidates) {
      candidates->Absorbed(candidates->IndexOf(*absorbed));
      candidates->CornersChanged(candidates->IndexOf(A), before);
    }
    TreeRemove(tree, absorbed->proxy);
    TRecords::Free(state, absorbed);
    TRecords::UpdateBounds(A);
    TreeDetach(tree, A.proxy);
    tree.nodes[A.proxy].box = GrownBounds(A);
    TreeAttach(tree, A.proxy);
  }
}

// Corners only ever move to corners of other records, so whether all are
// finite is settled at the start.
template <class TRecords>
bool AllCornersFinite(TTriangulatorState& state, std::size_t& count) {
  bool finite = true;
  count = 0;
  for (const auto* r = TRecords::First(state); r; r = r->next, ++count)
    for (const TStorePoint* p : TRecords::CornersOf(*r)) finite = finite && std::isfinite(p->x) && std::isfinite(p->y);
  return finite;
}

// Long lists get the corner index at once: past some thousand records the
// box query meets dozens of leaves for each answer, the index a few.
template <class TRecords>
void MergeRecords(TTriangulatorState& state, std::size_t plainQueryLimit) {
  std::size_t count = 0;
  const bool cornersFinite = AllCornersFinite<TRecords>(state, count);
  std::optional<TCandidatesFor<TRecords>> candidates;
  if (count >= CandidateIndexFrom) candidates.emplace(TRecords::First(state), &TRecords::CornersOf);
  std::vector<TCandidate> met;
  for (auto* A = TRecords::First(state); A; A = A->next)
    AbsorbNeighbours<TRecords>(state, *A, plainQueryLimit, cornersFinite, candidates, met);
}

struct TTriangleContact {
  std::int32_t sharedCorners = 0;
  std::int32_t e1 = -1, e2 = -1;  // B's shared edge
  std::int32_t c1 = -1, c2 = -1;  // the straight vertex in A and in B
};

// Which corners of A and B coincide, worked out once per pair.
using TCornerMatch = std::array<std::array<bool, 3>, 3>;

// Records for edge i of A against edge j of B what they have in common;
// false when the triangles share all three corners.
bool NoteContact(const TStorePoint* const a[3], const TStorePoint* const b[3], const TCornerMatch& same,
                 std::int32_t i, std::int32_t j, TTriangleContact& contact) {
  const std::int32_t ni = NextCorner[i], nj = NextCorner[j];
  if (same[i][j] && ++contact.sharedCorners == 3) return false;
  if ((same[i][j] && same[ni][nj]) || (same[i][nj] && same[ni][j])) {
    contact.e1 = j;
    contact.e2 = nj;
  } else if (same[ni][j] && Straight(a[i], a[ni], b[j], b[nj])) {
    contact.c1 = ni, contact.c2 = j;
  } else if (same[ni][nj] && Straight(a[i], a[ni], b[nj], b[j])) {
    contact.c1 = ni, contact.c2 = nj;
  } else if (same[i][j] && Straight(a[ni], a[i], b[j], b[nj])) {
    contact.c1 = i, contact.c2 = j;
  } else if (same[i][nj] && Straight(a[ni], a[i], b[nj], b[j])) {
    contact.c1 = i, contact.c2 = nj;
  }
  return true;
}

// Twice the area of a triangle, and the size below which that area is
// rounding noise of its corners.
struct TTriangleSize {
  double twiceArea;
  double noise;
};

TTriangleSize SizeOf(const TStorePoint* const c[3]) {
  const double w = Max(Max(c[0]->x, c[1]->x), c[2]->x) - Min(Min(c[0]->x, c[1]->x), c[2]->x);
  const double h = Max(Max(c[0]->y, c[1]->y), c[2]->y) - Min(Min(c[0]->y, c[1]->y), c[2]->y);
  return {std::fabs(TwiceArea(*c[0], *c[1], *c[2])), Tolerance * (w * w + h * h)};
}

// Corners are matched approximately, so a sliver between two store points a
// unit in the last place apart can pass the corner tests with a triangle it
// does not continue. A merge must leave the two areas together, and
// triangles without area (slivers, repeated corners) never take part.
bool MergeKeepsArea(const TStorePoint* const a[3], const TStorePoint* const b[3], const TStorePoint* const merged[3]) {
  const TTriangleSize sa = SizeOf(a), sb = SizeOf(b), sf = SizeOf(merged);
  if (!(sa.twiceArea > sa.noise) || !(sb.twiceArea > sb.noise)) return false;
  const double parts = sa.twiceArea + sb.twiceArea;
  return std::fabs(sf.twiceArea - parts) <= KeptAreaTolerance * parts;
}

}  // namespace

bool TryMergeQuads(TQuad& A, const TQuad& B) {
  if (SamePoint(*A.P3, *B.P0) && SamePoint(*A.P2, *B.P1) && Straight(A.P0, A.P3, B.P0, B.P3) &&
      Straight(A.P1, A.P2, B.P1, B.P2)) {
    A.P3 = B.P3, A.P2 = B.P2;
    return true;
  }
  if (SamePoint(*A.P0, *B.P3) && SamePoint(*A.P1, *B.P2) && Straight(A.P3, A.P0, B.P3, B.P0) &&
      Straight(A.P2, A.P1, B.P2, B.P1)) {
    A.P0 = B.P0, A.P1 = B.P1;
    return true;
  }
  if (SamePoint(*A.P1, *B.P0) && SamePoint(*A.P2, *B.P3) && Straight(A.P0, A.P1, B.P0, B.P1) &&
      Straight(A.P3, A.P2, B.P3, B.P2)) {
    A.P1 = B.P1, A.P2 = B.P2;
    return true;
  }
  if (SamePoint(*A.P0, *B.P1) && SamePoint(*A.P3, *B.P2) && Straight(A.P1, A.P0, B.P1, B.P0) &&
      Straight(A.P2, A.P3, B.P2, B.P3)) {
    A.P0 = B.P0, A.P3 = B.P3;
    return true;
  }
  return false;
}

bool TryMergeTriangles(TTriangleNode& A, const TTriangleNode& B) {
  if (&A == &B) return false;
  const TStorePoint* const a[3] = {A.P0, A.P1, A.P2};
  const TStorePoint* const b[3] = {B.P0, B.P1, B.P2};
  TCornerMatch same{};
  bool anyShared = false;
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j) anyShared |= same[i][j] = SamePoint(*a[i], *b[j]);
  if (!anyShared) return false;  // no shared edge possible
  TTriangleContact contact;
  for (std::int32_t i = 0; i < 3; ++i)
    for (std::int32_t j = 0; j < 3; ++j)
      if (!NoteContact(a, b, same, i, j, contact)) return false;
  if (contact.sharedCorners != 2 || contact.e1 < 0 || contact.c1 < 0) return false;
  // The straight vertex must be an end of the shared edge; B's far corner
  // then replaces it in A.
  std::int32_t k;
  if (contact.c2 == contact.e1)
    k = ThirdCorner[contact.c2][contact.e2];
  else if (contact.c2 == contact.e2)
    k = ThirdCorner[contact.c2][contact.e1];
  else
    return false;
  if (k < 0) return false;
  TStorePoint* corners[3] = {B.P0, B.P1, B.P2};
  const TStorePoint* merged[3] = {A.P0, A.P1, A.P2};
  merged[contact.c1] = corners[k];
  if (!MergeKeepsArea(a, b, merged)) return false;
  TStorePoint** target = contact.c1 == 0 ? &A.P0 : (contact.c1 == 1 ? &A.P1 : &A.P2);
  *target = corners[k];
  return true;
}

// Past PlainQueryLimit refusals by the plain box query a neighbourhood is
// crowded with slivers.
void MergeQuads(TTriangulatorState& state) { MergeQuads(state, PlainQueryLimit); }

void MergeQuads(TTriangulatorState& state, std::size_t plainQueryLimit) {
  MergeRecords<TTrapezoidRecords>(state, plainQueryLimit);
}

void MergeTriangleNodes(TTriangulatorState& state) { MergeTriangleNodes(state, PlainQueryLimit); }

void MergeTriangleNodes(TTriangulatorState& state, std::size_t plainQueryLimit) {
  MergeRecords<TTriangleRecords>(state, plainQueryLimit);
}

void EmitTriangleNodes(TTriangulatorState& state) {
  for (const TTriangleNode* t = state.FirstTriangle; t; t = t->next)
    state.Emitter.AddTriangle({t->P0->x, t->P0->y}, {t->P1->x, t->P1->y}, {t->P2->x, t->P2->y});
}

}  // namespace kelp::sweep
