#include "gui/app/DeviceLogic.h"

#include "core/engine/WorkerThreads.h"

namespace pv::app {

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host)
    : m_libraries(session.machine.Libraries()),
      m_discovery(session.machine.Drives(), session.machine.Storage(), m_libraries),
      m_poller(session, m_libraries, host, [&session] { return StartRunThread(session); }),
      m_changes(session, m_discovery, host) {}

}  // namespace pv::app
