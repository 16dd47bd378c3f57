/*
 * Carries a run's record from the thread that ended it to the thread that calls Tick, and acts on
 * it there. RunRecorded only stores the record; the next Tick takes it out, shows the notice and
 * ejects the disk where the settings ask for it. Tick then answers the actions chosen on notices,
 * finding the backup target by the notice's id.
 */
#include "tools/cli/WatchAfterRun.h"

#include <cstdio>
#include <utility>

#include "core/devices/BackupDiskEject.h"
#include "core/job/RunNotice.h"
#include "core/job/UserSettings.h"
#include "platform/machine/MachineFactory.h"

namespace pv::cli {

void WatchAfterRun::RunRecorded(const RunRecord& record) {
    std::lock_guard lock(m_mutex);
    m_ended = record;
}

void WatchAfterRun::Tick() {
    std::optional<RunRecord> ended;
    {
        // The lock covers the swap alone, so RunRecorded does not wait while settings are read, a
        // notice is shown or a disk is ejected.
        std::lock_guard lock(m_mutex);
        ended.swap(m_ended);
    }
    if (ended) {
        // Read afresh at each run's end: the window may have changed them.
        const UserSettings settings =
            UserSettings::Load(*CreateRegularFileReader(), m_settingsPath);
        if (settings.notifications) {
            const RunNotice notice = MakeRunNotice(*ended);
            // An id of 0 stands for no notice, and then no target is kept for it.
            if (const uint32_t id =
                    m_desktop.Notify(notice.summary, NoticeMarkup(notice.body), notice.actions))
                m_targets[id] = ended->target;
        }
        if (settings.ejectAfterCompleteBackup && ended->outcome == RunOutcome::Complete)
            Eject(ended->target);
    }
    for (const auto& [id, action] : m_desktop.TakeChosenActions()) {
        const auto found = m_targets.find(id);
        if (found == m_targets.end()) continue;
        if (action == kEjectDiskAction) {
            Eject(found->second);
        } else if (action == kOpenFolderAction || action == "default") {
            if (const auto why = m_desktop.ShowFolder(found->second))
                std::fprintf(stderr, "pressvault-cli: %s cannot be shown: %s\n",
                             found->second.c_str(), why->c_str());
        }
    }
}

void WatchAfterRun::Eject(const std::string& target) {
    const EjectMessage message = EjectBackupDisk(m_session.machine, m_session.run, target);
    m_session.host.ShowMessage(kEjectCaption, message.text, message.icon);
}

}  // namespace pv::cli
