#include "core/devices/DeviceLogic.h"

#include <atomic>
#include <utility>

#include "core/engine/WorkerThreads.h"

namespace pv {

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host)
    : DeviceLogic(session, host, &StartRunThread) {}

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host, ThreadStarter startThread)
    : m_session(session),
      m_startThread(std::move(startThread)),
      m_libraries(session.machine.Libraries()),
      m_discovery(session.machine.Drives(), session.machine.Storage(), m_libraries),
      m_poller(session, m_libraries, host,
               [this](const ButtonPoller::SetTrigger& setTrigger) {
                   return StartMarkedRun(setTrigger);
               }),
      m_changes(session, m_discovery, host) {
    m_session.poller = &m_poller;
}

DeviceLogic::~DeviceLogic() {
    if (m_session.poller == &m_poller) m_session.poller = nullptr;
}

// The run counts as working from the tick that starts it: the window must not
// hide, come back or end, nor the watcher stop, in the moment before the run
// thread's first step, and a press in that moment starts no second run. The
// refused press leaves the working run's trigger and notifications alone.
bool DeviceLogic::StartMarkedRun(const ButtonPoller::SetTrigger& setTrigger) {
    std::atomic<int>& working = m_session.run.runInProgress;
    if (working.exchange(1, std::memory_order_acq_rel) != 0) return false;  // one run at a time
    setTrigger();
    if (m_startThread && m_startThread(m_session)) return true;
    working.store(0, std::memory_order_release);
    return false;
}

}  // namespace pv
