/*
 * Answers questions about the simulated machine by linear search through its three record lists.
 * Records refer to each other by number: a drive names its disk, an enclosure names the disk it
 * holds, and a drive's enclosure is found through the disk they share. Whether a drive is present
 * follows from the same chain, ending at the enclosure's attached switch.
 */
#include "platform/sim/MachineState.h"

#include <algorithm>

namespace pv::sim {

namespace {

// Compares the int member that field points to and returns the first match, or nullptr. The result
// points into the vector, so adding, removing or sorting records can make it stale.
template <typename T, typename Key>
T* FindBy(std::vector<T>& items, Key key, int T::*field) {
    auto found =
        std::find_if(items.begin(), items.end(), [&](const T& item) { return item.*field == key; });
    return found == items.end() ? nullptr : &*found;
}

}  // namespace

SimDrive* MachineState::FindDrive(int index) { return FindBy(drives, index, &SimDrive::index); }

const SimDrive* MachineState::FindDrive(int index) const {
    return const_cast<MachineState*>(this)->FindDrive(index);
}

const SimDisk* MachineState::FindDisk(int number) const {
    return FindBy(const_cast<std::vector<SimDisk>&>(disks), number, &SimDisk::number);
}

SimEnclosure* MachineState::FindEnclosure(int number) {
    return FindBy(enclosures, number, &SimEnclosure::number);
}

SimEnclosure* MachineState::EnclosureOfDisk(int disk) {
    // 0 marks a drive without a disk, so it must not match an enclosure whose disk is still 0.
    if (disk == 0) return nullptr;
    return FindBy(enclosures, disk, &SimEnclosure::disk);
}

const SimEnclosure* MachineState::EnclosureOfDisk(int disk) const {
    return const_cast<MachineState*>(this)->EnclosureOfDisk(disk);
}

SimEnclosure* MachineState::EnclosureOfDrive(int index) {
    const SimDrive* drive = FindDrive(index);
    return drive ? EnclosureOfDisk(drive->disk) : nullptr;
}

bool MachineState::IsDiskAttached(int disk) const {
    if (!FindDisk(disk)) return false;
    const SimEnclosure* enclosure = EnclosureOfDisk(disk);
    // A disk in no enclosure counts as attached.
    return !enclosure || enclosure->attached;
}

bool MachineState::IsDrivePresent(const SimDrive& drive) const {
    return drive.disk == 0 || IsDiskAttached(drive.disk);
}

std::vector<const SimDrive*> MachineState::PresentDrives() const {
    std::vector<const SimDrive*> out;
    for (const SimDrive& d : drives) {
        if (IsDrivePresent(d)) out.push_back(&d);
    }
    return out;
}

int MachineState::NextDiskNumber() const {
    // Counts on from the highest number, so gaps are not refilled: disks 1 and 4 give 5, and an
    // empty list gives 1.
    int highest = 0;
    for (const SimDisk& d : disks) highest = std::max(highest, d.number);
    return highest + 1;
}

int MachineState::NextEnclosureNumber() const {
    int highest = 0;
    for (const SimEnclosure& e : enclosures) highest = std::max(highest, e.number);
    return highest + 1;
}

void MachineState::SortDrives() {
    std::sort(drives.begin(), drives.end(),
              [](const SimDrive& a, const SimDrive& b) { return a.index < b.index; });
}

}  // namespace pv::sim
