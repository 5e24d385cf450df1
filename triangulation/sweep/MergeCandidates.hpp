// The records a trapezoid or triangle can merge with: a merge needs two of
// its corners matched (SamePoint) by corners of the other record. The merge
// walk asks the box tree for every record near the growing one; in inputs
// with many crossings hundreds of slivers fan out of one point and overlap
// every box, so nearly all of them are asked and refused. This index names
// the few records that match two corners; the walk tries them in the order
// the box tree would have met them.
//
// Corners only ever move to corners that other records already had, so the
// points seen at the start are all there is. Distinct points closer than the
// tolerance of ApproxEqual are twins and match each other.
#pragma once

#include "triangulation/sweep/SweepState.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelp::sweep {

// For each point, the other points SamePoint takes for it.
std::vector<std::vector<std::uint32_t>> FindTwins(const std::vector<const TStorePoint*>& points);

template <class TRecord, std::size_t N>
class TMergeCandidates {
 public:
  using TCorners = std::array<const TStorePoint*, N>;
  using TCornersOf = TCorners (*)(const TRecord&);

  // Takes the records of a list; each is a leaf of the box tree (its proxy).
  TMergeCandidates(TRecord* first, TCornersOf cornersOf) : cornersOf_(cornersOf) {
    for (TRecord* r = first; r; r = r->next) {
      const auto leaf = static_cast<std::size_t>(r->proxy);
      if (leaf >= recordAtLeaf_.size()) recordAtLeaf_.resize(2 * leaf + 16);
      recordAtLeaf_[leaf] = static_cast<std::uint32_t>(records_.size());
      records_.push_back(r);
    }
    FileEveryRecord();
  }

  // Null once the record has been absorbed.
  TRecord* Record(std::size_t i) const { return records_[i]; }
  std::size_t IndexOf(const TRecord& r) const { return recordAtLeaf_[static_cast<std::size_t>(r.proxy)]; }
  void Absorbed(std::size_t i) { records_[i] = nullptr; }

  // Files record i under those of its corners that it did not have before
  // (its old filings stay and are weeded out when asked).
  void CornersChanged(std::size_t i, const TCorners& before) {
    for (const TStorePoint* p : cornersOf_(*records_[i]))
      if (std::find(before.begin(), before.end(), p) == before.end()) File(i, p);
  }

  // The live records other than i that match at least two of i's corners,
  // in no particular order.
  const std::vector<std::size_t>& SharingTwoCorners(std::size_t i) {
    found_.clear();
    NextStamp();
    const TCorners a = cornersOf_(*records_[i]);
    std::array<std::uint32_t, N> ids{};
    std::array<std::size_t, N> filings{};
    for (std::size_t k = 0; k < N; ++k) {
      ids[k] = PointId(a[k]);
      filings[k] = Filings(ids[k]);
    }
    // A record matching two corners is filed under at least one of any N-1
    // of them, so the corner with the most filings is left out.
    const std::size_t skipped = std::max_element(filings.begin(), filings.end()) - filings.begin();
    for (std::size_t k = 0; k < N; ++k) {
      if (k == skipped) continue;
      Collect(i, a, ids[k]);
      for (std::uint32_t twin : twins_[ids[k]]) Collect(i, a, twin);
    }
    return found_;
  }

 private:
  // Points are told apart by their numbers (TStorePoint::id).
  void FileEveryRecord() {
    std::uint32_t largest = 0;
    for (const TRecord* r : records_)
      for (const TStorePoint* p : cornersOf_(*r)) largest = std::max(largest, p->id);
    positionOfId_.assign(records_.empty() ? 0 : std::size_t{largest} + 1, NoFiling);
    for (const TRecord* r : records_)
      for (const TStorePoint* p : cornersOf_(*r))
        if (positionOfId_[p->id] == NoFiling) {
          positionOfId_[p->id] = static_cast<std::uint32_t>(points_.size());
          points_.push_back(p);
        }
    firstFiling_.assign(points_.size(), NoFiling);
    filingCount_.assign(points_.size(), 0);
    for (std::size_t i = 0; i < records_.size(); ++i)
      for (const TStorePoint* p : cornersOf_(*records_[i])) File(i, p);
    twins_ = FindTwins(points_);
    seen_.assign(records_.size(), 0);
  }

  void File(std::size_t i, const TStorePoint* p) {
    const std::uint32_t id = PointId(p);
    filings_.push_back({static_cast<std::uint32_t>(i), firstFiling_[id]});
    firstFiling_[id] = static_cast<std::uint32_t>(filings_.size() - 1);
    ++filingCount_[id];
  }

  std::uint32_t PointId(const TStorePoint* p) const { return positionOfId_[p->id]; }

  std::size_t Filings(std::uint32_t id) const {
    std::size_t n = filingCount_[id];
    for (std::uint32_t twin : twins_[id]) n += filingCount_[twin];
    return n;
  }

  void NextStamp() {
    if (++stamp_ != 0) return;
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }

  void Collect(std::size_t i, const TCorners& a, std::uint32_t point) {
    for (std::uint32_t f = firstFiling_[point]; f != NoFiling; f = filings_[f].next) {
      const std::uint32_t j = filings_[f].record;
      if (j == i || !records_[j] || seen_[j] == stamp_) continue;
      seen_[j] = stamp_;
      if (MatchedCorners(a, cornersOf_(*records_[j])) >= 2) found_.push_back(j);
    }
  }

  static std::size_t MatchedCorners(const TCorners& a, const TCorners& b) {
    std::size_t matched = 0;
    for (const TStorePoint* p : a)
      matched += std::any_of(b.begin(), b.end(), [p](const TStorePoint* q) { return SamePoint(*p, *q); });
    return matched;
  }

  // Filings of one point are chained from the newest.
  struct TFiling {
    std::uint32_t record;
    std::uint32_t next;
  };
  static constexpr std::uint32_t NoFiling = 0xffffffffu;

  TCornersOf cornersOf_;
  std::vector<TRecord*> records_;
  std::vector<std::uint32_t> recordAtLeaf_;
  std::vector<const TStorePoint*> points_;   // the corners, each once
  std::vector<std::uint32_t> positionOfId_;  // in points_, by TStorePoint::id
  std::vector<TFiling> filings_;
  std::vector<std::uint32_t> firstFiling_;  // per point
  std::vector<std::uint32_t> filingCount_;  // per point
  std::vector<std::vector<std::uint32_t>> twins_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
  std::vector<std::size_t> found_;
};

}  // namespace kelp::sweep
