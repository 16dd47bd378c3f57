#include "tools/cli/StopSignals.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pv::cli {
namespace {

std::atomic<int> g_signal{0};
std::atomic<RunState*> g_run{nullptr};

extern "C" void OnStopSignal(int signal) {
    // Only lock-free atomics are touched here.
    g_signal.store(signal, std::memory_order_release);
    if (RunState* run = g_run.load(std::memory_order_acquire))
        run->interruptSignal.store(signal, std::memory_order_release);
}

}  // namespace

void InstallStopSignals(RunState& run) {
    g_run.store(&run, std::memory_order_release);
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    // A second signal is not caught: it ends the program.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return g_signal.load(std::memory_order_acquire); }

void EndBySignal(int signal) {
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);  // not reached for these signals
}

}  // namespace pv::cli
