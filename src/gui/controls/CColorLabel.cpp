/*
 * Keeps a label's two colours in one ControlColors, which every colour change applies to the
 * palette, and paints a picture with its white left out. The masked copy is worked out once and
 * reused until a picture with another cache key arrives, so repeated paints cost only the drawing.
 */
#include "gui/controls/CColorLabel.h"

#include <QPainter>

namespace pv {

CColorLabel::CColorLabel(QWidget* parent)
    : ElidedLabel(parent, Qt::ElideNone), m_colors(QPalette::Window, QPalette::WindowText) {
    // QLabel does not fill its own background, so without this the Window colour would not show.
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

void CColorLabel::SetTextWithTip(const QString& text) {
    setText(text);
    setToolTip(text);
}

void CColorLabel::DrawTransparent(const QImage* bitmap, QPainter& target) {
    if (bitmap == nullptr || bitmap->isNull()) return;
    const QImage& masked = Masked(*bitmap);
    target.drawImage(QPoint(0, 0), masked, QRect(QPoint(0, 0), size()));
}

// The picture with its white pixels made transparent, kept for the next
// paint of the same picture.
const QImage& CColorLabel::Masked(const QImage& bitmap) {
    // The cache key changes with the picture's contents, so an edited picture is masked anew even
    // at the same address.
    if (m_masked.isNull() || m_maskedKey != bitmap.cacheKey()) {
        m_masked = bitmap.convertToFormat(QImage::Format_ARGB32);
        const QRgb white = qRgb(255, 255, 255);
        for (int y = 0; y < m_masked.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_masked.scanLine(y));
            for (int x = 0; x < m_masked.width(); ++x) {
                // Setting the alpha bits first compares colour alone: 0x80FFFFFF is cleared too,
                // 0xFFFFFFFE stays.
                if ((row[x] | 0xFF000000u) == white) row[x] = 0;
            }
        }
        m_maskedKey = bitmap.cacheKey();
    }
    return m_masked;
}

}  // namespace pv
