/*
 * Shows one simulated enclosure and lets the user work it. A click goes through m_control and then
 * Report, which shows or clears the error and calls Reload; Reload reads the state afresh and
 * rewrites the texts and buttons. A one-second timer calls Reload as well. m_keyPresent and
 * m_attached hold what was last read, and the toggles act on them. For placing, FrameSize measures
 * the window, PlaceAt moves it, and from then on move and resize events correct its position.
 */
#include "gui/app/SimEnclosureWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "gui/app/ScreenFit.h"
#include "platform/sim/MachineState.h"

namespace pv::app {
namespace {

// A path may break after each '/', so a long one wraps instead of widening
// the window.
QString Breakable(QString text) {
    // For display only: with a zero width space after each slash, the text no longer names the
    // file.
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

}  // namespace

SimEnclosureWindow::SimEnclosureWindow(const QString& machineDir, char letter, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_control(machineDir.toStdString()),
      m_letter(letter),
      m_state(new QLabel(this)),
      m_error(new QLabel(this)),
      m_note(new QLabel(this)),
      m_press(new QPushButton(QStringLiteral("Press the backup button"), this)),
      m_key(new QPushButton(this)),
      m_cable(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Simulated enclosure"));
    setObjectName(QStringLiteral("simulatedEnclosure"));
    m_press->setObjectName(QStringLiteral("pressButton"));
    m_key->setObjectName(QStringLiteral("keyButton"));
    m_cable->setObjectName(QStringLiteral("cableButton"));
    m_state->setObjectName(QStringLiteral("enclosureState"));
    m_note->setObjectName(QStringLiteral("machineNote"));
    m_note->hide();
    m_error->hide();
    m_error->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The texts wrap to the width the buttons give the window.
    for (QLabel* label : {m_state, m_error, m_note}) {
        label->setWordWrap(true);
        // Ignored keeps the label's own width out of the window's size hint; otherwise a long text
        // would widen the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_grid = new QGridLayout(this);
    SetButtonsStacked(false);
    connect(m_press, &QPushButton::clicked, this, &SimEnclosureWindow::Press);
    connect(m_key, &QPushButton::clicked, this, &SimEnclosureWindow::ToggleKey);
    connect(m_cable, &QPushButton::clicked, this, &SimEnclosureWindow::ToggleAttached);
    // pressvault-sim may change the machine too; the window follows.
    connect(&m_reload, &QTimer::timeout, this, &SimEnclosureWindow::Reload);
    m_reload.start(1000);
    Reload();
}

void SimEnclosureWindow::SetButtonsStacked(bool stacked) {
    // Side by side under the texts, or one above the other in a narrow window.
    for (QWidget* w : {static_cast<QWidget*>(m_state), static_cast<QWidget*>(m_press),
                       static_cast<QWidget*>(m_key), static_cast<QWidget*>(m_cable),
                       static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_note)})
        m_grid->removeWidget(w);
    const int columns = stacked ? 1 : 3;
    // Side by side, the buttons fill row 1, the error goes to row 2 and the note to row 3.
    // Stacked, the buttons take rows 1 to 3, the error row 4 and the note row 5.
    m_grid->addWidget(m_state, 0, 0, 1, columns);
    int row = 1;
    int column = 0;
    for (QPushButton* b : {m_press, m_key, m_cable}) {
        m_grid->addWidget(b, row, column);
        if (stacked)
            ++row;
        else
            ++column;
    }
    if (!stacked) ++row;
    m_grid->addWidget(m_error, row, 0, 1, columns);
    m_grid->addWidget(m_note, row + 1, 0, 1, columns);
    m_grid->invalidate();
    m_stacked = stacked;
}

QSize SimEnclosureWindow::FrameSize(const QMargins& frame) {
    // Laid out at the width its buttons want, the wrapped texts' height with it.
    adjustSize();
    const int width = sizeHint().width();
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(width, std::max(height, sizeHint().height()));
    // size() is read back after resize(), since a minimum size may have raised the request.
    // Margins of 4 left, 30 top, 4 right and 4 bottom turn 300 x 200 into 308 x 234.
    return size().grownBy(frame);
}

void SimEnclosureWindow::PlaceAt(QPoint topLeft) {
    move(topLeft);
    // Set after the move, so an event delivered from within move() is not yet corrected; later
    // ones are.
    m_keepInside = true;
}

void SimEnclosureWindow::KeepInsideScreen() {
    if (!m_keepInside || !screen()) return;
    // The frame and the wrapped text's height are known only once the window
    // is up; moving again is idempotent, so the window manager and this agree.
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame)) return;
    const QPoint inside = ScreenFit::KeepInside(frame.topLeft(), frame.size(), available);
    // move() leads back here through moveEvent. That ends because the frame then lies inside or,
    // when it is larger than the area, because its corner already equals the one KeepInside
    // returns.
    if (inside != frame.topLeft()) move(inside);
}

void SimEnclosureWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepInsideScreen();
}

void SimEnclosureWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepInsideScreen();
}

void SimEnclosureWindow::SetNote(const QString& note) {
    m_note->setText(Breakable(note));
    m_note->setVisible(!note.isEmpty());
}

void SimEnclosureWindow::Press() { Report(m_control.Press(m_letter)); }

// Asks for the opposite of what the last Reload read, so the click does what the button's caption
// says.
void SimEnclosureWindow::ToggleKey() { Report(m_control.SetKey(m_letter, !m_keyPresent)); }

void SimEnclosureWindow::ToggleAttached() {
    Report(m_attached ? m_control.Detach(m_letter) : m_control.Attach(m_letter));
}

// LastError is read before Reload uses m_control again. Reload leaves m_error alone, so an error
// stays up until the next button's result.
void SimEnclosureWindow::Report(bool ok) {
    m_error->setText(ok ? QString() : QString::fromStdString(m_control.LastError()));
    m_error->setVisible(!ok);
    Reload();
}

void SimEnclosureWindow::Reload() {
    const auto state = m_control.State();
    const auto index = sim::DriveIndexOf(std::string(1, m_letter));
    // No state, a letter without an index, an unknown drive or a drive without a disk: each ends
    // as a null enclosure below.
    const sim::SimDrive* drive = state && index ? state->FindDrive(*index) : nullptr;
    const sim::SimEnclosure* enclosure =
        drive && drive->disk ? state->EnclosureOfDisk(drive->disk) : nullptr;
    // The timer keeps running, so the buttons come back once an enclosure holds the drive again.
    if (!enclosure) {
        m_state->setText(QStringLiteral("No enclosure holds drive %1.").arg(m_letter));
        for (QPushButton* b : {m_press, m_key, m_cable}) b->setEnabled(false);
        return;
    }
    m_keyPresent = enclosure->keyPresent;
    m_attached = enclosure->attached;
    m_state->setText(
        QStringLiteral("%1\nfamily %2, drive %3 (%4)\n%5, key %6%7")
            .arg(QString::fromStdString(enclosure->label.empty() ? "Enclosure" : enclosure->label))
            .arg(enclosure->family)
            .arg(m_letter)
            .arg(Breakable(QString::fromStdString(drive->root)))
            .arg(m_attached ? QStringLiteral("attached") : QStringLiteral("detached"))
            .arg(m_keyPresent ? QStringLiteral("in") : QStringLiteral("out"))
            .arg(enclosure->press ? QStringLiteral(", press pending") : QString()));
    m_key->setText(m_keyPresent ? QStringLiteral("Take the key out")
                                : QStringLiteral("Put the key in"));
    m_cable->setText(m_attached ? QStringLiteral("Detach") : QStringLiteral("Attach"));
    // A press needs the cable; the key and the cable can be changed while detached.
    m_press->setEnabled(m_attached);
    m_key->setEnabled(true);
    m_cable->setEnabled(true);
}

}  // namespace pv::app
