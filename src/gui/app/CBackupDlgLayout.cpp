// The main window's layout in dialog units, and its fit to the screen: a
// window whose template at the current scale does not fit the screen is made
// smaller, font and all, so that all of it can be reached.
#include <QLabel>
#include <QMoveEvent>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "gui/app/CBackupDlg.h"
#include "gui/app/ScreenFit.h"
#include "gui/controls/CColorLabel.h"
#include "gui/controls/ElidedLabel.h"

namespace pv::app {
namespace {

// The window at 321 x 254 dialog units in Tahoma 9 point.
constexpr int kWindowWidthDu = 321;
constexpr int kWindowHeightDu = 254;

// The frame a window manager is taken to draw before it has (or when none
// draws one): a title bar and thin borders. A guess on the large side only
// makes the first fit a little smaller than it needs to be; the real frame
// corrects it once it is known.
constexpr QMargins kGuessedFrame(4, 30, 4, 4);

// Below this the window would no longer be readable; a screen smaller still
// gets the window at this scale, its top-left corner on the screen.
constexpr double kSmallestScale = 0.4;
// Font metrics round: each try that still comes out too large is this much
// smaller.
constexpr double kScaleStep = 0.97;

// How often, and how far apart, a shown window looks whether its frame is
// known yet (without a window manager it never is).
constexpr int kFrameChecks = 30;
constexpr int kFrameCheckMs = 100;

}  // namespace

void CBackupDlg::Place(QWidget* widget, const QRect& units, TextFit fit) {
    m_placed.push_back({widget, units, fit});
}

void CBackupDlg::PlaceControl(QWidget* widget, int id, int x, int y, int w, int h, TextFit fit) {
    Place(widget, QRect(x, y, w, h), fit);
    m_controls[id] = widget;
}

void CBackupDlg::FitText(QWidget* widget) {
    // The rectangles were made for Tahoma; with a wider desktop font a text
    // grows to the right (or both ways when centred) rather than being cut,
    // as far as the window's edges; a label cuts what still does not fit.
    const int need = widget->sizeHint().width();
    QRect r = widget->geometry();
    if (need <= r.width()) return;
    const auto* label = qobject_cast<QLabel*>(widget);
    if (label && label->alignment() & Qt::AlignHCenter)
        r.moveLeft(std::max(0, r.left() - (need - r.width()) / 2));
    r.setWidth(std::min(need, m_units.X(kWindowWidthDu) - r.left()));
    widget->setGeometry(r);
}

void CBackupDlg::LayOutControls() {
    for (const PlacedControl& placed : m_placed) {
        const QRect& u = placed.units;
        m_units.Place(*placed.widget, u.x(), u.y(), u.width(), u.height());
        if (placed.fit == TextFit::Grow) FitText(placed.widget);
    }
    // The style buttons share a row: a "Copy" grown to its text (a radio
    // button's mark keeps its size when the window is made smaller) pushes
    // "Synchronize" along.
    const int next = m_copyRadio->geometry().right() + 1 + m_units.X(2);
    if (m_syncRadio->x() < next) m_syncRadio->move(next, m_syncRadio->y());
    // The saved job from the bar's label (which a language file may have
    // made longer) to the bar's right end.
    const QRect row = m_units.Rect(100, 214, 199, 12);
    const int left = std::max(row.left(), m_progressLabel->geometry().right() + m_units.X(4));
    m_savedJobLabel->setGeometry(QRect(QPoint(left, row.top()), row.bottomRight()));
    m_backgroundLabel->move(m_units.X(0), m_units.Y(1));
    setFixedSize(m_units.Size(kWindowWidthDu, kWindowHeightDu));
}

QSize CBackupDlg::NaturalSize() const {
    return m_naturalUnits.Size(kWindowWidthDu, kWindowHeightDu);
}

QMargins CBackupDlg::FrameMargins() const {
    if (!FrameKnown()) return kGuessedFrame;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

bool CBackupDlg::FrameKnown() const { return isVisible() && frameGeometry() != geometry(); }

void CBackupDlg::SetFitArea(std::optional<QRect> area) {
    m_fitArea = area;
    FitToScreen();
}

void CBackupDlg::FitToScreen() {
    if (m_fitting || !screen() || m_placed.empty()) return;
    m_fitting = true;
    QRect area = screen()->availableGeometry();
    if (m_fitArea) area = area.intersected(*m_fitArea);
    const QMargins frame = FrameMargins();
    ApplyScale(ScreenFit::Scale(NaturalSize(), frame, area.size()));
    // The font's sizes come in steps: smaller still until the window fits.
    const QSize room = area.size().shrunkBy(frame);
    while (m_scale > kSmallestScale && (width() > room.width() || height() > room.height()))
        ApplyScale(std::max(kSmallestScale, m_scale * kScaleStep));
    if (isVisible()) {
        const QRect outer = frameGeometry();
        const QPoint inside = ScreenFit::KeepInside(outer.topLeft(), outer.size(), area);
        if (inside != outer.topLeft()) move(inside);
    } else {
        // Not shown yet: where it will show, centred in its area, so that
        // neither the window manager nor the dialog's own centring puts its
        // title bar off the screen (a move made once it is up may be lost
        // while the window manager is still placing it).
        const QSize outer = size().grownBy(frame);
        move(ScreenFit::KeepInside(area.center() - QPoint(outer.width() / 2, outer.height() / 2),
                                   outer, area));
    }
    m_fitting = false;
    // The window manager tells its frame when it gets to it, with no event
    // for it: looked at again for a while, until it is known.
    if (isVisible() && !FrameKnown() && m_frameChecks < kFrameChecks) {
        ++m_frameChecks;
        QTimer::singleShot(kFrameCheckMs, this, &CBackupDlg::FitToScreen);
    }
}

void CBackupDlg::ApplyScale(double scale) {
    scale = std::max(kSmallestScale, scale);
    if (std::abs(scale - m_scale) < 0.001) return;
    m_scale = scale;
    QFont font = DialogUnits::DialogFont();
    font.setPointSizeF(font.pointSizeF() * scale);
    setFont(font);
    m_units = std::abs(scale - 1.0) < 0.001 ? m_naturalUnits : DialogUnits(font);
    LayOutControls();
    update();
}

double CBackupDlg::BackgroundScaleX() const {
    return static_cast<double>(m_units.X(kWindowWidthDu)) / m_naturalUnits.X(kWindowWidthDu);
}

double CBackupDlg::BackgroundScaleY() const {
    return static_cast<double>(m_units.Y(kWindowHeightDu)) / m_naturalUnits.Y(kWindowHeightDu);
}

void CBackupDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window dragged to another screen fits that one; its frame is known
    // once it is exposed (eventFilter).
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &CBackupDlg::FitToScreen,
                Qt::UniqueConnection);
        window->installEventFilter(this);
    }
    FitToScreen();
}

void CBackupDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window manager's frame is known once it has placed the window.
    FitToScreen();
}

}  // namespace pv::app
