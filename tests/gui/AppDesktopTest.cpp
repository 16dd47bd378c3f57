// The main window on desktops of every kind: without a notification area,
// under a dark colour scheme, with long paths and narrow message boxes.
#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QtTest>
#include <cmath>

#include "support/AppSimMachine.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/MessageBoxes.h"
#include "gui/controls/CColorLabel.h"

using namespace pv;
using namespace pv::app;

// Most of these tests build a simulated machine, open the window on it and wait for a state with
// QTRY checks, because much of what they look for comes through the event loop. The window is a
// local of each test, so it is gone before cleanup() resets the machine. The palette belongs to
// the whole application, so a test may change it freely only because cleanup() puts it back.
class AppDesktopTest : public QObject {
    Q_OBJECT

  private:
    // Built anew for each test and each data row, so drives attached in one row never show up in
    // the next.
    std::unique_ptr<apptest::AppSimMachine> m_sim;

    // As the desktop has it: offscreen there is no notification area.
    std::unique_ptr<CBackupDlg> WindowWithoutTray() {
        // With nullopt the window is not told whether there is a notification area, unlike
        // Window(true) further down, so the desktop decides.
        auto dlg = m_sim->Window(std::nullopt);
        // This only warns. On a desktop with a notification area the test goes on and fails at its
        // own checks, and the warning tells why.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            qWarning("this desktop has a notification area; the test runs offscreen");
        return dlg;
    }

    // Taken once before the first test, while no test has changed the palette yet.
    QPalette m_desktopPalette;

    static QPalette DarkScheme() {
        QPalette dark;
        // A widget reads the colour group of its present state, so a role set for Active alone
        // would leave disabled controls and inactive windows in the old colours.
        auto set = [&dark](QPalette::ColorRole role, const QColor& color) {
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                dark.setColor(group, role, color);
        };
        set(QPalette::Window, QColor(45, 45, 45));
        set(QPalette::WindowText, QColor(240, 240, 240));
        set(QPalette::Base, QColor(30, 30, 30));
        set(QPalette::Text, QColor(240, 240, 240));
        set(QPalette::Button, QColor(60, 60, 60));
        set(QPalette::ButtonText, QColor(250, 250, 250));
        set(QPalette::Light, QColor(90, 90, 90));
        set(QPalette::Dark, QColor(20, 20, 20));
        return dark;
    }

    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
    // weights add up to 1, so black gives 0 and white gives 1. The grey 45 of the dark window
    // comes to about 0.026.
    static double Luminance(const QColor& c) {
        auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    }
    // The lighter colour always goes on top, so the order of the arguments does not matter. Equal
    // colours give 1, black on white gives 1.05 / 0.05 = 21.
    static double Contrast(const QColor& a, const QColor& b) {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    // The colour most of a rectangle of the picture has: what a text there
    // is read against.
    static QColor MostCommon(const QImage& image, const QRect& r) {
        std::map<QRgb, int> counts;
        // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
        // <= in both loops. Pixels outside the picture are skipped.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.rect().contains(x, y)) ++counts[image.pixel(x, y) | 0xFF000000u];
        // On a tie the first entry wins, which in the ordered map is the lowest colour value, so
        // the result does not vary between runs.
        auto best = std::max_element(counts.begin(), counts.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
        // A rectangle wholly outside the picture counts nothing and gives an invalid colour.
        return best == counts.end() ? QColor() : QColor(best->first);
    }

    // Qt still calls a minimised window visible, so isVisible() tells the task bar from the tray.
    // HiddenInTray() is true in both cases: it means that the window is down, not that it has no
    // task bar entry.
    static bool OnTaskBar(CBackupDlg& dlg) {
        return dlg.isVisible() && dlg.isMinimized() && dlg.HiddenInTray();
    }

  private slots:
    void initTestCase() { m_desktopPalette = QApplication::palette(); }
    void init() { m_sim = std::make_unique<apptest::AppSimMachine>(); }
    void cleanup() {
        m_sim.reset();
        // Runs after a failed test too, so a dark palette cannot leak into the next one.
        QApplication::setPalette(m_desktopPalette);
    }

    // The window draws its own light picture; under a dark scheme its texts
    // and controls must still be drawn in colours that read on it.
    void darkSchemeLeavesTheWindowReadable_data() {
        QTest::addColumn<bool>("darkBeforeStart");
        QTest::newRow("dark scheme at start") << true;
        QTest::newRow("scheme turned dark later") << false;
    }

    void darkSchemeLeavesTheWindowReadable() {
        QFETCH(bool, darkBeforeStart);
        if (darkBeforeStart) QApplication::setPalette(DarkScheme());
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        // Here the window already has its colours, so this row shows whether they survive a
        // palette change that arrives while it is open.
        if (!darkBeforeStart) QApplication::setPalette(DarkScheme());
        QCoreApplication::processEvents();
        const QImage shot = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int id : {IDC_PATH_SETTING, IDC_BACKUP_STYLE, IDC_COPY, IDC_SYNC, IDC_SOURCE_HEADING,
                       IDC_DEST_HEADING, IDC_PROGRESS_LABEL, IDC_SAVE, IDC_CLEAR,
                       IDC_SOURCE_CAPTION, IDC_DEST_CAPTION}) {
            QWidget* control = dlg->Control(id);
            const QColor text = control->palette().color(control->foregroundRole());
            // geometry() is relative to the control's parent, so it fits the picture only for
            // direct children of the window.
            const QColor behind = MostCommon(shot, control->geometry());
            // 4.5 is the WCAG minimum for normal text. The dark scheme's text grey 240 on white
            // would give 1.05 / 0.92, about 1.14, so a text colour taken over from the desktop
            // fails here.
            QVERIFY2(Contrast(text, behind) >= 4.5,
                     qPrintable(QString("%1: text %2 on %3")
                                    .arg(control->objectName(), text.name(), behind.name())));
        }
        for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
            const QPalette tree = dlg->Control(id)->palette();
            QVERIFY(Contrast(tree.color(QPalette::Text), tree.color(QPalette::Base)) >= 4.5);
            // The dark scheme's own Text on Base also contrasts well, so the check above would
            // pass for a dark tree. Its Base of 30 has a luminance of about 0.013 and fails here.
            QVERIFY(Luminance(tree.color(QPalette::Base)) > 0.5);  // of a piece with the picture
        }
    }

