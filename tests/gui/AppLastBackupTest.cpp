// The line under the progress bar and the tray icon's tip: the job just
// saved, the last run as it ends, and the last run again after a restart.
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QtTest>

#include "support/AppSimMachine.h"
#include "core/job/RunRecord.h"
#include "gui/app/CBackupDlg.h"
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
    QString TrayTip() const { return m_dlg->TrayIcon()->toolTip(); }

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

    void firstStartHasNoBackupYet() {
        Start();
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
        QCOMPARE(TrayTip(), QStringLiteral("File Backup\nNo backup yet"));
        QVERIFY(!QFile::exists(m_sim->RunRecordFile()));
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
        QVERIFY(!line->autoFillBackground());
        QCOMPARE(line->palette().color(QPalette::WindowText),
                 m_dlg->palette().color(QPalette::WindowText));
        QCOMPARE(line->font(), m_dlg->font());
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
        QCOMPARE(Line(), "Saved: 1 folder to " + dest + " (" + style + ")");
        // The tip goes on naming the last backup.
        QCOMPARE(TrayTip(), QStringLiteral("File Backup\nNo backup yet"));

        m_dlg->OnClearSelection();
        QCOMPARE(Line(), QStringLiteral("No backup yet"));
    }

    void afterARunShowsHowItEnded_data() {
        QTest::addColumn<bool>("sourceGone");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("complete") << false << "Last backup: today 18:02, complete, 1 file"
                                  << "complete";
        QTest::newRow("failed") << true << "Last backup: today 18:02, failed: Copy Fail"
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
        const QStringList records = FileLines(m_sim->RunRecordFile());
        QCOMPARE(records.size(), 1);
        const QStringList fields = records[0].split('\t');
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

    void afterARestartShowsTheLastRecord() {
        RunRecord complete;
        complete.started = "2026-12-16T09:00:00+01:00";
        complete.ended = complete.started;
        complete.outcome = RunOutcome::Complete;
        complete.files = 1240;
        RunRecord failed = complete;
        failed.started = "2026-12-17T21:40:00+01:00";
        failed.outcome = RunOutcome::Failed;
        failed.caption = "Copy Fail";
        QDir().mkpath(QFileInfo(m_sim->RunRecordFile()).path());
        QFile f(m_sim->RunRecordFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(FormatRunRecord(complete) + FormatRunRecord(failed)));
        f.close();

        Start();
        QCOMPARE(Line(), QStringLiteral("Last backup: 17 Dec 21:40, failed: Copy Fail"));
        QCOMPARE(TrayTip(),
                 QStringLiteral("File Backup\nLast backup: 17 Dec 21:40, failed: Copy Fail"));
    }
};

QTEST_MAIN(AppLastBackupTest)
#include "AppLastBackupTest.moc"
