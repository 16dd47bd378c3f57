#include "gui/app/DeviceLogic.h"

#include "core/engine/WorkerThreads.h"

namespace pv::app {
namespace {

// The run counts as working from the tick that starts it: the window must not
// hide, come back or end in the moment before the run thread's first step.
bool StartMarkedRun(BackupSession& session) {
    std::atomic<int>& working = session.run.runInProgress;
    if (working.exchange(1, std::memory_order_acq_rel) != 0) return false;  // one run at a time
    if (StartRunThread(session)) return true;
    working.store(0, std::memory_order_release);
    return false;
}

}  // namespace

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host)
    : m_libraries(session.machine.Libraries()),
      m_discovery(session.machine.Drives(), session.machine.Storage(), m_libraries),
      m_poller(session, m_libraries, host, [&session] { return StartMarkedRun(session); }),
      m_changes(session, m_discovery, host) {}

}  // namespace pv::app
