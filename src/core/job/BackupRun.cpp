#include "core/job/BackupRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "core/engine/CopyEngine.h"
#include "core/engine/TimeGranularityProbe.h"
#include "core/engine/WorkerThreads.h"
#include "core/job/JobChoice.h"
#include "core/job/JobFile.h"
#include "core/job/LastBackupText.h"
#include "core/job/MarkerFile.h"
#include "core/job/SharedBackupFolders.h"
#include "core/job/SystemDiskPermission.h"
#include "core/job/TargetDisk.h"
#include "core/texts/HumanSize.h"
#include "platform/ChipFamily.h"
#include "platform/FileTrust.h"
#include "platform/Paths.h"

namespace pv {
namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

constexpr const char* kProbeFolderName = "QIVRA_ADD_061220";
constexpr const char* kSharedFolderCaption = "Shared Backup Folder";
constexpr const char* kJobRefusedCaption = "Job Refused";
constexpr const char* kNotTrustedCaption = "File Not Trusted";
constexpr const char* kInterruptedCaption = "Backup Interrupted";

// "The backup into /media/e/FB was stopped by SIGTERM before it was
// complete, after 12 files; ..."
std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

std::string InterruptedText(const std::string& target, int signal, uint64_t files) {
    return "The backup into " + target + " was stopped by " + SignalName(signal) +
           " before it was complete, after " + Counted(files, "file", "files") +
           "; what was copied is on the disk. Run it again to complete it.";
}
constexpr const char* kNoRoomCaption = "Not Enough Room";

// A message's text with the run's own detail on a line of its own; the detail
// alone when the language file gives the message no text.
std::string WithDetail(const std::string& text, const std::string& detail) {
    if (detail.empty()) return text;
    return text.empty() ? detail : text + "\n" + detail;
}

// Two sizes that read alike in three figures are told apart by their bytes.
std::string Sizes(uint64_t shown, uint64_t other) {
    const std::string text = HumanSize(shown);
    return text == HumanSize(other) ? text + " (" + GroupedCount(shown) + " bytes)" : text;
}

std::string NoRoomText(uint64_t needed, uint64_t freeBytes, uint64_t held,
                       const std::string& target) {
    std::string text = "The folders to back up hold " + Sizes(needed, freeBytes + held) +
                       ", but the disk of " + target + " has only " + Sizes(freeBytes, needed) +
                       " free";
    if (held > 0)
        text += ", and the backup folder holds " + HumanSize(held) + " that the copies may replace";
    return text + ". Nothing was copied: make room on the disk or back up fewer folders.";
}

// One run of the saved job, step by step; lives for one RunBackup call.
class BackupRun {
  public:
    explicit BackupRun(BackupSession& session)
        : m_session(session),
          m_run(session.run),
          m_host(session.host),
          m_engine(session),
          m_marker(session.texts.InstallFolder(), session.machine.Drives(), session.host) {}

    int Run(TriggerKind triggerKind);

  private:
    // A check's warning, shown with the controls locked.
    void ShowWarning(const std::string& caption, const std::string& text, MessageIcon icon);
    // A check that stops the run before anything is copied.
    int Refuse(MessageKey key);
    int Refuse(const std::string& caption, const std::string& text,
               MessageIcon icon = MessageIcon::Exclamation);
    // Why the backup cannot fit on its disk; nothing when it can.
    std::optional<std::string> RoomLacking(const std::string& target);
    int KeyDriveOfTarget(const std::string& target) const;
    bool TargetOffTheBackupDisks(const std::string& target) const;
    void Probe(const std::string& target);
    void ProbeTimes(const std::string& target);
    // Which item names the backup disk takes for one: the disk's own case
    // folding, or none where it keeps case apart; names that differ in ASCII
    // case where the disk could not be asked.
    NameKey BackupNameKey() const;
    void ReportCaseTwinFolders();
    int ProcessItems(const JobFileReader& job, const JobHeader& header);
    int FailItems();
    // A stop asked for by a signal: what was copied is flushed and the run
    // ends interrupted, saying so.
    int EndInterrupted(const std::string& target);
    bool Interrupted() const;
    // With a progress thread running, that thread unlocks the controls.
    void UnlockAfterItems();
    void ReportHeldBackRestores();
    void ShowFailure();
    void ReportDoneWithoutProgressThread();
    void ReportPassedOver();

