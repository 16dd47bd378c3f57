/*
 * Follows one run through three calls and keeps what ties its two records together. RunStarting
 * fixes the start time and way of starting, RunBegan appends the start record with them, and
 * RunEnded appends the full record that MakeRecord gathers from the session. RunStarting has to
 * come first, since the others reuse m_started and m_runHow.
 */
#include "core/job/RunRecorder.h"

#include <cmath>
#include <cstdio>

#include "core/job/BackupSession.h"

namespace pv {

void RunRecorder::RunStarting(BackupSession& session) {
    // Cleared before the run, because MakeRecord later takes the style and the last message from
    // this host.
    session.watchedHost.Clear();
    m_runHow = m_nextHow.value_or(m_how);
    // Used up by this run, so the next one falls back to m_how unless set again.
    m_nextHow.reset();
    m_started = FormatLocalTime(m_clock.Now());
}

RunRecord RunRecorder::MakeRecord(BackupSession& session) {
    const RunState& run = session.run;
    RunRecord record;
    record.started = m_started;
    record.ended = FormatLocalTime(m_clock.Now());
    record.how = m_runHow;
    // The style the run went by; a run refused before it looked at the style
    // gets the one the buttons show.
    record.style = session.watchedHost.LastStyle();
    if (!record.style) record.style = session.host.CheckedStyle();
    record.target = run.target;
    record.outcome = run.outcome;
    if (const auto message = session.watchedHost.LastMessage()) {
        record.caption = message->caption;
        record.text = message->text;
    }
    record.files = run.filesCopied;
    record.bytes = run.bytesCopied;
    // Rounded to the nearest second, 2.5 giving 3; a negative time counts as 0 before the unsigned
    // cast.
    record.seconds = static_cast<uint64_t>(std::llround(std::max(0.0, run.copySeconds)));
    return record;
}

void RunRecorder::RunBegan(BackupSession& session) {
    RunRecord start;
    start.started = m_started;
    start.how = m_runHow;
    start.style = session.host.CheckedStyle();
    start.target = session.run.target;
    if (const auto failed = m_history.AppendStart(start))
        std::fprintf(stderr, "pressvault: the run's start was not kept in %s: %s\n",
                     m_history.Path().c_str(), failed->c_str());
}

void RunRecorder::RunEnded(BackupSession& session) {
    const RunRecord record = MakeRecord(session);
    if (const auto failed = m_history.Append(record))
        std::fprintf(stderr, "pressvault: the run's record was not kept in %s: %s\n",
                     m_history.Path().c_str(), failed->c_str());
    if (onRecorded) onRecorded(record);
}

}  // namespace pv
