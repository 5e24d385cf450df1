// Exact sign of the orientation of three double-precision points, by
// error-free transformations (no rounding can flip or zero the sign unless a
// product overflows).
#pragma once

namespace kelp::delaunay_clip {

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 collinear. NaN or
// overflowing input gives 0 or an arbitrary sign, never undefined behaviour.
int ExactOrientationSign(double ax, double ay, double bx, double by, double cx, double cy);

}  // namespace kelp::delaunay_clip
