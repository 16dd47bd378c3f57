#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace pv::app {

// How a window is kept on its screen: moved inside the screen's available
// area, and made smaller where it does not fit at all.
class ScreenFit {
  public:
    // The top-left corner that keeps a frame of size inside available, moved
    // as little as it can; in an area too small for it, the frame starts at
    // the area's top-left corner.
    [[nodiscard]] static QPoint KeepInside(QPoint topLeft, QSize size, const QRect& available);

    // The scale, at most 1, at which a window of size with a frame of margins
    // fits into available.
    [[nodiscard]] static double Scale(QSize size, const QMargins& frame, QSize available);
};

}  // namespace pv::app
