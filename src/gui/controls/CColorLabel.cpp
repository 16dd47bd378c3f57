#include "gui/controls/CColorLabel.h"

#include <QPainter>

namespace pv {

CColorLabel::CColorLabel(QWidget* parent)
    : QLabel(parent), m_colors(QPalette::Window, QPalette::WindowText) {
    setAutoFillBackground(true);
    m_colors.ApplyTo(*this);
}

void CColorLabel::SetBackColor(const QColor& color) {
    m_colors.backColor = color;
    m_colors.ApplyTo(*this);
}

void CColorLabel::SetTextColor(const QColor& color) {
    m_colors.textColor = color;
    m_colors.ApplyTo(*this);
}

void CColorLabel::SetElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

void CColorLabel::SetTextWithTip(const QString& text) {
    setText(text);
    setToolTip(text);
}

QString CColorLabel::DisplayedText() const {
    if (m_elide == Qt::ElideNone) return text();
    return fontMetrics().elidedText(text(), m_elide, contentsRect().width() - 2 * margin());
}

void CColorLabel::paintEvent(QPaintEvent* event) {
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

void CColorLabel::DrawTransparent(const QImage* bitmap, QPainter& target) {
    if (bitmap == nullptr || bitmap->isNull()) return;
    const QImage& masked = Masked(*bitmap);
    target.drawImage(QPoint(0, 0), masked, QRect(QPoint(0, 0), size()));
}

// The picture with its white pixels made transparent, kept for the next
// paint of the same picture.
const QImage& CColorLabel::Masked(const QImage& bitmap) {
    if (m_masked.isNull() || m_maskedKey != bitmap.cacheKey()) {
        m_masked = bitmap.convertToFormat(QImage::Format_ARGB32);
        const QRgb white = qRgb(255, 255, 255);
        for (int y = 0; y < m_masked.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_masked.scanLine(y));
            for (int x = 0; x < m_masked.width(); ++x) {
                if ((row[x] | 0xFF000000u) == white) row[x] = 0;
            }
        }
        m_maskedKey = bitmap.cacheKey();
    }
    return m_masked;
}

}  // namespace pv
