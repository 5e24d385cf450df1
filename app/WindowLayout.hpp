// Where the window goes and where its view sits in it, kept apart from the
// window so that the rules can be checked without a display.
#pragma once

#include <QRect>
#include <QSize>

namespace kelp {

// The documented place and size of the window's client area.
inline constexpr QRect DocumentedWindowGeometry{378, 121, 1193, 669};

// The view keeps these margins inside the client area, left and right,
// top and bottom.
inline constexpr int ViewMarginX = 32;
inline constexpr int ViewMarginY = 16;

// The margins around a view of one pixel: the window is never placed smaller.
inline constexpr QSize MinimumWindowSize{2 * ViewMarginX + 1, 2 * ViewMarginY + 1};

QRect ViewGeometry(const QSize& client);

// The wanted rectangle when the available area holds it; otherwise moved the
// least (and shrunk to the area's size where it is larger) so that it lies
// inside. An area smaller than MinimumWindowSize gets that size at its top
// left corner; an empty area leaves the wanted rectangle as it is.
QRect PlaceWindow(const QRect& wanted, const QRect& available);

}  // namespace kelp
