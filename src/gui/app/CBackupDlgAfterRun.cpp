// What follows a run: the desktop's notification at its end, "Back up now",
// "Open backup folder", "Eject disk" (also after each complete backup, when
// asked for) and the settings that switch them.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QThread>
#include <cstdio>
#include <utility>

#include "core/job/RunNotice.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/MessageBoxes.h"
#include "gui/treectrl/FileManager.h"
#include "platform/Paths.h"
#include "platform/machine/MachineFactory.h"

namespace pv::app {
namespace {

const char* const kBackUpNowCaption = "Back Up Now";
const char* const kOpenFolderCaption = "Open Backup Folder";

}  // namespace

// The window is the action's parent and so owns it; the object name lets it be looked up from
// outside.
QAction* CBackupDlg::AddCommand(const char* name, const char* text, QKeySequence key) {
    auto* command = new QAction(QString::fromUtf8(text), this);
    command->setObjectName(QString::fromUtf8(name));
    command->setShortcut(key);
    // The keys work in the window, whether or not its menu is open.
    command->setShortcutContext(Qt::WindowShortcut);
    // The shortcut is matched against the widgets an action has been added to, so the window
    // itself must hold it, besides the menu that CreateAfterRunCommands puts it in.
    addAction(command);
    return command;
}

// The pointer to member tells the one shared handler which flag of m_settings to write, so a
// further setting needs only a bool in UserSettings and another call here.
QAction* CBackupDlg::AddSetting(const char* name, const char* text, bool on,
                                bool UserSettings::*setting) {
    auto* choice = new QAction(QString::fromUtf8(text), this);
    choice->setObjectName(QString::fromUtf8(name));
    choice->setCheckable(true);
    // Set before the handler is connected: otherwise showing a loaded setting that is on would
    // count as a toggle and write the file at once.
    choice->setChecked(on);
    connect(choice, &QAction::toggled, this, [this, setting](bool checked) {
        m_settings.*setting = checked;
        // The flag in memory has changed by now, so a failed save, or having no settings path,
        // still leaves the choice in force for this window.
        if (m_options.settingsPath && !m_settings.Save(*m_options.settingsPath))
            std::fprintf(stderr, "pressvault: the settings were not kept in %s\n",
                         m_options.settingsPath->c_str());
    });
    return choice;
}

// The settings are loaded first because the two check marks take their initial state from them.
// m_windowMenu must exist by the time this is called.
void CBackupDlg::CreateAfterRunCommands() {
    if (m_options.settingsPath)
        m_settings = UserSettings::Load(*CreateRegularFileReader(), *m_options.settingsPath);
    m_backUpNowAction =
        AddCommand("backUpNowAction", "Back up &now", QKeySequence(Qt::CTRL | Qt::Key_B));
    m_openFolderAction = AddCommand("openBackupFolderAction", "Open backup &folder",
                                    QKeySequence(Qt::CTRL | Qt::Key_O));
    m_ejectAction =
        AddCommand("ejectDiskAction", "&Eject disk", QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_backUpNowAction, &QAction::triggered, this, &CBackupDlg::OnBackUpNow);
    // The lambda drops the bool that triggered carries, as the slot takes a folder, and calls the
    // slot with its default argument.
    connect(m_openFolderAction, &QAction::triggered, this, [this] { OnOpenBackupFolder(); });
    connect(m_ejectAction, &QAction::triggered, this, [this] { OnEjectDisk(); });
    m_notificationsAction = AddSetting("notificationsAction", "&Notify when a backup ends",
                                       m_settings.notifications, &UserSettings::notifications);
    m_ejectAfterAction =
        AddSetting("ejectAfterBackupAction", "Eject after each &complete backup",
                   m_settings.ejectAfterCompleteBackup, &UserSettings::ejectAfterCompleteBackup);

    m_windowMenu->addActions({m_backUpNowAction, m_openFolderAction, m_ejectAction});
    m_windowMenu->addSeparator();
    m_windowMenu->addActions({m_notificationsAction, m_ejectAfterAction});

    m_notifier = new RunNotifier(this);
    // Connected without a lambda, so the folder the signal carries reaches the slot and is used in
    // place of the saved job's.
    connect(m_notifier, &RunNotifier::OpenFolderAsked, this, &CBackupDlg::OnOpenBackupFolder);
    connect(m_notifier, &RunNotifier::EjectAsked, this, &CBackupDlg::OnEjectDisk);
}

// Asks for the target at each call instead of using m_savedJob, so a job written by another
// program counts at once. An empty string means no target was found, which callers must test for.
QString CBackupDlg::JobTarget() const {
    return QString::fromStdString(ReadJobTarget(m_session.texts.InstallFolder()).value_or(""));
}

void CBackupDlg::OnBackUpNow() {
    // While the disk is being ejected, or while a run works, nothing starts.
    if (m_ejectThread || m_session.run.runInProgress.load(std::memory_order_acquire)) return;
    if (!m_session.run.devicePresent.load(std::memory_order_acquire)) {
        MessageBoxes::Show(this, QString::fromUtf8(kBackUpNowCaption),
                           QStringLiteral("No backup enclosure is attached: attach the "
                                          "enclosure of the backup disk first."),
                           MessageIcon::Exclamation);
        return;
    }
    // The drive the job names, as the enclosure holding it would have
    // pressed; the run makes every check itself, the job file's first.
    const auto drive = paths::DriveOf(JobTarget().toStdString(), m_machine->Drives().Drives());
    // An index of -1 means that no listed drive holds the target; the run is asked for all the
    // same.
    m_devices.Poller().StartRunNow(drive ? drive->index : -1);
}

void CBackupDlg::OnOpenBackupFolder(const QString& folder) {
    const QString target = folder.isEmpty() ? JobTarget() : folder;
    const QString caption = QString::fromUtf8(kOpenFolderCaption);
    if (target.isEmpty()) {
        MessageBoxes::Show(this, caption,
                           QStringLiteral("No job is saved yet, so there is no backup folder."),
                           MessageIcon::Exclamation);
        return;
    }
    // False for a path that is missing and also for one that names a file.
    if (!QFileInfo(target).isDir()) {
        MessageBoxes::Show(this, caption,
                           QStringLiteral("The backup folder %1 is not there: its disk is not "
                                          "attached, or no backup has been made yet.")
                               .arg(target),
                           MessageIcon::Exclamation);
        return;
    }
    // The caption is captured by value, so the callback does not lean on a local of this function
    // if it is called after the return.
    FileManager::ShowFolder(target, this, [this, caption](const QString& path, const QString& why) {
        MessageBoxes::Show(
            this, caption,
            QStringLiteral("The backup folder \"%1\" cannot be opened: %2.").arg(path, why),
            MessageIcon::Exclamation);
    });
}

// The disk is found from the first of these that is not empty: the folder passed in, the saved
// job's target, the default destination in the drive table. With no job saved, an attached
// enclosure can thus still be ejected.
void CBackupDlg::OnEjectDisk(const QString& folder) {
    if (m_ejectThread) return;  // one eject at a time
    QString target = folder.isEmpty() ? JobTarget() : folder;
    if (target.isEmpty()) target = QString::fromStdString(m_session.drives.defaultDestination);
    if (target.isEmpty()) {
        MessageBoxes::Show(this, QString::fromUtf8(kEjectCaption),
                           QStringLiteral("There is no backup disk to eject: no job is saved and "
                                          "no backup enclosure is attached."),
                           MessageIcon::Exclamation);
        return;
    }
    // No press starts a run on the disk while it goes.
    m_pollTimer.stop();
    // A non-null m_ejectThread marks an eject under way, here and in OnBackUpNow. The worker gets
    // its own copy of the path and only fills m_ejectMessage; the message box waits for
    // OnEjectDone, since widgets belong to the GUI thread.
    m_ejectThread = QThread::create([this, path = target.toStdString()] {
        m_ejectMessage = EjectBackupDisk(*m_machine, m_session.run, path);
    });
    // Connected before the start, so that even a very quick eject is not missed. The window lives
    // in the GUI thread, so the slot runs there, after the worker's last write to m_ejectMessage.
    connect(m_ejectThread, &QThread::finished, this, &CBackupDlg::OnEjectDone);
    m_ejectThread->start();
}

void CBackupDlg::OnEjectDone() {
    m_ejectThread->deleteLater();
    // Cleared before the message box opens, so that commands given from then on no longer find an
    // eject under way.
    m_ejectThread = nullptr;
    // Polling resumes only if an enclosure is still present, and before the box is shown, so it
    // does not wait for the user to close it.
    if (m_session.run.devicePresent.load(std::memory_order_acquire)) m_pollTimer.start();
    MessageBoxes::Show(this, QString::fromUtf8(kEjectCaption),
                       QString::fromStdString(m_ejectMessage.text), m_ejectMessage.icon);
}

void CBackupDlg::OnRunEnding() {
    if (m_endNotified || !m_recorder) return;
    // Stays set until OnRunRecorded clears it, so one run gives one notification: a second call
    // here returns early, and the recorded run is not announced again.
    m_endNotified = true;
    NotifyRunEnd(m_recorder->MakeRecord(m_session));
}

void CBackupDlg::OnRunRecorded(const RunRecord& record) {
    // The job may have been saved anew meanwhile (pressvault-cli job write).
    ShowSavedJob();
    // A run that ended without a message is told of now.
    if (!std::exchange(m_endNotified, false)) NotifyRunEnd(record);
    // The record's target is used, not the job's: if the job was saved with another target during
    // the run, the disk to eject is still the one this run wrote to.
    if (m_settings.ejectAfterCompleteBackup && record.outcome == RunOutcome::Complete)
        OnEjectDisk(QString::fromStdString(record.target));
}

void CBackupDlg::NotifyRunEnd(const RunRecord& record) {
    // The setting is read at each run's end, so a change made during a run already applies to it.
    if (m_settings.notifications)
        m_notifier->Notify(MakeRunNotice(record), QString::fromStdString(record.target));
}

}  // namespace pv::app
