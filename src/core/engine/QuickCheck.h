#pragma once

#include "core/engine/TimeGranularity.h"
#include "platform/IFileSystem.h"

namespace pv {

// The decision of a repeat Copy, as rsync's quick check makes it: a backup
// that is a regular file with the source file's size and last-write time (to
// the backup disk's step) is taken for a copy of it and is not written again.
// A backup changed on the disk without a change of size or time is therefore
// not repaired. backup is what the backup folder holds under the source's
// name, or nullptr when it holds nothing of that name.
[[nodiscard]] inline bool BackupIsCurrent(const FileEntry& source, const FileEntry* backup,
                                          const TimeGranularity& granularity) {
    return backup && source.kind == EntryKind::File && backup->kind == EntryKind::File &&
           source.size == backup->size && granularity.SameTime(source.mtime, backup->mtime);
}

// The same for a symbolic link: a backup that is a link of the source's size
// and time may be its copy, and is when the two point to the same place (the
// caller compares that, as it costs a look at each).
[[nodiscard]] inline bool LinkBackupMayBeCurrent(const FileEntry& source, const FileEntry* backup,
                                                 const TimeGranularity& granularity) {
    return backup && source.kind == EntryKind::Symlink && backup->kind == EntryKind::Symlink &&
           source.size == backup->size && granularity.SameTime(source.mtime, backup->mtime);
}

// A backup folder that has its source folder's mode and last-write time (to
// the backup disk's step) needs neither written again.
[[nodiscard]] inline bool FolderAttributesKept(const FileEntry& source, const FileEntry& backup,
                                               const TimeGranularity& granularity) {
    return source.mode == backup.mode && granularity.SameTime(source.mtime, backup.mtime);
}

}  // namespace pv
