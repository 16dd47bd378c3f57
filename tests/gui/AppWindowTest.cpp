// The main window without an enclosure: start-up hidden, the keys, the
// window menu and a second start.
#include <sys/stat.h>

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <thread>

#include "core/job/MarkerFile.h"
#include "gui/app/CBackupDlg.h"
#include "support/AppSimMachine.h"

using namespace pv;
using namespace pv::app;

// Drives CBackupDlg on a simulated machine and checks its visibility, tray icon, timers, texts and
// run lock from outside. A test first prepares the machine (enclosure, marker file, language
// files), then makes the window and in most cases calls OnInitDialog, because start-up reads that
// state. Runs are either faked by setting runInProgress in the session's run state, started by a
// simulated button press, or imitated by a thread that calls the session's host. The test's own
// thread is the window's thread, so calls from such a thread are served while a QTRY macro spins
// the event loop, and the join comes after that.
class AppWindowTest : public QObject {
    Q_OBJECT

  private:
    // Made anew by init() and dropped by cleanup() around each test function and each data row, so
    // drives, files and messages never carry over. The windows are locals of the tests and are
    // therefore gone before the machine is.
    std::unique_ptr<apptest::AppSimMachine> m_sim;

    // The window is made but not initialised: the caller decides when OnInitDialog runs, and
    // anything start-up should find must be in place before then.
    std::unique_ptr<CBackupDlg> MakeWindow() { return m_sim->Window(); }

    // Started with an enclosure: shown, both timers running.
    std::unique_ptr<CBackupDlg> ShownWindow() {
        // The enclosure has to be there before OnInitDialog, which decides between a shown and a
        // hidden start. Tests using this helper can rely on drive E and on a visible window
        // without waiting.
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = MakeWindow();
        dlg->OnInitDialog();
        return dlg;
    }

    // Takes the place of the window's radio buttons for MarkerFile: CheckedStyle() always has an
    // answer, so the style passed to the constructor is the one the marker is written with.
    struct FixedStyle final : IStyleSelector {
        BackupStyle style;
        explicit FixedStyle(BackupStyle s) : style(s) {}
        std::optional<BackupStyle> CheckedStyle() override { return style; }
        void SelectStyle(BackupStyle s) override { style = s; }
    };

    // Needs drive E, so AddEnclosure must come first, and must run before the window starts, since
    // start-up picks the radio button from the marker.
    void WriteMarker(BackupStyle style) {
        std::string error;
        // Opens a second view of the same simulated machine through its control directory, so the
        // marker lands on the drive the window will later look at.
        auto machine = sim::OpenSimMachine(m_sim->Control().Dir(), error);
        FixedStyle selector(style);
        const std::string dest = m_sim->DriveRoot('E').toStdString() + "FilesBackup";
        // A failed QVERIFY here is recorded but returns only from this helper; the calling test
        // goes on.
        QVERIFY(MarkerFile(m_sim->InstallFolder().toStdString(), machine->Drives(), selector)
                    .AccessMarker(dest, MARKER_WRITE));
    }

    // True only if all eight controls are enabled. A false result means at least one is disabled,
    // not that all are, so a test for a complete lock has to go through the ids itself.
    bool ControlsEnabled(CBackupDlg& dlg) {
        for (int id : {IDC_SAVE, IDC_CLEAR, IDC_COPY, IDC_SYNC, IDC_SOURCE_TREE, IDC_DEST_TREE,
                       IDC_NEW_FOLDER_SOURCE, IDC_NEW_FOLDER_DEST})
            if (!dlg.Control(id)->isEnabled()) return false;
        return true;
    }

  private:
    // A command of the tray menu by its text.
    static QAction* TrayCommand(CBackupDlg& dlg, const QString& text) {
        // The texts are compared exactly, including the ampersand that marks the shortcut letter:
        // "&Open" matches, "Open" does not.
        for (QAction* a : dlg.TrayMenu()->actions())
            if (a->text() == text) return a;
        // qFatal ends the program, so callers may use the result without a null check and no
        // return is needed after it.
        qFatal("no tray command %s", qPrintable(text));
    }

  private slots:
    void init() { m_sim = std::make_unique<apptest::AppSimMachine>(); }
    void cleanup() { m_sim.reset(); }

