// A triangle joined to a strip 1e-8 high through a neck 1e-8 wide, with a
// needle 1e-10 wide at one corner (a fused outline of the sweep, found by
// the differential test): no ear passes the ear clipper's tolerances, its
// fallback cuts across the empty side of the triangle, and what is left
// turns back. The ear clipper must say so, and the sweep's rings must then
// be cut another way.
#pragma once

#include "triangulation/KelpTriangulation.hpp"

namespace kelp::testing {

inline const TKelpTriangulationPolygon NeckedTriangleAndStrip{
    {1.000000082740371e-08, 32.000000000202},
    {31.999999999799993, 1.0402003569251125e-08},
    {31.999999999899998, 1.0302000008274036e-08},
    {31.999999999949999, 1.0302000008274036e-08},
    {32, 1.0202000000000003e-08},
    {31.999999999900002, 2.0985590000000001e-13},
    {31.999999999900002, 1.0201999999999999e-08},
    {0, 1.0202000000000003e-08},
    {0, 1.0302000008274036e-08},
    {1.000000082740371e-10, 1.0302000008274036e-08},
    {2.0000356925112538e-10, 1.0402003569251125e-08},
    {0, 1.0402003569251125e-08},
    {0, 32.000000000202},
    {0, 32.000000010202001},
    {32, 32.000000010202001},
    {31.999999989999999, 32.000000000202}};

}  // namespace kelp::testing
