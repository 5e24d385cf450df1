// Hand-built FreeType outlines: points with their flag bytes and the
// contour end indices, owned by the fixture so the FT_Outline stays valid.
#pragma once

#include "glyph/zv_3d_Font.hpp"

#include <initializer_list>
#include <type_traits>
#include <vector>

namespace kelp::testing {

inline constexpr unsigned char On = 0x01;
inline constexpr unsigned char Off = 0x00;

struct TOutlinePoint {
  FT_Pos x;
  FT_Pos y;
  // Leaving the flag out, as in {10, 0}, makes an on-curve point.
  unsigned char flag = On;
};

class TOutlineFixture {
 public:
  using TEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;

  // End indices are narrowed by a cast without a range check, so tests can pass ends that no sound
  // outline has, such as -1.
  TOutlineFixture(std::initializer_list<TOutlinePoint> points, std::initializer_list<int> ends) {
    for (const TOutlinePoint& p : points) {
      points_.push_back({p.x, p.y});
      tags_.push_back(static_cast<char>(p.flag));
    }
    for (int end : ends) ends_.push_back(static_cast<TEnd>(end));
  }

  FT_Outline Outline() {
    FT_Outline outline{};
    outline.n_points = static_cast<decltype(outline.n_points)>(points_.size());
    outline.n_contours = static_cast<decltype(outline.n_contours)>(ends_.size());
    // The pointers lead into this fixture's vectors, so the outline must not outlive it. An empty
    // vector's data() need not be null, so null is set explicitly.
    outline.points = points_.empty() ? nullptr : points_.data();
    outline.tags = tags_.empty() ? nullptr : tags_.data();
    outline.contours = ends_.empty() ? nullptr : ends_.data();
    return outline;
  }

  // Builds a new outline on each call, so changes made to an earlier one have no effect here.
  T3D_Glyph Solid(std::uint8_t mode, std::int32_t steps = 5) {
    const FT_Outline outline = Outline();
    return T3D_Glyph(outline, steps, mode);
  }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<TEnd> ends_;
};

}  // namespace kelp::testing
