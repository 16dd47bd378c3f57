#include "gui/app/SimEnclosureWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/sim/MachineState.h"

namespace pv::app {

SimEnclosureWindow::SimEnclosureWindow(const QString& machineDir, char letter, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_control(machineDir.toStdString()),
      m_letter(letter),
      m_state(new QLabel(this)),
      m_error(new QLabel(this)),
      m_press(new QPushButton(QStringLiteral("Press the backup button"), this)),
      m_key(new QPushButton(this)),
      m_cable(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Simulated enclosure"));
    setObjectName(QStringLiteral("simulatedEnclosure"));
    m_press->setObjectName(QStringLiteral("pressButton"));
    m_key->setObjectName(QStringLiteral("keyButton"));
    m_cable->setObjectName(QStringLiteral("cableButton"));
    m_state->setObjectName(QStringLiteral("enclosureState"));
    m_error->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_state, 0, 0, 1, 3);
    layout->addWidget(m_press, 1, 0);
    layout->addWidget(m_key, 1, 1);
    layout->addWidget(m_cable, 1, 2);
    layout->addWidget(m_error, 2, 0, 1, 3);
    connect(m_press, &QPushButton::clicked, this, &SimEnclosureWindow::Press);
    connect(m_key, &QPushButton::clicked, this, &SimEnclosureWindow::ToggleKey);
    connect(m_cable, &QPushButton::clicked, this, &SimEnclosureWindow::ToggleAttached);
    // pressvault-sim may change the machine too; the window follows.
    connect(&m_reload, &QTimer::timeout, this, &SimEnclosureWindow::Reload);
    m_reload.start(1000);
    Reload();
}

void SimEnclosureWindow::Press() { Report(m_control.Press(m_letter)); }

void SimEnclosureWindow::ToggleKey() { Report(m_control.SetKey(m_letter, !m_keyPresent)); }

void SimEnclosureWindow::ToggleAttached() {
    Report(m_attached ? m_control.Detach(m_letter) : m_control.Attach(m_letter));
}

void SimEnclosureWindow::Report(bool ok) {
    m_error->setText(ok ? QString() : QString::fromStdString(m_control.LastError()));
    Reload();
}

void SimEnclosureWindow::Reload() {
    const auto state = m_control.State();
    const auto index = sim::DriveIndexOf(std::string(1, m_letter));
    const sim::SimDrive* drive = state && index ? state->FindDrive(*index) : nullptr;
    const sim::SimEnclosure* enclosure =
        drive && drive->disk ? state->EnclosureOfDisk(drive->disk) : nullptr;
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
            .arg(QString::fromStdString(drive->root))
            .arg(m_attached ? QStringLiteral("attached") : QStringLiteral("detached"))
            .arg(m_keyPresent ? QStringLiteral("in") : QStringLiteral("out"))
            .arg(enclosure->press ? QStringLiteral(", press pending") : QString()));
    m_key->setText(m_keyPresent ? QStringLiteral("Take the key out")
                                : QStringLiteral("Put the key in"));
    m_cable->setText(m_attached ? QStringLiteral("Detach") : QStringLiteral("Attach"));
    m_press->setEnabled(m_attached);
    m_key->setEnabled(true);
    m_cable->setEnabled(true);
}

}  // namespace pv::app
