#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/DriveInfo.h"
#include "platform/IDriveSource.h"
#include "platform/IFileSystem.h"

namespace pv {

// Why a run passed over a whole job item.
enum class PassOverReason {
    ParentMissing,    // Synchronize: the folder it would be restored into is not there
    OffTheDrives,     // Synchronize: that folder is on none of the mounted drives
    DriveNotMounted,  // a mount point at or above it has nothing mounted now
    Missing,          // it does not exist (in Synchronize, nor does its backup)
    LinkToFolder,     // it is a link to a folder, and links are never followed
};

struct PassedOverItem {
    std::string item;
    PassOverReason reason;
    std::string folder;  // the missing parent, the empty mount point, the link's folder
};

// Keeps Synchronize from filling the system disk with a backup when a source
// item's own disk is not mounted: the item then looks deleted (or its bare
// mount-point folder looks empty), and restoring it would write the whole
// backup where the disk should be. Only a parent folder that exists on a
// mounted drive receives a restore, and no missing parent is ever created.
class RestoreGuard {
  public:
    RestoreGuard(IFileSystem& files, IDriveSource& driveSource, const DriveList& drives)
        : m_files(files), m_driveSource(driveSource), m_drives(drives) {}

    // Why the item must be passed over; nothing when Synchronize may work on
    // it. itemExists tells whether the source side still has the item, parent
    // is the folder it would be restored into when it does not.
    [[nodiscard]] std::optional<PassedOverItem> Check(const std::string& item,
                                                      const std::string& parent, bool itemExists);

  private:
    IFileSystem& m_files;
    IDriveSource& m_driveSource;
    const DriveList& m_drives;
};

// The reason for an item that is not there: its drive is not mounted, or it
// does not exist.
[[nodiscard]] PassedOverItem MissingItem(IDriveSource& driveSource, const std::string& item);

// The run's one message about the items it passed over.
inline constexpr const char* kPassedOverCaption = "Items Passed Over";
[[nodiscard]] std::string PassedOverText(const std::vector<PassedOverItem>& items);

}  // namespace pv
