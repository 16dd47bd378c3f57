/*
 * Plain arithmetic on rectangles and sizes: no window is touched, and the caller applies the
 * resulting corner or scale itself.
 */
#include "gui/app/ScreenFit.h"

#include <algorithm>

namespace pv::app {

QPoint ScreenFit::KeepInside(QPoint topLeft, QSize size, const QRect& available) {
    // right() is the last column inside, hence the + 1: an area from 0 to 1919 and a width of 400
    // give 1520 at most. max() keeps the bounds of clamp in order for an oversized window.
    const int x = std::clamp(topLeft.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - size.width()));
    const int y = std::clamp(topLeft.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

double ScreenFit::Scale(QSize size, const QMargins& frame, QSize available) {
    if (size.isEmpty()) return 1.0;
    const double width = available.width() - frame.left() - frame.right();
    const double height = available.height() - frame.top() - frame.bottom();
    return std::clamp(std::min(width / size.width(), height / size.height()), 0.0, 1.0);
}

}  // namespace pv::app
