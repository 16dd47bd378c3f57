/*
 * Ejects by finding the enclosure behind a path, looking for programs that hold its drives open,
 * and detaching it through SimControl. When the state cannot be read or the detach fails, the
 * reason goes into detail and status is left as EjectResult sets it.
 */
#include "platform/sim/SimEjector.h"

#include <vector>

#include "platform/Paths.h"
#include "platform/linux/DiskHolders.h"
#include "platform/sim/SimControl.h"

namespace pv::sim {

EjectResult SimEjector::Eject(const std::string& path) {
    EjectResult result;
    SimControl control(m_dir);
    auto state = control.State();
    if (!state) {
        result.detail = control.LastError();
        return result;
    }
    DriveList present;
    for (const SimDrive* drive : state->PresentDrives())
        present.push_back(
            DriveInfo{drive->index, drive->root, drive->type, drive->label, drive->fsType, {}});
    const auto drive = paths::DriveOf(path, present);
    const SimEnclosure* enclosure = drive ? state->EnclosureOfDrive(drive->index) : nullptr;
    // Also taken when the path's drive is in no enclosure, such as the system drive.
    if (!enclosure) {
        result.status = EjectStatus::NotFound;
        return result;
    }
    result.disk = enclosure->label.empty()
                      ? "the simulated enclosure " + std::to_string(enclosure->number)
                      : enclosure->label;
    // Detaching takes away every drive on the disk, so an open file on a sibling drive must block
    // it too.
    std::vector<std::string> roots;
    for (const SimDrive& d : state->drives)
        if (d.disk == enclosure->disk) roots.push_back(d.root);
    result.holders = linux_platform::FindDiskHolders(roots);
    if (!result.holders.empty()) {
        result.status = EjectStatus::Busy;
        return result;
    }
    if (!control.Detach(DriveLetter(drive->index))) {
        result.detail = control.LastError();
        return result;
    }
    result.status = EjectStatus::Ejected;
    return result;
}

}  // namespace pv::sim
