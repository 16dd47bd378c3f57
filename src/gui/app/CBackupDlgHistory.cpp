// The status lines on the progress card: the saved job, the last backup
// (also in the tray icon's tip) read back from the run records, and what a
// run is doing while it works.
#include <QSystemTrayIcon>

#include "core/job/LastBackupText.h"
#include "core/job/RunHistory.h"
#include "core/job/RunStatusText.h"
#include "gui/app/CBackupDlg.h"
#include "gui/controls/ElidedLabel.h"
#include "platform/machine/RunRecordFile.h"

namespace pv::app {
namespace {

IWallClock& ClockOf(const AppOptions& options) {
    return options.clock ? *options.clock : SystemWallClock();
}

}  // namespace

void CBackupDlg::CreateRunRecorder() {
    if (!m_options.runRecordPath) return;
    m_runRecords = OpenRunRecordFile(*m_options.runRecordPath);
    m_recorder.emplace(*m_runRecords, ClockOf(m_options), RunHow::Button);
    // Called on the run's last worker thread.
    m_recorder->onRecorded = [this](const RunRecord& record) {
        QMetaObject::invokeMethod(
            this, [this, record] { OnRunRecorded(record); }, Qt::QueuedConnection);
    };
    m_session.recorder = &*m_recorder;
}

QString CBackupDlg::LastBackupLine() {
    // Only the runs of this install folder's job: they back up into its
    // target.
    LatestRuns ours;
    if (m_runRecords)
        if (auto latest = RunHistory(*m_runRecords).Latest(m_savedJob.job.target))
            ours = std::move(*latest);
    return QString::fromStdString(
        LastBackupText(ours.last, ours.lastComplete, ClockOf(m_options).Now()));
}

void CBackupDlg::ShowLastBackup() {
    const QString line = LastBackupLine();
    // While a run works its line says what it is doing.
    if (!m_runStatusTimer.isActive()) m_lastBackupLabel->SetTextAndTip(line);
    m_tray->setToolTip(QStringLiteral("File Backup\n") + line);
}

void CBackupDlg::ShowSavedJob() {
    m_savedJob = ReadSavedJob(JobFilePath(m_session.texts.InstallFolder()));
    ShowSavedJobLine();
    // The last backup is the saved job's.
    ShowLastBackup();
}

void CBackupDlg::ShowSavedJobLine() {
    const std::string jobFile = JobFilePath(m_session.texts.InstallFolder());
    const BackupStyle style = CheckedStyle().value_or(BackupStyle::Copy);
    switch (m_savedJob.status) {
        case SavedJobStatus::Missing:
            m_savedJobLabel->SetTextAndTip(
                QStringLiteral("No job saved yet"),
                QStringLiteral("Check the folders to back up on the left, select the folder to "
                               "back up into on the right, and press Save."));
            break;
        case SavedJobStatus::Unreadable:
            m_savedJobLabel->SetTextAndTip(
                QStringLiteral("The saved job cannot be read"),
                QString::fromStdString(jobFile + " is no job the program can read; Save writes "
                                                 "it anew."));
            break;
        case SavedJobStatus::Read: {
            const SavedJob& job = m_savedJob.job;
            m_savedJobLabel->SetTextAndTip(
                QString::fromStdString(SavedJobText(job.items.size(), job.target, style)),
                QString::fromStdString(SavedJobTip(job, style, jobFile)));
            break;
        }
    }
}

void CBackupDlg::ShowRunStatus() {
    const RunState& run = m_session.run;
    if (run.runInProgress.load(std::memory_order_acquire) == 0) {
        m_runStatusTimer.stop();
        m_closeRefused = false;
        ShowLastBackup();
        return;
    }
    if (!m_runStatusTimer.isActive()) m_runStatusTimer.start();
    RunProgress progress;
    progress.style = CheckedStyle();
    progress.item = run.CurrentItem();
    progress.files = run.filesCopied.load(std::memory_order_acquire);
    progress.bytes = run.bytesCopied.load(std::memory_order_acquire);
    progress.copied = run.copyDone.load(std::memory_order_acquire) == 1;
    progress.closeRefused = m_closeRefused;
    m_lastBackupLabel->SetTextAndTip(QString::fromStdString(RunStatusText(progress)));
}

void CBackupDlg::NoteRefusedDuringRun() {
    m_closeRefused = true;
    ShowRunStatus();
}

}  // namespace pv::app
