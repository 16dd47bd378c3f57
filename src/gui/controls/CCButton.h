#pragma once

#include <QColor>
#include <QPushButton>
#include <QTimer>
#include <array>

namespace pv {

// The program's skinned push button: a rounded outline, a light gradient that
// darkens slightly towards the bottom, an orange frame while the mouse rests
// on it, a blue frame and a focus rectangle while it has the focus, and its
// caption centred, shifted by one pixel while pressed and embossed while
// disabled. Clicks behave as on any push button.
class CCButton : public QPushButton {
    Q_OBJECT
  public:
    // The states a drawing depends on besides hover.
    struct ItemState {
        bool focus = false;
        bool selected = false;  // pressed
        bool isDefault = false;
        bool disabled = false;
    };

    // A straight line's pen: colour and width in pixels.
    struct EdgePen {
        QColor color;
        int width;
    };
    // Left, right, top, bottom.
    using FramePens = std::array<EdgePen, 4>;

    // The space between the outline and the gradient on every side.
    static constexpr int kEdgeSize = 2;
    static constexpr int kBrushCount = 64;

    explicit CCButton(QWidget* parent = nullptr);
    explicit CCButton(const QString& text, QWidget* parent = nullptr);

    // Brush i of the gradient for the given hover and highlight.
    static QColor FillColor(int brush, bool mouseOver, bool highlighted);

    // Draws the whole button over itemRect.
    void DrawItem(QPainter& dc, const QRect& itemRect, const ItemState& state);

    // The state the widget is in now.
    ItemState CurrentState() const;

    bool MouseOver() const { return mouseOver != 0; }
    bool TrackingMouse() const { return trackingMouse != 0; }
    bool Focused() const { return focused != 0; }
    bool Highlighted() const { return highlighted != 0; }

    // The mouse moved over the button; the first move of a visit asks for a
    // hover notice, which comes 1 ms later.
    void OnMouseMove();
    void OnMouseHover();
    void OnMouseLeave();

  protected:
    // The background gradient and the lit frame of the inner rectangle;
    // virtual so that a derived button may change them.
    virtual void DrawFill(QPainter& dc, const QRect& rect);
    virtual void DrawFrame(QPainter& dc, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void DrawCaption(QPainter& dc, const QRect& rect, const ItemState& state);

    const QColor outlinePen;
    const FramePens hoverPens;
    const FramePens focusPens;
    int mouseOver = 0;
    int trackingMouse = 0;
    int focused = 0;
    int highlighted = 0;
    QTimer m_hoverTimer;
};

}  // namespace pv
