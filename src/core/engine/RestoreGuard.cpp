/*
 * Decides whether a job item may be worked on, and words the message about those that may not.
 * Check asks about mounts first, then whether the item exists, and only then about the folder it
 * would be restored into; the first objection is returned. MissingItem puts the same mount
 * question before calling an item missing. PassedOverText turns the collected results into one
 * line per item.
 */
#include "core/engine/RestoreGuard.h"

#include "platform/Paths.h"

namespace pv {

std::optional<PassedOverItem> RestoreGuard::Check(const std::string& item,
                                                  const std::string& parent, bool itemExists) {
    // This comes before itemExists, because the bare folder of an unmounted drive exists too and
    // would pass as an emptied item.
    if (const auto point = m_driveSource.UnmountedMountPointOver(item))
        return PassedOverItem{item, PassOverReason::DriveNotMounted, *point};
    // A drive root that is no drive now: its disk has gone.
    if (paths::HasRootForm(item) && !paths::IsDriveRoot(item, m_drives))
        return PassedOverItem{item, PassOverReason::DriveNotMounted,
                              paths::WithoutTrailingSeparator(item)};
    // An item that is still there needs no parent check, since its place need not be made.
    if (itemExists) return std::nullopt;
    const auto folder = m_files.Lookup(parent);
    // A file standing where the parent should be counts as a missing parent too.
    if (!folder || folder->kind != EntryKind::Folder)
        return PassedOverItem{item, PassOverReason::ParentMissing, parent};
    if (!paths::DriveOf(parent, m_drives))
        return PassedOverItem{item, PassOverReason::OffTheDrives, parent};
    return std::nullopt;
}

PassedOverItem MissingItem(IDriveSource& driveSource, const std::string& item) {
    if (const auto point = driveSource.UnmountedMountPointOver(item))
        return PassedOverItem{item, PassOverReason::DriveNotMounted, *point};
    // The folder stays empty because the text for Missing names none.
    return PassedOverItem{item, PassOverReason::Missing, {}};
}

std::string PassedOverText(const std::vector<PassedOverItem>& items) {
    std::string text = "These items were passed over:";
    for (const PassedOverItem& passed : items) {
        text += "\n" + passed.item + ": ";
        // What folder holds depends on the reason, so each case words it differently.
        switch (passed.reason) {
            case PassOverReason::ParentMissing:
                text += "the folder " + passed.folder +
                        " does not exist, so nothing was restored into it";
                break;
            case PassOverReason::OffTheDrives:
                text += "the folder " + passed.folder +
                        " is on no mounted drive, so nothing was restored into it";
                break;
            case PassOverReason::DriveNotMounted:
                text += "its drive is not mounted at " + passed.folder +
                        ", so nothing was copied to or from it";
                break;
            case PassOverReason::Missing:
                text += "it does not exist, so nothing of it was backed up";
                break;
            case PassOverReason::LinkToFolder:
                text += "it is a link to the folder " + passed.folder +
                        "; links are not followed, so nothing was copied. Put that folder in "
                        "the job instead";
                break;
        }
    }
    return text;
}

}  // namespace pv