    void dialogsFollowTheDesktopScheme() {
        QApplication::setPalette(DarkScheme());
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        const QColor dark = DarkScheme().color(QPalette::Window);
        QCOMPARE(dlg->NewFolderDlg().palette().color(QPalette::Window), dark);
        QCOMPARE(dlg->CopyProgressDlg().palette().color(QPalette::Window), dark);
        // The box has the window as its parent, so the window's light colours would show here if
        // they spread to its dialogs.
        QMessageBox box(QMessageBox::Information, "Information", "text", QMessageBox::Ok,
                        dlg.get());
        QCOMPARE(box.palette().color(QPalette::Window), dark);
    }

    // A long path shows its end, the folder the user chose, and the whole of
    // it as a tooltip; so does every tree item.
    void longPathsShowTheirEnd_data() {
        QTest::addColumn<int>("treeId");
        QTest::addColumn<int>("captionId");
        // QTest compares the type of the data with that of the column, so the identifiers are cast
        // to exactly int.
        QTest::newRow("destination") << int(IDC_DEST_TREE) << int(IDC_DEST_CAPTION);
        QTest::newRow("source") << int(IDC_SOURCE_TREE) << int(IDC_SOURCE_CAPTION);
    }

    void longPathsShowTheirEnd() {
        QFETCH(int, treeId);
        QFETCH(int, captionId);
        m_sim->AddEnclosure(1, {'E'});
        const QString root = treeId == IDC_DEST_TREE ? m_sim->DriveRoot('E') : m_sim->SystemRoot();
        // Joined without a separator, so the root has to end in a slash.
        const QString path = root + "a-rather-long-folder-name/another-long-folder-name/Chosen";
        QVERIFY(QDir().mkpath(path));
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        auto* tree = static_cast<CTreeFileCtrl*>(dlg->Control(treeId));
        QVERIFY(tree->SetSelectedPath(path, false));

        auto* caption = static_cast<CColorLabel*>(dlg->Control(captionId));
        QCOMPARE(caption->text(), path);
        QCOMPARE(caption->toolTip(), path);
        // text() keeps the full path; only the drawn text is shortened, from the left, to an
        // ellipsis (0x2026) and as much of the end as fits.
        const QString shown = caption->DisplayedText();
        QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith("/Chosen"), qPrintable(shown));
        QVERIFY(caption->fontMetrics().horizontalAdvance(shown) <= caption->contentsRect().width());

