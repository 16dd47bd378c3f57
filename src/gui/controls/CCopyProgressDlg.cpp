/*
 * Takes the progress window from creation to teardown without a modal loop. CreateModeless picks
 * the owner, disables it, resets the controls through OnInitDialog and shows the window; SetPos
 * then moves bar and text until DestroyWindow releases the owner and hides the window.
 * ownerDisabled records whether this window did the disabling, so an owner that was already
 * disabled is left that way.
 */
#include "gui/controls/CCopyProgressDlg.h"

#include <QCloseEvent>
#include <QWindow>
#include <algorithm>

#include "gui/controls/DialogUnits.h"
#include "gui/controls/ResourceStrings.h"

namespace pv {

// The window is made without a parent: a disabled owner would otherwise
// disable it too. It stays on top of its owner through the window system.
CCopyProgressDlg::CCopyProgressDlg(int id, QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      titleId(id != 0 ? id : kStringCopying),
      m_mainWindow(mainWindow) {
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.Size(147, 54));

    bar.setParent(this);
    bar.setObjectName(QStringLiteral("progressBar"));
    bar.setTextVisible(false);
    units.Place(bar, 15, 29, 117, 10);

    percentLabel.setParent(this);
    percentLabel.setObjectName(QStringLiteral("percentLabel"));
    percentLabel.setTextFormat(Qt::PlainText);
    percentLabel.setAlignment(Qt::AlignRight | Qt::AlignTop);
    units.Place(percentLabel, 91, 12, 25, 8);

    statusLabel.setParent(this);
    statusLabel.setObjectName(QStringLiteral("statusLabel"));
    statusLabel.setTextFormat(Qt::PlainText);
    statusLabel.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    units.Place(statusLabel, 21, 12, 71, 11);
}

CCopyProgressDlg::~CCopyProgressDlg() {
    // Deleting a window that is still shown must also release the owner, or it would stay
    // disabled.
    if (m_exists) DestroyWindow();
}

int CCopyProgressDlg::CreateModeless(QWidget* parent) {
    if (m_exists) return 1;
    owner = parent != nullptr ? parent->window() : m_mainWindow.data();
    if (owner != nullptr && owner->isEnabled()) {
        owner->setEnabled(false);
        ownerDisabled = true;
    }
    OnInitDialog();
    statusLabel.setText(statusText);
    winId();  // makes the native window, so it can be tied to its owner
    // A widget has no window handle until its native window exists; the tie is skipped if either
    // side lacks one.
    if (owner != nullptr && owner->windowHandle() != nullptr && windowHandle() != nullptr) {
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    show();
    m_exists = true;
    return 1;
}

void CCopyProgressDlg::OnInitDialog() {
    bar.setRange(rangeLower, rangeUpper);
    bar.setValue(rangeLower);
    percentLabel.setText(QStringLiteral(" 0 %"));
    setWindowTitle(LoadResourceString(titleId));
}

int CCopyProgressDlg::SetPos(int pos) {
    const int previous = bar.value();
    // The bar gets the clamped position but the text the raw one: 130 leaves the bar at 100 while
    // the text reads 30%.
    bar.setValue(std::clamp(pos, rangeLower, rangeUpper));
    UpdatePercentText(pos);
    return previous;
}

QString CCopyProgressDlg::PercentText(int pos, int lower, int upper) {
    // The fraction is dropped, and upper must differ from lower, since their difference is the
    // divisor.
    int pct = (pos - lower) * 100 / (upper - lower);
    // Only an exact 100 escapes the wrap: 145 becomes 45 and 200 becomes 0.
    if (pct != 100) pct %= 100;
    return QString::number(pct) + QLatin1Char('%');
}

void CCopyProgressDlg::UpdatePercentText(int pos) {
    const QString text = PercentText(pos, rangeLower, rangeUpper);
    // Positions that give the same percentage leave the label untouched, which spares it a
    // repaint.
    if (percentLabel.text() != text) percentLabel.setText(text);
}

void CCopyProgressDlg::DestroyWindow() {
    // owner is a QPointer and turns null if the owner was deleted meanwhile. It is enabled before
    // the hide so that it can take the activation back.
    if (ownerDisabled && owner != nullptr) owner->setEnabled(true);
    ownerDisabled = false;
    hide();
    m_exists = false;
}

// The window closes only when the run ends.
void CCopyProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace pv
