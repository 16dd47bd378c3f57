/*
 * Runs each request of the device logic on the window's thread: directly when the caller is
 * already there, otherwise as a queued call that the caller does not wait for.
 */
#include "gui/app/GuiDeviceHost.h"

#include <QMetaObject>
#include <QThread>

#include "gui/app/CBackupDlg.h"

namespace pv::app {

template <class F>
void GuiDeviceHost::OnWindowThread(F&& work) {
    if (QThread::currentThread() == m_dlg.thread())
        work();
    else
        QMetaObject::invokeMethod(&m_dlg, std::forward<F>(work), Qt::QueuedConnection);
}

void GuiDeviceHost::StopPollTimer() {
    OnWindowThread([this] { m_dlg.StopPollTimer(); });
}

void GuiDeviceHost::StartPollTimer() {
    OnWindowThread([this] { m_dlg.StartPollTimer(); });
}

// The flag is captured by value because a queued call runs after this method has returned.
void GuiDeviceHost::SetDeviceState(bool present) {
    OnWindowThread([this, present] { m_dlg.SetDeviceState(present); });
}

}  // namespace pv::app
