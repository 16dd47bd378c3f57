// The demo as a new user meets it: the simulated machine made under the data
// folder, its "Simulated enclosure" window, and a backup of checked folders
// at a press of the simulated button.
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoEnclosure.h"
#include "gui/app/DemoMachine.h"
#include "gui/app/SimEnclosureWindow.h"
#include "gui/controls/DialogUnits.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimMachine.h"

using namespace pv;
using namespace pv::app;

class AppDemoTest : public QObject {
    Q_OBJECT

  private:
    // The demo's machine, as the program opens it; nullptr when it cannot be read.
    static std::unique_ptr<IMachine> OpenDemoMachine() {
        std::string error;
        auto machine = sim::OpenSimMachine(DemoMachine::Folder().toStdString(), error);
        if (!machine) qWarning("%s", error.c_str());
        return machine;
    }
    static AppOptions DemoOptions() {
        AppOptions options;
        options.installFolder.overrideFolder = DemoMachine::InstallFolder().toStdString();
        options.notificationArea = true;
        return options;
    }
    QTemporaryDir m_dir;
    QString m_home;

    static QString ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::optional<sim::SimEnclosure> Enclosure() {
        auto state = sim::SimControl(DemoMachine::Folder().toStdString()).State();
        if (!state || state->enclosures.empty()) return std::nullopt;
        return state->enclosures.front();
    }

