/*
 * Writes two colours into a widget's palette under roles fixed at construction, starting from the
 * palette the widget already has so that its other roles keep their colours.
 */
#include "gui/controls/ControlColors.h"

#include <QApplication>
#include <QWidget>

namespace pv {

ControlColors::ControlColors(QPalette::ColorRole backRole, QPalette::ColorRole textRole)
    : backColor(QApplication::palette().color(QPalette::Button)),
      textColor(Qt::black),
      m_backRole(backRole),
      m_textRole(textRole) {}

void ControlColors::ApplyTo(QWidget& widget) const {
    QPalette palette = widget.palette();
    // Disabled is included so that a disabled control keeps these colours too.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, m_backRole, backColor);
        palette.setColor(group, m_textRole, textColor);
    }
    widget.setPalette(palette);
    widget.repaint();
}

}  // namespace pv
