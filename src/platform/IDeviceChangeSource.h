#pragma once

#include <vector>

namespace pv {

// The values of the other desktop's device events, which the handlers test.
enum class DeviceEvent : int { Arrival = 0x8000, RemoveComplete = 0x8004 };

// Reports drives appearing and vanishing (the mount table on Linux, the
// machine file on the simulated machine).
class IDeviceChangeSource {
  public:
    virtual ~IDeviceChangeSource() = default;

    // A descriptor that becomes readable (or signals POLLPRI) when something
    // may have changed, for event loops; -1 when there is none.
    virtual int Fd() const = 0;

    // Compares the drives with those seen last time, without blocking: an
    // Arrival when drives were added, a RemoveComplete when drives went away
    // (both, in that order, when both happened).
    virtual std::vector<DeviceEvent> ReadEvents() = 0;

    // Blocks up to timeoutMs for a change, then returns ReadEvents().
    virtual std::vector<DeviceEvent> Wait(int timeoutMs) = 0;
};

}  // namespace pv