    BackupSession& m_session;
    RunState& m_run;
    IRunHost& m_host;
    CopyEngine m_engine;
    MarkerFile m_marker;
    bool m_noProgressThread = false;
    // Items whose backup folder another item shares (a job saved by hand or
    // by an older version), and whether Synchronize left one of them without
    // copying anything back.
    std::vector<std::string> m_itemPaths;
    SharedFolderGroups m_sharedGroups;
    std::vector<bool> m_inSharedFolder;
    bool m_restoresHeldBack = false;
    bool m_timesProbed = false;
    std::optional<DiskTraits> m_backupDiskTraits;
};

void BackupRun::ShowWarning(const std::string& caption, const std::string& text, MessageIcon icon) {
    m_host.EnableControls(false);
    m_host.ShowMessage(caption, text, icon);
    m_host.EnableControls(true);
}

int BackupRun::Refuse(MessageKey key) {
    const MessageSpec& info = MessageInfo(key);
    return Refuse(info.caption, m_session.texts.Message(key), info.icon);
}

int BackupRun::Refuse(const std::string& caption, const std::string& text, MessageIcon icon) {
    m_run.outcome = RunOutcome::Refused;
    m_run.runEnding.store(1, kRelease);
    ShowWarning(caption, text, icon);
    return 0;
}

// The backup needs room for what the sources hold, less what the backup
// folder holds already, which the copies replace. That folder is measured
// only when the free space alone is short, so a run with room walks nothing
// more than before.
std::optional<std::string> BackupRun::RoomLacking(const std::string& target) {
    IFileSystem& files = m_session.machine.Files();
    // Files with holes need only their data where the disk keeps holes; one
    // that does not fit where it keeps none is passed over then.
    const uint64_t needed = m_run.dataBytes;
    const auto freeBytes = files.FreeSpace(target);
    if (!freeBytes || needed <= *freeBytes) return std::nullopt;
    TreeSize held;
    if (!files.MeasureTree(target, std::nullopt, held)) held = {};
    if (needed - *freeBytes <= held.bytes) return std::nullopt;
    return NoRoomText(needed, *freeBytes, held.bytes, target);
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
    m_host.EnableControls(false);
    ProbeTimes(target);
    m_host.EnableControls(true);
}

// Every run learns what the backup disk can hold, on the probe folder: the
// one a key drive's probe made, else one made here for it alone. How finely
// it keeps times, and which times: without an answer the times are compared
// exactly, as on a disk that keeps them to the nanosecond, except on a disk
// of the FAT family, whose step is known. Links, modes, case and the rest
// the copy layer finds out there.
void BackupRun::ProbeTimes(const std::string& target) {
    if (m_timesProbed) return;
    IFileSystem& files = m_session.machine.Files();
    const std::string probe = paths::Join(target, kProbeFolderName);
    if (!files.CreateDirectory(probe)) return;  // a folder of that name is not ours
    m_timesProbed = true;
    const BackupDisk disk = ProbeBackupDisk(files, probe);
    files.KeepTimesWithin(disk.times.Range());
    files.SetRestoredModes(disk.traits.keepsModes ? RestoredModes::AsOnTheBackup
                                                  : RestoredModes::SourceDefaults);
    m_engine.SetTimeGranularity(disk.times);
    m_engine.SetBackupDisk(disk.traits);
    m_backupDiskTraits = disk.traits;
    files.RemoveDirectory(probe);
}

int BackupRun::Run(TriggerKind triggerKind) {
    m_run.filesCopied = 0;
    m_run.bytesCopied = 0;
    m_run.SetCurrentItem({});
    m_run.outcome = RunOutcome::Failed;
    m_run.target.clear();
    m_run.copySeconds = 0;
    m_run.endCaption.clear();
    m_run.endText.clear();
    const std::string installFolder = m_session.texts.InstallFolder();
    const std::string jobPath = JobFilePath(installFolder);
    const TrustedJob opened = JobFileReader::OpenTrusted(jobPath);
    // A job another user may have put there or changed would copy where
    // that user says, with this user's rights.
    if (opened.problem)
        return Refuse(kNotTrustedCaption, NotTrustedText("job file", jobPath, *opened.problem));
    const auto& job = opened.reader;
    if (!job) return Refuse(MessageKey::PathLost);
    if (const auto problem = m_marker.TrustProblem())
        return Refuse(kNotTrustedCaption,
                      NotTrustedText("marker file", m_marker.FilePath(), *problem));
    const JobHeader header = ReadJobHeader(*job);
    if (header.status == JobHeaderStatus::ReadFailed) return 0;
    if (header.status == JobHeaderStatus::NotAJob) return Refuse(MessageKey::PathLost);
    const std::string& target = header.target;
    m_run.target = target;
    if (m_session.recorder) m_session.recorder->RunBegan(m_session);
    if (header.status == JobHeaderStatus::Ok) m_itemPaths = ReadItemPaths(*job, header);
    // A job file written by hand or by an older version may hold a path that
    // leads somewhere else than it names ("Docs/." is the target itself).
    if (const auto problem = CheckJobPaths(target, m_itemPaths))
        return Refuse(kJobRefusedCaption, "The job in " + jobPath + " cannot be run. " + *problem +
                                              " Nothing was copied; save the job again.");
    // Before anything is made on the way: a target whose disk is not there
    // would be written onto the disk beneath its mount point.
    if (const auto problem = TargetDiskProblem(target, m_session.machine.Drives(),
                                               SystemDiskFor(installFolder, target)))
        return Refuse(kDiskNotMountedCaption, DiskNotMountedText(target, *problem));
    const int keyDrive = KeyDriveOfTarget(target);

    if (triggerKind == TriggerKind::KeyPress && keyDrive >= 0) return Refuse(MessageKey::KeyLost);
    if (triggerKind == TriggerKind::Press && keyDrive >= 0) Probe(target);

    if (TargetOffTheBackupDisks(target) || (m_run.verifyVolume.load(kAcquire) == 1 &&
                                            m_marker.AccessMarker(target, MARKER_VERIFY) == 0))
        return Refuse(MessageKey::DiffVol);
    // The destination is opened once, here; a link on its way or another
    // disk mounted on it would send the backup off the backup disk.
    switch (m_engine.OpenTarget(target)) {
        case TargetStatus::Ready:
            break;
        case TargetStatus::OffTheDrive:
            return Refuse(MessageKey::DiffVol);
        case TargetStatus::NotAFolder:
            // A file in the way, or a folder that cannot be made: nothing
            // can go into it. The message says which and why.
            return Refuse(MessageInfo(MessageKey::MkdirFail).caption,
                          WithDetail(m_session.texts.Message(MessageKey::MkdirFail),
                                     m_engine.Failure().value_or("")));
    }
    const std::string driveRoot = paths::DriveRoot(target, m_engine.Drives());
    if (header.status != JobHeaderStatus::Ok) return 0;
    ProbeTimes(target);
    m_sharedGroups = FindSharedBackupFolders(m_itemPaths, BackupNameKey());
    m_inSharedFolder = ItemsInSharedFolders(m_sharedGroups, m_itemPaths.size());

    m_host.EnableControls(false);
    JobItemCounts counts;
    if (!m_engine.CountJobItems(*job, header.firstItemOffset, header.count, counts)) {
        if (Interrupted()) {
            m_noProgressThread = true;  // none started yet
            return EndInterrupted(target);
        }
        // No item can be processed; unlock what the counting pass locked.
        m_run.pollWarmupTicks.store(2, kRelease);
        m_host.EnableControls(true);
        return 0;
    }
    if (counts.foldersFound == 0 && m_host.CheckedStyle() == BackupStyle::Copy) {
        m_run.runEnding.store(1, kRelease);
        // The items that are not folders because they are missing or links
        // are named under the check's own text.
        std::vector<PassedOverItem> passed;
        for (const std::string& item : m_itemPaths)
            if (auto why = m_engine.PassOverOf(item, m_session.machine.Files().Lookup(item)))
                passed.push_back(std::move(*why));
        const MessageSpec& info = MessageInfo(MessageKey::CopyFail);
        ShowWarning(info.caption,
                    WithDetail(m_session.texts.Message(MessageKey::CopyFail),
                               passed.empty() ? "" : PassedOverText(passed)),
                    info.icon);
        return 0;
    }
    if (const auto lacking = RoomLacking(target)) return Refuse(kNoRoomCaption, *lacking);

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

    const auto copyStart = std::chrono::steady_clock::now();
    // "Copy complete!" means the backup is on the disk and it may be unplugged.
    const bool copied =
        ProcessItems(*job, header) && m_engine.TargetStillThere() && m_engine.Flush(target);
    m_run.copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - copyStart).count();
    if (!copied) return Interrupted() ? EndInterrupted(target) : FailItems();
    if (m_restoresHeldBack) ReportHeldBackRestores();
    ReportCaseTwinFolders();
    ReportPassedOver();
    // Everything else is on the disk; the entries passed over are named in
    // the run's last message, which takes the place of "Copy complete!".
    const RefusedEntries& refused = m_engine.Refused();
    if (!refused.Empty()) {
        m_run.endCaption = kRefusedCaption;
        m_run.endText = refused.Text();
    }

