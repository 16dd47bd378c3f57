// The window menu, hiding into the notification area and coming back.
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindow>

#include "gui/app/CBackupDlg.h"
#include "gui/controls/CAboutDlg.h"

namespace pv::app {

void CBackupDlg::CreateTray() {
    m_tray = new QSystemTrayIcon(windowIcon, this);
    m_tray->setToolTip(QStringLiteral("File Backup"));
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) OnTrayOpen();
            });
}

void CBackupDlg::ShowTrayIcon(bool show) {
    m_trayIconShown = show;
    m_tray->setVisible(show);
}

void CBackupDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The window's own menu: a right click on the background.
    m_windowMenu->popup(event->globalPos());
}

void CBackupDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_ended) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    OnWindowStateChanged(change->oldState() & Qt::WindowMinimized);
}

void CBackupDlg::OnWindowStateChanged(bool wasMinimized) {
    const bool running = m_session.run.runInProgress.load(std::memory_order_acquire);
    if (!m_notificationArea && wasMinimized && !isMinimized() && hiddenInTray && isVisible()) {
        // Brought up from the task bar, the equivalent of opening the tray
        // icon; while a run works it goes down again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_ended || !hiddenInTray) return;
                if (m_session.run.runInProgress.load(std::memory_order_acquire))
                    showMinimized();
                else
                    OnTrayOpen();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!isMinimized()) return;
    // The caption's minimise button: every minimise ends hidden, or is undone
    // while a run works.
    if (running) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); },
            Qt::QueuedConnection);
        NoteRefusedDuringRun();
        return;
    }
    // On the task bar the window is down already.
    if (!m_notificationArea && hiddenInTray) return;
    // After the state change has run its course, which may show the window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible() && !m_ended) Minimize();
        },
        Qt::QueuedConnection);
}

void CBackupDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CBackupDlg::Minimize() {
    if (m_session.run.runInProgress.load(std::memory_order_acquire)) {
        NoteRefusedDuringRun();
        return;
    }
    hiddenInTray = true;
    // Asked anew each time: at login the panel may come up after the
    // program. The window stays down the way it went down.
    m_notificationArea = AskNotificationArea();
    MinimizeToTray();
    m_selectionTimer.stop();
    if (m_notificationArea) hide();
}

void CBackupDlg::MinimizeToTray() {
    if (!trayMenuLoaded) {
        // A menu of no window: the run's progress window disables the main
        // window, and with it every window it owns.
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->setTitle(QStringLiteral("Min"));
        m_trayMenu->addActions({m_backUpNowAction, m_openFolderAction, m_ejectAction});
        m_trayMenu->addSeparator();
        connect(m_trayMenu->addAction(QStringLiteral("&Open")), &QAction::triggered, this,
                &CBackupDlg::OnTrayOpen);
        connect(m_trayMenu->addAction(QStringLiteral("&Exit")), &QAction::triggered, this,
                &CBackupDlg::OnTrayExit);
        m_tray->setContextMenu(m_trayMenu.get());
        trayMenuLoaded = true;
    }
    // Without a notification area the icon cannot appear, and a hidden window
    // could not be reached: it goes to the task bar instead.
    if (!m_notificationArea) {
        GoDownToTaskBar();
        return;
    }
    ShowTrayIcon(true);
    hide();
    if (!m_session.run.devicePresent.load(std::memory_order_acquire)) ShowTrayIcon(false);
}

void CBackupDlg::GoDownToTaskBar() {
    if (isVisible() && isMinimized()) return;  // down already (its own minimise button)
    if (windowHandle() && windowHandle()->isExposed()) {
        showMinimized();
        return;
    }
    // A window manager maps a window that asks to start minimised as a
    // normal one, and ignores a minimise request before it manages the
    // window; so the window is shown and minimised once it is on the screen.
    m_minimiseWhenExposed = true;
    show();
    windowHandle()->installEventFilter(this);
    if (windowHandle()->isExposed()) {
        m_minimiseWhenExposed = false;
        showMinimized();
    }
}

bool CBackupDlg::eventFilter(QObject* watched, QEvent* event) {
    // The window manager has put its frame around the window by the time it
    // shows it: now the fit can use the real frame.
    if (watched == windowHandle() && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &CBackupDlg::FitToScreen, Qt::QueuedConnection);
    if (m_minimiseWhenExposed && watched == windowHandle() && event->type() == QEvent::Expose) {
        m_minimiseWhenExposed = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hiddenInTray && !m_ended) showMinimized();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CBackupDlg::OnTrayOpen() {
    if (m_session.run.runInProgress.load(std::memory_order_acquire)) return;
    m_minimiseWhenExposed = false;
    showNormal();
    raise();
    activateWindow();
    ShowTrayIcon(false);
    m_selectionTimer.start();
    hiddenInTray = false;
}

void CBackupDlg::OnTrayExit() { OnCancel(); }

void CBackupDlg::ShowFromSecondStart() {
    // The window comes up as "&Open" brings it, and so counts as shown:
    // closing it hides it again, and timer 4 runs. While a run works it
    // stays as it is, and what is shown of it comes forward.
    if (!m_session.run.runInProgress.load(std::memory_order_acquire)) OnTrayOpen();
    for (QWidget* shown :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(&m_copyProgressDlg)}) {
        if (!shown->isVisible()) continue;
        shown->raise();
        shown->activateWindow();
    }
    if (QWidget* popup = QApplication::activeModalWidget(); popup && popup != this) {
        popup->raise();
        popup->activateWindow();
    }
}

bool CBackupDlg::AskNotificationArea() const {
    return m_options.notificationArea.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace pv::app
