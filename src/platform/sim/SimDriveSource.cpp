/*
 * Answers drive queries from the machine state, which it reads anew on every call, so changes made
 * by other programs show at once.
 */
#include "platform/sim/SimDriveSource.h"

namespace pv::sim {

DriveList SimDriveSource::Drives() {
    std::string error;
    auto state = m_folder.Read(error);
    DriveList out;
    if (!state) return out;
    for (const SimDrive* d : state->PresentDrives())
        out.push_back({d->index, d->root, d->type, d->label, d->fsType, {}});
    return out;
}

std::optional<uint32_t> SimDriveSource::VolumeSerial(int index) {
    std::string error;
    auto state = m_folder.Read(error);
    if (!state) return std::nullopt;
    const SimDrive* d = state->FindDrive(index);
    // A detached drive is still declared, so finding it is not enough.
    if (!d || !state->IsDrivePresent(*d)) return std::nullopt;
    return d->serial;
}

}  // namespace pv::sim
