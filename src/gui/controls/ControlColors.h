#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace pv {

// The background and text colours a skinned control paints itself with, and
// the palette roles they go to. Both colours start as the desktop's button
// face and black.
class ControlColors {
  public:
    ControlColors(QPalette::ColorRole backRole, QPalette::ColorRole textRole);

    QColor backColor;
    QColor textColor;

    // Gives the widget the colours and repaints it at once.
    void ApplyTo(QWidget& widget) const;

  private:
    QPalette::ColorRole m_backRole;
    QPalette::ColorRole m_textRole;
};

}  // namespace pv
