// FIXME: placeholder until this piece is written.
#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

std::unique_ptr<IDeviceChangeSource> CreateMountWatcher(IDriveSource&) { return nullptr; }

}  // namespace pv::linux_platform
