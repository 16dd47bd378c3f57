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
    // Between the main window and the enclosure window.
    static constexpr int kGap = 16;

    // Where the two windows go, by their frames.
    struct Arrangement {
        QRect mainArea;  // the main window fits itself into this
        QPoint enclosureAt;
        bool buttonsStacked = false;
    };
    // The enclosure window to the right of the main window, the two centred
    // together on the screen where they fit side by side; else with the
    // enclosure's buttons one above the other; else that narrow window at
    // the screen's right and the main window made smaller to fit what is
    // left. The enclosure window never covers the main window.
    [[nodiscard]] static Arrangement Arrange(QSize mainFrame, QSize enclosureFrame,
                                             QSize stackedEnclosureFrame, const QRect& available);

    DemoEnclosure(CBackupDlg& dlg, const QString& machineDir, char letter);
    ~DemoEnclosure() override;

    // Places the main window and the enclosure window; before the main
    // window is shown, so that the window manager puts it there.
    void Place();
    // Shows the window: placed the first time, where the user left it after
    // that, and brings it to the front.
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
