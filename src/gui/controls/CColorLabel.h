#pragma once

#include <QImage>
#include <QLabel>

#include "gui/controls/ControlColors.h"

class QPainter;

namespace pv {

// A static text or picture with its own background and text colours. It can
// also paint a picture onto another window with white as the transparent
// colour, which is how the main window draws its background.
class CColorLabel : public QLabel {
    Q_OBJECT
  public:
    explicit CColorLabel(QWidget* parent = nullptr);

    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);

    QColor BackColor() const { return m_colors.backColor; }
    QColor TextColor() const { return m_colors.textColor; }

    // Paints bitmap at the target's origin, in the size of this label, leaving
    // its white pixels transparent. Without a bitmap nothing is painted.
    void DrawTransparent(const QImage* bitmap, QPainter& target);

  private:
    const QImage& Masked(const QImage& bitmap);

    ControlColors m_colors;
    qint64 m_maskedKey = 0;
    QImage m_masked;
};

}  // namespace pv
