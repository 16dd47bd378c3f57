/*
 * Keeps a table of keys by index across calls, freeing the slots of vanished keys before new ones
 * are placed, so an index can be reused within one call.
 */
#include "platform/linux/DriveSlots.h"

#include <algorithm>

namespace pv::linux_platform {

std::vector<int> DriveSlots::Assign(const std::vector<std::string>& keys) {
    for (std::string& held : m_keys) {
        if (!held.empty() && std::find(keys.begin(), keys.end(), held) == keys.end()) held.clear();
    }
    std::vector<int> indexes(keys.size(), -1);
    // Drives still mounted first, so a new one never takes their index.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        for (int i = kFirstIndex; i <= kLastIndex; ++i) {
            // An empty key would otherwise match every free slot; it stays at -1.
            if (!keys[k].empty() && m_keys[i] == keys[k]) indexes[k] = i;
        }
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (indexes[k] >= 0 || keys[k].empty()) continue;
        for (int i = kFirstIndex; i <= kLastIndex; ++i) {
            // With 3 and 5 held, a new key gets 4.
            if (m_keys[i].empty()) {
                m_keys[i] = keys[k];
                indexes[k] = i;
                break;
            }
        }
    }
    return indexes;
}

}  // namespace pv::linux_platform