        QCOMPARE(tree->textElideMode(), Qt::ElideMiddle);
        // Goes from the chosen folder up through its parents to the drive item and stops before
        // the computer item, which stands for no path here.
        for (QTreeWidgetItem* item = tree->PathToItem(path); item != tree->ComputerItem();
             item = item->parent())
            QCOMPARE(item->toolTip(0), tree->ItemToPath(item));
    }

    // The window has no maximise box: its flags offer none and its size is
    // fixed (the Motif hints and allowed actions under a window manager are
    // checked by gui_screenshot.sh).
    void windowAsksForNoMaximiseButton() {
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        const Qt::WindowFlags flags = dlg->windowFlags();
        // With this hint Qt offers only the title-bar parts that are named, so the missing
        // maximise flag really counts.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    }

    // The window manager cuts a caption that is wider than its box.
    void messageBoxIsWideEnoughForItsCaption_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("Information") << "Information"
                                     << "Copy complete!";
        QTest::newRow("No choice destined folder")
            << "No choice destined folder"
            << "All the files will copy to \"/media/e/FilesBackup\"";
        // The empty text adds nothing to the width, so here the caption alone has to make the box
        // wide.
        QTest::newRow("Bulid Folder Fail") << "Bulid Folder Fail"
                                           << "";
    }

    void messageBoxIsWideEnoughForItsCaption() {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        qunsetenv("PRESSVAULT_MESSAGE_LOG");  // a real box this time
        QWidget owner;
        // Stays -1 if no message box was the active modal widget, and the check after Show() then
        // fails.
        int width = -1;
        // Queued before Show(), which does not return while the box is open. The box's own event
        // loop runs the timer, which measures the box and closes it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            width = box->width();
            box->accept();
        });
        MessageBoxes::Show(&owner, caption, text, MessageIcon::Information);
        QVERIFY(width > 0);
        QFont bold = QApplication::font();
        bold.setBold(true);
        // Measured in bold, as many title bars draw their captions. A caption of 150 px with a
        // font height of 16 needs a box of at least 150 + 4 * 16 = 214 px.
        const QFontMetrics metrics(bold);
        // The caption, the window icon and three title-bar buttons.
        QVERIFY2(width >= metrics.horizontalAdvance(caption) + 4 * metrics.height(),
                 qPrintable(QString("%1 px").arg(width)));
    }

    void withoutNotificationAreaGoingDownMeansTheTaskBar_data() {
        QTest::addColumn<QString>("how");
        // The second value picks the branch in the test; "close" is the one that falls to the last
        // else.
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
        // The selection timer rests while the window is down and has to run again once it is back,
        // as checked at the end.
        QVERIFY(!dlg->TimerActive(TimerId::Selection));
        // Escape and the close button put the window down as well; neither may end the program.
        QVERIFY(!dlg->Ended());

        // Brought up from the task bar, it is back as from the tray icon.
        dlg->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!dlg->HiddenInTray());
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isMinimized());
        QVERIFY(dlg->TimerActive(TimerId::Selection));
    }

    void withoutNotificationAreaAnEnclosureBringsTheWindowUp() {
        m_sim->AddEnclosure(1, {'E'});
        // Detached before the window is built, so the program starts without a device and goes
        // down by itself.
        QVERIFY(m_sim->Control().Detach('E'));
        auto dlg = WindowWithoutTray();
        dlg->OnInitDialog();
        // Reachable from the task bar while it waits.
        QTRY_VERIFY(OnTaskBar(*dlg));
        // Nothing touches the window from here on: the arrival alone has to bring it up.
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
        // Truly hidden this time, not minimised, so the tray icon checked next is the way back.
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->TrayIconShown());
    }
};

// Creates the QApplication before the test object, so palette and fonts are there for
// initTestCase(). The moc file is included below because the Q_OBJECT class stands in a .cpp file.
QTEST_MAIN(AppDesktopTest)
#include "AppDesktopTest.moc"
