// What follows a run in the window: the desktop's notification with its
// actions, "Back up now", "Open backup folder", "Eject disk" (also after each
// complete backup) and the two settings. The test runs its own session bus
// and plays the desktop's notification service and file manager on it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QtTest>

#include "core/job/JobFile.h"
#include "core/job/RunRecord.h"
#include "gui/app/CBackupDlg.h"
#include "support/AppSimMachine.h"
#include "support/OpenFileHolder.h"
#include "support/PrivateBus.h"
#include "support/Screenshot.h"

using namespace pv;
using namespace pv::app;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// Points to the bus that main owns and is null until main sets it, so the fakes below can only be
// made once main has run that far.
pv::test::PrivateBus* bus = nullptr;

// The desktop's notification service, on a connection of its own as a
// service in another process has.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Call {
        QString app;
        uint replaces;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    // In order of arrival. The id of a notice is its place here counted from 1, so calls[0] is
    // notice 1.
    QList<Call> calls;

    // Opens a named connection to the private bus. The object is registered before the service
    // name, so whoever sees the name can already call the slots.
    FakeNotifications() : m_bus(QDBusConnection::connectToBus(Address(), "notifications")) {
        m_bus.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(kNotifications);
    }
    // Gives the name and the connection back, so that a later test can register the service again,
    // or run with no service at all.
    ~FakeNotifications() override {
        m_bus.unregisterService(kNotifications);
        m_bus.unregisterObject(kNotificationsPath);
        QDBusConnection::disconnectFromBus("notifications");
    }
    static QString Address() { return QString::fromStdString(bus->Address()); }

    // The user chose one of the notice's actions.
    void Choose(uint id, const QString& action) {
        // The signal carries the notice's id and the key of the action, not its label. It goes out
        // for any id, also one that Notify never returned.
        QDBusMessage signal =
            QDBusMessage::createSignal(kNotificationsPath, kNotifications, "ActionInvoked");
        signal << id << action;
        m_bus.send(signal);
    }

  public slots:
    // The slot's name and parameter types make up the D-Bus signature that callers must match, so
    // the unused timeout at the end has to stay. The id returned is the count after the append, 1
    // for the first notice; a notice that replaces another is recorded as one more call.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        calls << Call{app, replaces, icon, summary, body, actions, hints};
        return static_cast<uint>(calls.size());
    }
    QStringList GetCapabilities() { return {"body", "actions"}; }

  private:
    QDBusConnection m_bus;
};

// Plays the file manager: it keeps the URIs of each ShowFolders call and opens nothing.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    QList<QStringList> folders;
    // Address() is static, so this works without a FakeNotifications. The connection name "files"
    // differs from that one's, which lets both live in the same test.
    FakeFileManager() : m_bus(QDBusConnection::connectToBus(FakeNotifications::Address(), "files")) {
        m_bus.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots);
        m_bus.registerService("org.freedesktop.FileManager1");
    }
    ~FakeFileManager() override {
        m_bus.unregisterService("org.freedesktop.FileManager1");
        m_bus.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("files");
    }

  public slots:
    void ShowFolders(const QStringList& uris, const QString&) { folders << uris; }

  private:
    QDBusConnection m_bus;
};

