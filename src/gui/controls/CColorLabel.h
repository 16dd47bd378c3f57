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

    // A text too long for the label is cut where the mode says (at the start
    // for a path, whose end names the folder) and shown whole as a tooltip.
    void SetElideMode(Qt::TextElideMode mode);
    void SetTextWithTip(const QString& text);
    // The text as the label draws it.
    [[nodiscard]] QString DisplayedText() const;

    // Paints bitmap at the target's origin, in the size of this label, leaving
    // its white pixels transparent. Without a bitmap nothing is painted.
    void DrawTransparent(const QImage* bitmap, QPainter& target);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const QImage& Masked(const QImage& bitmap);

    ControlColors m_colors;
    Qt::TextElideMode m_elide = Qt::ElideNone;
    qint64 m_maskedKey = 0;
    QImage m_masked;
};

}  // namespace pv
