// The directed edges of a face's triangles, sorted, so that whether an edge
// has its opposite twin, and so runs on inside the face rather than along
// its boundary, is a binary search: far cheaper to build than a hash set for
// the few lookups per edge the stages make.
#pragma once

#include "mesh/Face.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelp {

class TDirectedEdges {
 public:
  explicit TDirectedEdges(const std::vector<TFaceTriangle>& triangles) {
    keys_.reserve(3 * triangles.size());
    for (const TFaceTriangle& t : triangles)
      for (int k = 0; k < 3; ++k) keys_.push_back(Key(t[k], t[(k + 1) % 3]));
    std::sort(keys_.begin(), keys_.end());
  }

  bool Contains(std::uint32_t from, std::uint32_t to) const {
    return std::binary_search(keys_.begin(), keys_.end(), Key(from, to));
  }

  // Used once, with the face on its left.
  bool OnBoundary(std::uint32_t from, std::uint32_t to) const { return !Contains(to, from); }

 private:
  static std::uint64_t Key(std::uint32_t from, std::uint32_t to) { return (std::uint64_t{from} << 32) | to; }

  std::vector<std::uint64_t> keys_;
};

}  // namespace kelp
