#pragma once

#include <memory>
#include <string>

#include "platform/IDriveSource.h"
#include "platform/IStorage.h"

namespace pv::linux_platform {

// Where the storage layer reads the system; tests point it at fixture trees.
struct StorageFiles {
    std::string sysfs = "/sys";
    std::string deviceRoot;  // put before "/dev/..." paths; empty on the real system
};

std::unique_ptr<IStorage> CreateLinuxStorage(IDriveSource& drives, const StorageFiles& files);

// Physical drive numbers: the disk's device number, major in the high bits.
// -1 when the number does not fit.
int EncodeDiskNumber(unsigned major, unsigned minor);
bool DecodeDiskNumber(int number, unsigned& major, unsigned& minor);

// The MBR disk signature in bytes 440-443 (little-endian) of a disk's first
// sector; 0 when fewer bytes were read.
uint32_t MbrSignature(const uint8_t* sector, std::size_t size);

}  // namespace pv::linux_platform
