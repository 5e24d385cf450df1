// The contours as one box sees them, for clipping a triangle that lies in
// the box against far fewer edges than the whole contour set.
//
// Every contour edge whose bounding box meets the box is kept exactly. Each
// run of edges clear of the box becomes a detour to a frame around all the
// contours, along the frame, and back, winding around the box exactly as
// often as the run did; a contour clear of the box becomes copies of the
// frame carrying its winding number. Inside the box the edges and winding
// numbers are those of the contours, so Clipper cuts the triangle the same.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace kelp::delaunay_clip {

struct TGridBox {
  ClipperLib::cInt minX, minY, maxX, maxY;
};

class TLocalClipSet {
 public:
  // The contours must stay within the winding classifier's exact range.
  explicit TLocalClipSet(const ClipperLib::Paths& contours);

  // The stand-in for the contours around `box`, which must lie within
  // their bounding box. Valid until the next call.
  std::span<const ClipperLib::Path> Around(const TGridBox& box);

 private:
  struct TCentre {
    ClipperLib::cInt x, y;  // doubled
  };

  static TCentre CentreOf(const TGridBox& box);
  static bool PassesOver(const TGridBox& bounds, const TGridBox& box, const TCentre& centre);
  static int RayCrossings(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const TCentre& centre);
  void AddContour(const ClipperLib::Path& contour, const TGridBox& box, const TCentre& centre, int& clearWinding);
  void AddDetour(const ClipperLib::IntPoint& from, const ClipperLib::IntPoint& to, int runCrossings,
                 const TGridBox& box, const TCentre& centre, ClipperLib::Path& out);
  ClipperLib::IntPoint ExitToFrame(const ClipperLib::IntPoint& p, const TGridBox& box) const;
  long double PerimeterPosition(const ClipperLib::IntPoint& p) const;
  ClipperLib::IntPoint FrameCorner(std::int64_t position) const;
  void AddFrames(int winding);
  // A cleared path from the pool, so that paths keep their storage from
  // one triangle to the next.
  ClipperLib::Path& NextPath();

  const ClipperLib::Paths& contours_;
  std::vector<TGridBox> contourBounds_;  // per contour; minX > maxX when empty
  TGridBox frame_;       // around every contour point, one unit clear
  TGridBox outerFrame_;  // around the frame, for the clear contours' winding
  ClipperLib::Paths pool_;  // the first used_ paths are the stand-in
  std::size_t used_ = 0;
  ClipperLib::Path detour_;
};

}  // namespace kelp::delaunay_clip
