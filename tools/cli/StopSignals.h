#pragma once

#include "core/job/RunState.h"

namespace pv::cli {

// SIGINT, SIGTERM and SIGHUP ask the program to stop: a run at work stops at
// its next file, flushes what it copied and is recorded as interrupted. A
// second signal of the kind ends the program at once, as it would have.
void InstallStopSignals(RunState& run);

// The signal that asked to stop; 0 while none did.
[[nodiscard]] int StopSignal();

// Ends the program by that signal, as if it had not been caught, so that its
// exit status is 128 + the signal (130, 143, 129) and a shell or systemd see
// a program that was stopped.
[[noreturn]] void EndBySignal(int signal);

}  // namespace pv::cli
