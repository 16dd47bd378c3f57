// The status lines on the progress card and the tray icon's tip: the saved
// job from start-up on, the last backup of this job as runs end and after a
// restart, what a run is doing while it works, and every line cut to its
// width with the whole text in its tooltip.
#include <sys/stat.h>

#include <csignal>

#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/job/JobFile.h"
#include "core/job/RunRecord.h"
#include "gui/app/CBackupDlg.h"
#include "gui/controls/ElidedLabel.h"
#include "support/AppSimMachine.h"
#include "support/ForwardingFileSystem.h"
#include "support/MachineWithFiles.h"
#include "support/MemoryRunRecordFile.h"

using namespace pv;
using namespace pv::app;

namespace {

// 2026-12-18 18:02:05 at +01:00, standing still.
constexpr int64_t kNow = 1797613325;

QStringList FileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The real copy layer, except that the copies after the first few wait
// until the test opens the gate, so that a run stands still in the middle.
class GatedFileSystem : public test::ForwardingFileSystem {
  public:
    GatedFileSystem(IFileSystem& inner, int before) : ForwardingFileSystem(inner), m_left(before) {}

    void Open() { m_open.store(true); }

    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override {
        Wait();
        return Inner().CopyInto(source, destFolder, keepGoing, stats);
    }
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override {
        Wait();
        return Inner().CopyOver(source, destFolder, replaced, keepGoing, stats);
    }

  private:
    void Wait() {
        if (m_left-- > 0) return;
        while (!m_open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::atomic<int> m_left;
    std::atomic<bool> m_open{false};
};

RunRecord Record(const char* started, RunOutcome outcome, const QString& target) {
    RunRecord r;
    r.started = started;
    r.ended = started;
    r.outcome = outcome;
    r.target = target.toStdString();
    r.files = 1240;
    if (outcome != RunOutcome::Complete) r.caption = "Copy Fail";
    return r;
}

}  // namespace

class AppLastBackupTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<apptest::AppSimMachine> m_sim;
    std::unique_ptr<test::SteppingClock> m_clock;
    std::unique_ptr<CBackupDlg> m_dlg;

    void Start() {
        m_dlg = m_sim->Window();
        m_dlg->OnInitDialog();
    }
    QString Line() const { return m_dlg->LastBackupLabel()->text(); }
    QString SavedLine() const { return m_dlg->SavedJobLabel()->text(); }
    QString SavedTip() const { return m_dlg->SavedJobLabel()->TipText(); }
    QString TrayTip() const { return m_dlg->TrayIcon()->toolTip(); }
    QString Existing() { return m_sim->DriveRoot('E') + "Existing"; }
    QString Source(const QString& relative) const { return m_sim->SystemRoot() + relative; }

    void WriteRecords(const std::vector<RunRecord>& records) {
        QDir().mkpath(QFileInfo(m_sim->RunRecordFile()).path());
        QFile f(m_sim->RunRecordFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const RunRecord& r : records) f.write(QByteArray::fromStdString(FormatRunRecord(r)));
    }

    void CheckAndSave(const QString& relative, const QString& dest) {
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        const QString path = m_sim->SystemRoot() + relative;
        tree->SetSelectedPath(path, true);
        QTreeWidgetItem* item = tree->PathToItem(path);
        QVERIFY(item);
        tree->SetItemCheck(item, true);
        QVERIFY(m_dlg->DestTree()->SetSelectedPath(dest, false));
        m_dlg->OnSaveJob();
    }

