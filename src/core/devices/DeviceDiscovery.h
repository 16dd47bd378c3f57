#pragma once

#include "core/devices/DriveTable.h"
#include "core/devices/VendorLibraries.h"
#include "platform/IDriveSource.h"
#include "platform/IStorage.h"

namespace pv {

inline constexpr const char* kDefaultDestinationFolder = "FilesBackup";

// Decides which drives belong to backup enclosures: the USB pass over the
// bridge chips' identifiers, the eSATA pass through the firmware identity,
// the grouping of drives on one disk, the key drives, both trees' filters and
// the default destination.
class DeviceDiscovery {
  public:
    DeviceDiscovery(IDriveSource& drives, IStorage& storage, VendorLibraries& libraries)
        : m_drives(drives), m_storage(storage), m_libraries(libraries) {}

    // 1 when at least one backup drive was found, else 0. Never writes
    // physicalDrive.
    int DiscoverDevices(DriveTable& table);

  private:
    void Clear(DriveTable& table);
    int UsbPass(DriveTable& table);
    int EsataPass(DriveTable& table, uint32_t present);
    void SetDefaultDestination(DriveTable& table, const DriveList& present);

    IDriveSource& m_drives;
    IStorage& m_storage;
    VendorLibraries& m_libraries;
};

// Start-up after a discovery that found a backup drive: the physical drive
// number of every present backup drive, -1 for every other entry.
void FetchPhysicalDriveNumbers(DriveTable& table, uint32_t presentDrives, IStorage& storage);

}  // namespace pv
