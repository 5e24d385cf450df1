// The trapezoidal triangulator, between the edges and the map: real glyphs have crossing
// and overlapping contours (a contour that runs out and back over another,
// a loop that crosses itself), and the map needs edges that meet only at
// shared endpoints. So the edges are cut at every crossing and at every
// point that lies on another edge, and equal edges cancel in pairs, which
// keeps the even-odd region as it was.
//
// The cutting runs twice: on the input coordinates, where the contacts of
// real glyphs are exact (a stem along x = 0 touching another), and again
// after the shear, with the map's own Orientation, to catch what the
// shear's rounding has moved. The second is left out where the first has
// shown, for every pair it could test, answers the shear's rounding cannot
// change (nearly every glyph). Crossing points are rounded to double, which
// can make new contacts; the cutting repeats until none is left or a pass
// bound is reached (then the map takes what is left and ends as it does for
// any crossing input). Points an ulp or so apart are snapped together first,
// and edges that cross that close to an end are cut at the end.
#pragma once

#include "triangulation/trapezoidal/TrapezoidalMap.hpp"

#include <vector>

namespace kelp::trapezoidal {

struct TNodedEdges {
  std::vector<TEdge*> Edges;
  // The last pass found nothing to cut or snap: the edges meet only at
  // shared ends. False when a pass bound stopped the cutting.
  bool Settled = false;
};

// The contours' edges for the map, cut and cancelled as above, in input
// order (an edge's pieces take its place): cut in input coordinates,
// sheared, and cut again. For contours that touch nowhere: one edge per
// contour point, ends ordered by sheared x, a contour's first point as two
// records (start of its first edge, end of its closing edge), and no edge
// whose ends are one place.
TNodedEdges MakeNodedEdges(TPool& pool, const TKelpTriangulationPolygons& polygons);

}  // namespace kelp::trapezoidal
