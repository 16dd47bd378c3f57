#pragma once

#include <optional>
#include <string>

#include "platform/FileTime.h"

namespace pv {

// The last-write times a disk can hold; a side left open holds every time
// the system has.
struct TimeRange {
    std::optional<FileTime> earliest;
    std::optional<FileTime> latest;

    // The time as the disk can hold it: a time outside the range becomes its
    // nearest end.
    [[nodiscard]] FileTime Clamp(FileTime time) const {
        if (earliest && time < *earliest) return *earliest;
        if (latest && time > *latest) return *latest;
        return time;
    }
    [[nodiscard]] bool Limited() const { return earliest || latest; }
};

// What a disk can hold, learnt once per run from what it does with a folder
// the run made on it for the purpose (the probe folder), never from what its
// type is called.
struct DiskTraits {
    // The disk's type as people call it ("exFAT", "NTFS", "FAT32", "ext4"),
    // for messages only; empty when it cannot be told.
    std::string typeName;
    // Two spellings of a name that differ only in case are one entry.
    bool foldsCase = false;
    bool holdsLinks = true;
    // A mode set on a file reads back as set (not so on FAT, exFAT and NTFS
    // through FUSE, which show one mode for all).
    bool keepsModes = true;
    // Files can be written unnamed (O_TMPFILE) and linked in when complete.
    bool unnamedFiles = true;
    // A last-write time set on a file stays when the file is renamed (FAT
    // through fusefat sets the time of the rename instead).
    bool timesSurviveRename = true;
};

}  // namespace pv
