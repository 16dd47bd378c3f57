// The main window without an enclosure: start-up hidden, the keys, the
// window menu and a second start.
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "AppSimMachine.h"
#include "gui/app/CBackupDlg.h"

using namespace pv;
using namespace pv::app;

class AppWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<apptest::AppSimMachine> m_sim;

    std::unique_ptr<CBackupDlg> MakeWindow() { return m_sim->Window(); }

  private slots:
    void init() { m_sim = std::make_unique<apptest::AppSimMachine>(); }
    void cleanup() { m_sim.reset(); }

    void startsHiddenWithoutEnclosure() {
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        QTRY_VERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(!dlg->TimerActive(TIMER_BUTTON_POLL));
        QVERIFY(!dlg->TimerActive(TIMER_SELECTION));
        QVERIFY(dlg->findChild<QRadioButton*>("copyRadio")->isChecked());
        QVERIFY(!dlg->findChild<QRadioButton*>("syncRadio")->isChecked());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Pressvault"));
    }

    void fixedSizeAtTheTemplateRectangles() {
        auto dlg = MakeWindow();
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
        const DialogUnits units(dlg->font());
        QCOMPARE(dlg->size(), units.Size(321, 254));
        QCOMPARE(dlg->Control(IDC_SOURCE_TREE)->geometry(), units.Rect(16, 61, 135, 134));
        QCOMPARE(dlg->Control(IDC_PROGRESS)->geometry(), units.Rect(21, 229, 278, 8));
        QCOMPARE(dlg->Control(IDC_NEW_FOLDER_DEST)->geometry(), units.Rect(283, 39, 23, 20));
    }

    void enterDoesNothingAndEscapeHides() {
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        QTRY_VERIFY(dlg->HiddenInTray());
        dlg->OnTrayOpen();
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->TimerActive(TIMER_SELECTION));
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QTest::keyClick(dlg.get(), Qt::Key_Enter);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->Ended());
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->TimerActive(TIMER_SELECTION));
        QVERIFY(!dlg->Ended());
        // Hidden, Escape (or the tray's "&Exit") ends the program.
        dlg->OnCancel();
        QVERIFY(dlg->Ended());
    }

    void secondStartShowsButKeepsHiddenState() {
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        QTRY_VERIFY(dlg->HiddenInTray());
        dlg->ShowFromSecondStart();
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->HiddenInTray());
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(dlg->Ended());
    }

    void windowMenuHoldsAbout() {
        auto dlg = MakeWindow();
        const QList<QAction*> actions = dlg->WindowMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QVERIFY(actions[0]->isSeparator());
        QCOMPARE(actions[1]->text(), QStringLiteral("&About ZUB..."));
        QTimer::singleShot(0, [] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about);
            QCOMPARE(about->windowTitle(), QStringLiteral("About ZUB"));
            about->close();
        });
        actions[1]->trigger();
    }
};

QTEST_MAIN(AppWindowTest)
#include "AppWindowTest.moc"
