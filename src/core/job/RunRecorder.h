#pragma once

#include <functional>
#include <optional>

#include "core/job/RunHistory.h"
#include "core/job/RunRecord.h"
#include "platform/IRunRecordFile.h"

namespace pv {

struct BackupSession;

// Writes one record for every run of a session, when its last worker ends,
// and the run's start once it knows its target, so that a run killed
// outright still shows as one that started and never ended. A record that
// cannot be written changes nothing about the run: the reason goes to stderr
// and nowhere else.
class RunRecorder {
  public:
    RunRecorder(IRunRecordFile& file, IWallClock& clock, RunHow how)
        : m_history(file), m_clock(clock), m_how(how), m_runHow(how) {}

    // On the thread that starts the run, before its run thread starts.
    void RunStarting(BackupSession& session);

    // The next run to start was started another way than the recorder's own
    // ("Back up now" in the window); nothing: the recorder's own again.
    void SetNextRunHow(std::optional<RunHow> how) { m_nextHow = how; }

    // On the run thread, once the run has read the job's target.
    void RunBegan(BackupSession& session);

    // On the run's last worker thread, after everything else of the run.
    void RunEnded(BackupSession& session);

    // The record RunEnded writes, for what the session holds now.
    [[nodiscard]] RunRecord MakeRecord(BackupSession& session);

    // Called on the worker thread with the record once it has been written
    // or has failed to be; the window shows the run's line from it.
    std::function<void(const RunRecord& record)> onRecorded;

  private:
    RunHistory m_history;
    IWallClock& m_clock;
    RunHow m_how;
    std::optional<RunHow> m_nextHow;
    RunHow m_runHow;  // of the run under way
    std::string m_started;
};

}  // namespace pv
