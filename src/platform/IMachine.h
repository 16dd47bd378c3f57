#pragma once

#include <memory>
#include <string>

#include "platform/IDeviceChangeSource.h"
#include "platform/IDiskEjector.h"
#include "platform/IDriveSource.h"
#include "platform/IFileSystem.h"
#include "platform/IFolderBrowser.h"
#include "platform/ILibraryLoader.h"
#include "platform/IStorage.h"

namespace pv {

// Everything of the system that core code reaches: the real Linux machine or
// the simulated one.
class IMachine {
  public:
    virtual ~IMachine() = default;
    virtual IDriveSource& Drives() = 0;
    virtual IStorage& Storage() = 0;
    virtual ILibraryLoader& Libraries() = 0;
    virtual IFileSystem& Files() = 0;
    // The folders as the folder tree shows them.
    virtual IFolderBrowser& Folders() = 0;
    virtual std::unique_ptr<IDeviceChangeSource> WatchDeviceChanges() = 0;
    virtual bool IsSimulated() const = 0;
    // Safe removal of disks; nullptr where the machine has none.
    virtual IDiskEjector* Ejector() { return nullptr; }
};

}  // namespace pv
