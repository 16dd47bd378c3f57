#pragma once

#include "core/devices/IDeviceHost.h"

namespace pv::app {

class CBackupDlg;

// The device logic's host on the desktop: timer 5 and the controls and tray
// icon that follow the device state, always carried out on the window's
// thread (from a worker thread, queued in order).
class GuiDeviceHost final : public IDeviceHost {
  public:
    explicit GuiDeviceHost(CBackupDlg& dlg) : m_dlg(dlg) {}

    void StopPollTimer() override;
    void StartPollTimer() override;
    void SetDeviceState(bool present) override;

  private:
    template <class F>
    void OnWindowThread(F&& work);

    CBackupDlg& m_dlg;
};

}  // namespace pv::app
