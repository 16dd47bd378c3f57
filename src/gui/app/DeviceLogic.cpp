#include "gui/app/DeviceLogic.h"

namespace pv::app {

DeviceLogic::DeviceLogic(BackupSession& session, IDeviceHost& host)
    : m_libraries(session.machine.Libraries()),
      m_discovery(session.machine.Drives(), session.machine.Storage(), m_libraries),
      // FIXME: starts no run until the worker threads land.
      m_poller(session, m_libraries, host, [] { return false; }),
      m_changes(session, m_discovery, host) {}

}  // namespace pv::app
