#include "core/engine/CopyEngine.h"

#include <algorithm>
#include <vector>

#include "platform/Paths.h"

namespace pv {

CopyEngine::CopyEngine(BackupSession& session)
    : m_session(session),
      m_run(session.run),
      m_files(session.machine.Files()),
      m_drives(session.machine.Drives().Drives()),
      m_keepGoing([this] { return Going(); }),
      m_lister(m_files),
      m_restoreGuard(m_files, session.machine.Drives(), m_drives) {}

void CopyEngine::SetTimeGranularity(TimeGranularity granularity) { m_granularity = granularity; }

void CopyEngine::SetBackupDisk(const DiskTraits& traits) {
    m_backupDisk = traits;
    m_refused.SetBackupDiskType(traits.typeName);
}

bool CopyEngine::Going() const {
    return m_run.devicePresent.load(std::memory_order_acquire) != 0 &&
           m_run.interruptSignal.load(std::memory_order_acquire) == 0;
}

std::optional<PassedOverItem> CopyEngine::PassOverOf(const std::string& item,
                                                     const std::optional<FileEntry>& found) {
    if (!found) return MissingItem(m_session.machine.Drives(), item);
    if (found->kind != EntryKind::Symlink) return std::nullopt;
    const auto folder = m_files.FolderBehindLink(item);
    if (!folder) return std::nullopt;
    return PassedOverItem{item, PassOverReason::LinkToFolder, *folder};
}

bool CopyEngine::PassOver(const std::string& item, const std::optional<FileEntry>& found) {
    auto passed = PassOverOf(item, found);
    if (!passed) return false;
    m_passedOver.push_back(std::move(*passed));
    return true;
}

bool CopyEngine::FolderOrMissing(const std::string& path) {
    const auto entry = m_files.Lookup(path);
    return !entry || entry->kind == EntryKind::Folder;
}

bool CopyEngine::FolderOrMissing(const std::string& sub, const FolderPairListing& listing,
                                 const FileEntry* backup) {
    if (!listing.backupListed) return FolderOrMissing(sub);
    return !backup || backup->kind == EntryKind::Folder;
}

bool CopyEngine::BackupUpToDate(const std::string& src, const FileEntry& source,
                                const std::string& dstFolder, const FileEntry* backup) {
    if (BackupIsCurrent(source, backup, m_granularity)) return true;
    if (!LinkBackupMayBeCurrent(source, backup, m_granularity)) return false;
    const auto target = m_files.LinkTarget(src);
    return target && target == m_files.LinkTarget(paths::Join(dstFolder, source.name));
}

// A repeat run writes nothing to a backup folder that is as it should be: a
// folder's attributes set again would write its inode on every run.
void CopyEngine::KeepFolderAttributes(const std::string& src, const std::string& dst,
                                      const FileEntry* source, const FileEntry* backup) {
    if (source && backup) {
        if (FolderAttributesKept(*source, *backup, m_granularity)) return;
    } else {
        const auto lookedAtSource = m_files.Lookup(src);
        const auto lookedAtBackup = m_files.Lookup(dst);
        if (lookedAtSource && lookedAtBackup &&
            FolderAttributesKept(*lookedAtSource, *lookedAtBackup, m_granularity))
            return;
    }
    ++m_writes;
    m_files.KeepFolderAttributes(src, dst);
}

bool CopyEngine::MakeFolder(const std::string& path, const std::string& src) {
    ++m_writes;
    if (m_files.CreateFolder(path) != FolderMade::NameRefused) return true;
    m_refused.Add(RefusedEntry{src.empty() ? path : src, Refusal::Name, ""},
                  CopyDirection::ToBackup);
    return false;
}

TargetStatus CopyEngine::OpenTarget(const std::string& target) {
    m_openedTarget = target;
    const TargetStatus status = m_files.OpenTarget(target, paths::DriveRoot(target, m_drives));
    m_targetEntry = status == TargetStatus::Ready ? m_files.Lookup(target) : std::nullopt;
    if (status == TargetStatus::NotAFolder) {
        const auto why = m_files.LastFailure();
        m_failure =
            "Could not create the backup folder " + target + (why ? ": " + why->reason : "");
    }
    return status;
}

bool CopyEngine::TargetStillThere() {
    if (m_files.TargetStillThere()) return true;
    m_failure = "The backup folder " +
                paths::WithoutTrailingSeparator(m_openedTarget.value_or("")) +
                " is no longer on its disk";
    return false;
}

bool CopyEngine::Flush(const std::string& target) {
    if (m_files.Flush(target)) return true;
    const auto drive = paths::DriveOf(target, m_drives);
    std::string disk = drive ? drive->root : target;
    if (drive && !drive->label.empty()) disk += " (\"" + drive->label + "\")";
    const auto why = m_files.LastFailure();
    m_failure = "Could not write the backup onto the disk at " + disk + ": " +
                (why ? why->reason : std::string("the flush failed")) + ". The backup in " +
                target + " may be incomplete; run it again.";
    return false;
}

bool CopyEngine::PrepareItem(const std::string& item, const std::string& target) {
    if (m_openedTarget != target && OpenTarget(target) != TargetStatus::Ready) return false;
    if (!TargetStillThere()) return false;
    m_files.OpenSource(paths::ParentFolder(item, m_drives));
    return true;
}

// A folder and a file (or link) of one name never replace each other; the
// run fails and says where.
int CopyEngine::Refuse(const std::string& src, const std::string& dst) {
    if (!m_failure)
        m_failure = "Could not copy " + src + " to " + dst + ": one is a folder, the other is not";
    return 0;
}

bool CopyEngine::IsTarget(const FileEntry& entry) const {
    return entry.kind == EntryKind::Folder && m_targetEntry && SameFile(entry, *m_targetEntry);
}

int CopyEngine::CreateFolderPath(const std::string& path) {
    if (m_files.CreateDirectory(path)) return 1;
    if (paths::IsDriveRoot(path, m_drives)) return 0;
    const std::string parent = paths::ParentFolder(path, m_drives);
    if (parent.empty() || parent == path || paths::IsDriveRoot(parent, m_drives)) return 0;
    // The folder itself is tried again whatever its parent reports.
    (void)CreateFolderPath(parent);
    m_files.CreateDirectory(path);
    return 1;
}

int CopyEngine::MeasureFolder(const std::string& path) {
    // The target is never copied, so it is not counted either.
    TreeSize size;
    if (!m_files.MeasureTree(path, m_targetEntry, size)) return 0;
    m_measuredEntries += static_cast<int>(size.entries);
    m_run.totalBytes += size.bytes;
    m_run.dataBytes += size.dataBytes;
    return 1;
}

int CopyEngine::ShellCopy(const std::string& source, const std::string& destFolder) {
    if (!Going()) return 0;
    ++m_writes;
    CopyStats stats;
    return Copied(m_files.CopyInto(source, destFolder, m_keepGoing, stats), source, stats);
}

// A copy that replaces a file only while it is still the one decided on.
int CopyEngine::CopyOver(const std::string& source, const std::string& destFolder,
                         const std::optional<FileEntry>& replaced) {
    if (!Going()) return 0;
    ++m_writes;
    CopyStats stats;
    return Copied(m_files.CopyOver(source, destFolder, replaced, m_keepGoing, stats), source,
                  stats);
}

CopyDirection CopyEngine::DirectionOf(const std::string& source) const {
    const bool fromBackup = m_openedTarget && paths::IsWithin(source, *m_openedTarget);
    return fromBackup ? CopyDirection::ToSource : CopyDirection::ToBackup;
}

bool CopyEngine::UnchangedPair(const FileEntry& source, const FileEntry* backup) const {
    return backup && source.kind != EntryKind::Folder && backup->kind != EntryKind::Folder &&
           m_granularity.SameTime(source.mtime, backup->mtime);
}

// Twin folders share their backup folder, which the walk writes into before
// it reaches the second: nothing in them is listed ahead.
ListAhead CopyEngine::AheadFor(NameMatching::Twin twin, ListAhead ahead) {
    return twin == NameMatching::Twin::None ? ahead : ListAhead::No;
}

int CopyEngine::StartCopy(const std::string& source, const std::string& destFolder) {
    if (!Going()) return 0;
    ++m_writes;
    m_copiesStarted = true;
    CopyStats stats;
    return Copied(m_files.StartCopy(source, destFolder, m_keepGoing, stats), source, stats);
}

int CopyEngine::StartCopyOver(const std::string& source, const std::string& destFolder,
                              const std::optional<FileEntry>& replaced) {
    if (!Going()) return 0;
    ++m_writes;
    m_copiesStarted = true;
    CopyStats stats;
    return Copied(m_files.StartCopyOver(source, destFolder, replaced, m_keepGoing, stats), source,
                  stats);
}

int CopyEngine::FinishCopies(const std::string& folder) {
    if (!m_copiesStarted) return 1;
    m_copiesStarted = false;
    CopyStats stats;
    const bool finished = m_files.FinishCopies(stats);
    // The copies begun all go into the backup.
    for (RefusedEntry& entry : stats.refused)
        m_refused.Add(std::move(entry), CopyDirection::ToBackup);
    stats.refused.clear();
    return Copied(finished, folder, stats);
}

int CopyEngine::Copied(bool copied, const std::string& source, CopyStats& stats) {
    m_run.filesCopied += stats.files;
    m_run.bytesCopied += stats.bytes;
    for (RefusedEntry& entry : stats.refused) m_refused.Add(std::move(entry), DirectionOf(source));
    if (copied) return 1;
    // Taking the enclosure away ends the run without a word, as always; a
    // stop that was asked for is said by the run.
    if (Going() && !m_failure) {
        const auto failure = m_files.LastFailure();
        m_failure = failure ? "Could not copy " + failure->path + ": " + failure->reason
                            : "Could not copy " + source;
    }
    return 0;
}

int CopyEngine::CopyItem(const std::string& item, const std::string& target) {
    if (!Going()) return 0;
    if (paths::IsDriveRoot(item, m_drives)) return 1;  // a drive root is no item
    if (!PrepareItem(item, target)) return 0;
    const auto found = m_files.Lookup(item);
    if (PassOver(item, found)) return 1;  // named at the end of the run
    switch (found->kind) {
        case EntryKind::Folder: {
            const std::string dest = paths::Join(target, found->name);
            if (!CopyFolder(item, dest)) return 0;
            KeepFolderAttributes(item, dest);
            return 1;
        }
        case EntryKind::File:
        case EntryKind::Symlink: {
            // A checked file is backed up beside the folders.
            const auto backup = m_files.Lookup(paths::Join(target, found->name));
            if (BackupUpToDate(item, *found, target, backup ? &*backup : nullptr)) return 1;
            return ShellCopy(item, target);
        }
        case EntryKind::Other:
            break;
    }
    return 1;
}

int CopyEngine::CopyFolder(const std::string& src, const std::string& dst) {
    if (!FolderOrMissing(dst)) return Refuse(src, dst);
    const FolderPairLister::Walk walk(m_lister, m_targetEntry);
    const int copied = CopyFolderContents(src, dst, ListAhead::Yes);
    // Whatever ended the walk, the files begun are finished first.
    return FinishCopies(dst) && copied;
}

int CopyEngine::CopyFolderContents(const std::string& src, const std::string& dst,
                                   ListAhead ahead) {
    // The backup folder is listed once, beside the source, for the quick
    // check of its files and what it holds of the subfolders.
    const FolderPairListing listing = m_lister.Of(src, dst, ahead);
    if (!listing.sourceListed) return Unlisted(src, listing.sourceError);
    // Made only once the source can be read: an empty backup folder would
    // pass for the backup of a folder that could not be.
    if (!listing.backupListed && !MakeFolder(dst, src)) return 1;
    const NameMatching names(listing.source, listing.backup, CaseKeyOf());
    std::vector<const FileEntry*> twins;  // decided once the held twins are in
    for (const FileEntry& entry : listing.source) {
        if (IsTarget(entry)) continue;
        const NameMatching::Twin twin = names.TwinOf(entry.name);
        if (twin == NameMatching::Twin::Other && !names.FolderTwins(entry.name)) {
            twins.push_back(&entry);
            continue;
        }
        const FileEntry* backup = names.BackupOf(entry.name);
        if (twin == NameMatching::Twin::None) CarryCaseRename(dst, entry, backup);
        // Most files of a repeat run pass the quick check; they count as done.
        if (BackupIsCurrent(entry, backup, m_granularity)) {
            if (!Going()) return 0;
            SlowDownIfAhead(entry.size);
            continue;
        }
        const std::string path = paths::Join(src, entry.name);
        if (entry.kind == EntryKind::Folder) {
            // Folders whose names the disk takes for one merge into one.
            const std::string sub = paths::Join(dst, entry.name);
            if (!FolderOrMissing(sub, listing, backup)) return Refuse(path, sub);
            const uint64_t writes = m_writes;
            if (!CopyFolderContents(path, sub, AheadFor(twin, ahead))) return 0;
            // After its contents, whose writing changed its times.
            KeepFolderAttributes(path, sub, m_writes == writes ? &entry : nullptr, backup);
        } else {
            if (!Going()) return 0;
            // A file passed over counts as done, so the bar keeps its pace.
            if (!BackupUpToDate(path, entry, dst, backup) && !StartCopy(path, dst)) return 0;
            SlowDownIfAhead(entry.size);
        }
    }
    // The folder's files are in before its twins are decided on and before
    // its attributes are set.
    if (!FinishCopies(dst)) return 0;
    for (const FileEntry* twin : twins)
        if (!CopyTwin(src, dst, *twin, names, BackupStyle::Copy)) return 0;
    return 1;
}

NameMatching::KeyOf CopyEngine::CaseKeyOf() const {
    if (!m_backupDisk.foldsCase) return {};
    return [this](std::string_view name) { return m_files.CaseKey(name); };
}

bool CopyEngine::CarryCaseRename(const std::string& dst, const FileEntry& source,
                                 const FileEntry* backup) {
    if (!backup || backup->name == source.name) return true;
    ++m_writes;
    return m_files.Rename(paths::Join(dst, backup->name), paths::Join(dst, source.name));
}

int CopyEngine::CopyTwin(const std::string& src, const std::string& dst, const FileEntry& entry,
                         const NameMatching& names, BackupStyle style) {
    if (!Going()) return 0;
    const std::string path = paths::Join(src, entry.name);
    const std::string sub = paths::Join(dst, entry.name);
    // Asked of the disk itself: the held twin's backup found under this
    // name. A disk that folds case more narrowly than the key keeps the two
    // apart, and this one is copied as any other.
    if (m_files.Lookup(sub)) {
        m_refused.Add(RefusedEntry{path, Refusal::CaseTwin, names.HeldTwinOf(entry.name)},
                      CopyDirection::ToBackup);
        SlowDownIfAhead(entry.size);
        return 1;
    }
    if (style == BackupStyle::Sync) return SyncFileEntries(path, entry, sub, std::nullopt);
    if (!ShellCopy(path, dst)) return 0;
    SlowDownIfAhead(entry.size);
    return 1;
}

void CopyEngine::NoteFolderTwins(const std::string& src, const NameMatching& names,
                                 const std::string& name) {
    std::vector<std::string> group;
    for (const std::string& twin : names.TwinsOf(name)) group.push_back(paths::Join(src, twin));
    if (std::find(m_caseTwinFolders.begin(), m_caseTwinFolders.end(), group) ==
        m_caseTwinFolders.end())
        m_caseTwinFolders.push_back(std::move(group));
}

int CopyEngine::Unlisted(const std::string& src, int error) {
    m_refused.AddUnlisted(src, error, CopyDirection::ToBackup);
    return 1;
}

// The progress bar is a timed animation; when it runs ahead of the bytes
// actually copied, each file slows it by a millisecond per step.
void CopyEngine::SlowDownIfAhead(uint64_t fileSize) {
    if (m_run.totalBytes == 0) return;
    const int shown = m_session.host.GetProgressPos();
    m_run.copiedBytes += fileSize;
    const uint64_t done = m_run.copiedBytes * 100 / m_run.totalBytes;
    if (done < static_cast<uint64_t>(shown > 0 ? shown : 0))
        m_run.stepDelayMs.fetch_add(1, std::memory_order_acq_rel);
}

int CopyEngine::SyncItem(const std::string& item, const std::string& target,
                         RestoreToSource restore) {
    if (!Going()) return 0;
    m_mayRestore = restore == RestoreToSource::Yes;
    if (paths::IsDriveRoot(item, m_drives)) return 1;
    if (!PrepareItem(item, target)) return 0;
    const std::string name(paths::LastName(paths::WithoutTrailingSeparator(item)));
    const std::string parent = paths::ParentFolder(item, m_drives);
    const std::string dst = paths::Join(target, name);
    const auto source = m_files.Lookup(item);
    const auto backup = m_files.Lookup(dst);
    // A missing item with a backup is restored from it.
    if ((source || !backup) && PassOver(item, source)) return 1;
    // An item whose drive is not there is passed over, never restored onto
    // the disk below its mount point.
    if (auto refused = m_restoreGuard.Check(item, parent, source.has_value())) {
        m_passedOver.push_back(std::move(*refused));
        return 1;
    }

    if (!source && backup) return m_mayRestore ? ShellCopy(dst, parent) : 1;  // restore it whole
    if (source && !backup) return ShellCopy(item, target);
    const bool sourceIsFolder = source->kind == EntryKind::Folder;
    const bool backupIsFolder = backup->kind == EntryKind::Folder;
    if (source->kind == EntryKind::Other || sourceIsFolder != backupIsFolder)
        return Refuse(item, dst);
    return sourceIsFolder ? SyncFolder(item, dst) : SyncFile(item, dst);
}

int CopyEngine::SyncFile(const std::string& src, const std::string& dst) {
    if (!Going()) return 0;
    return SyncFileEntries(src, m_files.Lookup(src), dst, m_files.Lookup(dst));
}

int CopyEngine::SyncFileEntries(const std::string& src, const std::optional<FileEntry>& source,
                                const std::string& dst, const std::optional<FileEntry>& backup,
                                bool mayRestore) {
    if ((source && source->kind == EntryKind::Folder) ||
        (backup && backup->kind == EntryKind::Folder))
        return Refuse(src, dst);  // a file never replaces a folder

    // The copies keep their times as finely as the backup disk can, so
    // times that agree to its step mean an unchanged pair.
    int order = 0;
    if (!backup)
        order = 1;
    else if (!source)
        order = -1;
    else
        order = m_granularity.Compare(source->mtime, backup->mtime);

    // The file replaced must still be the one compared here: a file saved
    // while the run works is kept, and the next run decides again.
    if (order > 0) {
        const std::string folder = paths::ParentFolder(dst, m_drives);
        if (!backup) MakeFolder(folder);
        return m_copiesMayWait ? StartCopyOver(src, folder, backup) : CopyOver(src, folder, backup);
    }
    if (order < 0 && mayRestore && m_mayRestore)
        return CopyOver(dst, paths::ParentFolder(src, m_drives), source);
    return 1;
}

int CopyEngine::SyncFolder(const std::string& src, const std::string& dst) {
    if (!FolderOrMissing(src) || !FolderOrMissing(dst)) return Refuse(src, dst);
    const FolderPairLister::Walk walk(m_lister, m_targetEntry);
    m_copiesMayWait = true;
    const int synced = SyncFolderContents(src, dst, ListAhead::Yes);
    m_copiesMayWait = false;
    // Whatever ended the walk, the files begun are finished first.
    if (!FinishCopies(dst) || !synced) return 0;
    KeepFolderAttributes(src, dst);
    return 1;
}

int CopyEngine::SyncFolderContents(const std::string& src, const std::string& dst,
                                   ListAhead ahead) {
    // Both sides are listed once; the source-to-destination pass only adds
    // names the source has, so the backup's listing still tells what only
    // the backup holds afterwards.
    const FolderPairListing listing = m_lister.Of(src, dst, ahead);
    if (!listing.sourceListed) return Unlisted(src, listing.sourceError);
    const std::vector<FileEntry>& sourceEntries = listing.source;
    const std::vector<FileEntry>& backupEntries = listing.backup;
    const bool backupListed = listing.backupListed;
    // A backup folder that is there but cannot be read may still hold files.
    const bool backupUnlisted = !backupListed && m_files.Lookup(dst).has_value();
    const NameMatching names(sourceEntries, backupEntries, CaseKeyOf());
    std::vector<const FileEntry*> twins;  // decided once the held twins are in

    // Source to destination.
    if (!sourceEntries.empty() && !backupListed && !MakeFolder(dst, src)) return 1;
    for (const FileEntry& entry : sourceEntries) {
        if (!Going()) return 0;
        if (IsTarget(entry)) continue;
        const NameMatching::Twin twin = names.TwinOf(entry.name);
        if (twin == NameMatching::Twin::Other && !names.FolderTwins(entry.name)) {
            twins.push_back(&entry);
            continue;
        }
        const FileEntry* backup = names.BackupOf(entry.name);
        // A twin's backup may be another twin's, and a backup of another
        // spelling is not copied back under this one: nothing of either is
        // copied back.
        const bool mayRestore =
            twin == NameMatching::Twin::None && CarryCaseRename(dst, entry, backup);
        // Most files of a repeat run: a backup of the same time, nothing to do.
        if (mayRestore && !backupUnlisted && UnchangedPair(entry, backup)) continue;
        const std::string path = paths::Join(src, entry.name);
        const std::string sub = paths::Join(dst, entry.name);
        int result;
        if (entry.kind == EntryKind::Folder) {
            if (twin == NameMatching::Twin::Held) NoteFolderTwins(src, names, entry.name);
            const bool restoring = m_mayRestore;
            m_mayRestore = m_mayRestore && mayRestore;
            // The listings tell what both sides hold of it.
            const uint64_t writes = m_writes;
            result = FolderOrMissing(sub, listing, backup)
                         ? SyncFolderContents(path, sub, AheadFor(twin, ahead))
                         : Refuse(path, sub);
            if (result)
                KeepFolderAttributes(path, sub, m_writes == writes ? &entry : nullptr, backup);
            m_mayRestore = restoring;
        } else if (!mayRestore) {
            result = SyncFileEntries(path, m_files.Lookup(path), sub, m_files.Lookup(sub), false);
        } else if (backupUnlisted ||
                   (backup && !m_granularity.SameTime(backup->mtime, entry.mtime))) {
            // Both sides are looked at again right before one replaces the
            // other: either may have changed since the listing (a file saved
            // while the run works).
            result = SyncFile(path, sub);
        } else {
            result = SyncFileEntries(path, entry, sub,
                                     backup ? std::optional<FileEntry>(*backup) : std::nullopt);
        }
        if (!result) return 0;
    }
    // The held twins are in before the others are decided on.
    if (!FinishCopies(dst)) return 0;
    for (const FileEntry* twin : twins)
        if (!CopyTwin(src, dst, *twin, names, BackupStyle::Sync)) return 0;
    if (!Going()) return 0;

    // An empty source folder gets an empty backup folder.
    if (sourceEntries.empty() && !backupListed && !MakeFolder(dst, src)) return 1;

    // Destination to source: what only the backup has is restored, never
    // into a source name that only folds to it.
    if (m_mayRestore) {
        for (const FileEntry& entry : backupEntries) {
            if (names.OnSource(entry.name) || m_files.Lookup(paths::Join(src, entry.name)))
                continue;
            if (!ShellCopy(paths::Join(dst, entry.name), src)) return 0;
        }
    }
    // In before the folder's attributes are set.
    return FinishCopies(dst);
}

}  // namespace pv
