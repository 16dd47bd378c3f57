#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/FolderPairListing.h"
#include "core/engine/NameMatching.h"
#include "core/engine/QuickCheck.h"
#include "core/engine/RefusedEntries.h"
#include "core/engine/RestoreGuard.h"
#include "core/engine/TimeGranularity.h"
#include "core/job/BackupSession.h"
#include "platform/DriveInfo.h"
#include "platform/IFileSystem.h"

namespace pv {

class JobFileReader;

// What the counting pass found among the job's items.
struct JobItemCounts {
    int foldersFound = 0;  // items that could be listed as folders
    int otherItems = 0;    // files, missing items, unlistable folders
};

// Whether Synchronize may copy from the backup back into a source item. An
// item whose backup folder another item shares holds its files beside the
// other's, so nothing of it is copied back.
enum class RestoreToSource { Yes, No };

// The copy and synchronize engine of one run, working on the session's run
// state. Every operation returns 1 for success and 0 for failure; a 0 from any
// level ends the run. Nothing is ever deleted on either side.
class CopyEngine {
  public:
    explicit CopyEngine(BackupSession& session);
    CopyEngine(const CopyEngine&) = delete;
    CopyEngine& operator=(const CopyEngine&) = delete;

    const DriveList& Drives() const { return m_drives; }

    // How finely the backup disk keeps times, learnt once per run; times
    // that agree to it are one time for both styles. Exact until set.
    void SetTimeGranularity(TimeGranularity granularity);

    // What the run learnt of the backup disk: its type name for the entries
    // it refused, and whether it folds case.
    void SetBackupDisk(const DiskTraits& traits);

    // The job items passed over, in the order met: missing ones, links to
    // folders, and those Synchronize could not restore because their drive
    // is not there. The run reports them once at its end.
    const std::vector<PassedOverItem>& PassedOver() const { return m_passedOver; }

    // Why a job item, looked up as found, is passed over whole: it is
    // missing, or a link to a folder. Nothing for an item to work on.
    [[nodiscard]] std::optional<PassedOverItem> PassOverOf(const std::string& item,
                                                           const std::optional<FileEntry>& found);

    // The entries passed over because of themselves (a name the disk cannot
    // hold, an unreadable file, ...), in the order met.
    const RefusedEntries& Refused() const { return m_refused; }

    // Source folders whose names a backup disk that folds case takes for one
    // (Photos and photos): they share one backup folder, and Synchronize
    // copied nothing back into them. Each group by its paths, in the order met.
    const std::vector<std::vector<std::string>>& CaseTwinFolders() const {
        return m_caseTwinFolders;
    }

    // Opens the run's destination folder, creating it when missing; it must
    // be a folder of the filesystem of the drive its path names.
    TargetStatus OpenTarget(const std::string& target);

    // Whether the destination folder is still the one opened, on its disk;
    // when not, the run's failure says so.
    [[nodiscard]] bool TargetStillThere();

    // Writes everything of the run out to the backup disk; when that fails
    // the run's failure names the disk and the reason.
    [[nodiscard]] bool Flush(const std::string& target);

    // The message of the copy that ended the run ("Could not copy …: …");
    // nothing when no copy failed or the enclosure went away.
    [[nodiscard]] const std::optional<std::string>& Failure() const { return m_failure; }

    // Creates the folder and its missing parents; 0 when the folder itself
    // cannot be created and only its drive root is left above it.
    [[nodiscard]] int CreateFolderPath(const std::string& path);

    // The counting pass over the job's items: sets entryCount and totalBytes.
    int CountJobItems(const JobFileReader& job, uint64_t offset, int count, JobItemCounts& counts);

    // Adds the folder's entries and file sizes to the counters; 0 when the
    // folder cannot be listed.
    int MeasureFolder(const std::string& path);

    // A file, link or folder into destFolder under its own name.
    int ShellCopy(const std::string& source, const std::string& destFolder);

    // Copy style.
    int CopyItem(const std::string& item, const std::string& target);
    int CopyFolder(const std::string& src, const std::string& dst);

    // Synchronize style: the later file wins, whatever one side lacks is
    // copied from the other.
    int SyncItem(const std::string& item, const std::string& target,
                 RestoreToSource restore = RestoreToSource::Yes);
    int SyncFile(const std::string& src, const std::string& dst);
    int SyncFolder(const std::string& src, const std::string& dst);

