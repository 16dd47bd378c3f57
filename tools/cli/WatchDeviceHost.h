#pragma once

#include <chrono>
#include <mutex>

#include "core/devices/IDeviceHost.h"

namespace pv::cli {

// The window's polling timer and device state without a window: the watch
// loop asks it when the next tick is due. The run's threads stop and restart
// the timer through EnableControls, so every call may come from any thread.
class WatchDeviceHost : public IDeviceHost {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{500};

    void StopPollTimer() override;
    void StartPollTimer() override;
    void SetDeviceState(bool present) override;

    // One line on stderr saying which device state the watcher is in.
    static void Announce(bool present);

    // How long the loop may sleep before the next tick; kPeriod while the
    // timer is stopped.
    std::chrono::milliseconds UntilNextTick();

    // True once per period while the timer runs.
    bool TakeTick();

  private:
    std::mutex m_mutex;
    bool m_running = false;
    Clock::time_point m_next{};
};

}  // namespace pv::cli