    // Files of 1000 bytes in Docs, saved to E and backed up by a press of
    // E's button; the third copy waits at the gate until it is opened.
    GatedFileSystem& PressWithAGate(int files) {
        for (int i = 0; i < files; ++i) {
            QFile f(Source("Docs/file%1.txt").arg(i));
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(1000, 'x'));
        }
        auto machine = std::make_unique<test::MachineWithFiles<GatedFileSystem>>(m_sim->Machine(), 2);
        GatedFileSystem& gate = machine->files;
        m_dlg = std::make_unique<CBackupDlg>(std::move(machine), m_sim->Options());
        m_dlg->OnInitDialog();
        CheckAndSave("Docs", Existing());
        // The tests go on to wait for the run this press starts.
        (void)QTest::qWaitFor([this] { return m_dlg->Session().run.pollWarmupTicks.load() == 0; });
        m_sim->Control().Press('E');
        return gate;
    }
    // A check that fails must not leave the run waiting for ever.
    struct OpenAtTheEnd {
        GatedFileSystem& gate;
        ~OpenAtTheEnd() { gate.Open(); }
    };

    // A press of E's button after the warm-up, and the run to its very end.
    void PressAndWait() {
        RunState& run = m_dlg->Session().run;
        QTRY_COMPARE(run.pollWarmupTicks.load(), 0);
        QVERIFY(m_sim->Control().Press('E'));
        // The record is written before the run counts as over.
        QTRY_VERIFY_WITH_TIMEOUT(!FileLines(m_sim->RunRecordFile()).isEmpty(), 20000);
        QTRY_COMPARE(run.liveWorkers.load(), 0);
    }

