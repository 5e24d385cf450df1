// A shared library of the consumer, built on the static triangulation
// library: it links only when that library is position-independent.
#pragma once

// The area the triangulator covers of a 10 x 10 square with a 2 x 2 hole
// (96), or -1 when it refuses the contours. Triangulator: 'A' sweep,
// 'B' Delaunay-clip, 'C' trapezoidal.
double SquareWithHoleArea(char triangulator);
