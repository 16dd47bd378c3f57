#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DriveInfo.h"

namespace pv::sim {

// A drive of the simulated machine: a folder that stands for a mounted
// filesystem, optionally a partition of one of the machine's disks.
struct SimDrive {
    int index = -1;
    std::string root;  // absolute, ends in '/'
    DriveType type = DriveType::Fixed;
    std::string label;
    std::string fsType = "ext4";
    std::optional<uint32_t> serial;  // nothing: the serial cannot be read
    int disk = 0;                    // 0: on no disk
    uint64_t offset = 0;             // partition start on the disk, in bytes
};

// A disk: groups drives and is what pass-through requests go to.
struct SimDisk {
    int number = 0;  // its physical drive number, from 1
    uint32_t signature = 0;
    int busType = 3;  // BusType values of IStorage.h
};

// The state an enclosure's protocol reports. A press stays pending until the
// enclosure has reported it once, like a button latch.
struct SimEnclosure {
    int number = 0;  // from 1
    int family = 0;  // 1..10
    int disk = 0;
    std::string label;
    std::string usbSerial;  // the USB serial number, part of JMicron device ids
    bool attached = true;
    int press = 0;  // 0 none; 1 or 2 the value a press reports
    bool keyPresent = true;
    bool rejectStatus = false;    // the status command fails (family 7)
    bool pressViaSecond = false;  // family 7 reports presses by its second command
    int pressedState = 3;         // GPIO pin state while pressed (families 3 and 4)
    int idleState = 19;           // GPIO pin state while idle
};

struct MachineState {
    std::vector<SimDrive> drives;  // ascending index
    std::vector<SimDisk> disks;    // ascending number
    std::vector<SimEnclosure> enclosures;

    SimDrive* FindDrive(int index);
    const SimDrive* FindDrive(int index) const;
    const SimDisk* FindDisk(int number) const;
    SimEnclosure* FindEnclosure(int number);
    SimEnclosure* EnclosureOfDisk(int disk);
    const SimEnclosure* EnclosureOfDisk(int disk) const;
    // The enclosure that holds the drive's disk, if any.
    SimEnclosure* EnclosureOfDrive(int index);

    // A disk is attached unless its enclosure is detached.
    bool IsDiskAttached(int disk) const;
    // Present drives are those whose disk (if any) is attached.
    bool IsDrivePresent(const SimDrive& drive) const;
    std::vector<const SimDrive*> PresentDrives() const;

    int NextDiskNumber() const;
    int NextEnclosureNumber() const;
    void SortDrives();
};

}  // namespace pv::sim
