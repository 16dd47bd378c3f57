#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/IDeviceChangeSource.h"
#include "platform/IDriveSource.h"
#include "platform/IFileSystem.h"
#include "platform/ILibraryLoader.h"
#include "platform/IStorage.h"

// The pieces of the Linux machine, each in a file of its own; the simulated
// machine reuses the filesystem and the loader.
namespace pv::linux_platform {

// Drives from /proc/self/mountinfo, volume serials.
std::unique_ptr<IDriveSource> CreateLinuxDriveSource();

// Disks from sysfs, SG_IO pass-through, USB identity of bridge chips.
std::unique_ptr<IStorage> CreateLinuxStorage(IDriveSource& drives);

// dlopen restricted to the given folders.
std::unique_ptr<ILibraryLoader> CreateLibraryLoader(std::vector<std::string> folders);

// The folder of the program's own libraries (next to the executable in a
// build tree, the installed library folder otherwise).
std::string ProgramLibraryFolder();

// The copy layer.
std::unique_ptr<IFileSystem> CreateLinuxFileSystem();

// Mount table changes.
std::unique_ptr<IDeviceChangeSource> CreateMountWatcher(IDriveSource& drives);

}  // namespace pv::linux_platform
