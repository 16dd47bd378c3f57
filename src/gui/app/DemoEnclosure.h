#pragma once

#include <QObject>
#include <memory>

#include "gui/app/SimEnclosureWindow.h"

class QAction;

namespace pv::app {

class CBackupDlg;

// The demo's "Simulated enclosure" window beside the main window, and the
// ways back to it once the user has closed it: the main window's menu, and a
// second start of the program.
class DemoEnclosure : public QObject {
    Q_OBJECT
  public:
    DemoEnclosure(CBackupDlg& dlg, const QString& machineDir, char letter);
    ~DemoEnclosure() override;

    // Shows the window beside the main window the first time, where the
    // user left it after that, and brings it to the front.
    void BringBack();

    SimEnclosureWindow& Window() { return *m_window; }
    QAction* MenuAction() const { return m_action; }

  private:
    CBackupDlg& m_dlg;
    std::unique_ptr<SimEnclosureWindow> m_window;
    QAction* m_action = nullptr;
    bool m_placed = false;
};

}  // namespace pv::app
