#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace pv {

// Converts dialog units to pixels the way dialog templates are laid out: a
// horizontal unit is a quarter of the dialog font's average character width,
// a vertical unit an eighth of its character height. Every dialog of the
// program places its controls through this, so they keep their proportions
// whatever font the desktop gives.
class DialogUnits {
  public:
    // Tahoma 9 point when it is installed, else the desktop's sans-serif at
    // 9 point.
    static QFont DialogFont();

    // Base units of the dialog font.
    DialogUnits();
    explicit DialogUnits(const QFont& font);
    // Known base units: average character width and height in pixels.
    DialogUnits(int baseX, int baseY);

    // Average character width and character height in pixels.
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

    // A single coordinate, rounded to the nearest pixel.
    int X(int units) const;
    int Y(int units) const;

    // A rectangle given as x, y, width, height in dialog units. Its corners
    // are converted, not its size, so neighbouring controls meet exactly.
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    // Puts a child widget at its place in the dialog.
    void Place(QWidget& widget, int x, int y, int width, int height) const;

  private:
    int m_baseX;
    int m_baseY;
};

}  // namespace pv