    m_run.entryCount = 0;
    m_run.copiedBytes = 0;
    m_run.outcome = refused.Empty() ? RunOutcome::Complete : RunOutcome::Incomplete;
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
        m_run.SetCurrentItem(item->path);
        if (m_run.notifyPending.load(kAcquire) == 1)
            m_session.PollDevice(CHIP_0402_5627, m_run.notifyDrive.load(kAcquire),
                                 NOTIFY_RUN_STARTED);
        // The style is whatever the buttons show when the item begins.
        const auto style = m_host.CheckedStyle();
        const bool shared =
            static_cast<std::size_t>(i) <= m_inSharedFolder.size() && m_inSharedFolder[i - 1];
        int result = 1;
        if (style == BackupStyle::Copy) {
            result = m_engine.CopyItem(item->path, header.target);
        } else if (style == BackupStyle::Sync) {
            result = m_engine.SyncItem(item->path, header.target,
                                       shared ? RestoreToSource::No : RestoreToSource::Yes);
            m_restoresHeldBack = m_restoresHeldBack || shared;
        }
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
    m_run.runEnding.store(1, kRelease);
    m_host.ShowMessage(MessageInfo(MessageKey::CopyFail).caption, *failure,
                       MessageInfo(MessageKey::CopyFail).icon);
}

