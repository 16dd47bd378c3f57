#pragma once

#include <string>

#include "platform/DiskTraits.h"

// What a disk can hold, found by trying it in a folder the run made for the
// purpose: each question is a file or link made, looked at and removed
// again, so that the answer is what the disk does, whichever driver
// (kernel or FUSE) serves it.
namespace pv::linux_platform {

// The traits of the disk that holds the open folder dir, asked in dir; dir
// is left as it was.
[[nodiscard]] DiskTraits ProbeDiskIn(int dir);

// The type of the filesystem that holds the open folder dir as people call
// it: what udev or the superblock says of its device, else the kernel's name
// of its type ("fuseblk" told apart through its device). Empty when unknown.
[[nodiscard]] std::string DiskTypeName(int dir);

// The name for a filesystem type and version as udev and blkid call them
// ("vfat" and "FAT32" give "FAT32", "exfat" gives "exFAT").
[[nodiscard]] std::string PeoplesTypeName(const std::string& type, const std::string& version);

}  // namespace pv::linux_platform
