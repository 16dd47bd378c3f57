#pragma once

#include <QImage>

#include "gui/controls/ControlColors.h"
#include "gui/controls/ElidedLabel.h"

class QPainter;

namespace pv {

// A static text or picture with its own background and text colours. It can
// also paint a picture onto another window with white as the transparent
// colour, which is how the main window draws its background.
class CColorLabel : public ElidedLabel {
    Q_OBJECT
  public:
    explicit CColorLabel(QWidget* parent = nullptr);

    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);

    QColor BackColor() const { return m_colors.backColor; }
    QColor TextColor() const { return m_colors.textColor; }

    // With an elide mode set (at the start for a path, whose end names the
    // folder), a text too long for the label is cut; its tooltip always
    // holds the whole text.
    void SetTextWithTip(const QString& text);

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
