#pragma once

namespace pv {

// What the device logic asks of the window (or of the headless watcher):
// the polling timer and the controls and tray icon that follow the device
// state. Messages go through the session's IRunHost.
class IDeviceHost {
  public:
    virtual ~IDeviceHost() = default;

    // Timer 5 (500 ms). Starting a running timer restarts its period.
    virtual void StopPollTimer() = 0;
    virtual void StartPollTimer() = 0;

    // The device state switched: the tray icon while hidden, and the "Save"
    // button, the destination tree and its new-folder button (1004, 1001,
    // 1026) enabled or disabled.
    virtual void SetDeviceState(bool present) = 0;
};

}  // namespace pv
