#pragma once

#include <string>

namespace pv::linux_platform {

// What udisks2 knows of a block device, asked over the system bus. Its daemon
// probes every disk with the rights of the system, so an ordinary user learns
// from it what the device itself would not let them read.
class UdisksBlocks {
  public:
    // A string property of the device's org.freedesktop.UDisks2.Block
    // interface ("IdUUID", "IdLabel"); empty when there is no system bus,
    // udisks2 does not answer in time or does not know the device.
    [[nodiscard]] std::string Property(const std::string& device, const char* name) const;
};

}  // namespace pv::linux_platform
