#pragma once

#include "core/job/BackupSession.h"

namespace pv {

// Starts RunThreadProc on a new thread (joining a finished earlier one
// first); false when the thread cannot be started.
bool StartRunThread(BackupSession& session);

// The run thread: runInProgress, RunBackup, then success or failure handling.
void RunThreadProc(BackupSession& session);

// Starts ProgressThreadProc on a new thread; false when it cannot be started.
bool StartProgressThread(BackupSession& session);

// The progress thread: the timed animation, the final steps and the end of
// the run.
void ProgressThreadProc(BackupSession& session);

// The last message of a run that succeeded: "Copy complete!", or what the run
// put in its place (endCaption, endText).
void ShowRunEnd(BackupSession& session);

// Sets stepDelayMs from the job's size; 0 when there is nothing to animate.
int EstimateStepDelay(RunState& run);

// Waits for the run and progress threads of the last run to end.
void JoinWorkers(BackupSession& session);

}  // namespace pv
