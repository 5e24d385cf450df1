#include "app/WindowLayout.hpp"

#include <algorithm>

namespace kelp {

QRect ViewGeometry(const QSize& client) {
  return QRect(ViewMarginX, ViewMarginY, std::max(0, client.width() - 2 * ViewMarginX),
               std::max(0, client.height() - 2 * ViewMarginY));
}

namespace {

// One axis: the span's start moved the least so that [start, start + length)
// lies in [low, low + room); room >= length.
int Fit(int start, int length, int low, int room) { return std::clamp(start, low, low + room - length); }

}  // namespace

QRect PlaceWindow(const QRect& wanted, const QRect& available) {
  if (available.isEmpty() || available.contains(wanted)) return wanted;
  const int width = std::max(std::min(wanted.width(), available.width()), MinimumWindowSize.width());
  const int height = std::max(std::min(wanted.height(), available.height()), MinimumWindowSize.height());
  const int roomX = std::max(available.width(), width);
  const int roomY = std::max(available.height(), height);
  return QRect(Fit(wanted.x(), width, available.x(), roomX), Fit(wanted.y(), height, available.y(), roomY), width,
               height);
}

}  // namespace kelp