    void startsHiddenWithoutEnclosure() {
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        // Hiding may finish only after OnInitDialog has returned, so the check spins the event
        // loop until the state is reached.
        QTRY_VERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        // Hidden and having a tray icon are separate states: without an enclosure the window is
        // hidden and there is no icon either. Neither timer runs in this state.
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(!dlg->TimerActive(TimerId::ButtonPoll));
        QVERIFY(!dlg->TimerActive(TimerId::Selection));
        // Copy is the style chosen when there is no marker to read.
        QVERIFY(dlg->findChild<QRadioButton*>("copyRadio")->isChecked());
        QVERIFY(!dlg->findChild<QRadioButton*>("syncRadio")->isChecked());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Pressvault"));
    }

    void startsShownWithEnclosure_data() {
        QTest::addColumn<int>("marker");  // 0 none, 1 COPY, 2 SYNC
        QTest::addColumn<bool>("sync");
        QTest::newRow("no marker file") << 0 << false;
        QTest::newRow("marker says COPY") << 1 << false;
        QTest::newRow("marker says SYNC") << 2 << true;
    }
    void startsShownWithEnclosure() {
        QFETCH(int, marker);
        QFETCH(bool, sync);
        m_sim->AddEnclosure(1, {'E'});
        // Row value 0 writes nothing, 1 writes Copy and 2 writes Sync. The first two must both end
        // with the copy button checked, as the missing marker falls back to Copy.
        if (marker) WriteMarker(marker == 2 ? BackupStyle::Sync : BackupStyle::Copy);
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->HiddenInTray());
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        QVERIFY(dlg->TimerActive(TimerId::Selection));
        QCOMPARE(dlg->Session().run.devicePresent.load(), 1);
        // Both buttons are checked because exactly one may be on: for the SYNC row sync is true
        // and copy must be false.
        QCOMPARE(dlg->findChild<QRadioButton*>("syncRadio")->isChecked(), sync);
        QCOMPARE(dlg->findChild<QRadioButton*>("copyRadio")->isChecked(), !sync);
        QVERIFY(ControlsEnabled(*dlg));
        // The enclosure's drive is the destination tree's only drive.
        QTreeWidgetItem* computer = dlg->DestTree()->ComputerItem();
        // Calls the expand handler directly, so the drives under the computer item are filled in
        // without a click in the tree.
        dlg->DestTree()->HandleItemExpanding(computer);
        QCOMPARE(computer->childCount(), 1);
        QCOMPARE(dlg->DestTree()->ItemToPath(computer->child(0)), m_sim->DriveRoot('E'));
    }

    void controlTextsFromTheLanguageFile_data() {
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("pipe");
        QTest::newRow("all thirteen keys") << true << false;
        QTest::newRow("DIR_NAME missing") << false << false;
        // Counts as missing, and the window comes up without waiting on it.
        QTest::newRow("a pipe in the file's place") << false << true;
    }
    void controlTextsFromTheLanguageFile() {
        QFETCH(bool, complete);
        QFETCH(bool, pipe);
        // Writes into the install folder. As in any lambda, a failed QVERIFY leaves only the
        // lambda, not the test.
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(m_sim->InstallFolder() + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // Names the section to use, so the texts are taken from [FR] in the second file. Both
        // files must exist before the window is made.
        write("Setup.txt", "[MAIN]\nUI_String=FR\n");
        // Twelve of the thirteen keys. The quotes around the COPY_PRGS value keep its trailing
        // space, which the expected "Progression : " includes.
        QByteArray ui =
            "[FR]\nPATH_SETTING=Chemins\nBACKUP_STYLE=Style\nDESTINATION=Cible\n"
            "SOURCE=Origine\nBT_SAVE=Garder\nBT_CLEAR=Vider\nRD_COPY=Copier\n"
            "RD_SYNC=Synchroniser\nCOPY_PRGS=\"Progression : \"\nBT_OK=D'accord\n"
            "BT_CANCEL=Annuler\nABOUT=A propos\n";
        // Added at the end of the file although it is read before BT_OK: keys are found by name,
        // and it is the reading order, not the file order, that decides which texts a gap cuts
        // off.
        if (complete) ui += "DIR_NAME=Nom du dossier :\n";
        // Opening a pipe for reading normally blocks until someone opens it for writing, and
        // nobody does here. A start-up that opened it like a plain file would hang in
        // ShownWindow().
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(m_sim->InstallFolder() + "/UI_String(U).txt"), 0600),
                     0);
        else
            write("UI_String(U).txt", ui);
        auto dlg = ShownWindow();
        // Labels and buttons share no text() in a common base class, so the label is tried first;
        // the button branch covers both push buttons and radio buttons.
        auto text = [&](const char* name) {
            QWidget* w = dlg->findChild<QWidget*>(name);
            if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
            return qobject_cast<QAbstractButton*>(w)->text();
        };
        // The main window's texts are all or nothing: with one key missing even those that were
        // present, such as "Chemins", are not used and the built-in English stays.
        const QStringList expected =
            complete ? QStringList{"Chemins", "Style",  "Origine",      "Cible",         "Garder",
                                   "Vider",   "Copier", "Synchroniser", "Progression : "}
                     : QStringList{"Path Setting", "Backup Style", "Source",
                                   "Destination",  "Save",         "Clear",
                                   "Copy",         "Synchronize",  "Total copy progress: "};
        QCOMPARE(
            (QStringList{text("pathSettingLabel"), text("backupStyleLabel"), text("sourceHeading"),
                         text("destHeading"), text("saveButton"), text("clearButton"),
                         text("copyRadio"), text("syncRadio"), text("progressLabel")}),
            expected);
        // The chain stops at a missing key: the texts read before it reach the
        // dialogs, the one missing is empty, those after it stay built in.
        if (pipe) {
            // Nothing was read from the pipe, so even the progress text, which the other
            // incomplete row does take from the file, keeps its built-in value.
            QCOMPARE(dlg->CopyProgressDlg().statusText, QStringLiteral("Total copy progress: "));
            return;
        }
        // COPY_PRGS is read before DIR_NAME, so this text arrives in both remaining rows.
        QCOMPARE(dlg->CopyProgressDlg().statusText, QStringLiteral("Progression : "));
        QCOMPARE(dlg->NewFolderDlg().labelText,
                 complete ? QStringLiteral("Nom du dossier :") : QString());
        // With DIR_NAME missing, BT_OK is never reached: the file holds "D'accord", yet the button
        // keeps "OK".
        QCOMPARE(dlg->NewFolderDlg().okText, complete ? QStringLiteral("D'accord") : "OK");
    }

    void twoWarmUpTicksComeFirst() {
        auto dlg = ShownWindow();
        RunState& run = dlg->Session().run;
        QCOMPARE(run.pollWarmupTicks.load(), 2);
        // Drops what start-up left in the trace, so the entries counted below come from the ticks
        // alone.
        m_sim->Control().ClearTrace();
        // The ticks are called by hand, and the test runs no event loop between them, so the count
        // goes 2, 1, 0 in step with the calls.
        dlg->OnTimer(TimerId::ButtonPoll);
        QCOMPARE(run.pollWarmupTicks.load(), 1);
        dlg->OnTimer(TimerId::ButtonPoll);
        QCOMPARE(run.pollWarmupTicks.load(), 0);
        // The warm-up ticks do reach the device, as the trace is not empty. Its size is kept as
        // the mark which the third tick must exceed.
        const auto warmUp = m_sim->Control().Trace();
        QVERIFY(warmUp && !warmUp->empty());
        // From the third tick on the button is asked and the count stays.
        dlg->OnTimer(TimerId::ButtonPoll);
        QCOMPARE(run.pollWarmupTicks.load(), 0);
        QVERIFY(m_sim->Control().Trace()->size() > warmUp->size());
    }

    void minimiseHidesIntoTheTray() {
        auto dlg = ShownWindow();
        // Goes through the window system's minimise rather than Minimize(), so the change to
        // hidden arrives as an event and has to be waited for.
        dlg->showMinimized();
        QTRY_VERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->TrayIconShown());
        // Only the first line of the tooltip is fixed here; section() cuts off whatever follows
        // the line break.
        QCOMPARE(dlg->TrayIcon()->toolTip().section('\n', 0, 0), QStringLiteral("File Backup"));
        // Hiding stops only the selection timer. The button poll goes on, so a press is still
        // noticed while the window is in the tray.
        QVERIFY(!dlg->TimerActive(TimerId::Selection));
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        QStringList items;
        for (QAction* a : dlg->TrayMenu()->actions()) items << a->text();
        // The empty string is the separator, which is an action without text.
        QCOMPARE(items, (QStringList{"Back up &now", "Open backup &folder", "&Eject disk", "",
                                     "&Open", "&Exit"}));

        // A double click on the icon opens the window and removes the icon.
        emit dlg->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->HiddenInTray());
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(dlg->TimerActive(TimerId::Selection));

        // From the shown window Escape only hides; it takes "&Exit" on the hidden window to end
        // the program and remove the icon.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(dlg->TrayIconShown());
        TrayCommand(*dlg, "&Exit")->trigger();
        QVERIFY(dlg->Ended());
        QVERIFY(!dlg->TrayIconShown());
    }

    void duringARunTheWindowStaysAsItIs_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("minimise") << "minimise";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("tray open") << "open";
        QTest::newRow("tray double click") << "double click";
        QTest::newRow("tray exit") << "exit";
    }
    void duringARunTheWindowStaysAsItIs() {
        QFETCH(QString, action);
        auto dlg = ShownWindow();
        // The tray actions only make sense from the hidden window, the other two only from the
        // shown one. The expected end state is simply the start state.
        const bool startHidden = action != "minimise" && action != "escape";
        // Must come before the run flag is set, because Minimize() is refused during a run and the
        // window would stay up.
        if (startHidden) dlg->Minimize();
        dlg->Session().run.runInProgress.store(1);
        if (action == "minimise") {
            dlg->showMinimized();
            // The window system may already have minimised the window, so the test waits until it
            // has been restored.
            QTRY_VERIFY(!dlg->isMinimized());
        } else if (action == "escape") {
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        } else if (action == "open") {
            TrayCommand(*dlg, "&Open")->trigger();
        } else if (action == "double click") {
            emit dlg->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
        } else {
            TrayCommand(*dlg, "&Exit")->trigger();
        }
        QCOMPARE(dlg->HiddenInTray(), startHidden);
        QCOMPARE(dlg->isVisible(), !startHidden);
        QCOMPARE(dlg->TrayIconShown(), startHidden);
        QVERIFY(!dlg->Ended());
        // No run thread stands behind this flag, so nothing else would set it back.
        dlg->Session().run.runInProgress.store(0);
    }

    // The tick that sees the press already counts as the run: a minimise or
    // "&Exit" handled before the run thread has taken its first step must
    // not hide or end the program under the run.
    void aRunWorksFromTheTickThatStartsIt() {
        auto dlg = ShownWindow();
        RunState& run = dlg->Session().run;
        // These two ticks use up the warm-up; the button is asked only from the third on, after
        // the press has been made.
        dlg->OnTimer(TimerId::ButtonPoll);
        dlg->OnTimer(TimerId::ButtonPoll);
        QVERIFY(m_sim->Control().Press('E'));
        dlg->OnTimer(TimerId::ButtonPoll);
        // Called straight after the tick, with no event loop in between, so it meets the run at
        // its earliest moment.
        dlg->Minimize();
        QVERIFY(!dlg->HiddenInTray());
        QVERIFY(dlg->isVisible());
        // The run thread may need the window's thread to finish, so the wait spins the event loop.
        // It also keeps the window alive until no worker is left.
        QTRY_COMPARE(run.liveWorkers.load(), 0);
        QCOMPARE(run.runInProgress.load(), 0);
    }

    void workerLocksAndUnlocksTheControls() {
        auto dlg = ShownWindow();
        dlg->ProgressBar()->setValue(40);
        IRunHost& host = dlg->Session().host;
        bool lockedSeen = false;
        int positionSeen = -1;
        // The worker's calls wait for the window's thread, which runs its
        // event loop meanwhile.
        std::thread worker([&] {
            host.EnableControls(false);
            // Locking the controls sets the bar back: it stood at 40 and reads 0 here, before the
            // worker sets 33.
            positionSeen = host.GetProgressPos();
            host.SetProgressPos(33);
            // The style can still be read while the radio buttons are disabled; it is Copy because
            // no marker was written.
            lockedSeen = host.GetProgressPos() == 33 && host.CheckedStyle() == BackupStyle::Copy;
        });
        // Joining first would deadlock: the worker waits for this thread, which would be waiting
        // for the worker.
        QTRY_VERIFY(lockedSeen);
        worker.join();
        QCOMPARE(positionSeen, 0);
        // Goes through the ids one by one, so a single control left enabled is reported with its
        // number.
        for (int id : {IDC_SAVE, IDC_CLEAR, IDC_COPY, IDC_SYNC, IDC_SOURCE_TREE, IDC_DEST_TREE,
                       IDC_NEW_FOLDER_SOURCE, IDC_NEW_FOLDER_DEST})
            QVERIFY2(!dlg->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        // The lock also stops both timers, and the unlock below starts them again.
        QVERIFY(!dlg->TimerActive(TimerId::ButtonPoll));
        QVERIFY(!dlg->TimerActive(TimerId::Selection));

        std::thread unlock([&] { host.EnableControls(true); });
        QTRY_VERIFY(ControlsEnabled(*dlg));
        unlock.join();
        // Unlocking resets the bar as well, this time from 33.
        QCOMPARE(dlg->ProgressBar()->value(), 0);
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        QVERIFY(dlg->TimerActive(TimerId::Selection));
    }

    // The engine reads the bar after every file: the answer must not wait for
    // the window's thread, which may be busy (here: not running its loop).
    void workerReadsTheBarWithoutWaitingForTheWindow() {
        auto dlg = ShownWindow();
        dlg->ProgressBar()->setValue(40);
        IRunHost& host = dlg->Session().host;
        auto read = std::async(std::launch::async, [&] { return host.GetProgressPos(); });
        // wait_for blocks without running the event loop, so a read that needed the window's
        // thread could not be answered within the five seconds.
        const bool answered = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Spins the loop so that a read stuck on the window's thread is released. Without it a
        // failure would hang in the future's destructor instead of being reported at the next
        // line.
        QTRY_VERIFY(read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(answered);
        QCOMPARE(read.get(), 40);
    }

    void workerMessageBlocksUntilAnswered() {
        auto dlg = ShownWindow();
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            dlg->Session().host.ShowMessage("Information", "Copy complete!",
                                            MessageIcon::Information);
            returned = true;
        });
        // The flag is set only after ShowMessage has returned, so seeing it means the message was
        // answered and not merely queued.
        QTRY_VERIFY(returned.load());
        worker.join();
        // The simulated machine records a message as title, tab and text; exactly one must have
        // been shown.
        QCOMPARE(m_sim->Messages(), QStringList{"Information\tCopy complete!"});
    }

    void progressWindowWhileHidden() {
        auto dlg = ShownWindow();
        dlg->Minimize();
        IRunHost& host = dlg->Session().host;
        std::atomic<int> step{0};
        std::thread worker([&] {
            // The progress window appears even though the main window is in the tray, and it
            // disables the main window for as long as it exists.
            host.CreateProgressWindow();
            step = 1;
        });
        // step becomes 1 only after the call has returned, so the window can be checked without a
        // race with its creation.
        QTRY_COMPARE(step.load(), 1);
        worker.join();
        QVERIFY(dlg->CopyProgressDlg().isVisible());
        QVERIFY(!dlg->isEnabled());
        std::thread end([&] {
            host.SetProgressWindowPos(45);
            host.DestroyProgressWindow();
            step = 2;
        });
        QTRY_COMPARE(step.load(), 2);
        end.join();
        QVERIFY(!dlg->CopyProgressDlg().isVisible());
        QVERIFY(dlg->isEnabled());
    }

    void fixedSizeAtTheTemplateRectangles() {
        auto dlg = MakeWindow();
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
        // The rectangles are in dialog units, converted with the window's own font, so the test
        // holds for any font size. The last two numbers are width and height: the bar starts at 21
        // and is 278 wide, ending at 299 of the window's 321 units.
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
        // Without an enclosure the window starts hidden, so it is opened first; this also starts
        // the selection timer.
        dlg->OnTrayOpen();
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->TimerActive(TimerId::Selection));
        // A plain QDialog may press its default button on either key. Both are tried because the
        // main and the keypad key have different codes.
        QTest::keyClick(dlg.get(), Qt::Key_Return);
        QTest::keyClick(dlg.get(), Qt::Key_Enter);
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->Ended());
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->TimerActive(TimerId::Selection));
        QVERIFY(!dlg->Ended());
        // Hidden, Escape (or the tray's "&Exit") ends the program.
        dlg->OnCancel();
        QVERIFY(dlg->Ended());
    }

    // A second start brings the window up as "&Open" does: it counts as
    // shown, so Escape hides it again instead of ending the program.
    void secondStartOpensTheWindow_data() {
        QTest::addColumn<bool>("enclosure");
        QTest::newRow("no enclosure") << false;
        QTest::newRow("enclosure, hidden in the tray") << true;
    }
    void secondStartOpensTheWindow() {
        QFETCH(bool, enclosure);
        if (enclosure) m_sim->AddEnclosure(1, {'E'});
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        // Brings both rows to the hidden state: with an enclosure the window starts shown, without
        // one it starts hidden anyway.
        dlg->Minimize();
        QTRY_VERIFY(dlg->HiddenInTray());
        // Only the row with an enclosure has a tray icon, and hiding again at the end must give
        // the same result.
        QCOMPARE(dlg->TrayIconShown(), enclosure);
        dlg->ShowFromSecondStart();
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->HiddenInTray());
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(dlg->TimerActive(TimerId::Selection));
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->Ended());
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->TrayIconShown(), enclosure);
    }

    // While a run works, a second start leaves the window hidden and brings
    // the run's progress window forward.
    void secondStartDuringARunKeepsTheWindowDown() {
        auto dlg = ShownWindow();
        // The window must be hidden before the flag is set, since Minimize() does nothing during a
        // run.
        dlg->Minimize();
        dlg->Session().run.runInProgress.store(1);
        dlg->CopyProgressDlg().CreateModeless();
        dlg->ShowFromSecondStart();
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(dlg->CopyProgressDlg().isVisible());
        dlg->CopyProgressDlg().DestroyWindow();
        dlg->Session().run.runInProgress.store(0);
    }

    // The run's progress window disables the main window; the tray's menu
    // still opens, and its commands do nothing until the run ends.
    void trayMenuShowsDuringARun() {
        auto dlg = ShownWindow();
        dlg->Minimize();
        dlg->Session().run.runInProgress.store(1);
        dlg->CopyProgressDlg().CreateModeless();
        QVERIFY(!dlg->isEnabled());
        // Disabling a window normally disables its child widgets too, so the menu's own state is
        // checked separately from the window's.
        QMenu* menu = dlg->TrayMenu();
        QVERIFY(menu->isEnabled());
        // popup() returns at once, unlike exec(), so the test can go on and trigger commands while
        // the menu is open.
        menu->popup(QPoint(10, 10));
        QTRY_VERIFY(menu->isVisible());
        menu->actions()[0]->trigger();  // "&Open"
        menu->hide();
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->isVisible());
        menu->actions()[1]->trigger();  // "&Exit"
        QVERIFY(!dlg->Ended());
        dlg->CopyProgressDlg().DestroyWindow();
        dlg->Session().run.runInProgress.store(0);
        // Destroying the progress window is what enables the main window again.
        QVERIFY(dlg->isEnabled());
    }

    void minimiseAfterASecondStartHidesAgain() {
        auto dlg = MakeWindow();
        QVERIFY(dlg->OnInitDialog());
        QTRY_VERIFY(dlg->HiddenInTray());
        // The window has never been shown before this point, so the later minimise must work
        // without an earlier shown start.
        dlg->ShowFromSecondStart();
        QVERIFY(dlg->isVisible());
        dlg->showMinimized();
        QTRY_VERIFY(!dlg->isVisible());
        QVERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->Ended());
    }

    void windowMenuHoldsAbout() {
        auto dlg = MakeWindow();
        // The menu is ready as soon as the window is made; OnInitDialog is not needed.
        const QList<QAction*> actions = dlg->WindowMenu()->actions();
        QStringList items;
        for (QAction* a : actions) items << a->text();
        QCOMPARE(items, (QStringList{"Back up &now", "Open backup &folder", "&Eject disk", "",
                                     "&Notify when a backup ends",
                                     "Eject after each &complete backup", "", "&About ZUB..."}));
        // Queued before the command is triggered, because the About box is modal and trigger()
        // returns only after it closes. The timer fires inside the box's own event loop, finds it
        // as the active modal widget and closes it.
        QTimer::singleShot(0, [] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about);
            QCOMPARE(about->windowTitle(), QStringLiteral("About ZUB"));
            about->close();
        });
        // The last entry is "&About ZUB...", as the list above has just confirmed.
        actions.back()->trigger();
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(AppWindowTest)
#include "AppWindowTest.moc"