  private slots:
    void initTestCase() {
        m_home = m_dir.path() + "/home";
        QDir().mkpath(m_home + "/Documents/Notes");
        QFile note(m_home + "/Documents/Notes/todo.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("water the plants\n");
        note.close();
        qputenv("HOME", m_home.toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
        qputenv("PRESSVAULT_MESSAGE_LOG", (m_dir.path() + "/messages.log").toUtf8());
    }

    // Every file below a folder, by path relative to it.
    static QStringList FilesBelow(const QString& folder) {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    void machineIsMadeOnceWithASampleHomeAsDriveC() {
        const QStringList homeBefore = FilesBelow(m_home);
        QString error;
        QVERIFY2(DemoMachine::Ensure(error), qPrintable(error));
        QCOMPARE(DemoMachine::Folder(), m_dir.path() + "/data/pressvault/demo");
        auto state = sim::SimControl(DemoMachine::Folder().toStdString()).State();
        QVERIFY(state);
        const sim::SimDrive* c = state->FindDrive(2);
        QVERIFY(c);
        // Drive C is the demo's own, with a few folders of sample files; the
        // user's home gains nothing.
        QCOMPARE(QString::fromStdString(c->root), DemoMachine::Folder() + "/home/");
        QCOMPARE(DemoMachine::SampleHome(), DemoMachine::Folder() + "/home");
        const QStringList samples = FilesBelow(DemoMachine::SampleHome());
        QVERIFY2(samples.size() >= 5, qPrintable(samples.join(' ')));
        for (const char* folder : {"Documents/", "Pictures/", "Music/", "Projects/"})
            QVERIFY2(!samples.filter(QLatin1String(folder)).isEmpty(), folder);
        QVERIFY(!QImage(DemoMachine::SampleHome() + "/Pictures/Holiday/beach.png").isNull());
        QCOMPARE(FilesBelow(m_home), homeBefore);
        QCOMPARE(state->enclosures.size(), size_t(1));
        QCOMPARE(state->enclosures[0].family, 1);
        QVERIFY(state->FindDrive(4));  // E
        // A second start keeps the machine as the user left it.
        QVERIFY(sim::SimControl(DemoMachine::Folder().toStdString()).SetKey('E', false));
        QVERIFY(DemoMachine::Ensure(error));
        QVERIFY(!Enclosure()->keyPresent);
        QVERIFY(sim::SimControl(DemoMachine::Folder().toStdString()).SetKey('E', true));
        // So does its sample home.
        QFile::remove(DemoMachine::SampleHome() + "/Music/playlist.txt");
        QVERIFY(DemoMachine::Ensure(error));
        QVERIFY(!QFile::exists(DemoMachine::SampleHome() + "/Music/playlist.txt"));
    }

    // A demo made when drive C was the user's home moves off it, and its job,
    // saved with the user's own folders, is set aside.
    void anOlderDemoMovesOffTheUsersHome() {
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/older").toUtf8());
        sim::SimControl control(DemoMachine::Folder().toStdString());
        sim::InitOptions init;
        init.systemRoot = m_home.toStdString();
        QVERIFY(control.Init(init));
        QDir().mkpath(DemoMachine::InstallFolder());
        QFile job(DemoMachine::InstallFolder() + "/path.txt");
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("the old job");
        job.close();

        QString error;
        const bool ensured = DemoMachine::Ensure(error);
        const auto state = control.State();
        const QString folder = DemoMachine::Folder();
        qputenv("XDG_DATA_HOME", data);
        QVERIFY2(ensured, qPrintable(error));
        QVERIFY(state && state->FindDrive(2));
        QCOMPARE(QString::fromStdString(state->FindDrive(2)->root), folder + "/home/");
        QVERIFY(QFile::exists(folder + "/home/Documents/shopping-list.txt"));
        QVERIFY(!QFile::exists(folder + "/install/path.txt"));
        QCOMPARE(ReadAll(folder + "/install/path-before-the-sample-home.txt"),
                 QStringLiteral("the old job"));
    }

    void enclosureWindowDoesWhatTheSimCommandsDo() {
        SimEnclosureWindow window(DemoMachine::Folder(), 'E');
        QCOMPARE(window.windowTitle(), QStringLiteral("Simulated enclosure"));
        auto* key = window.findChild<QPushButton*>("keyButton");
        auto* cable = window.findChild<QPushButton*>("cableButton");
        auto* press = window.findChild<QPushButton*>("pressButton");
        QCOMPARE(key->text(), QStringLiteral("Take the key out"));
        key->click();
        QVERIFY(!Enclosure()->keyPresent);
        QCOMPARE(key->text(), QStringLiteral("Put the key in"));
        key->click();
        QVERIFY(Enclosure()->keyPresent);
        cable->click();
        QVERIFY(!Enclosure()->attached);
        QVERIFY(!press->isEnabled());
        cable->click();
        QVERIFY(Enclosure()->attached);
        press->click();
        QCOMPARE(Enclosure()->press, 1);  // latched until the program's next poll takes it
    }

    void pressBacksUpTheCheckedFolders() {
        auto machine = OpenDemoMachine();
        QVERIFY(machine);
        CBackupDlg dlg(std::move(machine), DemoOptions());
        dlg.OnInitDialog();
        QVERIFY(dlg.isVisible());
        SimEnclosureWindow enclosure(DemoMachine::Folder(), 'E');

        // The user checks Documents and saves to the default destination.
        const QString documents = DemoMachine::SampleHome() + "/Documents";
        CTreeFileCtrl* source = dlg.SourceTree();
        source->SetSelectedPath(documents, false);
        source->SetItemCheck(source->PathToItem(documents), true);
        dlg.findChild<QPushButton*>("saveButton")->click();
        const QString dest = QString::fromStdString(dlg.Session().drives.defaultDestination);
        QVERIFY(ReadAll(m_dir.path() + "/messages.log").contains("No choice destined folder"));

        // Presses during the warm-up ticks are taken and ignored.
        QTRY_COMPARE_WITH_TIMEOUT(dlg.Session().run.pollWarmupTicks.load(), 0, 5000);
        enclosure.findChild<QPushButton*>("pressButton")->click();
        // While the run works the editing controls are locked.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.Control(IDC_SAVE)->isEnabled(), 5000);
        QVERIFY(!dlg.Control(IDC_SOURCE_TREE)->isEnabled());
        QVERIFY(!dlg.TimerActive(TimerId::ButtonPoll));
        QTRY_VERIFY_WITH_TIMEOUT(
            ReadAll(m_dir.path() + "/messages.log").contains("Information\tCopy complete!"), 30000);
        // The sample home's files, none of the user's.
        QCOMPARE(FilesBelow(dest + "/Documents"), FilesBelow(documents));
        QCOMPARE(ReadAll(dest + "/Documents/shopping-list.txt"),
                 ReadAll(documents + "/shopping-list.txt"));
        QVERIFY(QFile::exists(DemoMachine::InstallFolder() + "/SerailNo.txt"));
        QTRY_COMPARE(dlg.Session().run.runInProgress.load(), 0);
        QVERIFY(dlg.Control(IDC_SAVE)->isEnabled());
        QVERIFY(dlg.TimerActive(TimerId::ButtonPoll));

        // Hidden in the tray, the next run shows the small progress window,
        // with the hidden main window disabled until the run ends.
        QFile::remove(m_dir.path() + "/messages.log");
        dlg.Minimize();
        QTRY_COMPARE_WITH_TIMEOUT(dlg.Session().run.pollWarmupTicks.load(), 0, 5000);
        enclosure.findChild<QPushButton*>("pressButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.CopyProgressDlg().isVisible(), 5000);
        QVERIFY(!dlg.isEnabled());
        QVERIFY(!dlg.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            ReadAll(m_dir.path() + "/messages.log").contains("Information\tCopy complete!"), 30000);
        QTRY_VERIFY(!dlg.CopyProgressDlg().isVisible());
        QVERIFY(dlg.isEnabled());
        QVERIFY(dlg.HiddenInTray());
    }
    // The enclosure window to the right of the main window, both on the
    // screen and never one over the other: side by side, else with the
    // enclosure's buttons stacked, else the main window made smaller.
    void enclosureWindowArrangement_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<bool>("mainSmaller");
        QTest::newRow("room for both") << QRect(0, 0, 1920, 1080) << false << false;
        QTest::newRow("1280 wide") << QRect(0, 0, 1280, 1024) << false << false;
        QTest::newRow("panel on the left") << QRect(60, 32, 1220, 992) << false << false;
        QTest::newRow("scale 2 on 1920x1080") << QRect(0, 0, 960, 540) << true << false;
        QTest::newRow("scale 2 on 1280x1024") << QRect(0, 0, 640, 512) << true << true;
        QTest::newRow("scale 2 on 1280x720") << QRect(0, 0, 640, 360) << true << true;
    }
    void enclosureWindowArrangement() {
        QFETCH(QRect, available);
        QFETCH(bool, stacked);
        QFETCH(bool, mainSmaller);
        const QSize main(570, 475), wide(471, 140), narrow(200, 300);
        const DemoEnclosure::Arrangement a = DemoEnclosure::Arrange(main, wide, narrow, available);
        QCOMPARE(a.buttonsStacked, stacked);
        const QRect enclosure(a.enclosureAt, stacked ? narrow : wide);
        QVERIFY(available.contains(enclosure));
        QVERIFY(available.contains(a.mainArea));
        QVERIFY(!enclosure.intersects(a.mainArea));
        QVERIFY(enclosure.left() > a.mainArea.right());
        QCOMPARE(a.mainArea.width() < main.width() || a.mainArea.height() < main.height(),
                 mainSmaller);
        if (!mainSmaller) QCOMPARE(a.mainArea.size(), main);
    }

    // The main window on a screen too small for its template: made smaller,
    // all of it inside the area it is given (with the frame it is taken to
    // have), and its template's size again once the area has room.
    void mainWindowFitsTheAreaItIsGiven() {
        QString error;
        QVERIFY2(DemoMachine::Ensure(error), qPrintable(error));
        auto machine = OpenDemoMachine();
        QVERIFY(machine);
        CBackupDlg dlg(std::move(machine), DemoOptions());
        dlg.OnInitDialog();
        const QSize natural = dlg.NaturalSize();
        QCOMPARE(dlg.size(), natural);
        QCOMPARE(dlg.Scale(), 1.0);

        const QRect small(10, 20, 420, 330);
        dlg.SetFitArea(small);
        QVERIFY(dlg.Scale() < 1.0);
        const QRect outer(dlg.frameGeometry().topLeft(), dlg.size().grownBy(dlg.FrameMargins()));
        QVERIFY2(small.contains(outer), qPrintable(QString("%1x%2 at %3,%4")
                                                       .arg(outer.width())
                                                       .arg(outer.height())
                                                       .arg(outer.x())
                                                       .arg(outer.y())));
        // Not much smaller than it needs to be.
        QVERIFY(outer.height() > small.height() * 0.85 || outer.width() > small.width() * 0.85);
        // Every control stays inside the smaller window, the text smaller with it.
        for (QWidget* child : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                QVERIFY2(dlg.rect().contains(child->geometry()), qPrintable(child->objectName()));
        QVERIFY(dlg.font().pointSizeF() < DialogUnits::DialogFont().pointSizeF());

        dlg.SetFitArea(std::nullopt);
        QCOMPARE(dlg.Scale(), 1.0);
        QCOMPARE(dlg.size(), natural);
    }

    // A long path wraps; the window does not grow wider for it.
    void enclosureWindowWrapsALongPath() {
        QTemporaryDir dir;
        auto windowWidth = [&](const QString& machine) {
            QDir().mkpath(machine + "/c");
            sim::SimControl control(machine.toStdString());
            sim::InitOptions init;
            init.systemRoot = (machine + "/c").toStdString();
            if (!control.Init(init)) return -1;
            sim::EnclosureOptions options;
            options.family = 1;
            options.letters = {'E'};
            if (!control.AddEnclosure(options)) return -1;
            SimEnclosureWindow window(machine, 'E');
            window.adjustSize();
            return window.width();
        };
        const int shortPath = windowWidth(dir.path() + "/m");
        const int longPath = windowWidth(
            dir.path() + "/a-folder-with-a-rather-long-name/and-another-one-below-it/machine");
        QVERIFY(shortPath > 0);
        QCOMPARE(longPath, shortPath);
    }

    // Closed, the window comes back from the main window's menu and at a
    // second start of the program.
    void closedEnclosureWindowComesBack() {
        auto machine = OpenDemoMachine();
        QVERIFY(machine);
        CBackupDlg dlg(std::move(machine), DemoOptions());
        dlg.OnInitDialog();
        DemoEnclosure demo(dlg, DemoMachine::Folder(), 'E');
        demo.BringBack();
        SimEnclosureWindow& window = demo.Window();
        QVERIFY(window.isVisible());
        QVERIFY(!window.frameGeometry().intersects(dlg.frameGeometry()));
        // It says whose files the demo plays on.
        const QString note = window.findChild<QLabel*>("machineNote")->text().remove(QChar(0x200B));
        QVERIFY2(note.contains("sample home, " + DemoMachine::SampleHome() + ";"), qPrintable(note));
        QVERIFY(note.contains("your own files are not touched"));
        QVERIFY(dlg.screen()->availableGeometry().contains(window.frameGeometry()));

        window.close();
        QVERIFY(!window.isVisible());
        QVERIFY(dlg.WindowMenu()->actions().contains(demo.MenuAction()));
        demo.MenuAction()->trigger();
        QVERIFY(window.isVisible());

        window.close();
        demo.BringBack();  // what a second start asks for
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(AppDemoTest)
#include "AppDemoTest.moc"