  private slots:
    void init() {
        m_sim = std::make_unique<apptest::AppSimMachine>();
        m_clock = std::make_unique<test::SteppingClock>(kNow, 3600, 0);
        m_sim->clock = m_clock.get();
        m_sim->MakeFolders({"Docs/Letters", "Pics"});
        QFile f(m_sim->SystemRoot() + "Docs/Letters/one.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("dear reader");
        f.close();
        m_sim->AddEnclosure(1, {'E'});
        QDir().mkpath(m_sim->DriveRoot('E') + "Existing");
    }
    void cleanup() {
        m_dlg.reset();
        m_sim.reset();
    }

    // A pipe in the records' place: the window still comes up at once.
    void aPipeInPlaceOfTheRecordsHoldsNothingUp() {
        QDir().mkpath(QFileInfo(m_sim->RunRecordFile()).path());
        QCOMPARE(mkfifo(m_sim->RunRecordFile().toLocal8Bit().constData(), 0600), 0);
        Start();
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
    }

    void firstStartHasNoBackupYet() {
        Start();
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
        QCOMPARE(TrayTip(), QStringLiteral("File Backup\nNo backup yet"));
        QCOMPARE(SavedLine(), QStringLiteral("No job saved yet"));
        QVERIFY(SavedTip().contains("press Save"));
        QVERIFY(!QFile::exists(m_sim->RunRecordFile()));
    }

    // After a restart the window shows the job saved before: its target and
    // how many folders, each folder and the style in the tooltip.
    void startUpShowsTheSavedJob() {
        QCOMPARE(WriteJobFile(m_sim->JobFile().toStdString(), Existing().toStdString(),
                              {Source("Docs").toStdString(), Source("Pics").toStdString()}),
                 WriteJobResult::Written);
        Start();
        QCOMPARE(SavedLine(), "Saved: 2 folders to " + Existing() + " (Copy)");
        QCOMPARE(SavedTip(), "The saved job, " + m_sim->JobFile() + "\nBacks up into " +
                                 Existing() + ":\n  " + Source("Docs") + "\n  " + Source("Pics") +
                                 "\nStyle: Copy");
        // The style is the one the buttons show.
        m_dlg->findChild<QRadioButton*>("syncRadio")->click();
        QCOMPARE(SavedLine(), "Saved: 2 folders to " + Existing() + " (Synchronize)");
        QVERIFY(SavedTip().endsWith("\nStyle: Synchronize"));

        QFile job(m_sim->JobFile());
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("no job");
        job.close();
        m_dlg.reset();
        Start();
        QCOMPARE(SavedLine(), QStringLiteral("The saved job cannot be read"));
        QVERIFY(SavedTip().startsWith(m_sim->JobFile()));
    }

    // Save says what a different job it writes replaces; the same job again
    // goes without a word.
    void replacingASavedJobIsNeverSilent() {
        QCOMPARE(WriteJobFile(m_sim->JobFile().toStdString(), Existing().toStdString(),
                              {Source("Docs").toStdString(), Source("Pics").toStdString()}),
                 WriteJobResult::Written);
        Start();
        CheckAndSave("Pics", Existing());
        QCOMPARE(m_sim->Messages(),
                 QStringList{"Job Replaced\tThe job saved before is replaced. It backed up 2 "
                             "folders into " +
                             Existing() + " (" + Source("Docs") + ", " + Source("Pics") +
                             "); the job now saved backs up 1 folder into " + Existing() + " (" +
                             Source("Pics") + ")."});
        QCOMPARE(SavedLine(), "Saved: 1 folder to " + Existing() + " (Copy)");
        m_sim->ClearMessages();
        m_dlg->OnSaveJob();
        QVERIFY(m_sim->Messages().isEmpty());
    }

    // On the progress card: below the bar, within its width and the window,
    // in the window's own text colour on the background picture.
    void lineSitsUnderTheBarInTheWindowsColours() {
        Start();
        QLabel* line = m_dlg->LastBackupLabel();
        const QRect bar = m_dlg->ProgressBar()->geometry();
        QVERIFY(line->isVisible());
        QVERIFY(line->geometry().top() >= bar.bottom());
        QVERIFY(line->geometry().left() >= bar.left());
        QVERIFY(line->geometry().right() <= bar.right());
        QVERIFY(line->geometry().bottom() < m_dlg->height());
        // The saved job: on the bar's label's row, right of it, above the bar.
        QLabel* saved = m_dlg->SavedJobLabel();
        const QRect label = m_dlg->Control(IDC_PROGRESS_LABEL)->geometry();
        QVERIFY(saved->isVisible());
        QVERIFY(saved->geometry().left() > label.right());
        QVERIFY(saved->geometry().right() <= bar.right());
        QVERIFY(saved->geometry().bottom() < bar.top());
        for (QLabel* l : {line, saved}) {
            QVERIFY(!l->autoFillBackground());
            QCOMPARE(l->palette().color(QPalette::WindowText),
                     m_dlg->palette().color(QPalette::WindowText));
            QCOMPARE(l->font(), m_dlg->font());
        }
    }

    // Every line of text in the window keeps to its place: a text too long
    // for it is cut with an ellipsis and its tooltip holds the whole text.
    void everyLineIsCutToItsWidthWithTheWholeTextInItsTip() {
        const QString longName = "a-folder-with-a-name-much-too-long-for-the-line-of-the-window";
        m_sim->MakeFolders({"Docs/" + longName});
        // A language file's texts may be longer than the window's places.
        QFile setup(m_sim->InstallFolder() + "/Setup.txt");
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("[MAIN]\nUI_String=Long\nMsg_String=Long\n");
        setup.close();
        QFile ui(m_sim->InstallFolder() + "/UI_String(U).txt");
        QVERIFY(ui.open(QIODevice::WriteOnly));
        ui.write("[Long]\nPATH_SETTING=Path Setting\nBACKUP_STYLE=Backup Style\n"
                 "DESTINATION=The destination folder of every backup, on the backup disk\n"
                 "SOURCE=Source\nBT_SAVE=Save\nBT_CLEAR=Clear\nRD_COPY=Copy\n"
                 "RD_SYNC=Synchronize\nCOPY_PRGS=Total copy progress: \nDIR_NAME=Name\n"
                 "BT_OK=OK\nBT_CANCEL=Cancel\nABOUT=About\n");
        ui.close();
        Start();
        CheckAndSave("Docs/" + longName, Existing());
        const QString savedText = "Saved: 1 folder to " + Existing() + " (Copy)";
        WriteRecords({Record("2026-12-16T09:00:00+01:00", RunOutcome::Complete, Existing()),
                      Record("2026-12-17T21:40:00+01:00", RunOutcome::Failed, Existing())});
        m_dlg->ShowLastBackup();

        int cut = 0;
        for (ElidedLabel* label : m_dlg->findChildren<ElidedLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            const QString name = label->objectName();
            QVERIFY2(m_dlg->rect().contains(label->geometry()), qPrintable(name));
            const int room = label->contentsRect().width();
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->DisplayedText()) <= room,
                     qPrintable(name));
            if (label->DisplayedText() == label->text()) continue;
            ++cut;
            QVERIFY2(label->DisplayedText().contains(QChar(0x2026)), qPrintable(name));
            if (label != m_dlg->SavedJobLabel())
                QCOMPARE(label->TipText(), label->text());
        }
        // The heading, the saved job and the last backup are too long here.
        QVERIFY2(cut >= 3, qPrintable(QString::number(cut)));
        QCOMPARE(SavedLine(), savedText);
        QVERIFY(SavedTip().contains(longName));
        // Cut in its middle: the count and the style stay in view.
        QVERIFY(m_dlg->SavedJobLabel()->DisplayedText().startsWith("Saved: 1 folder to "));
        QVERIFY(m_dlg->SavedJobLabel()->DisplayedText().endsWith(" (Copy)"));
    }

    void afterSaveNamesTheJob_data() {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<QString>("style");
        QTest::newRow("copy") << false << "Copy";
        QTest::newRow("synchronize") << true << "Synchronize";
    }
    void afterSaveNamesTheJob() {
        QFETCH(bool, sync);
        QFETCH(QString, style);
        Start();
        if (sync) m_dlg->OnSyncRadio();
        const QString dest = m_sim->DriveRoot('E') + "Existing";
        CheckAndSave("Docs", dest);
        QCOMPARE(SavedLine(), "Saved: 1 folder to " + dest + " (" + style + ")");
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
        // The tip goes on naming the last backup.
        QCOMPARE(TrayTip(), QStringLiteral("File Backup\nNo backup yet"));

        // Clear takes back the check boxes, not the saved job.
        m_dlg->OnClearSelection();
        QCOMPARE(SavedLine(), "Saved: 1 folder to " + dest + " (" + style + ")");
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
    }

    void afterARunShowsHowItEnded_data() {
        QTest::addColumn<bool>("sourceGone");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("complete") << false << "Last backup: today 18:02, complete, 1 file"
                                  << "complete";
        QTest::newRow("failed") << true
                                << "No complete backup yet; last run today 18:02, failed: Copy Fail"
                                << "failed";
    }
    void afterARunShowsHowItEnded() {
        QFETCH(bool, sourceGone);
        QFETCH(QString, line);
        QFETCH(QString, outcome);
        Start();
        CheckAndSave("Docs", m_sim->DriveRoot('E') + "Existing");
        // A source folder gone by the time of the press: nothing to copy.
        if (sourceGone) QVERIFY(QDir(m_sim->SystemRoot() + "Docs").removeRecursively());

        PressAndWait();

        QTRY_COMPARE(Line(), line);
        QCOMPARE(TrayTip(), "File Backup\n" + line);
        // The run's start, then its end.
        const QStringList records = FileLines(m_sim->RunRecordFile());
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].split('\t').value(5), QStringLiteral("started"));
        const QStringList fields = records[1].split('\t');
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields[0], QStringLiteral("2026-12-18T18:02:05+01:00"));
        QCOMPARE(fields[2], QStringLiteral("button"));
        QCOMPARE(fields[3], QStringLiteral("copy"));
        QCOMPARE(fields[4], m_sim->DriveRoot('E') + "Existing");
        QCOMPARE(fields[5], outcome);

        // Started again, the window shows the same run.
        m_dlg.reset();
        Start();
        QCOMPARE(Line(), line);
        QCOMPARE(TrayTip(), "File Backup\n" + line);
    }

    // After a restart: the last complete backup beside a later failure, of
    // this job only; a later run into another target is another job's.
    void afterARestartShowsTheLastBackupOfThisJob() {
        QCOMPARE(WriteJobFile(m_sim->JobFile().toStdString(), Existing().toStdString(),
                              {Source("Docs").toStdString()}),
                 WriteJobResult::Written);
        WriteRecords({Record("2026-12-16T09:00:00+01:00", RunOutcome::Complete, Existing()),
                      Record("2026-12-17T21:40:00+01:00", RunOutcome::Failed, Existing()),
                      Record("2026-12-18T08:00:00+01:00", RunOutcome::Refused, "/other/job")});
        Start();
        const QString line =
            "Last backup: 16 Dec 09:00, complete, 1 240 files; last run 17 Dec 21:40, failed: "
            "Copy Fail";
        QCOMPARE(Line(), line);
        QCOMPARE(TrayTip(), "File Backup\n" + line);
    }

    // The desktop session ends (SIGTERM) in the middle of a run: the run stops
    // at its next file, what it copied is flushed, the record says
    // interrupted, and then the window ends with 128 + the signal.
    void theSessionsEndStopsARunAtItsNextFile() {
        GatedFileSystem& gate = PressWithAGate(4);
        OpenAtTheEnd openAtTheEnd{gate};
        const RunState& run = m_dlg->Session().run;
        QTRY_VERIFY_WITH_TIMEOUT(Line().startsWith("Copying "), 10000);
        QSignalSpy finished(m_dlg.get(), &QDialog::finished);

        m_dlg->EndSession(SIGTERM);
        gate.Open();

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toInt(), 128 + SIGTERM);
        QVERIFY(m_dlg->Ended());
        QCOMPARE(run.liveWorkers.load(), 0);
        const QStringList records = FileLines(m_sim->RunRecordFile());
        QCOMPARE(records.size(), 2);
        const QStringList fields = records[1].split('\t');
        QCOMPARE(fields.value(5), QStringLiteral("interrupted"));
        QCOMPARE(fields.value(6), QStringLiteral("Backup Interrupted"));
        QVERIFY2(fields.value(7).contains("stopped by SIGTERM"), qPrintable(fields.value(7)));
        QVERIFY(fields.value(8).toInt() < 4);
    }

    // While a run works the line under the bar says what it is doing, from
    // the run's own counts; a close, a minimise or Escape it refuses is said
    // there too; at the end the line names the backup again.
    void duringARunTheLineSaysWhatItIsDoing() {
        GatedFileSystem& gate = PressWithAGate(3);
        OpenAtTheEnd openAtTheEnd{gate};
        const RunState& run = m_dlg->Session().run;

        // Two files copied, the third waits at the gate.
        QTRY_COMPARE_WITH_TIMEOUT(Line(), "Copying " + Source("Docs") + ": 2 files, 2.0 kB so far",
                                  10000);
        QCOMPARE(m_dlg->LastBackupLabel()->TipText().isEmpty() ||
                     m_dlg->LastBackupLabel()->TipText() == Line(),
                 true);
        QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        m_dlg->OnCancel();
        QVERIFY(m_dlg->isVisible());
        QVERIFY(!m_dlg->HiddenInTray());
        QCOMPARE(Line(), "The window stays until the backup ends. Copying " + Source("Docs") +
                             ": 2 files, 2.0 kB so far");

        gate.Open();
        QTRY_COMPARE_WITH_TIMEOUT(Line(), QStringLiteral("Last backup: today 18:02, complete, 4 files"),
                                  20000);
        QCOMPARE(run.runInProgress.load(), 0);
    }
};

QTEST_MAIN(AppLastBackupTest)
#include "AppLastBackupTest.moc"
