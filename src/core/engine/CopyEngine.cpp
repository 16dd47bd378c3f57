#include "core/engine/CopyEngine.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Paths.h"

namespace pv {
namespace {

std::string FoldedCase(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool SameFile(const FileEntry& a, const FileEntry& b) {
    return a.inode != 0 && a.device == b.device && a.inode == b.inode;
}

}  // namespace

CopyEngine::CopyEngine(BackupSession& session)
    : m_session(session),
      m_run(session.run),
      m_files(session.machine.Files()),
      m_drives(session.machine.Drives().Drives()),
      m_keepGoing([this] { return DevicePresent(); }) {}

bool CopyEngine::DevicePresent() const {
    return m_run.devicePresent.load(std::memory_order_acquire) != 0;
}

bool CopyEngine::FolderOrMissing(const std::string& path) {
    const auto entry = m_files.Lookup(path);
    return !entry || entry->kind == EntryKind::Folder;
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
    std::vector<FileEntry> entries;
    if (!m_files.List(path, entries)) return 0;
    for (const FileEntry& entry : entries) {
        ++m_measuredEntries;
        if (entry.kind == EntryKind::Folder)
            MeasureFolder(paths::Join(path, entry.name));
        else
            m_run.totalBytes += entry.size;
    }
    return 1;
}

int CopyEngine::ShellCopy(const std::string& source, const std::string& destFolder) {
    if (!DevicePresent()) return 0;
    CopyStats stats;
    const bool copied = m_files.CopyInto(source, destFolder, m_keepGoing, stats);
    m_run.filesCopied += stats.files;
    m_run.bytesCopied += stats.bytes;
    return copied ? 1 : 0;
}

int CopyEngine::CopyItem(const std::string& item, const std::string& target) {
    if (!DevicePresent()) return 0;
    m_target = paths::WithoutTrailingSeparator(target);
    if (paths::IsDriveRoot(item, m_drives)) return 1;  // a drive root is no item
    const auto found = m_files.Lookup(item);
    if (!found) return 1;  // an item that no longer exists is passed over
    switch (found->kind) {
        case EntryKind::Folder: {
            const std::string dest = paths::Join(target, found->name);
            m_files.CreateDirectory(dest);
            return CopyFolder(item, dest);
        }
        case EntryKind::File:
        case EntryKind::Symlink:
            // A checked file is backed up beside the folders.
            return ShellCopy(item, target);
        case EntryKind::Other:
            break;
    }
    return 1;
}

int CopyEngine::CopyFolder(const std::string& src, const std::string& dst) {
    if (!FolderOrMissing(dst)) return 0;
    std::vector<FileEntry> entries;
    if (!m_files.List(src, entries)) return 1;  // nothing to copy
    for (const FileEntry& entry : entries) {
        const std::string path = paths::Join(src, entry.name);
        if (entry.kind == EntryKind::Folder && IsTarget(path)) continue;
        if (entry.kind == EntryKind::Folder) {
            const std::string sub = paths::Join(dst, entry.name);
            m_files.CreateDirectory(sub);
            if (!CopyFolder(path, sub)) return 0;
        } else {
            if (!ShellCopy(path, dst)) return 0;
            SlowDownIfAhead(entry.size);
        }
    }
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
    if (!DevicePresent()) return 0;
    m_target = paths::WithoutTrailingSeparator(target);
    m_mayRestore = restore == RestoreToSource::Yes;
    if (paths::IsDriveRoot(item, m_drives)) return 1;
    const std::string name(paths::LastName(paths::WithoutTrailingSeparator(item)));
    const std::string parent = paths::ParentFolder(item, m_drives);
    const std::string dst = paths::Join(target, name);
    const auto source = m_files.Lookup(item);
    const auto backup = m_files.Lookup(dst);

    if (!source && backup) return m_mayRestore ? ShellCopy(dst, parent) : 1;  // restore it whole
    if (source && !backup) return ShellCopy(item, target);
    if (!source && !backup) return 1;
    const bool sourceIsFolder = source->kind == EntryKind::Folder;
    const bool backupIsFolder = backup->kind == EntryKind::Folder;
    if (source->kind == EntryKind::Other || sourceIsFolder != backupIsFolder) return 0;
    return sourceIsFolder ? SyncFolder(item, dst) : SyncFile(item, dst);
}

int CopyEngine::SyncFile(const std::string& src, const std::string& dst) {
    if (!DevicePresent()) return 0;
    return SyncFileEntries(src, m_files.Lookup(src), dst, m_files.Lookup(dst));
}

int CopyEngine::SyncFileEntries(const std::string& src, const std::optional<FileEntry>& source,
                                const std::string& dst, const std::optional<FileEntry>& backup,
                                bool mayRestore) {
    if ((source && source->kind == EntryKind::Folder) ||
        (backup && backup->kind == EntryKind::Folder))
        return 0;  // a file never replaces a folder

    // The comparison is exact: the copies keep their times to the
    // nanosecond, so equal times mean an unchanged pair.
    int order = 0;
    if (!backup)
        order = 1;
    else if (!source)
        order = -1;
    else if (source->mtimeNs != backup->mtimeNs)
        order = source->mtimeNs > backup->mtimeNs ? 1 : -1;

    if (order > 0) {
        const std::string folder = paths::ParentFolder(dst, m_drives);
        if (!backup) m_files.CreateDirectory(folder);
        return ShellCopy(src, folder);
    }
    if (order < 0 && mayRestore && m_mayRestore)
        return ShellCopy(dst, paths::ParentFolder(src, m_drives));
    return 1;
}

bool CopyEngine::SharesBackupFile(const std::string& dst, const std::string& name,
                                  const std::optional<FileEntry>& backup,
                                  const std::vector<FileEntry>& sourceEntries) {
    if (!backup) return false;
    const std::string folded = FoldedCase(name);
    for (const FileEntry& other : sourceEntries) {
        if (other.name == name || FoldedCase(other.name) != folded) continue;
        const auto otherBackup = m_files.Lookup(paths::Join(dst, other.name));
        if (otherBackup && SameFile(*backup, *otherBackup)) return true;
    }
    return false;
}

int CopyEngine::SyncFolder(const std::string& src, const std::string& dst) {
    if (!FolderOrMissing(src) || !FolderOrMissing(dst)) return 0;

    // Both sides are listed once; the source-to-destination pass only adds
    // names the source has, so the backup's listing still tells what only
    // the backup holds afterwards.
    std::vector<FileEntry> sourceEntries;
    std::vector<FileEntry> backupEntries;
    m_files.List(src, sourceEntries);
    const bool backupListed = m_files.List(dst, backupEntries);
    // A backup folder that is there but cannot be read may still hold files.
    const bool backupUnlisted = !backupListed && m_files.Lookup(dst).has_value();
    std::unordered_map<std::string, const FileEntry*> onBackup;
    for (const FileEntry& entry : backupEntries) onBackup.emplace(entry.name, &entry);
    // Names that differ only in case, which a backup disk that ignores case
    // (FAT, exFAT) keeps as one file.
    std::unordered_map<std::string, int> foldedNames;
    for (const FileEntry& entry : sourceEntries) ++foldedNames[FoldedCase(entry.name)];

    // Source to destination.
    if (!sourceEntries.empty() && !backupListed) m_files.CreateDirectory(dst);
    for (const FileEntry& entry : sourceEntries) {
        if (!DevicePresent()) return 0;
        const std::string path = paths::Join(src, entry.name);
        const std::string sub = paths::Join(dst, entry.name);
        int result;
        if (entry.kind == EntryKind::Folder && IsTarget(path)) {
            result = 1;
        } else if (entry.kind == EntryKind::Folder) {
            result = SyncFolder(path, sub);
        } else if (foldedNames[FoldedCase(entry.name)] > 1) {
            // One backup file for two source files: copying it back would
            // put one source file's contents over the other.
            const auto backup = m_files.Lookup(sub);
            const bool shared = SharesBackupFile(dst, entry.name, backup, sourceEntries);
            result = SyncFileEntries(path, m_files.Lookup(path), sub, backup, !shared);
        } else {
            const auto found = onBackup.find(entry.name);
            if (backupUnlisted ||
                (found != onBackup.end() && found->second->mtimeNs != entry.mtimeNs)) {
                // Both sides are looked at again right before one replaces
                // the other: either may have changed since the listing (a
                // file saved while the run works).
                result = SyncFile(path, sub);
            } else {
                const std::optional<FileEntry> backup =
                    found == onBackup.end() ? std::nullopt
                                            : std::optional<FileEntry>(*found->second);
                result = SyncFileEntries(path, entry, sub, backup);
            }
        }
        if (!result) return 0;
    }
    if (!DevicePresent()) return 0;

    // An empty source folder gets an empty backup folder.
    if (sourceEntries.empty() && !backupListed) m_files.CreateDirectory(dst);

    // Destination to source: what only the backup has is restored.
    if (!m_mayRestore) return 1;
    std::unordered_set<std::string> onSource;
    for (const FileEntry& entry : sourceEntries) onSource.insert(entry.name);
    for (const FileEntry& entry : backupEntries) {
        if (onSource.count(entry.name) || m_files.Lookup(paths::Join(src, entry.name))) continue;
        if (!ShellCopy(paths::Join(dst, entry.name), src)) return 0;
    }
    return 1;
}

}  // namespace pv
