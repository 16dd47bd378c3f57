#include "gui/app/DemoEnclosure.h"

#include <QAction>
#include <QMenu>

#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoMachine.h"

namespace pv::app {

DemoEnclosure::DemoEnclosure(CBackupDlg& dlg, const QString& machineDir, char letter)
    : QObject(&dlg),
      m_dlg(dlg),
      m_window(std::make_unique<SimEnclosureWindow>(machineDir, letter)) {
    m_window->SetNote(
        QStringLiteral("Drive C is the demo's own sample home, %1; your own files are not touched.")
            .arg(DemoMachine::SampleHome()));
    QMenu* menu = m_dlg.WindowMenu();
    m_action = new QAction(QStringLiteral("Show the &simulated enclosure"), menu);
    menu->insertAction(menu->actions().value(0), m_action);
    connect(m_action, &QAction::triggered, this, &DemoEnclosure::BringBack);
}

DemoEnclosure::~DemoEnclosure() = default;

void DemoEnclosure::BringBack() {
    if (!m_placed) {
        m_window->PlaceBeside(m_dlg);
        m_placed = true;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

}  // namespace pv::app