  private:
    // The enclosure is there and no stop was asked for (RunState::
    // interruptSignal): every step of the copy asks, between files and
    // between the pieces of a large one.
    bool Going() const;
    // Records the item as passed over when PassOverOf says so.
    bool PassOver(const std::string& item, const std::optional<FileEntry>& found);
    // Opens the target (once per run) and the item's folder before an item.
    bool PrepareItem(const std::string& item, const std::string& target);
    int CopyOver(const std::string& source, const std::string& destFolder,
                 const std::optional<FileEntry>& replaced);
    // A file copied while the walk goes on; FinishCopies waits for those
    // begun, and must come before the folder's attributes are set and before
    // the walk ends.
    int StartCopy(const std::string& source, const std::string& destFolder);
    int StartCopyOver(const std::string& source, const std::string& destFolder,
                      const std::optional<FileEntry>& replaced);
    static ListAhead AheadFor(NameMatching::Twin twin, ListAhead ahead);
    // Neither is a folder, and the two have one time: Synchronize leaves them.
    [[nodiscard]] bool UnchangedPair(const FileEntry& source, const FileEntry* backup) const;
    int FinishCopies(const std::string& folder);
    int Copied(bool copied, const std::string& source, CopyStats& stats);
    CopyDirection DirectionOf(const std::string& source) const;
    // A source folder that cannot be listed is passed over in both styles:
    // an empty copy would pass for its backup, and nothing is restored into
    // what cannot be seen.
    int Unlisted(const std::string& src, int error);
    int Refuse(const std::string& src, const std::string& dst);
    // True when path is missing or a real folder. Folders are never merged
    // into a file or a link of the same name: writing through a link would
    // put files outside the chosen folders.
    bool FolderOrMissing(const std::string& path);
    // Whether a listing of a folder's backup shows the subfolder sub as a
    // folder or not at all; without a listing, it is looked up.
    bool FolderOrMissing(const std::string& sub, const FolderPairListing& listing,
                         const FileEntry* backup);
    // The folders' contents, once both are known to be folders or missing.
    int CopyFolderContents(const std::string& src, const std::string& dst, ListAhead ahead);
    int SyncFolderContents(const std::string& src, const std::string& dst, ListAhead ahead);
    // A repeat Copy's decision for one file or link.
    bool BackupUpToDate(const std::string& src, const FileEntry& source,
                        const std::string& dstFolder, const FileEntry* backup);
    // Gives dst src's mode and times unless it has them already. source and
    // backup are what the listings of their parents showed of the two, which
    // tell as much as a look at each while this run has written nothing since
    // (nullptr: they are looked at).
    void KeepFolderAttributes(const std::string& src, const std::string& dst,
                              const FileEntry* source = nullptr, const FileEntry* backup = nullptr);
    // Creates one folder for the run.
    // A folder whose name the disk refuses is passed over, src named for it;
    // false then.
    bool MakeFolder(const std::string& path, const std::string& src = "");
    void SlowDownIfAhead(uint64_t fileSize);
    // The backup folder met inside a source folder is passed over, however
    // its path is spelt (a link to a parent folder), so that a backup is
    // never copied into itself.
    bool IsTarget(const FileEntry& entry) const;
    // SyncFile on what was looked up or listed for both paths; without
    // mayRestore a later backup is left where it is.
    int SyncFileEntries(const std::string& src, const std::optional<FileEntry>& source,
                        const std::string& dst, const std::optional<FileEntry>& backup,
                        bool mayRestore = true);
    // The case keys of the backup disk's names; empty where it keeps case
    // apart.
    NameMatching::KeyOf CaseKeyOf() const;
    // A source name that lands on a backup entry of another spelling was
    // renamed in its case only: the backup takes the new spelling. False
    // when the backup keeps the old one.
    bool CarryCaseRename(const std::string& dst, const FileEntry& source, const FileEntry* backup);
    // A file of a twin name, once the held twin is in: passed over when the
    // disk takes its name for the held one, else copied as any other.
    int CopyTwin(const std::string& src, const std::string& dst, const FileEntry& entry,
                 const NameMatching& names, BackupStyle style);
    void NoteFolderTwins(const std::string& src, const NameMatching& names,
                         const std::string& name);

    BackupSession& m_session;
    RunState& m_run;
    IFileSystem& m_files;
    DriveList m_drives;
    KeepGoing m_keepGoing;
    FolderPairLister m_lister;
    int m_measuredEntries = 0;
    uint64_t m_writes = 0;  // the calls that may have written, on either side
    bool m_copiesStarted = false;
    // A Synchronize walk is under way: copies to the backup may be started
    // and finished at the end of their folder.
    bool m_copiesMayWait = false;
    bool m_mayRestore = true;  // of the item being synchronized
    TimeGranularity m_granularity;
    DiskTraits m_backupDisk;
    RestoreGuard m_restoreGuard;
    std::vector<PassedOverItem> m_passedOver;
    RefusedEntries m_refused;
    std::vector<std::vector<std::string>> m_caseTwinFolders;
    std::optional<std::string> m_openedTarget;
    std::optional<FileEntry> m_targetEntry;
    std::optional<std::string> m_failure;
};

}  // namespace pv
