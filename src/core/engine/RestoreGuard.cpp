#include "core/engine/RestoreGuard.h"

#include "platform/Paths.h"

namespace pv {

std::optional<PassedOverItem> RestoreGuard::Check(const std::string& item,
                                                  const std::string& parent, bool itemExists) {
    if (const auto point = m_driveSource.UnmountedMountPointOver(item))
        return PassedOverItem{item, PassOverReason::DriveNotMounted, *point};
    // A drive root that is no drive now: its disk has gone.
    if (paths::HasRootForm(item) && !paths::IsDriveRoot(item, m_drives))
        return PassedOverItem{item, PassOverReason::DriveNotMounted,
                              paths::WithoutTrailingSeparator(item)};
    if (itemExists) return std::nullopt;
    const auto folder = m_files.Lookup(parent);
    if (!folder || folder->kind != EntryKind::Folder)
        return PassedOverItem{item, PassOverReason::ParentMissing, parent};
    if (!paths::DriveOf(parent, m_drives))
        return PassedOverItem{item, PassOverReason::OffTheDrives, parent};
    return std::nullopt;
}

std::string PassedOverText(const std::vector<PassedOverItem>& items) {
    std::string text = "These items were passed over; nothing was restored into them:";
    for (const PassedOverItem& passed : items) {
        text += "\n" + passed.item + ": ";
        switch (passed.reason) {
            case PassOverReason::ParentMissing:
                text += "the folder " + passed.folder + " does not exist";
                break;
            case PassOverReason::OffTheDrives:
                text += "the folder " + passed.folder + " is on no mounted drive";
                break;
            case PassOverReason::DriveNotMounted:
                text += "its drive is not mounted at " + passed.folder;
                break;
        }
    }
    return text;
}

}  // namespace pv
