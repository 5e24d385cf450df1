// The directed edges of a face's triangles, listed by the point they leave,
// so that whether an edge has its opposite twin, and so runs on inside the
// face rather than along its boundary, is a look along the few edges that
// leave one point: built in two linear passes, without hashing or sorting.
#pragma once

#include "mesh/Face.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace kelp {

class TDirectedEdges {
 public:
  explicit TDirectedEdges(const std::vector<TFaceTriangle>& triangles) {
    std::uint32_t points = 0;
    for (const TFaceTriangle& t : triangles) points = std::max({points, t[0] + 1, t[1] + 1, t[2] + 1});
    first_.assign(std::size_t{points} + 1, 0);
    for (const TFaceTriangle& t : triangles)
      for (const std::uint32_t from : t) ++first_[from + 1];
    std::partial_sum(first_.begin(), first_.end(), first_.begin());
    ends_.resize(3 * triangles.size());
    std::vector<std::uint32_t> filled(first_.begin(), first_.end() - 1);
    for (const TFaceTriangle& t : triangles)
      for (int k = 0; k < 3; ++k) ends_[filled[t[k]]++] = t[(k + 1) % 3];
  }

  bool Contains(std::uint32_t from, std::uint32_t to) const {
    if (std::size_t{from} + 1 >= first_.size()) return false;
    const auto begin = ends_.begin() + first_[from], end = ends_.begin() + first_[from + 1];
    return std::find(begin, end, to) != end;
  }

  // Used once, with the face on its left.
  bool OnBoundary(std::uint32_t from, std::uint32_t to) const { return !Contains(to, from); }

 private:
  std::vector<std::uint32_t> first_;  // the edges leaving point i are ends_[first_[i] .. first_[i + 1])
  std::vector<std::uint32_t> ends_;
};

}  // namespace kelp
