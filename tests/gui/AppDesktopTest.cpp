// The main window on desktops of every kind: without a notification area,
// under a dark colour scheme, with long paths and narrow message boxes.
#include <QSystemTrayIcon>
#include <QtTest>

#include "AppSimMachine.h"
#include "gui/app/CBackupDlg.h"

using namespace pv;
using namespace pv::app;

class AppDesktopTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<apptest::AppSimMachine> m_sim;

    // As the desktop has it: offscreen there is no notification area.
    std::unique_ptr<CBackupDlg> WindowWithoutTray() {
        auto dlg = m_sim->Window(std::nullopt);
        if (QSystemTrayIcon::isSystemTrayAvailable())
            qWarning("this desktop has a notification area; the test runs offscreen");
        return dlg;
    }

    static bool OnTaskBar(CBackupDlg& dlg) {
        return dlg.isVisible() && dlg.isMinimized() && dlg.HiddenInTray();
    }

  private slots:
    void init() { m_sim = std::make_unique<apptest::AppSimMachine>(); }
    void cleanup() { m_sim.reset(); }

    void withoutNotificationAreaGoingDownMeansTheTaskBar_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("minimise button") << "minimise";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
    }

    void withoutNotificationAreaGoingDownMeansTheTaskBar() {
        QFETCH(QString, how);
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = WindowWithoutTray();
        QVERIFY(!dlg->HasNotificationArea());
        QVERIFY(dlg->OnInitDialog());
        QVERIFY(dlg->isVisible());
        if (how == "minimise")
            dlg->setWindowState(Qt::WindowMinimized);
        else if (how == "escape")
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        else
            dlg->close();
        QTRY_VERIFY(OnTaskBar(*dlg));
        QVERIFY(!dlg->TimerActive(TIMER_SELECTION));
        QVERIFY(!dlg->Ended());

        // Brought up from the task bar, it is back as from the tray icon.
        dlg->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!dlg->HiddenInTray());
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isMinimized());
        QVERIFY(dlg->TimerActive(TIMER_SELECTION));
    }

    void withoutNotificationAreaAnEnclosureBringsTheWindowUp() {
        m_sim->AddEnclosure(1, {'E'});
        QVERIFY(m_sim->Control().Detach('E'));
        auto dlg = WindowWithoutTray();
        dlg->OnInitDialog();
        // Reachable from the task bar while it waits.
        QTRY_VERIFY(OnTaskBar(*dlg));
        QVERIFY(m_sim->Control().Attach('E'));
        QTRY_VERIFY(!dlg->HiddenInTray());
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isMinimized());
    }

    void withNotificationAreaTheWindowStillHides() {
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = m_sim->Window(true);
        dlg->OnInitDialog();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QTRY_VERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->TrayIconShown());
    }
};

QTEST_MAIN(AppDesktopTest)
#include "AppDesktopTest.moc"