// A file that cannot be opened gives an empty list, so a test can poll for lines before the file
// exists. Blank lines are dropped.
QStringList FileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class AppAfterRunTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the window, so that it is destroyed after it; cleanup keeps the same order.
    std::unique_ptr<apptest::AppSimMachine> m_sim;
    std::unique_ptr<CBackupDlg> m_dlg;

    QString Target() const { return m_sim->DriveRoot('E') + "FilesBackup"; }
    // The records of the runs' ends; each run's start is a line of its own.
    QStringList Records() const {
        // Fields are separated by tabs and the sixth, index 5, tells a start from an end. A run
        // that has begun but not ended adds nothing to the result.
        QStringList ends;
        for (const QString& line : FileLines(m_sim->RunRecordFile()))
            if (line.split('\t').value(5) != QStringLiteral("started")) ends << line;
        return ends;
    }
    // Looks at the first enclosure only, the one that init adds. A state that cannot be read
    // counts as not attached.
    bool Attached() {
        const auto state = m_sim->Control().State();
        return state && state->enclosures[0].attached;
    }

    // The job of C's Docs to E's FilesBackup, saved as Save saves it.
    void SaveJob(const QString& source = "Docs") {
        // A failed QVERIFY leaves this helper only; the calling test is marked as failed but goes
        // on with its next line.
        QVERIFY(WriteJobFile(JobFilePath(m_sim->InstallFolder().toStdString()),
                             Target().toStdString(),
                             {(m_sim->SystemRoot() + source).toStdString()}) ==
                WriteJobResult::Written);
        // Set in the open window's session, not in the job file, so Start has to come before
        // SaveJob.
        m_dlg->Session().run.verifyVolume.store(0);
    }
    // Makes a new window on the same simulated machine, so a second call after m_dlg.reset() acts
    // as the program's next start.
    void Start() {
        m_dlg = m_sim->Window();
        m_dlg->OnInitDialog();
    }
    // Waits for the run that makes the records this many.
    void WaitForRuns(int count) {
        // The count is the total since the machine was made, not the number of new runs: a test's
        // second run is awaited with 2.
        QTRY_COMPARE_WITH_TIMEOUT(Records().size(), count, 20000);
        // The record alone does not show that the workers have ended, so they are awaited too;
        // then the events still queued for the window are handled before the test looks at it.
        QTRY_COMPARE(m_dlg->Session().run.liveWorkers.load(), 0);
        QCoreApplication::processEvents();
    }
    void PressAndWait() {
        // A press during the warm-up ticks starts no run, so they have to be over first. As it
        // waits for a total of 1, this helper serves only the first run of a test.
        QTRY_COMPARE(m_dlg->Session().run.pollWarmupTicks.load(), 0);
        QVERIFY(m_sim->Control().Press('E'));
        WaitForRuns(1);
    }
    // The form of a line in the message log: the box's title, a tab, then its text.
    QString Eject(const QString& text) const { return QStringLiteral("Eject Disk\t") + text; }

  private slots:
    void initTestCase() {
        // A skip here skips the whole class. The session bus is reached through the address that
        // main put in the environment.
        if (!bus || !bus->Running() || !QDBusConnection::sessionBus().isConnected())
            QSKIP("no dbus-daemon to run a private session bus");
    }
    void init() {
        m_sim = std::make_unique<apptest::AppSimMachine>();
        m_sim->MakeFolders({"Docs"});
        QFile f(m_sim->SystemRoot() + "Docs/letter.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One file of 11 bytes, the figures that the notice of a complete run must show.
        f.write("dear reader");
        f.close();
        m_sim->AddEnclosure(1, {'E'});
    }
    // Runs after each test, also a failed one, so the next starts with a fresh machine. The window
    // goes first because it works on the machine.
    void cleanup() {
        m_dlg.reset();
        m_sim.reset();
    }

    void completeRunIsToldWithItsFiguresAndActions() {
        FakeNotifications desktop;
        Start();
        SaveJob();
        PressAndWait();

        QTRY_COMPARE(desktop.calls.size(), 1);
        const FakeNotifications::Call& call = desktop.calls[0];
        QCOMPARE(call.app, "Pressvault");
        QCOMPARE(call.icon, "pressvault");
        QCOMPARE(call.summary, "Backup complete");
        // Only the start is compared, because the time the run took differs from run to run.
        QVERIFY2(call.body.startsWith(Target() + "\n1 file, 11 bytes in "), qPrintable(call.body));
        // Keys and labels alternate in one flat list; the key, such as "eject", is what comes back
        // when the user chooses.
        QCOMPARE(call.actions,
                 (QStringList{"open", "Open backup folder", "eject", "Eject disk"}));
        QCOMPARE(call.hints.value("desktop-entry").toString(), "pressvault");
        // The seed's box is still there.
        QCOMPARE(m_sim->Messages(), QStringList{"Information\tCopy complete!"});

        // "Eject disk" on the notice: the enclosure goes, as a powered-off disk does.
        m_sim->ClearMessages();
        // 1 is the id the fake returned for the first notice. The signal crosses the bus, so its
        // effects are polled for.
        desktop.Choose(1, "eject");
        QTRY_VERIFY(!Attached());
        QTRY_COMPARE(m_sim->Messages(),
                     QStringList{Eject("The backup disk (the simulated enclosure 1) is ejected "
                                       "and can be unplugged now.")});
    }

    void failedRunOffersTheFolderOnly() {
        FakeNotifications desktop;
        FakeFileManager files;
        Start();
        SaveJob("Gone");  // no folder to copy: "Copy Fail"
        PressAndWait();

        QTRY_COMPARE(desktop.calls.size(), 1);
        QCOMPARE(desktop.calls[0].summary, "Backup failed");
        QVERIFY2(desktop.calls[0].body.contains(
                     "\nCopy Fail: The copy cannot complete! Please check your source folder!"),
                 qPrintable(desktop.calls[0].body));
        QCOMPARE(desktop.calls[0].actions, (QStringList{"open", "Open backup folder"}));

        desktop.Choose(1, "open");
        QTRY_COMPARE(files.folders.size(), 1);
        // The folder arrives as a URI and is turned back into a path. value(0) gives an empty
        // string for an empty list, which fails the comparison instead of reading out of range.
        QCOMPARE(QUrl(files.folders[0].value(0)).toLocalFile(), Target());
        // A notice of another program is not ours to act on.
        desktop.Choose(7, "eject");
        // Nothing can be polled for when nothing should happen, so the signal gets a fixed time to
        // arrive.
        QTest::qWait(200);
        QVERIFY(Attached());
    }

    void lastMessageBoxOpensAfterTheNotice() {
        // A real box this time: the notice must not wait for its answer.
        qunsetenv("PRESSVAULT_MESSAGE_LOG");
        FakeNotifications desktop;
        Start();
        SaveJob();
        // Stays -1 if no box ever opened, which is distinct from 0, a box that opened with no
        // notice sent.
        int noticesWhileOpen = -1;
        QElapsedTimer open;
        QTimer answer;
        // The box runs an event loop of its own, in which this timer still fires. Without it
        // nobody would answer the box and the run could not end.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Timed from the first tick that finds the box. After 3 seconds without a notice the
            // box is answered all the same, so the test fails on the count of 0 and does not hang.
            if (!open.isValid()) open.start();
            // What the desktop hears while the box waits, given a moment.
            if (desktop.calls.isEmpty() && open.elapsed() < 3000) return;
            noticesWhileOpen = static_cast<int>(desktop.calls.size());
            box->accept();
        });
        answer.start(20);
        PressAndWait();
        QCOMPARE(noticesWhileOpen, 1);
        QCOMPARE(desktop.calls.size(), 1);  // and not again when the run is over
    }

    void switchedOffNothingIsShownAndTheChoiceIsKept() {
        FakeNotifications desktop;
        Start();
        QVERIFY(m_dlg->NotificationsAction()->isChecked());
        QVERIFY(!m_dlg->EjectAfterBackupAction()->isChecked());
        // The action is checked at this point, so triggering it switches the notices off.
        m_dlg->NotificationsAction()->trigger();
        SaveJob();
        PressAndWait();
        QTest::qWait(200);
        QVERIFY(desktop.calls.isEmpty());
        // Both settings are written, also the one that was not touched.
        QCOMPARE(FileLines(m_sim->SettingsFile()),
                 (QStringList{"[General]", "notifications=false", "ejectAfterCompleteBackup=false"}));
        // The next start reads it back.
        m_dlg.reset();
        Start();
        QVERIFY(!m_dlg->NotificationsAction()->isChecked());
    }

    void withoutANotificationServiceNothingIsSaid() {
        // No FakeNotifications is made, so nobody owns the service name on the private bus; the
        // run's own box must be the only message.
        Start();
        SaveJob();
        PressAndWait();
        QTest::qWait(200);
        QCOMPARE(m_sim->Messages(), QStringList{"Information\tCopy complete!"});
    }

    void backUpNowFromTheTrayTheWindowAndTheKey() {
        Start();
        SaveJob();
        QVERIFY(m_dlg->WindowMenu()->actions().contains(m_dlg->BackUpNowAction()));
        m_dlg->BackUpNowAction()->trigger();  // the window's command
        WaitForRuns(1);
        // The window's shortcut, Ctrl+B. The awaited totals grow by one with each way in, so a way
        // that starts no run fails at its own wait.
        QTest::keyClick(m_dlg.get(), Qt::Key_B, Qt::ControlModifier);
        WaitForRuns(2);
        m_dlg->Minimize();
        QTRY_VERIFY(m_dlg->TrayMenu());
        // Found by its text, in which the ampersand marks the access key and has to be included.
        QAction* tray = nullptr;
        for (QAction* a : m_dlg->TrayMenu()->actions())
            if (a->text() == "Back up &now") tray = a;
        QVERIFY(tray);
        tray->trigger();
        WaitForRuns(3);
        for (const QString& line : Records()) {
            const auto record = ParseRunRecord(line.toStdString());
            QVERIFY(record);
            // The window's command, the key and the tray must all be recorded as the same kind of
            // start.
            QCOMPARE(record->how, RunHow::Menu);
            QCOMPARE(record->outcome, RunOutcome::Complete);
        }
        // The same run a press starts, marker and all.
        QVERIFY(QFile::exists(m_sim->InstallFolder() + "/SerailNo.txt"));
        QVERIFY(QFile::exists(Target() + "/Docs/letter.txt"));

        // The window's menu as a person sees it, for the artefacts.
        m_dlg->OnTrayOpen();
        // popup returns at once, where exec would block until the menu closed, so the test can go
        // on to the picture.
        m_dlg->WindowMenu()->popup(m_dlg->mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(m_dlg->WindowMenu()->isVisible());
        SaveScreenshot(*m_dlg->WindowMenu(), "gui_window_menu");
        m_dlg->WindowMenu()->hide();
    }

    void backUpNowWithoutAnEnclosureSaysSo() {
        // Detached before the start, so the window does not see the enclosure attached at any
        // time.
        QVERIFY(m_sim->Control().Detach('E'));
        Start();
        m_dlg->OnBackUpNow();
        QCOMPARE(m_sim->Messages(),
                 QStringList{"Back Up Now\tNo backup enclosure is attached: attach the enclosure "
                             "of the backup disk first."});
        QVERIFY(Records().isEmpty());
    }

    void ejectIsRefusedWhileARunWorksAndWhileAFileIsOpen() {
        Start();
        SaveJob();
        // No run has made the folder in this test, and the holder below needs it to exist.
        QDir().mkpath(Target());
        // Only the flag is set and no worker runs, so the refusal can be tested without racing a
        // real copy.
        m_dlg->Session().run.runInProgress.store(1);
        m_dlg->EjectDiskAction()->trigger();
        QTRY_COMPARE(m_sim->Messages(),
                     QStringList{Eject(
                         "A backup is running. The disk can be ejected when it has ended.")});
        // Cleared again, or the next refusal would be for the running backup and not for the open
        // file.
        m_dlg->Session().run.runInProgress.store(0);

        m_sim->ClearMessages();
        // The other process has the folder as its working folder, which must count as use just as
        // an open file does. It lives to the end of the test, so the disk stays busy through the
        // last check.
        const test::OpenFileHolder holder(Target().toStdString(),
                                          test::OpenFileHolder::How::WorkingFolder);
        m_dlg->OnEjectDisk();
        QTRY_COMPARE(m_sim->Messages().size(), 1);
        QVERIFY2(m_sim->Messages()[0].startsWith(
                     Eject("The backup disk (the simulated enclosure 1) cannot be ejected while "
                           "files on it are open: sleep (process " +
                           QString::number(holder.Pid()) + ") is using " + Target())),
                 qPrintable(m_sim->Messages()[0]));
        QVERIFY(Attached());
    }

    void ejectAfterEachCompleteBackup() {
        Start();
        m_dlg->EjectAfterBackupAction()->trigger();
        // Read without waiting: the choice must be in the file as soon as the action returns.
        QVERIFY(FileLines(m_sim->SettingsFile()).contains("ejectAfterCompleteBackup=true"));
        SaveJob();
        PressAndWait();
        QTRY_VERIFY(!Attached());
        // The order matters as well: the run's own box comes first, the word about the disk after
        // it.
        QTRY_COMPARE(m_sim->Messages(),
                     (QStringList{"Information\tCopy complete!",
                                  Eject("The backup disk (the simulated enclosure 1) is ejected "
                                        "and can be unplugged now.")}));
    }

    void openBackupFolderFromTheTrayAndTheWindow() {
        FakeFileManager files;
        Start();
        m_dlg->OpenBackupFolderAction()->trigger();
        QCOMPARE(m_sim->Messages(),
                 QStringList{"Open Backup Folder\tNo job is saved yet, so there is no backup "
                             "folder."});
        SaveJob();
        QDir().mkpath(Target());
        m_dlg->OpenBackupFolderAction()->trigger();
        m_dlg->Minimize();
        QTRY_VERIFY(m_dlg->TrayMenu());
        for (QAction* a : m_dlg->TrayMenu()->actions())
            if (a->text() == "Open backup &folder") a->trigger();
        // Two calls for three attempts: the first, made before a job was saved, must not have
        // reached the file manager.
        QTRY_COMPARE(files.folders.size(), 2);
        for (const QStringList& uris : files.folders)
            QCOMPARE(QUrl(uris.value(0)).toLocalFile(), Target());
    }
};

// Written out instead of QTEST_MAIN because the bus must run and its address be set before
// QApplication exists. The bus is declared first and so outlives the application and the test.
int main(int argc, char** argv) {
    // Before anything of Qt looks for the session bus.
    pv::test::PrivateBus privateBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(privateBus.Address()));
    bus = &privateBus;
    QApplication app(argc, argv);
    AppAfterRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppAfterRunTest.moc"
