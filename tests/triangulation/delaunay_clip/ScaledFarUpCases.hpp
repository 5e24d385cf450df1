// Near-degenerate shapes scaled far up, found by the differential test:
// three points a few grid units apart at 1e5 to 1e8 units beside points
// far away. The exact Delaunay triangulation's circle test, evaluated in
// long double past 2^29 grid units, dropped a hull point from a mesh that
// still looked whole, and the contours through it went unclipped; in the
// last, the jittered triangulation put a point beyond the hull's edge once
// put back, held only by triangles of no area beside its repeats. Both the
// delaunay-clip triangulator and its Delaunay step are tested on them.
#pragma once

#include <vector>

#include "triangulation/KelpTriangulation.hpp"

namespace kelp::delaunay_clip::testing {

using Polygons = TKelpTriangulationPolygons;

inline const Polygons NearCoincidentScaledUpA{{{5e+06, 2e+06}, {1e+06, 5e+06}, {1073691.5474, 2320007.9688},
                                               {1073691.5482, 2320007.9697}, {1073691.5463, 2320007.9676}},
                                              {{4300000, 1e+07}, {4e+06, 0}, {0, 3e+06}}};
inline const Polygons NearCoincidentScaledUpB{{{1e+07, 8e+06}, {7e+06, 8e+06}, {7643173.606, 363790.86703},
                                               {7643173.6062, 363790.86712}, {7643173.6044, 363790.86662}, {5e+06, 0}},
                                              {{0, 8e+06}, {1e+07, 1e+07}, {7e+06, 2e+06}}};
inline const Polygons NearCoincidentScaledUpC{{{0, 0}, {32403942.935, 2720454.4847}, {32403942.95, 2720454.4935},
                                               {32403942.916, 2720454.4808}, {0, 1.2e+08}},
                                              {{0, 1e+08}, {5e+07, 2e+07}, {1e+08, 0}}};
inline const Polygons NearCoincidentScaledUpD{{{5e+05, 1e+06}, {666510.82815, -0.0130005}, {666510.8281, -0.0130005},
                                               {666510.85, -0.01305000000001}, {0.001, 7e+05}},
                                              {{5e+05, 4e+05}, {1e+05, 4e+05}, {5e+05, 3e+05}}};
inline const Polygons NearCoincidentScaledUpGlyph{{{22241986.312, 9280862.1235}, {22241986.3115, 9280862.1235},
                                                   {22241986.3, 9280862.094}, {1.5e+07, 0}, {2710000, 44200000},
                                                   {19500000, 33500000}},
                                                  {{0, 3e+07}, {5e+05, 2e+07}, {3e+06, 2e+07}}};
// Near 1.5e9: the jittered triangulation put a point beyond the hull's edge
// once put back, held only by triangles of no area beside its repeats, and
// the sliver between it and the edge was lost (7.6e-9 of the region, three
// times the tolerance the differential test allows).
inline const Polygons NearCoincidentScaledUpBeyondTheHull{
    {{-1054257352.6894044, -781745785.9279294}, {946881207.1987228, -756527786.5492247},
     {-1250314524.4617302, -1191482343.1343641}, {175226530.09767056, -80371760.81530762},
     {-1452260263.5923545, 40660720.388035774}, {1505264423.6901326, 768796471.0992479},
     {-1268938432.0789292, -989743232.3103745}, {670477346.7478993, -844648612.795846},
     {-1426390752.432225, -423876931.5792012}, {373992020.35713017, 1068076107.1601336},
     {-664241456.127979, 1365391734.2574234}, {-1472357965.4087467, -205055421.50203535},
     {1434329207.690601, 225680127.04026294}, {-1382970221.6395025, 1522802337.825518}},
    {{-1426390785.0254934, -423876904.1802198}, {-1250314568.120122, -1191482306.4336736},
     {-1250314524.4617302, -1191482343.1343641}, {-1426390752.432225, -423876931.5792012}},
    {{1434329207.690601, 225680127.04026294}, {-1250314524.4617302, -1191482343.1343641},
     {92007341.6104016, -482901108.0526849}}};

inline const std::vector<Polygons> NearCoincidentScaledUp{
    NearCoincidentScaledUpA, NearCoincidentScaledUpB,     NearCoincidentScaledUpC,
    NearCoincidentScaledUpD, NearCoincidentScaledUpGlyph, NearCoincidentScaledUpBeyondTheHull};

}  // namespace kelp::delaunay_clip::testing
