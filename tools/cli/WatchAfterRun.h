#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/job/BackupSession.h"
#include "core/job/RunRecord.h"
#include "platform/IDesktop.h"

namespace pv::cli {

// What follows a run of the watcher: the desktop's notice of its end, with
// "Open backup folder" and "Eject disk", and "Eject after each complete
// backup", as the user's settings say. A run's end arrives on its last worker
// thread; everything else happens on the watcher's own thread, between its
// polls, so that the desktop is reached from one thread only.
class WatchAfterRun {
  public:
    WatchAfterRun(BackupSession& session, IDesktop& desktop, std::string settingsPath)
        : m_session(session), m_desktop(desktop), m_settingsPath(std::move(settingsPath)) {}

    // On the run's last worker thread, with its record.
    void RunRecorded(const RunRecord& record);

    // On the watcher's thread: the notice of a run that has ended, the eject
    // after it, and what the user chose on a notice since.
    void Tick();

  private:
    void Eject(const std::string& target);

    BackupSession& m_session;
    IDesktop& m_desktop;
    std::string m_settingsPath;
    std::mutex m_mutex;
    std::optional<RunRecord> m_ended;           // guarded by m_mutex
    std::map<uint32_t, std::string> m_targets;  // of the notices shown, by id
};

}  // namespace pv::cli
