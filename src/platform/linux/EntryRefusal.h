#pragma once

#include <optional>

#include "platform/IFileSystem.h"

// Which failures of a copy belong to the entry being copied (it is passed
// over and the copy goes on) and which to a disk as a whole (the copy ends).
// Decided from what the disk answered, not from what kind of disk it is:
// exFAT through FUSE refuses a name with a colon with ENOENT, FAT through
// FUSE with EPERM, the kernel's drivers with EINVAL; links are refused with
// ENOSYS, EPERM or EOPNOTSUPP.
namespace pv::linux_platform::copy {

// The step of an entry's copy that failed.
enum class CopyStep {
    ReadSource,  // looking at, opening or reading the entry being copied
    MakeName,    // giving a file or folder its name in the folder it goes to
    MakeLink,    // making a symbolic link there
    WriteData,   // writing a file's data there
};

// What the error means at that step; nothing when the disk as a whole
// failed (full, read-only, an I/O error, gone). written is how much of the
// file's data was written when writing it failed.
[[nodiscard]] std::optional<Refusal> RefusalFor(CopyStep step, int error, uint64_t written = 0);

// The folder dir is still in its place: a name refused with ENOENT is then
// the name's fault, not the folder's.
[[nodiscard]] bool FolderStillThere(int dir);

}  // namespace pv::linux_platform::copy
