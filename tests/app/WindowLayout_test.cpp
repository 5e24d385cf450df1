/*
 * These tests check the window arithmetic on plain rectangles, without opening a window. One table
 * gives the free area of a screen and the place the documented window must take in it, the other a
 * client size and the rectangle left for the view. The placement test also checks, for each row,
 * that the window never grows beyond its documented size and stays inside any area that is large
 * enough.
 */
#include "app/WindowLayout.hpp"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds PrintTo by the namespace of its argument, so it must stand in the one Qt was
// built with, if any.
QT_BEGIN_NAMESPACE
// For readable failures.
void PrintTo(const QRect& Rect, std::ostream* Out) {
  *Out << "(" << Rect.x() << ", " << Rect.y() << ", " << Rect.width() << " x " << Rect.height() << ")";
}
QT_END_NAMESPACE

namespace {

using kelp::DocumentedWindowGeometry;
using kelp::MinimumWindowSize;
using kelp::PlaceWindow;

struct TPlacementCase {
  // Becomes part of the test's name, where GoogleTest accepts no spaces or punctuation.
  const char* Name;
  QRect Available;
  QRect Expected;
};

class WindowPlacement : public testing::TestWithParam<TPlacementCase> {};

// The window moves before it shrinks. On 1280 x 800 the right edge 378 + 1193 = 1571 is too far,
// so x becomes 1280 - 1193 = 87, while the bottom edge 790 fits and y stays 121. On 1024 x 600
// neither side fits, so it takes the whole area.
TEST_P(WindowPlacement, FitsTheAvailableArea) {
  const TPlacementCase& Case = GetParam();
  const QRect Placed = PlaceWindow(DocumentedWindowGeometry, Case.Available);
  EXPECT_EQ(Placed, Case.Expected);
  EXPECT_LE(Placed.width(), DocumentedWindowGeometry.width());
  EXPECT_LE(Placed.height(), DocumentedWindowGeometry.height());
  // A smaller area cannot hold the window: 50 x 20 still gets 65 x 33.
  if (Case.Available.width() >= MinimumWindowSize.width() && Case.Available.height() >= MinimumWindowSize.height()) {
    EXPECT_TRUE(Case.Available.contains(Placed));
  }
}

// The documented place is (378, 121), 1193 x 669: it needs 1571 x 790.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacement,
    testing::Values(
        TPlacementCase{"FullHd", {0, 0, 1920, 1080}, {378, 121, 1193, 669}},
        TPlacementCase{"JustLargeEnough", {0, 0, 1571, 790}, {378, 121, 1193, 669}},
        TPlacementCase{"ExactlyTheWindow", {378, 121, 1193, 669}, {378, 121, 1193, 669}},
        TPlacementCase{"OnePixelTooNarrow", {0, 0, 1570, 790}, {377, 121, 1193, 669}},
        TPlacementCase{"Wxga1280x800", {0, 0, 1280, 800}, {87, 121, 1193, 669}},
        TPlacementCase{"Hd1280x720", {0, 0, 1280, 720}, {87, 51, 1193, 669}},
        TPlacementCase{"PanelOnTheLeft", {64, 0, 1216, 800}, {87, 121, 1193, 669}},
        TPlacementCase{"PanelAtTheTop", {0, 27, 1280, 773}, {87, 121, 1193, 669}},
        TPlacementCase{"PanelAtTheBottomOfALowScreen", {0, 0, 1366, 728}, {173, 59, 1193, 669}},
        TPlacementCase{"Netbook1024x600", {0, 0, 1024, 600}, {0, 0, 1024, 600}},
        TPlacementCase{"Svga800x600WithTopPanel", {0, 24, 800, 576}, {0, 24, 800, 576}},
        TPlacementCase{"NarrowButTall", {0, 0, 600, 1024}, {0, 121, 600, 669}},
        TPlacementCase{"SecondScreenOnTheRight", {1920, 0, 1280, 1024}, {1920, 121, 1193, 669}},
        TPlacementCase{"ScreenAboveAndLeft", {-1024, -768, 1024, 768}, {-1024, -669, 1024, 669}},
        TPlacementCase{"SmallerThanTheMargins", {0, 0, 50, 20}, {0, 0, 65, 33}},
        TPlacementCase{"NoArea", {}, {378, 121, 1193, 669}}),
    [](const testing::TestParamInfo<TPlacementCase>& Info) { return std::string(Info.param.Name); });

struct TViewCase {
  const char* Name;
  QSize Client;
  QRect Expected;
};

class ViewInWindow : public testing::TestWithParam<TViewCase> {};

// The margins are 32 left and right and 16 above and below: 1193 - 64 = 1129 and 669 - 32 = 637. A
// 40 x 20 client would give negative sizes, and 0 x 0 is expected instead.
TEST_P(ViewInWindow, KeepsTheMargins) { EXPECT_EQ(kelp::ViewGeometry(GetParam().Client), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewInWindow,
    testing::Values(TViewCase{"Documented", {1193, 669}, {32, 16, 1129, 637}},
                    TViewCase{"Netbook", {1024, 600}, {32, 16, 960, 568}},
                    TViewCase{"SmallestPlaced", {65, 33}, {32, 16, 1, 1}},
                    TViewCase{"SmallerThanTheMargins", {40, 20}, {32, 16, 0, 0}}),
    [](const testing::TestParamInfo<TViewCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
