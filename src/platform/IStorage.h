#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DriveInfo.h"

namespace pv {

// One SCSI command to a disk: the command bytes, the data area (received
// data for data-in commands) and the sense area.
struct PassThroughRequest {
    static constexpr std::size_t kDataAreaSize = 65536;
    std::array<uint8_t, 16> cdb{};
    std::array<uint8_t, 24> sense{};
    std::vector<uint8_t> data = std::vector<uint8_t>(kDataAreaSize, 0);
};

// An open disk ("/dev/sdX" on Linux), opened and closed by one poll.
class IDiskHandle {
  public:
    virtual ~IDiskHandle() = default;

    // The descriptor vendor libraries receive where they take an open handle.
    virtual int Fd() const = 0;

    // Sends the request's command (CDB length 14) and receives up to length
    // bytes into its data area. 0 when the request completed without host or
    // driver error, else an error number.
    virtual unsigned SendPassThroughIn(uint32_t length, uint32_t timeoutSeconds,
                                       PassThroughRequest& request) = 0;

    // Sends the request's command (CDB length 12) with length bytes from data.
    virtual unsigned SendPassThroughOut(uint32_t length, uint32_t timeoutSeconds,
                                        PassThroughRequest& request, const uint8_t* data) = 0;
};

// An open volume (the filesystem of one drive).
class IVolumeHandle {
  public:
    virtual ~IVolumeHandle() = default;
    virtual int Fd() const = 0;
};

// Per drive: the disk signature and the partition's byte offset on its disk.
struct MountedDevices {
    std::array<uint32_t, kDriveSlots> diskSignature{};
    std::array<uint64_t, kDriveSlots> partitionOffset{};
};

// Bus types as the storage queries report them.
enum BusType : int { kBusUnknown = 0, kBusScsi = 1, kBusAta = 3, kBusUsb = 7, kBusNvme = 17 };

// Disks below the drives: which drives share a disk, disk numbers, bus
// types, pass-through, and the USB identity of the bridge chip.
class IStorage {
  public:
    virtual ~IStorage() = default;

    // Fills signatures and offsets of the fixed drives on partitions; every
    // other entry stays 0. Returns 1 when the record could be read, else 0.
    virtual int ReadMountedDevices(MountedDevices& out) = 0;

    // A number per disk, stable while it stays attached; -1 without a disk.
    virtual int GetPhysicalDriveNumber(int driveIndex) = 0;

    // Opens the disk with that number for a poll; nullptr when it cannot be
    // opened (no such disk, no rights).
    virtual std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int number) = 0;

    // Opens the volume of a drive; nullptr when it cannot be opened.
    virtual std::unique_ptr<IVolumeHandle> OpenVolume(int driveIndex) = 0;

    // The bus type of an open volume's disk, -1 when it cannot be read.
    virtual int QueryBusType(IVolumeHandle& volume) = 0;

    // Enumerates the devices with a USB identifier such as
    // "USB\VID_067B&PID_2507": writes up to size drive letters ('A' + index)
    // of their mounted partitions and returns how many it wrote.
    virtual int X507EnumDevice(const char* identifier, int one, char* letters, int size) = 0;
    virtual void X507CloseDevice() = 0;
};

}  // namespace pv
