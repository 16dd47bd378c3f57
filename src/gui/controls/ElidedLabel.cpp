/*
 * Paints a label's text cut to the room it has, while text() keeps the whole. Painting and TipText
 * both take the cut from DisplayedText, so the tooltip's idea of what is missing agrees with the
 * screen.
 */
#include "gui/controls/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace pv {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_elide(mode) {}

void ElidedLabel::SetElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

void ElidedLabel::SetTextAndTip(const QString& text, const QString& tip) {
    m_tip = tip;
    setText(text);
}

QString ElidedLabel::DisplayedText() const {
    if (m_elide == Qt::ElideNone) return text();
    // The margin comes off both sides, matching the area paintEvent draws in.
    return fontMetrics().elidedText(text(), m_elide, contentsRect().width() - 2 * margin());
}

// A tip set by SetTextAndTip wins, then the whole text if it is cut, then the widget's ordinary
// tooltip.
QString ElidedLabel::TipText() const {
    if (!m_tip.isEmpty()) return m_tip;
    if (DisplayedText() != text()) return text();
    return toolTip();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // QLabel paints these itself, which also covers a label that holds a picture instead of text.
    if (m_elide == Qt::ElideNone || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(area, static_cast<int>(alignment()), DisplayedText());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    const QString tip = TipText();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        // An ignored tooltip event goes on to the parent widget, which may have a tip of its own.
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    }
    return true;
}

}  // namespace pv
