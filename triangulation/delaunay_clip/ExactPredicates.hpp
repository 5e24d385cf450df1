// Exact geometric predicates on double-precision points.
#pragma once

namespace kelp::delaunay_clip {

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 collinear. NaN or
// overflowing input gives 0 or an arbitrary sign, never undefined behaviour.
// Computed by error-free transformations: no rounding can flip or zero the
// sign unless a product overflows.
int ExactOrientationSign(double ax, double ay, double bx, double by, double cx, double cy);

// +1 when d lies strictly inside the circle through a, b, c (in either
// orientation of a, b, c), -1 strictly outside, 0 on it or when a, b, c are
// collinear. Exact for integral coordinates below 2^29 in magnitude; other
// input is evaluated in extended precision.
int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

}  // namespace kelp::delaunay_clip
