/*
 * Compares each reading of the drives with the one before as sets of index and root, then keeps
 * the new one.
 */
#include "platform/linux/DriveChangeTracker.h"

#include <algorithm>

namespace pv::linux_platform {

std::set<DriveChangeTracker::Key> DriveChangeTracker::Keys(const DriveList& drives) {
    std::set<Key> keys;
    for (const DriveInfo& d : drives) keys.emplace(d.index, d.root);
    return keys;
}

std::vector<DeviceEvent> DriveChangeTracker::Update(const DriveList& now) {
    std::set<Key> keys = Keys(now);
    // std::includes needs sorted ranges, which the sets give. A drive that changes its root under
    // the same index counts as both added and removed.
    const bool added = !std::includes(m_seen.begin(), m_seen.end(), keys.begin(), keys.end());
    const bool removed = !std::includes(keys.begin(), keys.end(), m_seen.begin(), m_seen.end());
    m_seen = std::move(keys);
    std::vector<DeviceEvent> events;
    if (added) events.push_back(DeviceEvent::Arrival);
    if (removed) events.push_back(DeviceEvent::RemoveComplete);
    return events;
}

}  // namespace pv::linux_platform
