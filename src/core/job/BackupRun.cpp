#include "core/job/BackupRun.h"

#include <algorithm>

#include "core/engine/CopyEngine.h"
#include "core/engine/WorkerThreads.h"
#include "core/job/JobFile.h"
#include "core/job/MarkerFile.h"
#include "platform/Paths.h"

namespace pv {
namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

constexpr const char* kProbeFolderName = "QIVRA_ADD_061220";

// One run of the saved job, step by step; lives for one RunBackup call.
class BackupRun {
  public:
    explicit BackupRun(BackupSession& session)
        : m_session(session),
          m_run(session.run),
          m_host(session.host),
          m_engine(session),
          m_marker(session.texts.InstallFolder(), session.machine.Drives(), session.host) {}

    int Run(int triggerKind);

  private:
    // A check's warning, shown with the controls locked.
    void ShowWarning(MessageKey key);
    void ShowMessage(MessageKey key);
    int KeyDriveOfTarget(const std::string& target) const;
    bool TargetOffTheBackupDisks(const std::string& target) const;
    void Probe(const std::string& target);
    int ProcessItems(const JobFileReader& job, const JobHeader& header);
    int FailItems();
    void ShowFailure();
    void ReportDoneWithoutProgressThread();

    BackupSession& m_session;
    RunState& m_run;
    IRunHost& m_host;
    CopyEngine m_engine;
    MarkerFile m_marker;
    bool m_noProgressThread = false;
};

void BackupRun::ShowMessage(MessageKey key) {
    const MessageSpec& info = MessageInfo(key);
    m_host.ShowMessage(info.caption, m_session.texts.Message(key), info.icon);
}

void BackupRun::ShowWarning(MessageKey key) {
    m_host.EnableControls(false);
    ShowMessage(key);
    m_host.EnableControls(true);
}

int BackupRun::KeyDriveOfTarget(const std::string& target) const {
    const auto drive = paths::DriveOf(target, m_engine.Drives());
    return drive ? m_session.drives.KeyDriveOf(drive->index) : -1;
}

// While backup drives are known, a target on none of their drives is one
// whose disk is not mounted: its path would fall through to the filesystem
// below the missing mount, another disk than the one the job was saved for.
bool BackupRun::TargetOffTheBackupDisks(const std::string& target) const {
    const DriveTable& table = m_session.drives;
    const bool anyBackupDrive =
        std::find(table.destFilter.begin(), table.destFilter.end(), 1) != table.destFilter.end();
    if (!anyBackupDrive) return false;
    const auto drive = paths::DriveOf(target, m_engine.Drives());
    return !drive || table.destFilter[drive->index] != 1;
}

// A folder created and removed at once on a key drive before the run. Only a
// folder this run created is removed again, never one that was there.
void BackupRun::Probe(const std::string& target) {
    IFileSystem& files = m_session.machine.Files();
    const std::string probe = paths::Join(target, kProbeFolderName);
    m_host.EnableControls(false);
    if (files.CreateDirectory(probe)) files.RemoveDirectory(probe);
    m_host.EnableControls(true);
}

int BackupRun::Run(int triggerKind) {
    m_run.filesCopied = 0;
    m_run.bytesCopied = 0;
    const std::string installFolder = m_session.texts.InstallFolder();
    const auto job = JobFileReader::Open(JobFilePath(installFolder));
    if (!job) {
        ShowWarning(MessageKey::PathLost);
        return 0;
    }
    const JobHeader header = ReadJobHeader(*job);
    if (header.status == JobHeaderStatus::ReadFailed) return 0;
    if (header.status == JobHeaderStatus::NotAJob) {
        ShowWarning(MessageKey::PathLost);
        return 0;
    }
    const std::string& target = header.target;
    const int keyDrive = KeyDriveOfTarget(target);

    if (triggerKind == 2 && keyDrive >= 0) {
        ShowWarning(MessageKey::KeyLost);
        return 0;
    }
    if (triggerKind == 1 && keyDrive >= 0) Probe(target);

    if (TargetOffTheBackupDisks(target) || (m_run.verifyVolume.load(kAcquire) == 1 &&
                                            m_marker.AccessMarker(target, MARKER_VERIFY) == 0)) {
        ShowWarning(MessageKey::DiffVol);
        return 0;
    }
    // The destination is opened once, here; a link on its way or another
    // disk mounted on it would send the backup off the backup disk.
    switch (m_engine.OpenTarget(target)) {
        case TargetStatus::Ready:
            break;
        case TargetStatus::OffTheDrive:
            ShowWarning(MessageKey::DiffVol);
            return 0;
        case TargetStatus::NotAFolder:
            ShowFailure();
            return 0;
    }
    const std::string driveRoot = paths::DriveRoot(target, m_engine.Drives());
    if (header.status != JobHeaderStatus::Ok) return 0;

    m_host.EnableControls(false);
    JobItemCounts counts;
    if (!m_engine.CountJobItems(*job, header.firstItemOffset, header.count, counts)) {
        // No item can be processed; unlock what the counting pass locked.
        m_run.pollWarmupTicks.store(2, kRelease);
        m_host.EnableControls(true);
        return 0;
    }
    if (counts.foldersFound == 0 && m_host.CheckedStyle() == BackupStyle::Copy) {
        ShowWarning(MessageKey::CopyFail);
        return 0;
    }

    m_host.EnableControls(true);
    m_host.EnableControls(false);
    if (EstimateStepDelay(m_run)) {
        m_host.SetReselectAfterChange(false);
        m_run.SetStopProgress(0);
        m_run.destOnKeyDrive.store(0, kRelease);
        if (keyDrive >= 0) {
            m_run.destKeyDrive.store(keyDrive, kRelease);
            m_run.destOnKeyDrive.store(1, kRelease);
        }
        if (!StartProgressThread(m_session)) {
            m_run.pollWarmupTicks.store(2, kRelease);
            m_run.runInProgress.store(0, kRelease);
            m_run.SetStopProgress(1);
            m_host.EnableControls(true);
            m_host.SetReselectAfterChange(true);
            return 0;
        }
    } else {
        m_run.stepDelayMs.store(20, kRelease);
        m_noProgressThread = true;
    }

    if (!ProcessItems(*job, header)) return FailItems();
    // "Copy complete!" means the backup is on the disk and it may be unplugged.
    if (!m_engine.TargetStillThere() || !m_session.machine.Files().Flush(target))
        return FailItems();

    m_run.entryCount = 0;
    m_run.copiedBytes = 0;
    if (m_noProgressThread) ReportDoneWithoutProgressThread();
    if (paths::IsDriveRoot(target, m_engine.Drives()) ||
        paths::IsDirectlyBelowDriveRoot(target, m_engine.Drives()))
        m_host.SetDestDriveHasChildren(driveRoot);
    m_marker.AccessMarker(target, MARKER_WRITE);
    m_run.verifyVolume.store(1, kRelease);
    return 1;
}

int BackupRun::ProcessItems(const JobFileReader& job, const JobHeader& header) {
    uint64_t offset = header.firstItemOffset;
    for (int i = 1; i <= header.count; ++i) {
        const auto item = ReadJobItem(job, offset, i);
        if (!item) return 0;
        if (m_run.notifyPending.load(kAcquire) == 1)
            m_session.PollDevice(1, m_run.notifyDrive.load(kAcquire), NOTIFY_RUN_STARTED);
        // The style is whatever the buttons show when the item begins.
        const auto style = m_host.CheckedStyle();
        int result = 1;
        if (style == BackupStyle::Copy)
            result = m_engine.CopyItem(item->path, header.target);
        else if (style == BackupStyle::Sync)
            result = m_engine.SyncItem(item->path, header.target);
        if (!result) return 0;
        offset = item->nextOffset;
    }
    return 1;
}

// A copy that failed says which file and why; the system's own copy used to
// show that in its own error dialog.
void BackupRun::ShowFailure() {
    const auto& failure = m_engine.Failure();
    if (!failure) return;
    m_host.ShowMessage(MessageInfo(MessageKey::CopyFail).caption, *failure,
                       MessageInfo(MessageKey::CopyFail).icon);
}

// With a progress thread running, that thread unlocks the controls.
int BackupRun::FailItems() {
    ShowFailure();
    if (m_noProgressThread) {
        m_run.pollWarmupTicks.store(2, kRelease);
        m_host.EnableControls(true);
    }
    return 0;
}

void BackupRun::ReportDoneWithoutProgressThread() {
    ShowMessage(MessageKey::CopyOver);
    m_run.pollWarmupTicks.store(2, kRelease);
    m_host.EnableControls(true);
    m_run.runInProgress.store(0, kRelease);
    if (m_run.notifyPending.load(kAcquire) == 1) {
        m_session.PollDevice(1, m_run.notifyDrive.load(kAcquire), NOTIFY_RUN_DONE);
        m_run.notifyPending.store(0, kRelease);
    }
}

}  // namespace

int RunBackup(BackupSession& session, int triggerKind) {
    const int result = BackupRun(session).Run(triggerKind);
    // The run's folders stay open no longer than the run, so that the
    // backup disk can be unmounted.
    session.machine.Files().CloseFolders();
    return result;
}

}  // namespace pv
