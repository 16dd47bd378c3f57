#include "gui/controls/CCButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace pv {
namespace {

constexpr int kCornerSize = 5;
constexpr int kHoverDelayMs = 1;
constexpr int kCaptionShift = 2;

// A straight line from a to b (horizontal or vertical, both ends included)
// drawn with a pen of the given width, centred on the line as a wide pen is:
// width 3 covers the pixel before and after, width 2 the pixel before.
void DrawEdge(QPainter& dc, QPoint a, QPoint b, const CCButton::EdgePen& pen) {
    const int before = pen.width / 2;
    QRect line;
    if (a.x() == b.x()) {
        line = QRect(QPoint(a.x() - before, std::min(a.y(), b.y())),
                     QPoint(a.x() - before + pen.width - 1, std::max(a.y(), b.y())));
    } else {
        line = QRect(QPoint(std::min(a.x(), b.x()), a.y() - before),
                     QPoint(std::max(a.x(), b.x()), a.y() - before + pen.width - 1));
    }
    dc.fillRect(line, pen.color);
}

// A dotted rectangle that inverts every other pixel of its outline, as the
// desktop's focus rectangle does.
void DrawFocusRect(QPainter& dc, const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const int right = rect.left() + rect.width() - 1;
    const int bottom = rect.top() + rect.height() - 1;
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0) dc.fillRect(x, y, 1, 1, Qt::white);
    };
    for (int x = rect.left(); x <= right; ++x) {
        dot(x, rect.top());
        if (bottom != rect.top()) dot(x, bottom);
    }
    for (int y = rect.top() + 1; y < bottom; ++y) {
        dot(rect.left(), y);
        if (right != rect.left()) dot(right, y);
    }
    dc.restore();
}

}  // namespace

CCButton::CCButton(QWidget* parent) : CCButton(QString(), parent) {}

CCButton::CCButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent),
      outlinePen(Qt::black),
      hoverPens{{{QColor(250, 196, 88), 3},
                 {QColor(251, 202, 106), 3},
                 {QColor(252, 210, 121), 2},
                 {QColor(229, 151, 0), 2}}},
      focusPens{{{QColor(153, 198, 252), 3},
                 {QColor(162, 189, 252), 3},
                 {QColor(162, 201, 255), 2},
                 {QColor(162, 201, 255), 2}}} {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverDelayMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CCButton::OnMouseHover);
}

QColor CCButton::FillColor(int brush, bool mouseOver, bool highlighted) {
    const int i = std::clamp(brush, 0, kBrushCount - 1);
    const int redGreen = 255 - (mouseOver ? i / 4 : i / 3);
    const int blue = 255 - (highlighted ? (mouseOver ? i / 3 : i / 4) : i / 5);
    return QColor(redGreen, redGreen, blue);
}

CCButton::ItemState CCButton::CurrentState() const {
    ItemState state;
    state.focus = hasFocus();
    state.selected = isDown();
    state.isDefault = isDefault();
    state.disabled = !isEnabled();
    return state;
}

void CCButton::OnMouseMove() {
    if (trackingMouse != 0) return;
    m_hoverTimer.start();
    trackingMouse = 1;
}

void CCButton::OnMouseHover() {
    mouseOver = 1;
    update();
}

void CCButton::OnMouseLeave() {
    m_hoverTimer.stop();
    mouseOver = 0;
    trackingMouse = 0;
    update();
}

bool CCButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            OnMouseMove();
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            if (trackingMouse != 0 || mouseOver != 0) OnMouseLeave();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void CCButton::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    DrawItem(dc, rect(), CurrentState());
}

void CCButton::DrawItem(QPainter& dc, const QRect& itemRect, const ItemState& state) {
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);

    // The outline, filled with white as a fresh drawing surface would be.
    dc.setPen(outlinePen);
    dc.setBrush(Qt::white);
    dc.drawRoundedRect(QRectF(itemRect).adjusted(0.5, 0.5, -0.5, -0.5), kCornerSize / 2.0,
                       kCornerSize / 2.0);

    focused = state.focus ? 1 : 0;
    highlighted = (state.focus || state.selected || state.isDefault) ? 1 : 0;

    const QRect inner = itemRect.adjusted(kEdgeSize, kEdgeSize, -kEdgeSize, -kEdgeSize);
    DrawFill(dc, inner);
    if (mouseOver != 0 || focused != 0) DrawFrame(dc, inner);
    DrawCaption(dc, inner, state);
    dc.restore();
}

// Rows run from the rectangle's top to its bottom edge inclusive; the brush
// number grows with the row's distance from the button's own top, so the
// gradient is the same for every button of a height.
void CCButton::DrawFill(QPainter& dc, const QRect& rect) {
    const int w = rect.width();
    const int h = rect.height();
    if (h <= 0) return;
    std::array<QColor, kBrushCount> brushes;
    for (int i = 0; i < kBrushCount; ++i) {
        brushes[i] = FillColor(i, mouseOver != 0, highlighted != 0);
    }
    for (int y = rect.top(); y <= h + kEdgeSize; ++y) {
        const int brush = std::min(y * (kBrushCount - 1) / h, kBrushCount - 1);
        dc.fillRect(QRect(QPoint(rect.left(), y), QPoint(w + kEdgeSize - 1, y)), brushes[brush]);
    }
}

void CCButton::DrawFrame(QPainter& dc, const QRect& rect) {
    const bool focusLook = focused != 0 && mouseOver == 0;
    const FramePens& pens = focusLook ? focusPens : hoverPens;
    // Right and bottom are the first pixels outside the rectangle.
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    DrawEdge(dc, {left, bottom - 1}, {left, top + 1}, pens[0]);
    DrawEdge(dc, {right - 1, bottom - 1}, {right - 1, top}, pens[1]);
    DrawEdge(dc, {left - 1, top}, {right - 1, top}, pens[2]);
    DrawEdge(dc, {left, bottom}, {right - 1, bottom}, pens[3]);
    if (focusLook) DrawFocusRect(dc, rect);
}

void CCButton::DrawCaption(QPainter& dc, const QRect& rect, const ItemState& state) {
    const QString caption = text().left(259);
    dc.setFont(font());
    const QFontMetrics metrics(font());
    const int cx = metrics.horizontalAdvance(caption);
    const int cy = metrics.height();
    const int x0 = rect.left() + rect.width() / 2;
    const int y0 = rect.top() + rect.height() / 2;
    QPoint topLeft(x0 - cx / 2 + kCaptionShift, y0 - cy / 2);
    if (state.selected) topLeft += QPoint(1, 1);

    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QRect box(topLeft, QSize(cx, cy));
    if (state.disabled) {
        // Embossed: a light copy one pixel down and right under a shadow copy.
        dc.setPen(palette().color(QPalette::Light));
        dc.drawText(box.translated(1, 1), flags, caption);
        dc.setPen(palette().color(QPalette::Dark));
    } else {
        dc.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    }
    dc.drawText(box, flags, caption);
}

}  // namespace pv
