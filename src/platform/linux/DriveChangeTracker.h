#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/DriveInfo.h"
#include "platform/IDeviceChangeSource.h"

namespace pv::linux_platform {

// Turns two readings of the drive list into device events: an arrival when a
// drive appeared, a removal when one went away (both, in that order).
class DriveChangeTracker {
  public:
    explicit DriveChangeTracker(const DriveList& initial) { m_seen = Keys(initial); }

    std::vector<DeviceEvent> Update(const DriveList& now);

  private:
    using Key = std::pair<int, std::string>;  // index and root
    static std::set<Key> Keys(const DriveList& drives);

    std::set<Key> m_seen;
};

}  // namespace pv::linux_platform