void BackupRun::UnlockAfterItems() {
    if (!m_noProgressThread) return;
    m_run.pollWarmupTicks.store(2, kRelease);
    m_host.EnableControls(true);
}

int BackupRun::FailItems() {
    ShowFailure();
    UnlockAfterItems();
    return 0;
}

// Taking the enclosure away ends a run without a word even when a stop
// signal came too.
bool BackupRun::Interrupted() const {
    return m_run.interruptSignal.load(kAcquire) != 0 && m_run.devicePresent.load(kAcquire) != 0;
}

int BackupRun::EndInterrupted(const std::string& target) {
    if (!m_engine.Flush(target)) return FailItems();
    m_run.outcome = RunOutcome::Interrupted;
    m_host.ShowMessage(
        kInterruptedCaption,
        InterruptedText(target, m_run.interruptSignal.load(kAcquire), m_run.filesCopied),
        MessageIcon::Exclamation);
    UnlockAfterItems();
    return 0;
}

// One notice for the whole run, before "Copy complete!", naming every item
// that got nothing back from the backup.
void BackupRun::ReportHeldBackRestores() {
    std::string text;
    for (const auto& group : m_sharedGroups) {
        if (!text.empty()) text += " ";
        text += NameItems(m_itemPaths, group) + " share one backup folder, \"" +
                SharedFolderName(m_itemPaths, group) + "\".";
    }
    text +=
        " Nothing was copied from the backup back into them. Keep only one of each in the "
        "job and save it again.";
    m_host.ShowMessage(kSharedFolderCaption, text, MessageIcon::Exclamation);
}

NameKey BackupRun::BackupNameKey() const {
    if (!m_backupDiskTraits) return {};
    if (!m_backupDiskTraits->foldsCase)
        return [](std::string_view name) { return std::string(name); };
    IFileSystem& files = m_session.machine.Files();
    return [&files](std::string_view name) { return files.CaseKey(name); };
}

// Folders of one source folder whose names the backup disk takes for one,
// in one notice as items sharing a backup folder are.
void BackupRun::ReportCaseTwinFolders() {
    std::string text;
    for (const auto& group : m_engine.CaseTwinFolders()) {
        if (!text.empty()) text += " ";
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (k > 0) text += k + 1 == group.size() ? " and " : ", ";
            text += "\"" + group[k] + "\"";
        }
        text += " share one backup folder, as the backup disk takes their names for one.";
    }
    if (text.empty()) return;
    text +=
        " Nothing was copied from the backup back into them. Rename one of each so that "
        "their names differ in more than case.";
    m_host.ShowMessage(kSharedFolderCaption, text, MessageIcon::Exclamation);
}

// One message for every job item passed over; the run has still succeeded
// for the rest.
void BackupRun::ReportPassedOver() {
    const auto& passed = m_engine.PassedOver();
    if (passed.empty()) return;
    m_host.ShowMessage(kPassedOverCaption, PassedOverText(passed), MessageIcon::Exclamation);
}

void BackupRun::ReportDoneWithoutProgressThread() {
    ShowRunEnd(m_session);
    m_run.pollWarmupTicks.store(2, kRelease);
    m_host.EnableControls(true);
    m_run.runInProgress.store(0, kRelease);
    if (m_run.notifyPending.load(kAcquire) == 1) {
        m_session.PollDevice(CHIP_0402_5627, m_run.notifyDrive.load(kAcquire), NOTIFY_RUN_DONE);
        m_run.notifyPending.store(0, kRelease);
    }
}

}  // namespace

int RunBackup(BackupSession& session, TriggerKind triggerKind) {
    const int result = BackupRun(session).Run(triggerKind);
    // The run's folders stay open no longer than the run, so that the
    // backup disk can be unmounted.
    session.machine.Files().CloseFolders();
    return result;
}

}  // namespace pv
