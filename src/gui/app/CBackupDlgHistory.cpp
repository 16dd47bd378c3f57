// The last backup under the progress bar and in the tray icon's tip, read
// back from the run records, and the job just saved.
#include <QLabel>
#include <QSystemTrayIcon>

#include "core/job/LastBackupText.h"
#include "core/job/RunHistory.h"
#include "gui/app/CBackupDlg.h"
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
    std::optional<RunRecord> last;
    if (m_runRecords)
        if (const auto records = RunHistory(*m_runRecords).Records()) last = LastRecord(*records);
    return QString::fromStdString(LastBackupText(last, ClockOf(m_options).Now()));
}

void CBackupDlg::ShowLastBackup() {
    const QString line = LastBackupLine();
    m_lastBackupLabel->setText(line);
    m_tray->setToolTip(QStringLiteral("File Backup\n") + line);
}

void CBackupDlg::ShowSavedJob(std::size_t items, const std::string& target) {
    const BackupStyle style = CheckedStyle().value_or(BackupStyle::Copy);
    m_lastBackupLabel->setText(QString::fromStdString(SavedJobText(items, target, style)));
    // The tip goes on naming the last backup.
    m_tray->setToolTip(QStringLiteral("File Backup\n") + LastBackupLine());
}

}  // namespace pv::app
