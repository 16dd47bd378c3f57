#pragma once

#include <functional>

#include "core/devices/IDeviceHost.h"
#include "core/devices/PollMode.h"
#include "core/devices/VendorLibraries.h"
#include "core/job/BackupSession.h"

namespace pv {

// Reads the backup buttons of every chip family and, on a press, starts the
// run thread; also carries the key checks and run notifications of the
// families that report a key. Every handle a poll opens is closed before it
// returns.
class ButtonPoller : public IButtonPoller {
  public:
    // Writes what the press reports into the run's state.
    using SetTrigger = std::function<void()>;
    // Starts the run thread; false when it cannot be started. It calls
    // setTrigger only once the run is its own: a press refused because a
    // run already works changes nothing of that run. The program passes
    // DeviceLogic's, which marks the run first; tests pass a recorder.
    using RunStarter = std::function<bool(const SetTrigger& setTrigger)>;

    ButtonPoller(BackupSession& session, VendorLibraries& libraries, IDeviceHost& deviceHost,
                 RunStarter startRun)
        : m_session(session),
          m_libraries(libraries),
          m_deviceHost(deviceHost),
          m_startRun(std::move(startRun)) {}

    int PollDevice(int family, int driveIndex, int mode) override;

    // Mode 3 polls every backup drive and counts down pollWarmupTicks; mode 1
    // stops at the first drive whose press started a run. Returns
    // kPollRunStarted when a run was started, else 0.
    int PollAllDevices(int mode);

    // One tick of the polling timer: the warm-up pass while ticks remain,
    // else the detecting pass.
    int OnPollTimer();

    // "Back up now": the run that a press of the button of the enclosure
    // holding the drive starts, with the same checks, recorded as started
    // from the menu. Nothing while a run works. kPollRunStarted when the run
    // was started, else 0.
    int StartRunNow(int driveIndex);

  private:
    int StartRun(TriggerKind triggerKind, int keyDrive);

    int PollStatusFamily(int driveIndex, int mode);  // families 1 and 2
    int PollPlx507(int family, int driveIndex, int mode);
    int PollBufferFamily(int driveIndex, int mode);    // family 5
    int PollJmUsb(int mode);                           // family 6
    int PollStatusOrVendor(int driveIndex, int mode);  // family 7
    int PollSp216(int family, int mode);               // families 8 and 9
    int PollEsata(int driveIndex, int mode);           // family 10

    void ShowKeyLost();

    BackupSession& m_session;
    VendorLibraries& m_libraries;
    IDeviceHost& m_deviceHost;
    RunStarter m_startRun;
};

}  // namespace pv
